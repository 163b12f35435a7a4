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

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct AtlasScene {
    KWindow* window = nullptr;
    VoEngine* engine = nullptr;
    VoTexture* region = nullptr;
    std::vector<float> corners;    // per quad: 8 source then 8 destination floats
    std::vector<KVertex> vertices; // the same quads after the trimmed mapping

    bool open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KHarness::get().enabled = true;
        KHarness::get().windowAtGameSize = true;
        window = KWindow::current();
        if (!window) {
            window = KWindow::create(3);
            if (!window || !window->openGameWindow(kWidth, kHeight, 32, true, "bench"))
                return false;
        }
        // The data: one 64x64 page holding a 60x60 region cut with 2-pixel
        // margins, at scale 2 (a full sprite is 32 units on screen).
        std::random_device rd;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vo_bench_atlas_" + std::to_string(rd()));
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

        unsigned seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int q = 0; q < kQuads; q++) {
            const float x = static_cast<float>(next() % (kWidth - 32)), y = static_cast<float>(next() % (kHeight - 32));
            const float quad[16] = {0, 0, 64, 0, 64, 64, 0, 64, x, y, x + 32, y, x + 32, y + 32, x, y + 32};
            corners.insert(corners.end(), quad, quad + 16);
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

    void oneCall()
    {
        KRenderer* r = KRenderer::get();
        r->drawQuads(region->picture->prepareTexture(), 4, 5, true, 0, vertices.data(), kQuads, KView{});
        r->finish();
    }
};

AtlasScene* scene()
{
    static AtlasScene* s = [] {
        AtlasScene* made = new AtlasScene();
        if (!made->open())
            return static_cast<AtlasScene*>(nullptr);
        return made;
    }();
    return s;
}

double seconds(void (AtlasScene::*step)(), AtlasScene* s)
{
    const auto start = std::chrono::steady_clock::now();
    (s->*step)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
        const double e = seconds(&AtlasScene::throughTheEngine, s);
        plainTime += seconds(&AtlasScene::oneCall, s);
        engineTime += e;
        state.SetIterationTime(e);
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
}
BENCHMARK(BM_AtlasRegionsThroughTheBatch)->UseManualTime()->Unit(benchmark::kMicrosecond);
