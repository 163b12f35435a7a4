// Bubble shooter: one frame of a full 9 x 14 board drawn through the
// element "render" (every bubble a figure, one batch flush), against the
// same quads added to the engine's batch directly. The "ratio" counter is
// the scene's path over the plain one.

#include "BenchEngine.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KRenderer.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoSceneBubbleShooter.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"
#include "VoTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {
// Wall seconds of one call of f on the steady clock, for the lambdas of the bullet case; whatever
// f returns is dropped.
template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The scene records of one element. The number after X, Y, R and S is the count of K lines that
// follow, so a single key at 0 holds the element still at (x, y).
std::string element(const char* name, const char* png, int x, int y, int w, int h)
{
    auto s = [](int v) { return std::to_string(v); };
    return std::string("O ") + name + "\nI " + png + "\nW " + s(w) + "\nH " + s(h) + "\nX 1\nK 0 " + s(x) +
           "\nY 1\nK 0 " + s(y) + "\nR 1\nK 0 1\nS 1\nK 0 1\n";
}

// Level 0: 9 x 42, its rows 28 to 41 (the board's 14 rows) all filled.
std::string fullLevel()
{
    // After the header come column|row|colour triples: row 28, column 0 gives "0|28|0|", and row
    // 41, column 8 gives "8|41|1|" as 49 % 4 is 1. The colours stay within 0 to 3, the range of
    // the $bubble entries the scripts set.
    std::string line = ";###0|9|42|";
    for (int row = 28; row < 42; row++)
        for (int column = 0; column < 9; column++)
            line += std::to_string(column) + "|" + std::to_string(row) + "|" + std::to_string((row + column) % 4) + "|";
    return line + "\n";
}

// A loaded shooter scene together with the finished quads of its bubbles. It owns the content but
// only borrows the engine, so it must be destroyed before the engine; the cases declare it after
// their BenchEngine for that reason.
struct ShooterBoard {
    ~ShooterBoard() { delete content; }

    // Builds the scene by hand, step by step, instead of through VoContent::start. On false the
    // object may be half filled, and the destructor still frees the content.
    bool open(VoEngine* e)
    {
        engine = e;
        VoScriptCommandTable::setParameterCounts();
        content = new VoContent(engine, "main", "main");
        scene = new VoSceneBubbleShooter(content);
        scene->setName("shooter");
        scene->folder = engine->intern("data/s");
        scene->fileName = engine->intern("shooter");
        content->addScene(scene);
        scene->load();
        scene->init();
        // Binds each element of the main group to a script variable, "table" to $table, before the
        // scripts are loaded, because their init block refers to the elements by these names.
        for (NSceneElement* el : scene->mainGroup.members)
            scene->script->findVariable(("$" + std::string(el->name)).c_str(), &el->selfValue);
        scene->script->loadSceneScripts();
        scene->script->linkAndDeclare();
        scene->script->runInitBlocks();
        scene->openResources();
        // The updates come before the checks below, which need a configured scene with its bubbles
        // on the board.
        for (int i = 0; i < 3; i++)
            scene->update();
        render = scene->findElement("render");
        texture = engine->resources->getTexture("data/s/ball.png", true);
        // The level lists 14 x 9 = 126 cells. The bound of 100 accepts a board that keeps somewhat
        // fewer, but not an empty or partly filled one.
        if (!scene->configured || !render || !texture || !texture->picture || scene->board.count < 100)
            return false;
        for (VoFigure* f : scene->board)
            addQuad(f);
        return true;
    }

    // Works out the corners once, at opening, so that the direct path spends no time on
    // transforms. The result is a snapshot: it matches what the scene draws only while the figures
    // stay where they are, and the drawing loop runs no update.
    void addQuad(const VoFigure* f)
    {
        NQuadTransform t;
        t.x = f->x;
        t.y = f->y;
        t.w = f->width * f->scaleX;
        t.h = f->height * f->scaleY;
        t.cx = f->pivotX;
        t.cy = f->pivotY;
        t.angle = f->angle;
        float corners[8];
        t.getCorners(corners);
        // The whole 32 x 32 picture, the size the cases write ball.png in.
        const float source[8] = {0, 0, 32, 0, 32, 32, 0, 32};
        quads.insert(quads.end(), source, source + 8);
        quads.insert(quads.end(), corners, corners + 8);
    }

    // Ending the batch sends out what render queued, and finish waits for it, so the measured time
    // covers the drawing and not just the queuing.
    void throughRender()
    {
        render->render(1, false, 0);
        engine->endBatch();
        KRenderer::get()->finish();
    }

    void direct()
    {
        // This is the engine's own batch, so after the flush it is given a null picture rather
        // than keeping this one for the scene's next draw. The same finish as in throughRender
        // keeps the two times comparable.
        KBatch* batch = engine->batch;
        batch->beginWithPicture(texture->picture);
        for (size_t k = 0; k < quads.size(); k += 16)
            batch->addTransformedQuad(&quads[k]);
        batch->flushBatch();
        batch->beginWithPicture(nullptr);
        KRenderer::get()->finish();
    }

    VoEngine* engine = nullptr;
    VoContent* content = nullptr;
    VoSceneBubbleShooter* scene = nullptr;
    NSceneElement* render = nullptr;
    VoTexture* texture = nullptr;
    std::vector<float> quads;  // per quad: 8 source, then 8 destination floats
};
}  // namespace

static void BM_BubbleShooterFullBoardThroughRender(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(800, 600, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    // A window left open by another case is reused whatever its size, so the screen globals are
    // set here for this scene.
    vo_bench::setScreen(800, 600);
    vo_bench::DataFolder data("vo_bench_bubbles_");
    data.writePng("data/s/ball.png", 32, 32);
    // Nine bubbles 40 units wide fill the table's width exactly: 9 x 40 = 360.
    data.write("data/s/shooter.scene", element("table", "ball.png", 400, 300, 360, 500) +
                                           element("render", "ball.png", 400, 300, 360, 500) +
                                           element("bubble_00", "ball.png", -100, -100, 40, 40) +
                                           element("gun", "ball.png", 310, 530, 10, 10) +
                                           element("place_00", "ball.png", 310, 500, 40, 40) +
                                           element("place_01", "ball.png", 360, 530, 40, 40));
    // All four colours use the same element and so the same picture, which lets the board go out
    // in one flush and lets the direct path draw it with one texture.
    data.write("data/s/shooter.script", fullLevel() +
                                            "init {\n set #_combination 0\n set #_table $table\n"
                                            " set $bubble[0] $bubble_00\n set $bubble[1] $bubble_00\n"
                                            " set $bubble[2] $bubble_00\n set $bubble[3] $bubble_00\n}\n");
    {
        vo_bench::BenchEngine made(true);
        ShooterBoard board;
        if (!board.open(made.engine)) {
            state.SkipWithError("the board did not load");
            return;
        }
        double sceneTime = 0, plainTime = 0;
        // Both paths run in the same frame but are timed apart; beginFrame falls outside both
        // times.
        for (auto _ : state) {
            window->beginFrame();
            const double s = vo_bench::seconds(&ShooterBoard::throughRender, &board);
            plainTime += vo_bench::seconds(&ShooterBoard::direct, &board);
            sceneTime += s;
            state.SetIterationTime(s);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.quads.size() / 16));
        state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
        state.counters["ratio"] = plainTime > 0 ? sceneTime / plainTime : 0;
    }
}
BENCHMARK(BM_BubbleShooterFullBoardThroughRender)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One update with a bullet at speed 20 flying below a full 9 x 14 board (a
// table twice as tall), so each of its 20 unit steps searches the 119
// bubbles for the nearest; against a plain loop of the same 20 nearest-point
// searches over an array of floats.
static void BM_BubbleShooterBulletUpdate(benchmark::State& state)
{
    vo_bench::setScreen(800, 1200);
    vo_bench::DataFolder data("vo_bench_bullet_");
    data.writePng("data/s/ball.png", 32, 32);
    data.write("data/s/shooter.scene", element("table", "ball.png", 400, 600, 360, 1000) +
                                           element("render", "ball.png", 400, 600, 360, 1000) +
                                           element("bubble_00", "ball.png", -100, -100, 40, 40) +
                                           element("gun", "ball.png", 310, 1080, 10, 10) +
                                           element("place_00", "ball.png", 310, 1050, 40, 40) +
                                           element("place_01", "ball.png", 360, 1080, 40, 40));
    // Twice the rows for a table twice as tall. The 14 filled rows start at 56 of 84, two thirds
    // down the list, just as row 28 does among 42.
    std::string level = ";###0|9|84|";
    for (int row = 56; row < 70; row++)
        for (int column = 0; column < 9; column++)
            level += std::to_string(column) + "|" + std::to_string(row) + "|" + std::to_string((row + column) % 4) + "|";
    data.write("data/s/shooter.script", level + "\ninit {\n set #_combination 0\n set #_table $table\n"
                                                " set $bubble[0] $bubble_00\n set $bubble[1] $bubble_00\n"
                                                " set $bubble[2] $bubble_00\n set $bubble[3] $bubble_00\n}\n");
    // Only update is timed here and nothing is drawn, so the engine gets no batch and the case
    // opens no window.
    vo_bench::BenchEngine made(false);
    ShooterBoard board;
    if (!board.open(made.engine)) {
        state.SkipWithError("the board did not load");
        return;
    }
    VoSceneBubbleShooter* s = board.scene;
    std::vector<float> points;
    for (VoFigure* f : s->board) {
        points.push_back(f->x);
        points.push_back(f->y);
    }
    // The bullet flies straight up the screen, as y grows downwards.
    s->bullet = new VoSceneBubbleShooter::Figure(s, 1);
    s->bullet->setX(310);
    s->dx = 0;
    s->dy = -1;
    auto scene = [&] {
        // Put back to the same height and the current tick before each update, so every iteration
        // repeats the same flight instead of carrying on towards the bubbles.
        s->bullet->setY(900);
        s->bullet->mark = s->tick;
        s->update();
        benchmark::DoNotOptimize(s->bullet);
    };
    float sink = 0;
    auto plain = [&] {
        float y = 900;
        for (int step = 0; step < 20; step++) {
            y -= 1;
            float best = 1e30f;
            for (size_t k = 0; k < points.size(); k += 2) {
                const float ex = points[k] - 310, ey = points[k + 1] - y;
                // Squared distances are enough to find the nearest, so the root is taken once per
                // step: offsets of 30 and 40 give 2500, then 50.
                const float dd = ex * ex + ey * ey;
                best = dd < best ? dd : best;
            }
            sink += std::sqrt(best);
        }
        benchmark::DoNotOptimize(sink);
    };
    double sceneTime = 0, plainTime = 0;
    for (auto _ : state) {
        const double t = timed(scene);
        plainTime += timed(plain);
        sceneTime += t;
        state.SetIterationTime(t);
    }
    // A lost bullet or a changed bubble count means the iterations did not all do the same search,
    // so the result is reported as an error. points holds two floats per bubble, hence the
    // halving.
    if (!s->bullet || s->board.count != static_cast<int>(points.size() / 2))
        state.SkipWithError("the bullet hit something");
    state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainTime > 0 ? sceneTime / plainTime : 0;
}
BENCHMARK(BM_BubbleShooterBulletUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);
