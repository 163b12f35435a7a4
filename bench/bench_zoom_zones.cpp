// A content frame under a fully open zoom zone: a main scene of 1,000
// picture elements drawn from its cached render target while the zone is
// blocking, against the same frame with the zone non-blocking (the main
// scene drawn every frame), timed side by side.

#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// "cached_us": one content draw under the blocking zone; "drawn_us": the
// same under the zone made non-blocking; "ratio": cached over drawn.
static void BM_FrameUnderFullyOpenZoomZone(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_zones_");
    data.writePng("data/s/pic.png", 32, 32);
    std::string main, zone;
    vo_bench::SeededRandom random;
    for (int i = 0; i < 1000; i++) {
        char rec[256];
        std::snprintf(rec, sizeof rec, "O e%d\nI pic.png\nW 32\nH 32\nX 1\nK 0 %u\nY 1\nK 0 %u\nR 1\nK 0 1\nS 1\nK 0 1\n",
                      i, random.next() % 600 + 20, random.next() % 440 + 20);
        main += rec;
        if (i < 20)
            zone += rec;
    }
    data.write("data/s/main.scene", main);
    data.write("data/s/zone.scene", zone);
    {
        vo_bench::BenchEngine made(true);
        VoEngine* engine = made.engine;
        VoContent* content = new VoContent(engine, "main", "main");
        VoScene* mainScene = vo_bench::openScene(content, engine, "main");
        VoScene* zoneScene = vo_bench::openScene(content, engine, "zone");
        content->mainScene = mainScene;
        content->fadeAlpha = 1;
        content->openZoomZone(zoneScene, nullptr);
        for (int i = 0; i < 60; i++)
            content->updateZoomZones();
        double cachedTime = 0, drawnTime = 0;
        for (auto _ : state) {
            zoneScene->nonBlocking->setNumber(0);
            window->beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            content->draw();
            KRenderer::get()->finish();
            const auto t1 = std::chrono::steady_clock::now();
            zoneScene->nonBlocking->setNumber(1);
            window->beginFrame();
            const auto t2 = std::chrono::steady_clock::now();
            content->draw();
            KRenderer::get()->finish();
            const auto t3 = std::chrono::steady_clock::now();
            cachedTime += std::chrono::duration<double>(t1 - t0).count();
            drawnTime += std::chrono::duration<double>(t3 - t2).count();
        }
        state.counters["cached_us"] = cachedTime / double(state.iterations()) * 1e6;
        state.counters["drawn_us"] = drawnTime / double(state.iterations()) * 1e6;
        state.counters["ratio"] = drawnTime > 0 ? cachedTime / drawnTime : 0;
        delete content;
    }
}
BENCHMARK(BM_FrameUnderFullyOpenZoomZone)->Unit(benchmark::kMicrosecond);
