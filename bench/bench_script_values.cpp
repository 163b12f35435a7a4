// Resolving script references: every parameter of every statement is
// resolved every tick, so a scene variable, an element property and an
// indexed array cell must each cost a few pointer steps.

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
// The engine is declared before the content because the content is built with its address and must
// be destroyed first.
struct BenchScene {
    VoEngine engine;
    VoContent content{&engine, "main", "main"};
    VoScript* script = nullptr;

    BenchScene()
    {
        VoScene* root = new VoScene(&content);
        root->setName("game");
        content.addScene(root);
        VoScene* office = new VoScene(&content);
        office->setName("office");
        content.addScene(office);
        // A realistic table: the looked-up names are not the first ones.
        char name[32];
        // Element and number names are added in turn, so #v42 is the 86th name asked for, and a
        // search through the table has something to pass over.
        for (int i = 0; i < 60; i++) {
            std::snprintf(name, sizeof(name), "element_%d", i);
            NSceneElement* e = office->addElement(name);
            std::snprintf(name, sizeof(name), "$element_%d", i);
            office->script->findVariable(name, &e->selfValue);
            std::snprintf(name, sizeof(name), "#v%d", i);
            office->script->findVariable(name)->value->setNumber(static_cast<float>(i));
        }
        NSceneElement* door = office->addElement("door");
        office->script->findVariable("$door", &door->selfValue);
        script = office->script;
        // The index used by "#list[#i]", so that reference leads to cell 5 by way of a second
        // variable.
        script->findVariable("#i")->value->setNumber(5);
    }

    // Parses a word once into a new slot of the script. The slot can then be resolved again and
    // again without touching the text.
    NValue* link(char letter, const char* word)
    {
        NValue* slot = script->newValue();
        script->parseReference(letter, engine.intern(word), slot);
        return slot;
    }
};

// Parsing happens before the timed loop, so only resolve is measured. The letter goes to
// parseReference as the kind of reference.
void resolveLoop(benchmark::State& state, const char* word, bool forWrite, char letter = 'x')
{
    BenchScene bench;
    NValue* slot = bench.link(letter, word);
    // Resolving for write first, even in the read benchmarks, keeps one-time creation out of the
    // loop, which then measures the steady state of a running script.
    bench.script->resolve(slot, true);  // make any storage a read needs
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.script->resolve(slot, forWrite));
}
}  // namespace

static void BM_ResolveSceneVariable(benchmark::State& state)
{
    resolveLoop(state, "#v42", false);
}
BENCHMARK(BM_ResolveSceneVariable);

static void BM_ResolveElementProperty(benchmark::State& state)
{
    resolveLoop(state, "$door.alpha", false);
}
BENCHMARK(BM_ResolveElementProperty);

static void BM_ResolveElementDynamicProperty(benchmark::State& state)
{
    resolveLoop(state, "$door.loop", false);
}
BENCHMARK(BM_ResolveElementDynamicProperty);

static void BM_ResolveArrayCell(benchmark::State& state)
{
    // The index is itself a variable, so each pass has to read #i as well as find the cell.
    resolveLoop(state, "#list[#i]", false);
}
BENCHMARK(BM_ResolveArrayCell);

static void BM_ResolveArrayCellForWrite(benchmark::State& state)
{
    // Two constant indexes, and the only case here whose timed calls ask for write access.
    resolveLoop(state, "#grid[2,3]", true);
}
BENCHMARK(BM_ResolveArrayCellForWrite);

static void BM_ResolveLateSceneObject(benchmark::State& state)
{
    // The scene and the element are both named in the word, and this is the only case that passes
    // 'e' instead of the default letter.
    resolveLoop(state, "office::door", false, 'e');
}
BENCHMARK(BM_ResolveLateSceneObject);
