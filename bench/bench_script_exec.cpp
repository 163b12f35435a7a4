// A counted loop of 1,000,000 iterations of "add" and "if" in the engine's
// language (the loop body is a block run once per iteration) against the
// same loop in Lua 5.4 timed by Lua itself; the ratio is kept as a counter.
// Also the per-tick passes over a scene with tasks, which allocate nothing.

#include "BenchLua.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {
constexpr int kIterations = 1000000;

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

void BM_ScriptCountedLoop(benchmark::State& state)
{
    BenchScript bench("do {\n add %i 1\n if %i > 500000 { add %hi 1 }\n}");
    VoScript* script = bench.office->script;
    VoScriptCommand* loop = script->topBlock.statements[0];
    VoScriptBlock* body = loop->param(0)->as<VoScriptBlock>();
    double seconds = 0;
    for (auto _ : state) {
        bench.content.currentFrame = body;
        body->clearLocals();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kIterations; k++)
            body->run(script);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(body->locals->count);
    }
    bench.content.currentFrame = nullptr;
    const double ours = seconds / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours * 1e3;
    if (!bench_lua::onPath("lua5.4")) {
        state.SetLabel("lua5.4 not on PATH: no comparison");
        return;
    }
    const std::string lua =
        "lua5.4 -e 'local best = math.huge; for r = 1, 5 do local t = os.clock(); local i, hi = 0, 0; "
        "for k = 1, 1000000 do i = i + 1; if i > 500000 then hi = hi + 1 end end; "
        "best = math.min(best, os.clock() - t) end; print(best)'";
    std::string out;
    if (bench_lua::run(lua, &out) < 0)
        return;
    const double theirs = std::strtod(out.c_str(), nullptr);
    if (theirs <= 0)
        return;
    state.counters["lua_ms"] = theirs * 1e3;
    state.counters["ratio_vs_lua"] = ours / theirs;
}
BENCHMARK(BM_ScriptCountedLoop)->Unit(benchmark::kMillisecond);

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
