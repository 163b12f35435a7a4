// Skeletons: update and draw of 20 skeletons of 30 bones (600 region quads
// through the engine's batch) against a plain loop doing the same matrix
// products and handing the same 600 quads to the renderer in one call,
// timed side by side. Counters: update and draw ratios, engine over plain.

#include "KGraphic.h"
#include "KImage.h"
#include "KRenderer.h"
#include "KSkeleton.h"
#include "KSystem.h"
#include "KWindow.h"
#include "SpineAnimation.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoTexture.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Loads twenty copies of one generated skeleton, then in each iteration times four spans in a row:
// the engine's posing, its drawing, the hand-written posing and the hand-written quads.
// skeletonJson() and the loop in the benchmark describe the same bone chain, so the offset of 6,
// the 3 degree bend, the 20 degree wave and the 8 by 8 quads have to change in both places
// together. Both sides advance by 0.01 per iteration, which keeps them at the same point of the
// wave.
constexpr int kSkeletons = 20;
constexpr int kBones = 30;

// Builds one chain in which each bone hangs from the one before it, so a bone's place depends on
// all its ancestors. b0 is written by hand because it has no parent; the loop starts at 1, where
// b1 names b0.
std::string skeletonJson()
{
    std::string bones = R"({"name": "b0"})", slots, skin, rotate;
    for (int i = 1; i < kBones; i++)
        bones += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) +
                 "\", \"x\": 6, \"rotation\": 3}";
    for (int i = 0; i < kBones; i++) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"q\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"q\": {\"path\": \"white\", \"width\": 8, \"height\": 8}}";
        // The angle ends on the value it started from, so the wave joins up when it repeats.
        rotate += std::string(i ? ", " : "") + "\"b" + n +
                  "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 20}, {\"time\": 1, \"angle\": 0}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin +
           "}}, \"animations\": {\"wave\": {\"bones\": {" + rotate + "}}}}";
}

// One bone's result in the plain loop: its summed rotation in degrees, its 2 by 2 matrix and its
// place (wx, wy), which the next bone in the chain reads.
struct Plain {
    float x, y, rotation, m00, m01, m10, m11, wx, wy;
};

}  // namespace

static void BM_SkeletonsOverPlainLoop(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::DataFolder data("vo_bench_spine");
    data.write("data/spine/b/b.atlas",
               "b.png\nsize: 16,16\nfilter: Linear,Linear\nrepeat: none\nwhite\n  xy: 0, 0\n  size: 16, 16\n");
    data.write("data/spine/b/b.json", skeletonJson());
    data.writePng("data/spine/b/b.png", 16, 16, 255);
    vo_bench::BenchEngine made(true);
    VoEngine* engine = made.engine;
    {
        std::vector<SpineAnimation*> skeletons;
        for (int i = 0; i < kSkeletons; i++) {
            SpineAnimation* s = new SpineAnimation("data/spine/b/b.atlas", "data/spine/b/b.json", "bench");
            // A skeleton that fails to load is dropped, which leaves the list short; the size test
            // below then skips the measurement but still reaches the clean-up.
            if (!s->load()) {
                delete s;
                continue;
            }
            s->playAnimation("wave", true, -1);
            skeletons.push_back(s);
        }
        VoTexture* page = engine->resources->getTexture("data/spine/b/b.png", false);
        engine->resources->acquire(page);
        if (skeletons.size() != size_t(kSkeletons) || !page || !page->picture) {
            state.SkipWithError("skeletons did not load");
        } else {
            std::vector<Plain> plain(size_t(kSkeletons) * kBones);
            std::vector<KVertex> vertices(size_t(kSkeletons) * kBones * 4);
            double engineUpdate = 0, engineDraw = 0, plainUpdate = 0, plainDraw = 0;
            float t = 0;
            for (auto _ : state) {
                window->beginFrame();
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < kSkeletons; i++) {
                    skeletons[size_t(i)]->x = float(30 + i * 28);
                    skeletons[size_t(i)]->y = 240;
                    skeletons[size_t(i)]->update(0.01f);
                    skeletons[size_t(i)]->pose();
                }
                const auto t1 = std::chrono::steady_clock::now();
                for (SpineAnimation* s : skeletons)
                    s->draw(1);
                // The batch is closed and the renderer finished before t2 is read, so quads still
                // waiting count as the engine's drawing and don't spill into the plain loop's
                // time.
                engine->endBatch();
                KRenderer::get()->finish();
                const auto t2 = std::chrono::steady_clock::now();
                // The plain loop: the same rotations and products, no lookups.
                t += 0.01f;
                const float phase = std::fmod(t, 1.0f);
                // A triangle wave that follows the JSON keys: a phase of 0.25 gives 10 degrees,
                // 0.5 gives 20 and 0.75 gives 10 again.
                const float angle = (phase < 0.5f ? phase : 1 - phase) * 40;
                for (int i = 0; i < kSkeletons; i++)
                    for (int b = 0; b < kBones; b++) {
                        Plain& p = plain[size_t(i * kBones + b)];
                        // Parents must be computed first, which the rising b ensures: bone 3 of
                        // skeleton 2 is entry 63 and reads entry 62.
                        const Plain* parent = b ? &plain[size_t(i * kBones + b - 1)] : nullptr;
                        p.rotation = (parent ? parent->rotation : 0) + 3 + angle;
                        const float r = p.rotation * 0.0174533f, c = std::cos(r), sn = std::sin(r);
                        // The second row is negated to turn an upward y into a downward one: at
                        // rotation 0 the corner (-4, 4) lands 4 left of the bone, at a y smaller
                        // by 4.
                        p.m00 = c, p.m01 = -sn, p.m10 = -sn, p.m11 = -c;
                        p.wx = parent ? parent->m00 * 6 + parent->wx : float(30 + i * 28);
                        p.wy = parent ? parent->m10 * 6 + parent->wy : 240;
                    }
                const auto t3 = std::chrono::steady_clock::now();
                const float corners[8] = {-4, 4, 4, 4, 4, -4, -4, -4};
                const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
                for (size_t q = 0; q < plain.size(); q++)
                    for (int k = 0; k < 4; k++) {
                        const Plain& p = plain[q];
                        const float lx = corners[k * 2], ly = corners[k * 2 + 1];
                        vertices[q * 4 + size_t(k)] = KVertex{p.m00 * lx + p.m01 * ly + p.wx, p.m10 * lx + p.m11 * ly + p.wy,
                                                              uvs[k * 2], uvs[k * 2 + 1], 1, 1, 1, 1};
                    }
                vo_bench::drawInOneCall(page->picture, vertices);
                const auto t4 = std::chrono::steady_clock::now();
                engineUpdate += std::chrono::duration<double>(t1 - t0).count();
                engineDraw += std::chrono::duration<double>(t2 - t1).count();
                plainUpdate += std::chrono::duration<double>(t3 - t2).count();
                plainDraw += std::chrono::duration<double>(t4 - t3).count();
            }
            const double n = double(state.iterations());
            state.counters["update_us"] = engineUpdate / n * 1e6;
            state.counters["plain_update_us"] = plainUpdate / n * 1e6;
            state.counters["draw_us"] = engineDraw / n * 1e6;
            state.counters["plain_draw_us"] = plainDraw / n * 1e6;
            state.counters["update_ratio"] = plainUpdate > 0 ? engineUpdate / plainUpdate : 0;
            state.counters["draw_ratio"] = plainDraw > 0 ? engineDraw / plainDraw : 0;
        }
        // The page and the skeletons are given up while the engine still exists, since made is
        // destroyed only when the function returns.
        engine->resources->release(page);
        for (SpineAnimation* s : skeletons)
            delete s;
    }
}
// No manual time is set, so the time the library reports covers both sides together; the separate
// figures are only in the counters.
BENCHMARK(BM_SkeletonsOverPlainLoop)->Unit(benchmark::kMicrosecond);
