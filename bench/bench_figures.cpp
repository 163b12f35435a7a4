// Figures: one tick and one frame of 500 figures of a template with two
// children (1,500 quads of one picture), against the same 1,500 quads added
// to the engine's batch directly. The "ratio" counter is the figures' path
// over the plain one.

#include "BenchEngine.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KRenderer.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFigure.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {
constexpr int kFigures = 500;

// Holds both paths over the same figures. Call open first and go on only if it returns true, as
// the two timed methods use its engine, texture and quads unchecked. The board owns the figures
// and the content but not the engine, which must outlive it.
struct FigureBoard {
    // Figures go before the content because they were built on its scene. This also cleans up
    // after a failed open, when the content exists but the list of figures is empty.
    ~FigureBoard()
    {
        for (VoFigure* f : figures)
            delete f;
        delete content;
    }

    bool open(VoEngine* e)
    {
        engine = e;
        content = new VoContent(engine, "main", "main");
        scene = vo_bench::openScene(content, engine, "board");
        NSceneElement* ball = scene->findElement("ball");
        texture = engine->resources->getTexture("data/s/ball.png", true);
        if (!ball || !texture || !texture->picture)
            return false;
        vo_bench::SeededRandom random;
        for (int i = 0; i < kFigures; i++) {
            VoFigure* f = new VoFigure(scene, ball);
            // The remainders keep a figure's x within 20 to 619 and its y within 20 to 459, so its
            // centre stays on the 640 by 480 screen.
            f->setX(float(random.next() % 600 + 20));
            f->setY(float(random.next() % 440 + 20));
            f->setAngle(float(random.next() % 360));
            figures.push_back(f);
        }
        // The plain path: the same quads, worked out once.
        for (VoFigure* f : figures)
            addQuads(f);
        return true;
    }

    // Appends the figure's quad, then those of its children, depth first. A child's place, size
    // and angle are taken from its own fields as they stand, with nothing of the parent added
    // here.
    void addQuads(const VoFigure* f)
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
        // The whole picture in pixels, tied to the 32 by 32 size the benchmark writes for
        // ball.png.
        const float source[8] = {0, 0, 32, 0, 32, 32, 0, 32};
        quads.insert(quads.end(), source, source + 8);
        quads.insert(quads.end(), corners, corners + 8);
        for (const VoFigure* c : f->children)
            addQuads(c);
    }

    // Updates every figure before drawing the first, then ends the batch so that waiting quads
    // fall within this path's time.
    void throughFigures()
    {
        for (VoFigure* f : figures)
            f->update();
        for (VoFigure* f : figures)
            f->draw(1);
        engine->endBatch();
        KRenderer::get()->finish();
    }

    // Sends the corners worked out in open, so this path pays for no update or transform. The step
    // of 16 is one quad's 8 source and 8 destination floats, and must match what addQuads appends.
    void direct()
    {
        KBatch* batch = engine->batch;
        batch->beginWithPicture(texture->picture);
        for (size_t k = 0; k < quads.size(); k += 16)
            batch->addTransformedQuad(&quads[k]);
        batch->flushBatch();
        // Takes the ball picture off the batch again, so the next pass through the figures does
        // not start with it already set.
        batch->beginWithPicture(nullptr);
        KRenderer::get()->finish();
    }

    VoEngine* engine = nullptr;
    VoContent* content = nullptr;
    VoScene* scene = nullptr;
    VoTexture* texture = nullptr;
    std::vector<VoFigure*> figures;
    std::vector<float> quads;  // per quad: 8 source, then 8 destination floats
};
}  // namespace

static void BM_Figures500WithTwoChildren(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_figures_");
    data.writePng("data/s/ball.png", 32, 32);
    // Both shine and shadow name ball as their parent, which is what gives each figure its two
    // children.
    data.write("data/s/board.scene",
               "O ball\nI ball.png\nW 16\nH 16\nR 1\nK 0 1\nS 1\nK 0 1\n"
               "O shine\nP ball\nI ball.png\nW 6\nH 6\nX 1\nK 0 3\nY 1\nK 0 3\nZ 1\nK 0 1\nR 1\nK 0 1\nS 1\nK 0 1\n"
               "O shadow\nP ball\nI ball.png\nW 18\nH 8\nY 1\nK 0 -8\nZ 1\nK 0 -1\nR 1\nK 0 1\nS 1\nK 0 1\n");
    {
        vo_bench::BenchEngine made(true);
        // Declared after made, so it is destroyed first, while the engine is still there; the
        // early return below relies on this as well.
        FigureBoard board;
        if (!board.open(made.engine)) {
            state.SkipWithError("the board did not load");
            return;
        }
        double figureTime = 0, plainTime = 0;
        for (auto _ : state) {
            window->beginFrame();
            const double f = vo_bench::seconds(&FigureBoard::throughFigures, &board);
            plainTime += vo_bench::seconds(&FigureBoard::direct, &board);
            figureTime += f;
            // With manual time the benchmark reports just the figures' path; the plain path shows
            // up in the counters alone.
            state.SetIterationTime(f);
        }
        // Sixteen floats make a quad, so 500 figures of three quads give 24,000 / 16 = 1,500 items
        // a pass.
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(board.quads.size() / 16));
        state.counters["plain_us"] = plainTime * 1e6 / static_cast<double>(state.iterations());
        state.counters["ratio"] = plainTime > 0 ? figureTime / plainTime : 0;
    }
}
BENCHMARK(BM_Figures500WithTwoChildren)->UseManualTime()->Unit(benchmark::kMicrosecond);
