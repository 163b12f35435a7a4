// The ball-chain board: one chain step of 150 touching balls (every ball
// pushed and placed on the path) against the same pushes on a plain array of
// path indices, and the board's drawing (150 balls, 10 path markers) against
// the same quads handed to the engine's batch. The "tick_ratio" and
// "draw_ratio" counters are the scene's time over the floor's.

#include "KRenderer.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoSceneZuma.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"
#include "VoTexture.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Sets up a ball-chain scene from generated text and a short script, then measures it in two
// benchmarks that share openBoard() and plainPushes(). openBoard() lays the balls 32 apart from
// path index 100, and both benchmarks give their plain index array the same start, so the two
// sides push equal chains. The plain side still asks the scene for its path points, so the path
// lookups are part of both times. With a chain speed of 0 the pushes are the same in every
// iteration.
constexpr int kBalls = 150;
constexpr int kPoints = 11;

std::string element(const std::string& name, const std::string& png, float x, float y, float w, float h)
{
    auto f = [](float v) { return std::to_string(v); };
    const std::string image = png.empty() ? "" : "I " + png + "\n";
    return "O " + name + "\n" + image + "W " + f(w) + "\nH " + f(h) + "\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " + f(y) +
           "\nR 1\nK 0 1\nS 1\nK 0 1\n";
}

// A zigzag of 11 points over a 1024 x 768 screen (about 7,000 units, room
// for 150 balls), two 32-unit ball templates; the points carry a picture so
// the markers draw.
std::string sceneText()
{
    std::string text;
    for (int i = 0; i < kPoints; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "pt_%02d", i);
        // Neighbouring points are 90 apart across and 700 down, a straight distance of about 706,
        // and ten such stretches make up the path.
        text += element(name, "pic.png", 40.0f + 90.0f * i, i % 2 ? 730.0f : 30.0f, 16, 16);
    }
    text += element("ball_00", "pic.png", -100, -100, 32, 32) + element("ball_01", "pic.png", -100, -100, 32, 32) +
            element("render", "pic.png", 512, 384, 1024, 768) + element("gun", "", 512, 384, 8, 8) +
            element("place_00", "", 512, 384, 8, 8) + element("place_01", "", 540, 384, 8, 8);
    return text;
}

// The floor of a chain's push: each ball touching the one behind it is set
// one ball's width further and read back from the path (with its angle when
// asked), over plain arrays.
void plainPushes(VoSceneZuma* s, int* index, float* xs, float* ys, float* angles)
{
    // Starts at 1 because ball 0 has nothing behind it and stays put. Going upward matters:
    // index[c - 1] has already been moved, so a push travels along the whole chain in one pass.
    for (int c = 1; c < kBalls; c++) {
        const int f = index[c], g = index[c - 1];
        // A gap over 37 counts as not touching and the ball keeps its place. Otherwise the gap
        // becomes exactly 32: with g = 100, f = 120 moves on to 132, f = 137 is drawn back to 132
        // and f = 140 stays.
        if (f - g > 37)
            continue;
        index[c] = g + 32;
        const float* p = s->pathPoint(index[c]);
        xs[c] = p[0];
        ys[c] = p[1];
        if (angles)
            angles[c] = s->pathAngle(index[c]);
    }
}

// Never returns null. If the scene doesn't get prepared, the board comes back without the balls,
// so callers must test prepared before using it, and they delete the content in either case.
VoSceneZuma* openBoard(VoContent* content, VoEngine* engine)
{
    VoSceneZuma* s = new VoSceneZuma(content);
    s->setName("zuma");
    s->folder = engine->intern("data/s");
    s->fileName = engine->intern("zuma");
    content->addScene(s);
    s->load();
    s->init();
    for (NSceneElement* e : s->mainGroup.members)
        s->script->findVariable(("$" + std::string(e->name)).c_str(), &e->selfValue);
    // Speed 0: every tick pushes the whole chain and nothing enters or leaves.
    const char* script = "init {\n set #zuma_main_points $pt\n set #zuma_enable 1\n set #zuma_normal_speed 0\n"
                         " set #zuma_normal_speed_after 0\n}\n";
    s->script->parseText(script, &s->script->topBlock, s->name, false);
    s->script->linkAndDeclare();
    s->script->runInitBlocks();
    s->openResources();
    for (int i = 0; i < 3 && !s->prepared; i++)
        s->update();
    if (!s->prepared)
        return s;
    for (int b = 0; b < kBalls; b++) {
        // Every third ball is a ball_01 of colour 1 and the rest are ball_00 of colour 0, so the
        // colours run 1, 0, 0, 1, 0, 0 and no three neighbours match.
        auto* f = new VoSceneZuma::Figure(s, s->findElement(b % 3 ? "ball_00" : "ball_01"));
        f->kind = VoSceneZuma::kColour;
        f->colour = b % 3 ? 0 : 1;
        // The last ball, b = 149, lands on index 100 + 32 * 149 = 4868, so the path has to reach
        // at least that far.
        f->placeAt(100 + 32 * b);
        s->chain.append(f);
    }
    return s;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}
}  // namespace

static void BM_ZumaChainTickAndDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_zuma_");
    data.writePng("data/s/pic.png", 32, 32);
    data.write("data/s/zuma.scene", sceneText());
    vo_bench::BenchEngine bench(true);
    VoEngine* engine = bench.engine;
    VoScriptCommandTable::setParameterCounts();
    VoContent* content = new VoContent(engine, "main", "main");
    VoSceneZuma* s = openBoard(content, engine);
    if (!s->prepared || s->markers.count != kPoints - 1) {
        state.SkipWithError("the board was not prepared");
        delete content;
        return;
    }
    // The floor: the same touching test and placement on plain arrays.
    std::vector<int> index(kBalls);
    std::vector<float> xs(kBalls), ys(kBalls), angles(kBalls);
    // The gaps are all 32, so each pass takes the touching branch and writes the same indices
    // back.
    for (int b = 0; b < kBalls; b++)
        index[b] = 100 + 32 * b;
    std::vector<float> quads;
    for (const VoSceneZuma::Figure* f : s->chain) {
        // One quad is 16 floats: four corners in the 32 by 32 picture, then four screen corners 16
        // either side of the ball's centre. The places are read once, before the loop, which holds
        // as long as the chain stands still.
        const float q[16] = {0, 0, 32, 0, 32, 32, 0, 32, f->x - 16, f->y - 16, f->x + 16, f->y - 16,
                             f->x + 16, f->y + 16, f->x - 16, f->y + 16};
        quads.insert(quads.end(), q, q + 16);
    }
    for (const VoSceneZuma::Figure* f : s->markers) {
        const float q[16] = {0, 0, 32, 0, 32, 32, 0, 32, f->x - 8, f->y - 8, f->x + 8, f->y - 8,
                             f->x + 8, f->y + 8, f->x - 8, f->y + 8};
        quads.insert(quads.end(), q, q + 16);
    }
    VoTexture* tex = engine->resources->getTexture("data/s/pic.png", true);
    double tickTime = 0, floorTime = 0, drawTime = 0, batchTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s->moveChain();
        const auto t1 = std::chrono::steady_clock::now();
        plainPushes(s, index.data(), xs.data(), ys.data(), angles.data());
        benchmark::DoNotOptimize(xs.data());
        const auto t2 = std::chrono::steady_clock::now();
        window->beginFrame();
        const auto t3 = std::chrono::steady_clock::now();
        s->drawBoard(1);
        engine->endBatch();
        KRenderer::get()->finish();
        const auto t4 = std::chrono::steady_clock::now();
        engine->beginBatch(tex, VoTexture::kBlendNormal);
        for (size_t q = 0; q + 16 <= quads.size(); q += 16)
            tex->drawBatched(&quads[q]);
        engine->endBatch();
        KRenderer::get()->finish();
        const auto t5 = std::chrono::steady_clock::now();
        tickTime += seconds(t0, t1);
        floorTime += seconds(t1, t2);
        drawTime += seconds(t3, t4);
        batchTime += seconds(t4, t5);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = tickTime / n * 1e6;
    state.counters["plain_tick_us"] = floorTime / n * 1e6;
    state.counters["draw_us"] = drawTime / n * 1e6;
    state.counters["batch_us"] = batchTime / n * 1e6;
    state.counters["tick_ratio"] = floorTime > 0 ? tickTime / floorTime : 0;
    state.counters["draw_ratio"] = batchTime > 0 ? drawTime / batchTime : 0;
    // Shows whether the chain still holds all 150 balls after the run; with fewer, the ratios
    // would compare unequal work.
    state.counters["balls"] = s->chain.count;
    delete content;
}
BENCHMARK(BM_ZumaChainTickAndDraw)->Unit(benchmark::kMicrosecond);

// One tick's chain step and bullet step with a bullet in flight that meets
// nothing (it hangs beside the path's unused end), against the same pushes
// and nearest-ball search over plain float arrays.
static void BM_ZumaTickWithBulletInFlight(benchmark::State& state)
{
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_zuma_bullet_");
    data.writePng("data/s/pic.png", 32, 32);
    data.write("data/s/zuma.scene", sceneText());
    vo_bench::BenchEngine bench(false);
    VoScriptCommandTable::setParameterCounts();
    VoContent* content = new VoContent(bench.engine, "main", "main");
    VoSceneZuma* s = openBoard(content, bench.engine);
    if (!s->prepared) {
        state.SkipWithError("the board was not prepared");
        delete content;
        return;
    }
    s->bullet = new VoSceneZuma::Figure(s, s->findElement("ball_00"));
    // The rightmost path point is at x = 940, so the bullet sits 60 further right, and with no
    // velocity it has no reason to drift towards the chain.
    s->bullet->setX(1000);
    s->bullet->setY(400);
    s->bulletVelocityX = s->bulletVelocityY = 0;
    std::vector<int> index(kBalls);
    std::vector<float> xs(kBalls), ys(kBalls);
    // Ball 0 must be filled in here: plainPushes() never writes xs[0] and ys[0], yet the search
    // below reads them.
    for (int b = 0; b < kBalls; b++) {
        index[b] = 100 + 32 * b;
        const float* p = s->pathPoint(index[b]);
        xs[b] = p[0];
        ys[b] = p[1];
    }
    double tickTime = 0, floorTime = 0;
    int nearestSeen = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s->moveChain();
        s->updateBullet();
        const auto t1 = std::chrono::steady_clock::now();
        plainPushes(s, index.data(), xs.data(), ys.data(), nullptr);
        // Only balls nearer than 768 are candidates; with none, nearest stays -1. The strict
        // comparison keeps the first of equally near balls.
        float best = 768;
        int nearest = -1;
        for (int c = 0; c < kBalls; c++) {
            const float d = std::hypot(xs[c] - 1000.0f, ys[c] - 400.0f);
            if (d < best) {
                best = d;
                nearest = c;
            }
        }
        // Summing the result and handing it to DoNotOptimize keeps the compiler from dropping the
        // search.
        nearestSeen += nearest;
        benchmark::DoNotOptimize(nearestSeen);
        const auto t2 = std::chrono::steady_clock::now();
        tickTime += seconds(t0, t1);
        floorTime += seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = tickTime / n * 1e6;
    state.counters["plain_us"] = floorTime / n * 1e6;
    state.counters["ratio"] = floorTime > 0 ? tickTime / floorTime : 0;
    state.counters["balls"] = s->chain.count;
    // Read once after the loop; a value other than 0 means the bullet did not stay clear of the
    // chain.
    state.counters["hit"] = s->hitInProgress;
    delete content;
}
BENCHMARK(BM_ZumaTickWithBulletInFlight)->Unit(benchmark::kMicrosecond);
