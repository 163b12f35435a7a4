// Element commands at game scale: 1,000 "move" and 1,000 "is_collided"
// statements in one block, against 1,000 "set" of a scene variable (the
// cheapest statement there is) timed in the same run; and "elements_by_name"
// over 1,000 elements against a plain loop of ours comparing the same names.

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 1000;

struct BenchElements {
    VoEngine engine;
    VoContent content{&engine, "main", "main"};
    VoScene* scene = nullptr;
    VoScriptBlock* block = nullptr;

    // Elements e_0 .. e_999 spread over the screen, then text as one block.
    explicit BenchElements(const std::string& text)
    {
        VoScriptCommandTable::setParameterCounts();
        VoScene* root = new VoScene(&content);
        root->setName("game");
        content.addScene(root);
        scene = new VoScene(&content);
        scene->setName("office");
        content.addScene(scene);
        char name[32];
        for (int i = 0; i < kElements; i++) {
            std::snprintf(name, sizeof(name), "e_%d", i);
            NSceneElement* e = scene->addElement(name);
            e->baseWidth = e->baseHeight = 20;
            e->x.setNumber(float(i % 40) * 25);
            e->y.setNumber(float(i / 40) * 25);
            e->sx.setNumber(1);
            e->sy.setNumber(1);
            e->angle.setNumber(float(i % 7) * 10);
            e->updateWorldTransform();
        }
        block = scene->script->newBlock(false);
        scene->script->parseText(text.c_str(), block, "office", false);
        block->link(scene->script);
    }
};

std::string lines(const char* format, int count)
{
    std::string text;
    char line[128];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof(line), format, i, (i * 7 + 1) % kElements);
        text += line;
    }
    return text;
}

void runBlock(benchmark::State& state, const std::string& text)
{
    BenchElements bench(text);
    for (auto _ : state)
        bench.block->run(bench.scene->script);
    state.SetItemsProcessed(state.iterations() * kElements);
}

// The floor: 1,000 "set" of scene variables.
void BM_SetVariable1000(benchmark::State& state)
{
    runBlock(state, lines("set #v_%d %d\n", kElements));
}
BENCHMARK(BM_SetVariable1000);

void BM_Move1000(benchmark::State& state)
{
    runBlock(state, lines("move e_%d %d 5\n", kElements));
}
BENCHMARK(BM_Move1000);

void BM_IsCollided1000(benchmark::State& state)
{
    runBlock(state, lines("is_collided e_%d e_%d { } else { }\n", kElements));
}
BENCHMARK(BM_IsCollided1000);

// "elements_by_name" with a name that one element has: the whole list is
// scanned for the name and its numbered forms.
void BM_ElementsByName1000(benchmark::State& state)
{
    BenchElements bench("elements_by_name #found e_5");
    NValue* found = bench.scene->script->findVariable("#found")->value;
    bench.block->run(bench.scene->script);
    // The command appends: emptying the array keeps each round alike.
    NValueArray* array = found->as<NValueArray>();
    for (auto _ : state) {
        array->count = 0;
        bench.block->run(bench.scene->script);
    }
    benchmark::DoNotOptimize(found->pointer);
}
BENCHMARK(BM_ElementsByName1000);

// Ours without the script: the same comparison over the same names into a
// reserved list.
void BM_ElementsByNamePlainLoop(benchmark::State& state)
{
    BenchElements bench("");
    std::vector<NSceneElement*> out;
    out.reserve(kElements);
    const char* pattern = "e_5";
    const size_t length = std::strlen(pattern);
    for (auto _ : state) {
        out.clear();
        for (NSceneElement* e : bench.scene->mainGroup.members) {
            const char* n = e->name;
            if (std::strncmp(n, pattern, length) != 0)
                continue;
            const char* rest = n + length;
            if (!rest[0] || (rest[0] == '_' && rest[1] >= '0' && rest[1] <= '9' && rest[2] >= '0' && rest[2] <= '9' &&
                             !rest[3]))
                out.push_back(e);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ElementsByNamePlainLoop);

}  // namespace
