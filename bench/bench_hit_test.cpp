// Hit testing: NSceneElement::hitTestScenePoint over 1,000 elements (turned
// boxes, 8-point hotspot polygons, boxes with a 64 x 64 mask) against a plain
// loop of point-in-rectangle tests over the same boxes, timed side by side;
// "ratio" is the hit test's time over the plain loop's.

#include "KVector2.h"
#include "NSceneElement.h"
#include "SinCosTables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Element i, rects[i] and probes[i] belong together, so both timed loops ask about the same 1,000
// points. The elements cycle through three kinds by index: a turned box, an octagon hotspot and a
// masked box. The rectangles ignore angle, hotspot and mask, so the two hit counts need not agree;
// they exist to keep the loops from being optimised away.
constexpr int kElements = 1000;
constexpr int kMaskSide = 64;

struct Rect {
    float x1, y1, x2, y2;
};

// The vectors get their full size at once because elements keep raw pointers into hotspots, and
// hotspots into points. Resizing either one later would leave those pointers dangling.
struct HitScene {
    std::vector<NSceneElement> elements = std::vector<NSceneElement>(kElements);
    std::vector<NSceneElementHotspot> hotspots = std::vector<NSceneElementHotspot>(kElements);
    // Nine slots per element: eight corners and a repeat of the first. Only elements with i % 3 ==
    // 1 fill theirs.
    std::vector<KVector2> points = std::vector<KVector2>(kElements * 9);
    std::vector<Rect> rects = std::vector<Rect>(kElements);
    std::vector<KVector2> probes = std::vector<KVector2>(kElements);

    HitScene()
    {
        buildSinCosTables();
        // The fixed seed repeats the same scene from run to run with the same standard library.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> coord(0, 1000), size(20, 120), angle(0, 360);
        for (int i = 0; i < kElements; i++) {
            NSceneElement& e = elements[i];
            e.world.x = coord(random);
            e.world.y = coord(random);
            e.world.w = size(random);
            e.world.h = size(random);
            // The element's position is the centre of its box: x = 100 and w = 40 give the range
            // 80 to 120.
            rects[i] = {e.world.x - e.world.w / 2, e.world.y - e.world.h / 2, e.world.x + e.world.w / 2,
                        e.world.y + e.world.h / 2};
            // Each offset lies between -50 and 50 (a draw of 750 gives +25), while half a box side
            // is 10 to 60, so the probes are a mix of hits and misses.
            probes[i] = {e.world.x + (coord(random) - 500) / 10, e.world.y + (coord(random) - 500) / 10};
            switch (i % 3) {
            case 0:  // a turned box
                e.world.angle = angle(random);
                break;
            case 1: {  // an octagon, in the order set-up gives hotspots
                KVector2* p = &points[static_cast<size_t>(i) * 9];
                const float r = e.world.w / 2;
                for (int k = 0; k < 8; k++) {
                    // The step is a quarter of pi, or 45 degrees. The corners are relative to the
                    // element's position, and the minus sign on the sine puts corner 2 at about
                    // (0, -r).
                    const float a = static_cast<float>(k) * 0.7853982f;
                    p[k] = {r * std::cos(a), -r * std::sin(a)};
                }
                // The first corner is repeated to close the outline, yet the count passed on stays
                // 8.
                p[8] = p[0];
                hotspots[i] = {p, 8};
                e.hotspots = &hotspots[i];
                e.hotspotCount = 1;
                break;
            }
            default: {  // a box with a mask
                // One bit per mask pixel: 64 * 64 / 8 is 512 bytes, plus one, so 513.
                const size_t n = kMaskSide * kMaskSide / 8 + 1;
                e.hitMask = new uint8_t[n];
                for (size_t b = 0; b < n; b++)
                    e.hitMask[b] = static_cast<uint8_t>(random());
                e.hitMaskWidth = e.hitMaskHeight = kMaskSide;
                break;
            }
            }
        }
    }
    ~HitScene()
    {
        // The masks were allocated with new in the constructor and are released here, element by
        // element.
        for (NSceneElement& e : elements)
            e.freeHitMask();
    }
};

void BM_HitTestElements(benchmark::State& state)
{
    // Google Benchmark may call this function several times while it settles the iteration count;
    // the static scene is built only on the first call.
    static HitScene scene;
    double hitTime = 0, plainTime = 0;
    int hits = 0, plainHits = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kElements; i++)
            hits += scene.elements[i].hitTestScenePoint(scene.probes[i].x, scene.probes[i].y);
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kElements; i++) {
            const Rect& r = scene.rects[i];
            const KVector2& p = scene.probes[i];
            // Left and top edges count as inside, right and bottom ones as outside: for 80 to 120,
            // x = 80 can hit and x = 120 can't. The whole condition adds 0 or 1.
            plainHits += p.x >= r.x1 && p.x < r.x2 && p.y >= r.y1 && p.y < r.y2;
        }
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(plainHits);
        hitTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    // Microseconds for one pass over all 1,000 elements, not for a single hit test.
    state.counters["hit_test_us"] = hitTime / n * 1e6;
    state.counters["rect_loop_us"] = plainTime / n * 1e6;
    state.counters["ratio"] = plainTime > 0 ? hitTime / plainTime : 0;
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_HitTestElements)->Unit(benchmark::kMicrosecond);

}  // namespace
