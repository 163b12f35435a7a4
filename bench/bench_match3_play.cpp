// Match-3 play: one update of a 10 x 10 board in full cascade (spawns from
// the top row, falls, matches, removals) against the 10 ms a tick may take,
// and the hint search on 10 x 10 against a plain loop of ours that tries
// every swap on an array of colours.

#include "KSystem.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScenesMatch3.h"
#include "VoScript.h"
#include "VoScriptObject.h"

#include "BenchEngine.h"
#include "BenchMatch3.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
// A 10 x 10 board of three colours, no window: play needs no drawing.
struct Board {
    // figure(i): the type in cell i or -1; generators on the top row.
    template <typename F>
    Board(F figure, bool generators)
    {
        vo_bench::setScreen(640, 480);
        data.write("data/s/m.scene", vo_bench::match3SceneText(""));
        bench = std::make_unique<vo_bench::BenchEngine>();
        content = new VoContent(bench->engine, "main", "main");
        scene = vo_bench::openMatch3Scene(content, bench->engine, "match3_bench_play");
        VoScriptObject* m = vo_bench::writeMatch3Board(
            scene, figure, [generators](int i) { return generators && i < 10 ? 1 : 0; });
        vo_bench::slot(m, "hintTime")->setNumber(0);
        scene->update();
    }
    ~Board() { delete content; }

    vo_bench::DataFolder data{"vo_bench_match3_play_"};
    std::unique_ptr<vo_bench::BenchEngine> bench;
    VoContent* content = nullptr;
    VoScenesMatch3* scene = nullptr;
};

// Ours: every swap of neighbours tried on a plain array, looking for a line
// of three through either moved cell.
int plainHintSearch(int* colours)
{
    auto at = [colours](int c, int r) { return c < 0 || r < 0 || c >= 10 || r >= 10 ? -1 : colours[c + r * 10]; };
    auto lineThrough = [&](int c, int r) {
        const int k = at(c, r);
        int h = 1, v = 1;
        for (int d = 1; at(c - d, r) == k; d++)
            h++;
        for (int d = 1; at(c + d, r) == k; d++)
            h++;
        for (int d = 1; at(c, r - d) == k; d++)
            v++;
        for (int d = 1; at(c, r + d) == k; d++)
            v++;
        return h >= 3 || v >= 3;
    };
    int found = 0;
    for (int i = 0; i < 100; i++) {
        const int c = i % 10, r = i / 10;
        for (const int j : {i + 1, i + 10}) {
            if ((j == i + 1 && c == 9) || j >= 100)
                continue;
            std::swap(colours[i], colours[j]);
            found += lineThrough(c, r) || lineThrough(j % 10, j / 10) ? 1 : 0;
            std::swap(colours[i], colours[j]);
        }
    }
    return found;
}
}  // namespace

static void BM_Match3UpdateInCascade10x10(benchmark::State& state)
{
    std::srand(7);
    Board b([](int) { return -1; }, true);
    if (!b.scene->created) {
        state.SkipWithError("the board was not configured");
        return;
    }
    // Filled from empty: spawns, falls and the matches the random drops make.
    for (int i = 0; i < 60; i++)
        b.scene->update();
    double total = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.scene->update();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        updates++;
        // Emptied again now and then, so the cascade never settles.
        if (updates % 200 == 0) {
            state.PauseTiming();
            for (int i = 0; i < b.scene->cellCount; i++)
                if (b.scene->cells[i].figure)
                    b.scene->destroyFigure(b.scene->cells[i].figure, false, 0);
            state.ResumeTiming();
        }
    }
    const double us = updates ? total / double(updates) * 1e6 : 0;
    state.counters["update_us"] = us;
    state.counters["of_10ms"] = us / 10000.0;
    state.counters["destroyed"] = b.scene->destroyedCount;
}
BENCHMARK(BM_Match3UpdateInCascade10x10)->Unit(benchmark::kMicrosecond);

static void BM_Match3FindHint10x10(benchmark::State& state)
{
    // Pairs of one colour, shifted each row: 72 moves, no line yet, so the
    // search never reshuffles.
    Board b([](int i) { return (i % 10 / 2 + i / 10) % 3; }, false);
    if (!b.scene->created) {
        state.SkipWithError("the board was not configured");
        return;
    }
    int colours[100];
    for (int i = 0; i < 100; i++)
        colours[i] = (i % 10 / 2 + i / 10) % 3;
    double hintTime = 0, plainTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.scene->findHint());
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainHintSearch(colours));
        const auto t2 = std::chrono::steady_clock::now();
        hintTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["findHint_us"] = hintTime / double(state.iterations()) * 1e6;
    state.counters["plain_us"] = plainTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = plainTime > 0 ? hintTime / plainTime : 0;
    state.counters["moves"] = plainHintSearch(colours);
}
BENCHMARK(BM_Match3FindHint10x10)->Unit(benchmark::kMicrosecond);
