// The content's hot path on the demo's hall room (its system scenes, the
// painted hall and its elements): one tick as a share of the 10 ms a tick
// may take, and one draw of the whole content (layers and pointer) against
// the plain program that draws the same quads in one call.

#include "KRenderer.h"
#include "KSystem.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"
#include "VoTexture.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>


// "tick_us" and "tick_share" (of the 10 ms tick), "draw_us", "one_call_us"
// and "draw_ratio" (the content's draw over the one-call program).
static void BM_ContentTickAndDrawHall(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    const std::string previousFolder = KSystem::dataFolder();
    KSystem::setDataFolder(vo_bench::demoFolder().string());
    {
        vo_bench::BenchEngine made(true, vo_bench::BenchEngine::kGame);
        VoEngine* engine = made.engine;
        // The house is the demo's second content; its first room is the hall.
        VoContent* content = vo_bench::startContent(engine, "main", "house");
        content->gotoScene(content->findScene("hall"));
        content->updateOneTick();
        VoScene* hall = content->mainScene;
        if (!hall) {
            state.SkipWithError("the demo's hall did not open");
            delete content;
            KSystem::setDataFolder(previousFolder);
            return;
        }

        // The plain program: the hall's pictured elements as finished quads
        // of one picture.
        KGraphic* picture = nullptr;
        std::vector<KVertex> vertices;
        for (NSceneElement* e : hall->mainGroup.members) {
            if (!e->content)
                continue;
            if (!picture)
                if (VoTexture* t = e->content->getTexture())
                    picture = t->picture;
            float c[8];
            e->world.getCorners(c);
            const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            for (int k = 0; k < 4; k++)
                vertices.push_back(KVertex{c[k * 2], c[k * 2 + 1], uv[k * 2], uv[k * 2 + 1], 1, 1, 1, 1});
        }
        // The pointer's quad too, as the content draws one.
        const float p[8] = {496, 284, 528, 284, 528, 316, 496, 316};
        for (int k = 0; k < 4; k++)
            vertices.push_back(KVertex{p[k * 2], p[k * 2 + 1], 0, 0, 1, 1, 1, 1});

        double tickTime = 0, drawTime = 0, plainTime = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            content->updateOneTick();
            const auto t1 = std::chrono::steady_clock::now();
            window->beginFrame();
            const auto t2 = std::chrono::steady_clock::now();
            content->draw();
            KRenderer::get()->finish();
            const auto t3 = std::chrono::steady_clock::now();
            vo_bench::drawInOneCall(picture, vertices);
            const auto t4 = std::chrono::steady_clock::now();
            tickTime += std::chrono::duration<double>(t1 - t0).count();
            drawTime += std::chrono::duration<double>(t3 - t2).count();
            plainTime += std::chrono::duration<double>(t4 - t3).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["elements"] = hall->mainGroup.members.count;
        state.counters["tick_us"] = tickTime / n * 1e6;
        state.counters["tick_share"] = tickTime / n / 0.010;
        state.counters["draw_us"] = drawTime / n * 1e6;
        state.counters["one_call_us"] = plainTime / n * 1e6;
        state.counters["draw_ratio"] = plainTime > 0 ? drawTime / plainTime : 0;
        delete content;
    }
    KSystem::setDataFolder(previousFolder);
}
BENCHMARK(BM_ContentTickAndDrawHall)->Unit(benchmark::kMicrosecond);
