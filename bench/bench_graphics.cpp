// The quad batch against the plain path: 2,000 quads of one picture per
// frame added one by one through KBatch (1,024 per draw), and the same quads
// handed to the renderer in one draw call. The "ratio" counter is batched
// time over one-call time.

#include "KBatch.h"
#include "KGraphic.h"
#include "KHarness.h"
#include "KRenderer.h"
#include "KWindow.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// Three benchmarks share one Scene, which holds the same random quads in two forms: raw corners
// for KBatch and ready vertices for the single draw. Scene::open has to succeed before either
// drawing method runs, because it opens the window, creates the picture and fills both arrays. Two
// benchmarks time one path each, and the third runs both paths in turn to get their ratio. Each of
// them skips itself when no scene is available.
constexpr int kQuads = 2000;
constexpr int kWidth = 640, kHeight = 480;

struct Scene {
    KWindow* window = nullptr;
    KGraphic picture;
    KBatch batch;
    std::vector<float> corners;  // per quad: 8 source then 8 destination floats
    std::vector<KVertex> vertices;

    // Stops at the first failure, leaving corners and vertices empty, so a scene that returned
    // false must not be drawn.
    bool open()
    {
        window = vo_bench::openWindow(kWidth, kHeight, false);
        if (!window)
            return false;
        std::vector<uint32_t> pixels(64 * 64);
        // The multiplication scatters the low 24 bits while the top byte stays 0x80: pixel 1
        // becomes 0x803779B1.
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        if (!picture.createFromPixels(pixels.data(), 64, 64, false, true))
            return false;
        // With 1,024 quads to a draw, the 2,000 quads need two: 1,024 and then 976.
        batch.reserveQuads(1024);
        corners = vo_bench::randomQuadCorners(kQuads, kWidth, kHeight);
        for (int q = 0; q < kQuads; q++) {
            const float* quad = &corners[static_cast<size_t>(q) * 16];
            // Corner i takes its destination from floats 8 + 2i and 9 + 2i and its source from 2i
            // and 2i + 1. Dividing the source by 64, the picture's side, turns pixels into texture
            // coordinates, so 32 becomes 0.5.
            for (int i = 0; i < 4; i++)
                vertices.push_back(KVertex{quad[8 + i * 2], quad[9 + i * 2], quad[i * 2] / 64, quad[i * 2 + 1] / 64,
                                           1, 1, 1, 1});
        }
        return true;
    }

    void batched()
    {
        batch.beginWithPicture(&picture);
        // Each quad is 16 floats, so quad 3 starts at float 48. The flush after the loop sends the
        // quads still waiting in the last, partly filled batch.
        for (int q = 0; q < kQuads; q++)
            batch.addTransformedQuad(&corners[static_cast<size_t>(q) * 16]);
        batch.flushBatch();
        KRenderer::get()->finish();
    }

    // The vertices were worked out in open(), so this path does no conversion per quad while it is
    // timed.
    void oneCall() { vo_bench::drawInOneCall(&picture, vertices); }
};

Scene* scene()
{
    return vo_bench::openedOnce<Scene>();
}

}  // namespace

static void BM_BatchedQuads(benchmark::State& state)
{
    Scene* s = scene();
    if (!s) {
        // The return has to follow, since SkipWithError only marks the run and the loop below
        // would use the null scene.
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state)
        s->batched();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BatchedQuads)->Unit(benchmark::kMicrosecond);

static void BM_OneCallQuads(benchmark::State& state)
{
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state)
        s->oneCall();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_OneCallQuads)->Unit(benchmark::kMicrosecond);

// Both paths in the same iterations, so the ratio compares like with like.
static void BM_BatchOverOneCall(benchmark::State& state)
{
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double batchedTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        // The two paths alternate within an iteration, so a slow spell of the machine tends to
        // fall on both.
        const double b = vo_bench::seconds(&Scene::batched, s);
        const double p = vo_bench::seconds(&Scene::oneCall, s);
        batchedTotal += b;
        plainTotal += p;
        // Only the batched time is handed over as manual time, so the main time column shows the
        // batch; the one-call path appears only in the counters.
        state.SetIterationTime(b);
    }
    state.counters["ratio"] = plainTotal > 0 ? batchedTotal / plainTotal : 0;
    // Total seconds become mean microseconds per frame: 0.5 s over 1,000 iterations gives 500.
    state.counters["batched_us"] = benchmark::Counter(batchedTotal * 1e6 / state.iterations());
    state.counters["one_call_us"] = benchmark::Counter(plainTotal * 1e6 / state.iterations());
}
BENCHMARK(BM_BatchOverOneCall)->UseManualTime()->Unit(benchmark::kMicrosecond);
