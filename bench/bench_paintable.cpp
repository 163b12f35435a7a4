// Paintable images and cloth: one erase of radius 50 on a 512 x 512 image
// against a plain loop of ours over the same square, and a 10 x 10 shaded
// cloth against adding its 200 half-cell quads to the batch directly. The
// "ratio" counter is the engine's path over the plain one.

#include "BenchEngine.h"

#include "KBatch.h"
#include "NSceneElement.h"
#include "NSceneElementCloth.h"
#include "SinCosTables.h"
#include "VoDrawableImage.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Times two engine paths against hand-written equivalents. The erase case restores both pixel
// buffers before each pass, then lowers alpha with the engine's brush and with a plain loop. The
// cloth case builds its scene once and draws it in turn through the cloth code and as ready-made
// quads on the same engine's batch. In both cases the engine's time is the reported one, and the
// plain time appears only in the counters.
constexpr int kSide = 512;
constexpr float kRadius = 50;

// The same brush written plainly: the square around the centre, the
// distance, the falloff, the alpha lowered.
void plainErase(uint32_t* px, int side, float cx, float cy, float r, float hardness)
{
    // The square is not clipped to the image, so the caller must keep the brush inside it. Centre
    // 256 and radius 50 give 206 up to, but not including, 306.
    const int x0 = static_cast<int>(cx - r), x1 = static_cast<int>(cx + r);
    const int y0 = static_cast<int>(cy - r), y1 = static_cast<int>(cy + r);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const float dx = x - cx, dy = y - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Skips the corners of the square that lie outside the circle.
            if (d > r)
                continue;
            // Full strength inside the hard core, then a linear fall to 0 at the rim. With r = 50
            // and hardness 0.5 the core ends at 25, and d = 40 gives 255 / 25 * 10 = 102.
            const float amount = d < r * hardness ? 255 : 255 / (r - r * hardness) * (r - d);
            uint32_t& p = px[y * side + x];
            const uint32_t a = p >> 24, take = static_cast<uint32_t>(amount) & 0xFF;
            // Takes at most the alpha that is left, so it stops at 0 and cannot wrap round; the
            // colour bits stay. Alpha 255 less 102 leaves 153.
            p = (p & 0x00FFFFFFu) | ((a - (take < a ? take : a)) << 24);
        }
}
}  // namespace

static void BM_EraseRadius50On512(benchmark::State& state)
{
    NSceneElement element;
    // The element is as large as the image, so one element unit is one pixel.
    element.world.w = element.world.h = kSide;
    VoDrawableImage image;
    image.element = &element;
    image.width = image.height = kSide;
    image.widthF = image.heightF = kSide;
    image.pixels = new uint32_t[kSide * kSide];
    image.alphaCopy = new uint8_t[kSide * kSide];
    image.picture = new KGraphic();  // erasing only needs one to exist
    std::vector<uint32_t> full(kSide * kSide, 0xFF808080u), plain(full);
    double engineTime = 0, plainTime = 0;
    for (auto _ : state) {
        // Erasing lowers alpha in place, so without this reset later passes would start from
        // pixels already erased. Both copies are made before the clock starts.
        std::memcpy(image.pixels, full.data(), full.size() * sizeof(uint32_t));
        std::memcpy(plain.data(), full.data(), full.size() * sizeof(uint32_t));
        const auto t0 = std::chrono::steady_clock::now();
        image.erase(256, 256, kRadius, 255, 0.5f);
        benchmark::DoNotOptimize(image.pixels);
        const auto t1 = std::chrono::steady_clock::now();
        plainErase(plain.data(), kSide, 256, 256, kRadius, 0.5f);
        benchmark::DoNotOptimize(plain.data());
        // Makes the compiler treat the pixel writes as visible, so it cannot drop them.
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        engineTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
}
BENCHMARK(BM_EraseRadius50On512)->UseManualTime()->Unit(benchmark::kMicrosecond);

namespace {
// A 10 x 10 cloth, still (frequency 0), in shaded mode, and its 200 halves
// computed once for the plain path.
struct ClothScene {
    ~ClothScene()
    {
        delete element;
        delete image;
        // The picture is reached through the texture, so it has to go first. Pointers still null
        // after a failed open are harmless here.
        if (texture)
            delete texture->picture;
        delete texture;
    }
    KWindow* window = nullptr;
    VoEngine* engine = nullptr;  // the case's, current while it runs
    VoTexture* texture = nullptr;
    VoSceneImage* image = nullptr;
    NSceneElement* element = nullptr;
    std::vector<float> halves;  // per half: 4 source, 8 corners, 16 colours
    // A square of 300 by 300 units; ten columns and rows make cells of 30, the cw used in open().
    const float corners[8] = {100, 100, 400, 100, 400, 400, 100, 400};
    const float rect[4] = {0, 0, 64, 64};

    // Returns false at the first step that fails and leaves the later pointers null. The caller
    // must set engine before either drawing method runs.
    bool open()
    {
        window = vo_bench::openWindow(640, 480, true);
        if (!window)
            return false;
        texture = new VoTexture();
        texture->picture = new KGraphic();
        std::vector<uint32_t> px(64 * 64, 0xFF40C040u);
        if (!texture->picture->createFromPixels(px.data(), 64, 64, false, true))
            return false;
        texture->width = texture->height = 64;
        image = new VoSceneImage();
        image->texture = texture;
        element = new NSceneElement();
        element->red.setNumber(1);
        element->green.setNumber(1);
        element->blue.setNumber(1);
        element->clothColumns = element->clothRows = 10;
        // Zero frequency and amplitude keep the cloth flat, so quads computed once stay valid for
        // each pass.
        element->clothColumnFrequency = element->clothRowFrequency = 0;
        element->clothColumnAmplitude = element->clothRowAmplitude = 0;
        element->clothColourMode = 2;
        for (int i = 0; i < 10; i++)
            for (int j = 0; j < 10; j++)
                for (int half = 0; half < 2; half++) {
                    // Each cell is split into a left and a right half, 15 wide and 30 high. For i
                    // = 2, j = 3 and the right half, x = 175, y = 190, u = 16 and v = 19.2.
                    const float cw = 30, x = 100 + cw * i + (half ? cw / 2 : 0), y = 100 + cw * j;
                    const float u = 6.4f * i + (half ? 3.2f : 0), v = 6.4f * j;
                    const float h[28] = {u, v, u + 3.2f, v + 6.4f, x, y, x + cw / 2, y, x + cw / 2, y + cw, x, y + cw,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
                    halves.insert(halves.end(), h, h + 28);
                }
        return true;
    }

    void throughTheEngine()
    {
        drawClothElement(element, image, corners, 1, rect);
        // Ends the batch before the wait, so the cloth's quads are part of the timed work.
        engine->endBatch();
        KRenderer::get()->finish();
    }

    void direct()
    {
        KBatch* batch = engine->batch;
        batch->beginWithPicture(texture->picture);
        // Steps one half at a time: source rectangle at 0, corners at 4, colours at 12.
        for (size_t k = 0; k < halves.size(); k += 28) {
            const float* h = &halves[k];
            batch->addCornerQuad(h[0], h[1], h[2], h[3], h + 4, h + 12);
        }
        batch->flushBatch();
        // Leaves no picture selected in the shared batch when the engine's path runs next.
        batch->beginWithPicture(nullptr);
        KRenderer::get()->finish();
    }
};
}  // namespace

static void BM_ShadedCloth10x10(benchmark::State& state)
{
    vo_bench::setScreen(640, 480);
    // Declared before the scene, so it is destroyed after it and the engine outlives the scene's
    // objects.
    vo_bench::BenchEngine scope(true);
    ClothScene scene;
    ClothScene* s = &scene;
    s->engine = scope.engine;
    if (!s->open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double engineTime = 0, plainTime = 0;
    for (auto _ : state) {
        // The two paths alternate within an iteration, so slow drift in machine speed affects both
        // alike.
        const double e = vo_bench::seconds(&ClothScene::throughTheEngine, s);
        plainTime += vo_bench::seconds(&ClothScene::direct, s);
        engineTime += e;
        state.SetIterationTime(e);
    }
    // 10 columns, 10 rows and 2 halves make 200 quads per pass.
    state.SetItemsProcessed(state.iterations() * 200);
    state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
}
BENCHMARK(BM_ShadedCloth10x10)->UseManualTime()->Unit(benchmark::kMicrosecond);
