// The quad batch against the plain path: 2,000 quads of one picture per
// frame added one by one through KBatch (1,024 per draw), and the same quads
// handed to the renderer in one draw call. The "ratio" counter is batched
// time over one-call time.

#include "KBatch.h"
#include "KGraphic.h"
#include "KHarness.h"
#include "KRenderer.h"
#include "KWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kQuads = 2000;
constexpr int kWidth = 640, kHeight = 480;

struct Scene {
    KWindow* window = nullptr;
    KGraphic picture;
    KBatch batch;
    std::vector<float> corners;  // per quad: 8 source then 8 destination floats
    std::vector<KVertex> vertices;

    bool open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KHarness::get().enabled = true;
        KHarness::get().windowAtGameSize = true;
        window = KWindow::create(3);
        if (!window || !window->openGameWindow(kWidth, kHeight, 32, true, "bench"))
            return false;
        std::vector<uint32_t> pixels(64 * 64);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        if (!picture.createFromPixels(pixels.data(), 64, 64, false, true))
            return false;
        batch.reserveQuads(1024);
        unsigned seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int q = 0; q < kQuads; q++) {
            const float x = static_cast<float>(next() % (kWidth - 32)), y = static_cast<float>(next() % (kHeight - 32));
            const float quad[16] = {0, 0, 64, 0, 64, 64, 0, 64, x, y, x + 32, y, x + 32, y + 32, x, y + 32};
            corners.insert(corners.end(), quad, quad + 16);
            for (int i = 0; i < 4; i++)
                vertices.push_back(KVertex{quad[8 + i * 2], quad[9 + i * 2], quad[i * 2] / 64, quad[i * 2 + 1] / 64,
                                           1, 1, 1, 1});
        }
        return true;
    }

    void batched()
    {
        batch.beginWithPicture(&picture);
        for (int q = 0; q < kQuads; q++)
            batch.addTransformedQuad(&corners[static_cast<size_t>(q) * 16]);
        batch.flushBatch();
        KRenderer::get()->finish();
    }

    void oneCall()
    {
        KRenderer* r = KRenderer::get();
        r->drawQuads(picture.prepareTexture(), 4, 5, true, 0, vertices.data(), kQuads, KView{});
        r->finish();
    }
};

Scene* scene()
{
    static Scene* s = [] {
        Scene* made = new Scene();
        if (!made->open()) {
            delete made;
            return static_cast<Scene*>(nullptr);
        }
        return made;
    }();
    return s;
}

double seconds(void (Scene::*step)(), Scene* s)
{
    const auto start = std::chrono::steady_clock::now();
    (s->*step)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

static void BM_BatchedQuads(benchmark::State& state)
{
    Scene* s = scene();
    if (!s) {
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
        const double b = seconds(&Scene::batched, s);
        const double p = seconds(&Scene::oneCall, s);
        batchedTotal += b;
        plainTotal += p;
        state.SetIterationTime(b);
    }
    state.counters["ratio"] = plainTotal > 0 ? batchedTotal / plainTotal : 0;
    state.counters["batched_us"] = benchmark::Counter(batchedTotal * 1e6 / state.iterations());
    state.counters["one_call_us"] = benchmark::Counter(plainTotal * 1e6 / state.iterations());
}
BENCHMARK(BM_BatchOverOneCall)->UseManualTime()->Unit(benchmark::kMicrosecond);
