// Drawing effects: the page turn's draw (the shade band and 270 strips)
// against the same 270 slices handed to the renderer as plain quads in one
// call; one brush change on a 512 x 512 target (the cut from the pixels as
// read, then the upload) against copying and uploading that picture once.
// The "ratio" counters are the effect over the plain work.

#include "BenchEngine.h"

#include "KGraphic.h"
#include "KRenderer.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEffectDraw.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {
// Builds the scene text of one pictured element whose x and y tracks each hold a single key at
// time 0, so the element stays where it is put. The buffer holds 255 characters and snprintf cuts
// a longer record without a word, so keep names short.
std::string pictureRecord(const char* name, const char* png, int x, int y, int w, int h)
{
    char rec[256];
    std::snprintf(rec, sizeof rec, "O %s\nI %s\nW %d\nH %d\nX 1\nK 0 %d\nY 1\nK 0 %d\nR 1\nK 0 1\nS 1\nK 0 1\n", name, png, w,
                  h, x, y);
    return rec;
}
}  // namespace

static void BM_PageTurnDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_page_");
    data.writePng("data/s/page.png", 256, 256);
    // The page is centred at 320, 240 and measures 400 by 300. The plain quads below repeat these
    // numbers by hand, so a change here must be made there too.
    data.write("data/s/fx.scene", pictureRecord("page", "page.png", 320, 240, 400, 300) +
                                      pictureRecord("front", "page.png", 10, 10, 4, 4) +
                                      pictureRecord("back", "page.png", 20, 10, 4, 4));
    vo_bench::BenchEngine made(true);
    VoEngine* engine = made.engine;
    VoContent* content = new VoContent(engine, "main", "main");
    VoScene* s = vo_bench::openScene(content, engine, "fx");
    NSceneElement* page = s->findElement("page");
    VoEffectChangePage* fx = new VoEffectChangePage(page, s->findElement("front"), s->findElement("back"), true);
    // The effect has to be in the scene's list before the updates below, which carry the turn
    // forward. From here on this function leaves its deletion to others and deletes just the
    // content.
    s->effects.append(fx);
    for (int i = 0; i < 80; i++)
        s->update();  // mid-turn: strips on both sides
    // The plain program: the same 270 slices as finished quads of one picture.
    VoTexture* tex = page->content->getTexture();
    std::vector<KVertex> vertices;
    // The strips are read once, after the 80 updates. The timed loop draws without updating, so
    // these copies keep matching what the effect draws.
    for (int i = 0; i < VoEffectChangePage::kStrips; i++) {
        const VoPageStrip& st = fx->strips[i];
        // The strip ends are offsets from the page's centre at x 320. Each slice takes 1/270 of
        // the picture's width: strip 0 spans u 0 to 1/270 and strip 269 ends at exactly 1, which
        // holds as long as kStrips is 270.
        const float x1 = 320 + st.xStart, x2 = 320 + st.xEnd, u0 = i / 270.0f, u1 = (i + 1) / 270.0f;
        // The top and bottom edges are the page's centre less and plus half its height: 240 - 150
        // = 90 and 240 + 150 = 390. The strip's shade goes into red, green and blue alike, with
        // alpha left at 1.
        vertices.push_back(KVertex{x1, 90, u0, 0, st.shade, st.shade, st.shade, 1});
        vertices.push_back(KVertex{x2, 90, u1, 0, st.shade, st.shade, st.shade, 1});
        vertices.push_back(KVertex{x2, 390, u1, 1, st.shade, st.shade, st.shade, 1});
        vertices.push_back(KVertex{x1, 390, u0, 1, st.shade, st.shade, st.shade, 1});
    }
    double effectTime = 0, plainTime = 0;
    for (auto _ : state) {
        window->beginFrame();
        const auto t0 = std::chrono::steady_clock::now();
        fx->draw(1);
        // Ending the batch and finishing inside the timed span charges quads still waiting in the
        // batch to the effect, not to the plain draw that follows.
        engine->endBatch();
        KRenderer::get()->finish();
        const auto t1 = std::chrono::steady_clock::now();
        vo_bench::drawInOneCall(tex ? tex->picture : nullptr, vertices);
        const auto t2 = std::chrono::steady_clock::now();
        effectTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["effect_us"] = effectTime / double(state.iterations()) * 1e6;
    state.counters["one_call_us"] = plainTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = plainTime > 0 ? effectTime / plainTime : 0;
    // The content was built on the engine that made holds, so it goes first, while made is still
    // in scope.
    delete content;
}
BENCHMARK(BM_PageTurnDraw)->Unit(benchmark::kMicrosecond);

static void BM_BrushChange512(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_brush_");
    data.writePng("data/s/target.png", 512, 512);
    data.writePng("data/s/brush.png", 64, 64);
    data.write("data/s/fx.scene", pictureRecord("target", "target.png", 320, 240, 512, 512) +
                                      pictureRecord("brush", "brush.png", 200, 200, 64, 64));
    vo_bench::BenchEngine made(true);
    VoEngine* engine = made.engine;
    VoContent* content = new VoContent(engine, "main", "main");
    VoScene* s = vo_bench::openScene(content, engine, "fx");
    NSceneElement* brush = s->findElement("brush");
    VoEffectBrushCpu* fx = new VoEffectBrushCpu(s->findElement("target"), brush);
    // This check comes before the effect joins the scene's list, so on failure the effect must be
    // deleted by hand, ahead of the content whose elements it was given. The timed loop reads
    // targetPixels directly and relies on the check having passed.
    if (!fx->ready()) {
        delete fx;
        delete content;
        state.SkipWithError("brush pictures not read");
        return;
    }
    s->effects.append(fx);
    // The plain work: the same picture copied and uploaded once.
    std::vector<uint32_t> copy(512 * 512);
    KGraphic plain;
    // The picture is created once before timing, so its first creation is not counted as plain
    // work.
    plain.createFromPixels(fx->targetPixels, 512, 512, false, true);
    double effectTime = 0, plainTime = 0;
    float x = 200;
    for (auto _ : state) {
        // Moves the brush 3 pixels a pass, so that each pass has a new position to cut: 203, 206
        // and so on up to 401, which is over 400 and sends it back to 200.
        x = x > 400 ? 200 : x + 3;
        // The scene is not updated inside the loop, so the world position has to be set by hand
        // beside the x value for the two to agree.
        brush->world.x = x;
        brush->x.setNumber(x);
        const auto t0 = std::chrono::steady_clock::now();
        fx->update();
        fx->draw(1);
        KRenderer::get()->finish();
        const auto t1 = std::chrono::steady_clock::now();
        // Copies 512 x 512 pixels of 4 bytes, 1,048,576 bytes in all. The source is the effect's
        // own picture, so both sides handle the same amount of data.
        std::memcpy(copy.data(), fx->targetPixels, copy.size() * sizeof(uint32_t));
        plain.createFromPixels(copy.data(), 512, 512, true, true);
        // The source is the whole picture in pixels. The target is 512 wide and centred on the 640
        // screen, from 64 to 576, and squeezed to the screen's height of 480.
        const float src[8] = {0, 0, 512, 0, 512, 512, 0, 512}, dst[8] = {64, 0, 576, 0, 576, 480, 64, 480};
        plain.drawQuad(src, dst, 1);
        KRenderer::get()->finish();
        const auto t2 = std::chrono::steady_clock::now();
        effectTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["effect_us"] = effectTime / double(state.iterations()) * 1e6;
    state.counters["copy_upload_us"] = plainTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = plainTime > 0 ? effectTime / plainTime : 0;
    delete content;
}
BENCHMARK(BM_BrushChange512)->Unit(benchmark::kMicrosecond);
