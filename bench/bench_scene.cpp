// Scenes: one tick of VoScene::update over 500 elements with key-frame
// tracks and parent chains; reading 200 scene files of 100 elements against
// reading the same bytes; and drawing 1,000 picture elements of one page with
// 100 outlined texts against the same picture and glyph quads handed to the
// renderer at once.

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "KRenderer.h"
#include "VoTexture.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The records of one element: a picture, a size, a three-key x track, a
// looping alpha track, a parent every tenth element.
std::string elementRecords(int i, int count)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "O item_%d\nI pic.png\nW 16\nH 16\n%sX 3\nK 0 %d\nK 50 %d\nK 100 %d\nY 1\nK 0 %d\nZ 1\nK 0 %d\n"
                  "R 1\nK 0 1\nS 1\nK 0 1\nB 2\nK 0 1\nK 200 0\n",
                  i, i % 10 ? ("P item_" + std::to_string(i - i % 10) + "\n").c_str() : "", i % 600, i % 600 + 20,
                  i % 600, (i * 7) % 400, (i * 13) % count);
    return text;
}

}  // namespace

static void BM_SceneUpdate500Elements(benchmark::State& state)
{
    vo_bench::setScreen(800, 600);
    vo_bench::DataFolder data("vo_bench_scene_");
    std::string text;
    for (int i = 0; i < 500; i++)
        text += elementRecords(i, 500);
    data.write("data/s/big.scene", text);
    {
        vo_bench::BenchEngine made;
        VoEngine* engine = made.engine;
        VoContent* content = new VoContent(engine, "main", "main");
        VoScene* s = vo_bench::loadScene(content, engine, "big");
        s->init();
        for (auto _ : state)
            s->update();
        state.counters["elements"] = s->mainGroup.members.count;
        state.counters["tracks"] = s->tracks.count;
        delete content;
    }
}
BENCHMARK(BM_SceneUpdate500Elements)->Unit(benchmark::kMicrosecond);

// 200 scene files of 100 elements: the reader against reading the same
// bytes whole. The "ratio" counter is reading scenes over reading bytes.
static void BM_SceneFileRead200(benchmark::State& state)
{
    vo_bench::DataFolder data("vo_bench_scenefile_");
    for (int f = 0; f < 200; f++) {
        std::string text;
        for (int i = 0; i < 100; i++)
            text += elementRecords(i, 100);
        data.write("data/s/scene_" + std::to_string(f) + ".scene", text);
    }
    {
        vo_bench::BenchEngine made;
        VoEngine* engine = made.engine;
        VoContent* content = new VoContent(engine, "main", "main");
        char name[64];
        double sceneTime = 0, byteTime = 0;
        long long bytes = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < 200; f++) {
                std::snprintf(name, sizeof name, "scene_%d", f);
                VoScene* s = new VoScene(content);
                s->readSceneFile("data/s", name);
                delete s;
            }
            const auto t1 = std::chrono::steady_clock::now();
            for (int f = 0; f < 200; f++) {
                std::snprintf(name, sizeof name, "data/s/scene_%d.scene", f);
                NFileBuffer b;
                b.read(name);
                bytes += b.size;
                benchmark::DoNotOptimize(b.data);
            }
            const auto t2 = std::chrono::steady_clock::now();
            sceneTime += std::chrono::duration<double>(t1 - t0).count();
            byteTime += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["us_per_scene"] = sceneTime / double(state.iterations()) / 200.0 * 1e6;
        state.counters["us_per_file_bytes"] = byteTime / double(state.iterations()) / 200.0 * 1e6;
        state.counters["ratio"] = byteTime > 0 ? sceneTime / byteTime : 0;
        delete content;
    }
}
BENCHMARK(BM_SceneFileRead200)->Unit(benchmark::kMillisecond);

// 1,000 picture elements of one picture and 100 outlined texts drawn by the
// scene, against the same 1,000 picture quads and the texts' glyph quads
// given to the renderer in one call each; both finished.
static void BM_SceneRender1000Pictures(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(640, 480);
    vo_bench::DataFolder data("vo_bench_render_");
    data.writePng("data/s/pic.png", 32, 32);
    std::string text;
    vo_bench::SeededRandom random;
    for (int i = 0; i < 1100; i++) {
        char rec[256];
        const bool isText = i >= 1000;
        std::snprintf(rec, sizeof rec, "O e%d\n%sW 32\nH 32\nX 1\nK 0 %u\nY 1\nK 0 %u\nR 1\nK 0 1\nS 1\nK 0 1\n%s", i,
                      isText ? "" : "I pic.png\n", random.next() % 600 + 20, random.next() % 440 + 20,
                      isText ? "G 0 0 255 255 255 0 0 0 0 1\n" : "");
        text += rec;
    }
    data.write("data/s/r.scene", text);
    {
        vo_bench::BenchEngine made(true);
        VoEngine* engine = made.engine;
        // A font of solid glyphs for the texts.
        std::string table = "ktext 1 12 12 1\n";
        for (int c = 33; c < 127; c++)
            table += "g " + std::to_string(c) + " 0 0 0 8 12 0 0 9\n";
        KTrueText* font = new KTrueText();
        font->parseGlyphTable(table.data(), table.size(), "bench");
        KGraphic* page = new KGraphic();
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        page->createFromPixels(px.data(), 16, 16, false, true);
        font->setPage(0, page);
        VoFont* vf = new VoFont();
        vf->textRenderer = font;
        engine->fonts.setAt(1, vf);

        VoContent* content = new VoContent(engine, "main", "main");
        VoScene* s = vo_bench::loadScene(content, engine, "r");
        for (int i = 1000; i < 1100; i++) {
            char n[16];
            std::snprintf(n, sizeof n, "e%d", i);
            s->findElement(n)->text.setString(engine->intern("Outlined"));
        }
        s->init();
        s->openResources();
        s->update();
        VoTexture* tex = engine->resources->getTexture("data/s/pic.png", true);
        std::vector<KVertex> vertices;
        for (NSceneElement* e : s->mainGroup.members) {
            if (!e->content)
                continue;
            float c[8];
            e->world.getCorners(c);
            const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            for (int k = 0; k < 4; k++)
                vertices.push_back(KVertex{c[k * 2], c[k * 2 + 1], uv[k * 2], uv[k * 2 + 1], 1, 1, 1, 1});
        }
        // The plain program draws the texts' glyph quads too (fill and four
        // outline runs each), in one more call on the font's page.
        std::vector<KVertex> glyphs;
        for (int i = 1000; i < 1100; i++) {
            char n[16];
            std::snprintf(n, sizeof n, "e%d", i);
            const NSceneElement* e = s->findElement(n);
            vo_bench::appendOutlinedGlyphQuads(*font, "Outlined", e->world.x, e->world.y, 16, glyphs);
        }
        double sceneTime = 0, plainTime = 0;
        for (auto _ : state) {
            window->beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            s->draw(1, nullptr, true);
            KRenderer::get()->finish();
            const auto t1 = std::chrono::steady_clock::now();
            vo_bench::drawInOneCall(tex ? tex->picture : nullptr, vertices);
            vo_bench::drawInOneCall(page, glyphs);
            const auto t2 = std::chrono::steady_clock::now();
            sceneTime += std::chrono::duration<double>(t1 - t0).count();
            plainTime += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["scene_us"] = sceneTime / double(state.iterations()) * 1e6;
        state.counters["one_call_us"] = plainTime / double(state.iterations()) * 1e6;
        state.counters["glyph_quads"] = static_cast<double>(glyphs.size() / 4);
        state.counters["ratio"] = plainTime > 0 ? sceneTime / plainTime : 0;
        delete content;
        engine->fonts.count = 0;
        delete font;
        delete vf;
    }
}
BENCHMARK(BM_SceneRender1000Pictures)->Unit(benchmark::kMicrosecond);
