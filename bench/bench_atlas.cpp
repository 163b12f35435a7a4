// Atlas regions through the engine against a plain program: 2,000 quads of
// one trimmed region per frame, each through VoEngine::beginBatch and
// VoAtlasTexture::drawBatched (trimmed mapping, 1,024-quad batch), and the
// same finished quads handed to the renderer in one draw call. The "ratio"
// counter is engine time over one-call time.

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KWindow.h"
#include "VoAtlas.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoTexture.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kQuads = 2000;
constexpr int kWidth = 640, kHeight = 480;
constexpr int kPage = 64;

using vo_bench::writeFile;

struct AtlasScene {
    KWindow* window = nullptr;
    VoEngine* engine = nullptr;
    VoTexture* region = nullptr;
    std::vector<float> corners;    // per quad: 8 source then 8 destination floats
    std::vector<KVertex> vertices; // the same quads after the trimmed mapping

    bool open()
    {
        window = vo_bench::openWindow(kWidth, kHeight, true);
        if (!window)
            return false;
        // The data: one 64x64 page holding a 60x60 region cut with 2-pixel
        // margins, at scale 2 (a full sprite is 32 units on screen).
        const std::filesystem::path dir = vo_bench::tempFolder("vo_bench_atlas_");
        std::vector<uint8_t> rgba(kPage * kPage * 4);
        for (size_t i = 0; i < rgba.size(); i++)
            rgba[i] = static_cast<uint8_t>(i * 2654435761u >> 7);
        std::vector<uint8_t> png;
        if (!KImage::encodePng(rgba.data(), kPage, kPage, png))
            return false;
        writeFile(dir / "data/atlas/atlas_map.cfg", "bench\n");
        writeFile(dir / "data/atlas/bench.map", "pages=1\nformat=png\nscale=2\nsprite=0,0,60,60,1:2,2,2,2\n");
        writeFile(dir / "data/atlas/bench_01.png", std::string(png.begin(), png.end()));
        KSystem::setDataFolder(dir.string());

        engine = new VoEngine();
        engine->resources = new VoResourceManager(engine);
        engine->createBatch();
        engine->loadAtlases();
        region = engine->getTexture("sprite", true);
        engine->resources->acquire(region);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        VoAtlasTexture* atlasRegion = region->type == VoResource::kAtlasTexture ? static_cast<VoAtlasTexture*>(region) : nullptr;
        if (!region->picture || !atlasRegion || !atlasRegion->region)
            return false;

        corners = vo_bench::randomQuadCorners(kQuads, kWidth, kHeight);
        for (int q = 0; q < kQuads; q++) {
            const float* quad = &corners[static_cast<size_t>(q) * 16];
            float p[8], d[8];
            std::copy(quad, quad + 8, p);
            std::copy(quad + 8, quad + 16, d);
            VoAtlasTexture::mapTrimmed(*atlasRegion->region, p, d);
            for (int i = 0; i < 4; i++)
                vertices.push_back(KVertex{d[i * 2], d[i * 2 + 1], p[i * 2] / kPage, p[i * 2 + 1] / kPage, 1, 1, 1, 1});
        }
        return true;
    }

    void throughTheEngine()
    {
        for (int q = 0; q < kQuads; q++) {
            engine->beginBatch(region, 0);
            region->drawBatched(&corners[static_cast<size_t>(q) * 16]);
        }
        engine->endBatch();
        KRenderer::get()->finish();
    }

    void oneCall() { vo_bench::drawInOneCall(region->picture, vertices); }
};

AtlasScene* scene()
{
    return vo_bench::openedOnce<AtlasScene>();
}

}  // namespace

// Both paths each iteration, timed apart; the iteration time is the engine's.
static void BM_AtlasRegionsThroughTheBatch(benchmark::State& state)
{
    AtlasScene* s = scene();
    if (!s) {
        state.SkipWithError("no OpenGL window or no atlas");
        return;
    }
    double engineTime = 0, plainTime = 0;
    for (auto _ : state) {
        const double e = vo_bench::seconds(&AtlasScene::throughTheEngine, s);
        plainTime += vo_bench::seconds(&AtlasScene::oneCall, s);
        engineTime += e;
        state.SetIterationTime(e);
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
}
BENCHMARK(BM_AtlasRegionsThroughTheBatch)->UseManualTime()->Unit(benchmark::kMicrosecond);
