// A loop of 1,000,000 rounds of "add" and "if", written in the engine's
// language with its own "while", against the same loop in Lua 5.4, in
// interleaved pairs on the processor clock; the median ratio is kept as a
// counter. Also the per-tick passes over a scene with tasks, which allocate
// nothing.

#include "BenchLua.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct BenchScript {
    VoEngine engine;
    VoContent content{&engine, "main", "main"};
    VoScene* office = nullptr;

    explicit BenchScript(const char* text)
    {
        VoScriptCommandTable::setParameterCounts();
        VoScene* root = new VoScene(&content);
        root->setName("game");
        content.addScene(root);
        office = new VoScene(&content);
        office->setName("office");
        content.addScene(office);
        NSceneElement* door = office->addElement("door");
        office->script->findVariable("$door", &door->selfValue);
        office->script->parseText(text, &office->script->topBlock, "office", false);
        office->script->linkAndDeclare();
        office->script->runInitBlocks();
    }
};

// The median of a few numbers (the list is reordered).
double median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Processor time of this process, the clock Lua's os.clock reads too.
double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Pairs, interleaved: the engine's loop, then Lua's, each timed on the
// processor clock, so that a busy machine slows both sides of a pair alike.
// The ratio reported is the median over the pairs.
void BM_ScriptCountedLoop(benchmark::State& state)
{
    BenchScript bench("fun &loop {\n set %i 0\n set %hi 0\n while %i < 1000000 {\n  add %i 1\n"
                      "  if %i > 500000 { add %hi 1 }\n }\n}");
    VoScriptFunction* loop = bench.office->script->findFunction("loop");
    const bool withLua = bench_lua::onPath("lua5.4");
    const std::string lua =
        "lua5.4 -e 'local t = os.clock(); local i, hi = 0, 0; "
        "while i < 1000000 do i = i + 1; if i > 500000 then hi = hi + 1 end end; "
        "print(os.clock() - t)'";
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const double start = cpuSeconds();
        loop->call(true, nullptr);
        const double engine = cpuSeconds() - start;
        ours.push_back(engine);
        if (!withLua)
            continue;
        std::string out;
        state.PauseTiming();
        const bool ran = bench_lua::run(lua, &out) >= 0;
        state.ResumeTiming();
        const double other = ran ? std::strtod(out.c_str(), nullptr) : 0;
        if (other <= 0)
            continue;
        theirs.push_back(other);
        ratios.push_back(engine / other);
    }
    state.counters["ours_ms"] = median(ours) * 1e3;
    if (!withLua) {
        state.SetLabel("lua5.4 not on PATH: no comparison");
        return;
    }
    if (ratios.empty()) {
        state.SetLabel("lua5.4 gave no time: no comparison");
        return;
    }
    state.counters["lua_ms"] = median(theirs) * 1e3;
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["ratio_vs_lua"] = median(ratios);
}
BENCHMARK(BM_ScriptCountedLoop)->Unit(benchmark::kMillisecond)->Iterations(21);

// One tick's five passes over a script of 50 tasks with handlers and an
// "on" statement each.
void BM_ScriptTickPasses(benchmark::State& state)
{
    std::string text;
    char unit[256];
    for (int i = 0; i < 50; i++) {
        std::snprintf(unit, sizeof(unit), "task t_%d $door {\n on_click {\n  add #c 1\n }\n on !go {\n  add #g 1\n }\n}\n", i);
        text += unit;
    }
    BenchScript bench(text.c_str());
    VoScript* script = bench.office->script;
    for (auto _ : state) {
        bench.content.busy = false;
        script->tickAfterClosures();
        script->tickSignals();
        script->tickWaitClosures();
        script->runTopBlock();
        script->resetSignals();
    }
}
BENCHMARK(BM_ScriptTickPasses);
}  // namespace
