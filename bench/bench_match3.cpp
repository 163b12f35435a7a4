// The match-3 board: drawing a configured 10 x 10 board (the scene, then 100
// figures in their passes) against handing the same 100 figure quads to the
// engine's batch directly.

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
#include "VoScenesMatch3.h"
#include "VoScript.h"
#include "VoScriptObject.h"
#include "VoTexture.h"

#include "BenchEngine.h"
#include "BenchMatch3.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// Opens a scene from a temporary data folder, lets one update configure the board, and copies the
// figures' rectangles into a flat list of quads. Each iteration then draws the board through the
// scene and the list through the batch, one after the other in the same frame. Both paths use the
// same picture file, so the ratio shows what the scene adds to plain quads.
static void BM_Match3DrawBoard10x10(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_match3_");
    data.writePng("data/s/pic.png", 32, 32);
    data.write("data/s/m.scene", vo_bench::match3SceneText("pic.png"));
    vo_bench::BenchEngine bench(true);
    VoEngine* engine = bench.engine;
    VoContent* content = new VoContent(engine, "main", "main");
    VoScenesMatch3* s = vo_bench::openMatch3Scene(content, engine, "match3_bench");
    s->openResources();
    // Types repeat 0, 1, 2 and shift by one each row (cells 0, 10 and 20 hold 0, 1 and 2), so no
    // line of three exists. No cell is a generator.
    vo_bench::writeMatch3Board(s, [](int i) { return i % 3; }, [](int) { return 0; });
    s->update();
    if (!s->created) {
        state.SkipWithError("the board was not configured");
    } else {
        VoTexture* tex = engine->resources->getTexture("data/s/pic.png", true);
        std::vector<float> quads;
        for (int i = 0; i < s->cellCount; i++) {
            const VoScenesMatch3::Figure* f = s->cells[i].figure;
            // Four source corners in picture pixels, then the four screen corners in the same
            // order; 100 cells give 1,600 floats.
            const float q[16] = {0, 0, 32, 0, 32, 32, 0, 32, f->left, f->top, f->right, f->top,
                                 f->right, f->bottom, f->left, f->bottom};
            quads.insert(quads.end(), q, q + 16);
        }
        double boardTime = 0, batchTime = 0;
        for (auto _ : state) {
            window->beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            s->draw(1, nullptr, true);
            // Waits for the drawing to complete, so its cost stays in this span and does not run
            // into the batch's.
            KRenderer::get()->finish();
            const auto t1 = std::chrono::steady_clock::now();
            engine->beginBatch(tex, VoTexture::kBlendNormal);
            for (size_t q = 0; q + 16 <= quads.size(); q += 16)
                tex->drawBatched(&quads[q]);
            engine->endBatch();
            KRenderer::get()->finish();
            const auto t2 = std::chrono::steady_clock::now();
            boardTime += std::chrono::duration<double>(t1 - t0).count();
            batchTime += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["board_us"] = boardTime / double(state.iterations()) * 1e6;
        state.counters["batch_us"] = batchTime / double(state.iterations()) * 1e6;
        state.counters["ratio"] = batchTime > 0 ? boardTime / batchTime : 0;
    }
    // Reached on both branches, while the engine that the content was built on still exists.
    delete content;
}
BENCHMARK(BM_Match3DrawBoard10x10)->Unit(benchmark::kMicrosecond);
