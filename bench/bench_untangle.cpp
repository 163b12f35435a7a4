// The untangle puzzle's check: one tick's marks for 40 strings between 20
// pins (1,560 ordered pairs, each through the shortened segments, the
// crossing and the angle test), against the same tests in a plain loop over
// a float array of the pins' places. The "ratio" counter is the scene's
// check over the plain one.

#include "BenchEngine.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoSceneUntangle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Builds a puzzle scene from generated files, ties random pairs of pins together with strings, and
// then times the scene's own marking against the same tests over flat arrays. Puzzle::open() fills
// both sides from the same pins, so pinOf and places describe the strings the scene holds. The
// pins must not move after that, because places is a copy taken once.
constexpr int kPins = 20;

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
constexpr int kStrings = 40;

struct Puzzle {
    ~Puzzle() { delete content; }

    bool open(VoEngine* engine)
    {
        content = new VoContent(engine, "main", "main");
        scene = new VoSceneUntangle(content);
        scene->setName("mg_untangle");
        scene->folder = engine->intern("data/s");
        scene->fileName = engine->intern("puzzle");
        content->addScene(scene);
        scene->load();
        scene->init();
        scene->update();
        scene->onStartup();
        vo_bench::SeededRandom random;
        for (int i = 0; i < kStrings; i++) {
            const int a = int(random.next() % kPins);
            // The offset runs from 1 to 19, so b is never a: with a = 19 and a remainder of 0, b
            // is 20 % 20 = 0.
            const int b = (a + 1 + int(random.next() % (kPins - 1))) % kPins;
            scene->addString(scene->pins[a], scene->pins[b]);
            pinOf.push_back(a);
            pinOf.push_back(b);
        }
        // Same order as scene->pins, so index a in pinOf finds its pin at places[2a] and places[2a
        // + 1].
        for (NSceneElement* p : scene->pins) {
            places.push_back(p->world.x);
            places.push_back(p->world.y);
        }
        return scene->pins.count == kPins && scene->strings.count == kStrings;
    }

    // The same tests on plain arrays: pin indices and their places.
    int plain() const
    {
        int tangled = 0;
        for (int i = 0; i < kStrings; i++)
            for (int j = 0; j < kStrings; j++) {
                // Only a string against itself is left out; (i, j) and (j, i) are both tested,
                // giving 40 * 39 calls.
                if (i == j)
                    continue;
                const int p[4] = {pinOf[2 * i], pinOf[2 * i + 1], pinOf[2 * j], pinOf[2 * j + 1]};
                float xy[8];
                const void* ids[4];
                for (int k = 0; k < 4; k++) {
                    xy[2 * k] = places[2 * p[k]];
                    xy[2 * k + 1] = places[2 * p[k] + 1];
                    // The address serves as the pin's identity: two strings that share a pin pass
                    // the same pointer for it.
                    ids[k] = &places[2 * p[k]];
                }
                tangled += VoSceneUntangle::pairTangles(xy, ids, 10) ? 1 : 0;
            }
        return tangled;
    }

    VoContent* content = nullptr;
    VoSceneUntangle* scene = nullptr;
    std::vector<int> pinOf;
    std::vector<float> places;
};
}  // namespace

static void BM_UntangleCheck40Strings(benchmark::State& state)
{
    vo_bench::setScreen(800, 600);
    vo_bench::DataFolder data("vo_bench_untangle_");
    data.writePng("data/s/wire.png", 8, 4);
    std::string file = "O untangle_string\nI wire.png\nW 8\nH 4\nZ 1\nK 0 10\n"
                       "O untangle_string_tangled\nI wire.png\nW 8\nH 4\nZ 1\nK 0 10\n";
    vo_bench::SeededRandom random;
    for (int i = 0; i < kPins; i++) {
        char record[160];
        // The remainders keep each pin between 20 and 779 across and between 20 and 579 down,
        // inside the 800 by 600 screen.
        std::snprintf(record, sizeof record, "O untangle_pin_%02d\nW 4\nH 4\nX 1\nK 0 %u\nY 1\nK 0 %u\n", i + 1,
                      random.next() % 760 + 20, random.next() % 560 + 20);
        file += record;
    }
    data.write("data/s/puzzle.scene", file);
    vo_bench::BenchEngine made;
    // Declared after the engine so that its destructor deletes the content while the engine still
    // exists, also when open() fails.
    Puzzle puzzle;
    if (!puzzle.open(made.engine)) {
        state.SkipWithError("the puzzle did not load");
        return;
    }
    double checkTime = 0, plainTime = 0;
    int sink = 0;
    for (auto _ : state) {
        const double c = timed([&] { sink += puzzle.scene->markTangled() ? 1 : 0; });
        plainTime += timed([&] { sink += puzzle.plain(); });
        checkTime += c;
        // Only the scene's check becomes the iteration's time, which UseManualTime() below makes
        // the reported figure.
        state.SetIterationTime(c);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kStrings * (kStrings - 1));
    state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainTime > 0 ? checkTime / plainTime : 0;
}
BENCHMARK(BM_UntangleCheck40Strings)->UseManualTime()->Unit(benchmark::kMicrosecond);
