// Text drawing: 100 outlined texts a frame (each one fill and four outline
// runs) through the engine's drawText, with a font baked from DejaVu Sans at
// start (or, without that font, a generated block font), at text scale 1 and
// 0.5, waited for, against the same glyph quads in one call. Glyphs per
// second are counted.

#include "KGraphic.h"
#include "KHarness.h"
#include "KRenderer.h"
#include "KTextCodec.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "VoEngine.h"
#include "VoGame.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kTexts = 100;
constexpr int kWidth = 1024, kHeight = 768;
const char* const kLine = "The lantern keeper's house, 1897";

struct TextScene {
    KWindow* window = nullptr;
    VoEngine* engine = nullptr;
    KTrueText font;
    KGraphic floorPage;  // what the one-call floor samples
    bool ready = false;

    bool bake()
    {
        const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!std::filesystem::exists(ttf))
            return false;
        const std::string base = std::filesystem::temp_directory_path().string() + "/vo_bench_font_" +
                                 std::to_string(::getpid());
        const std::string command = std::string(VO_FONTBAKE_PATH) + " " + ttf + " 24 " + base + " > /dev/null";
        const bool ok = std::system(command.c_str()) == 0 &&
                        font.readGlyphTableFile((base + ".ktext").c_str(), (base + "_0.png").c_str());
        std::filesystem::remove(base + ".ktext");
        for (int i = 0; i < font.pageCount(); i++)
            std::filesystem::remove(base + "_" + std::to_string(i) + ".png");
        return ok;
    }

    // Printable ASCII as 10x16 blocks on one page.
    void blocks()
    {
        std::string table = "ktext 1 20 16 1\n";
        for (int c = 32; c < 127; c++) {
            const int i = c - 32;
            table += "g " + std::to_string(c) + " 0 " + std::to_string(i % 16 * 12) + " " + std::to_string(i / 16 * 18) +
                     " 10 16 0 2 11\n";
        }
        font.parseGlyphTable(table.data(), table.size(), "blocks");
        std::vector<uint32_t> px(256 * 256, 0xFFFFFFFFu);
        KGraphic* page = new KGraphic();
        page->createFromPixels(px.data(), 256, 256, false, true);
        font.setPage(0, page);
    }

    bool open()
    {
        window = vo_bench::openWindow(kWidth, kHeight, false);
        if (!window)
            return false;
        engine = new VoEngine();
        KTrueText::setEncoding(KTextCodec::kUtf8);
        screenFullWidth = kWidth;
        screenHeight = kHeight;
        if (!bake())
            blocks();
        std::vector<uint32_t> px(256 * 256, 0xFFFFFFFFu);
        floorPage.createFromPixels(px.data(), 256, 256, false, true);
        return font.glyphCount() > 0;
    }

    void frame()
    {
        static const float outline[4] = {0, 0, 0, 1};
        static const float fill[4] = {1, 0.9f, 0.6f, 1};
        for (int i = 0; i < kTexts; i++)
            engine->drawText(&font, kLine, 0, 0, static_cast<float>(i % 4 * 250), static_cast<float>(i / 4 * 30), 0, 0,
                             outline, fill);
        if (KRenderer* r = KRenderer::get())
            r->flushPendingBatch();
    }
};

TextScene& scene()
{
    static TextScene* s = [] {
        auto* t = new TextScene();
        t->ready = t->open();
        return t;
    }();
    return *s;
}

void BM_OutlinedTexts(benchmark::State& state)
{
    TextScene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no window or font");
        return;
    }
    textScale = state.range(0) == 1 ? 1.0f : 0.5f;
    // The floor: the same glyph quads in one call, on a page of the same
    // kind; both sides wait for the GL. At text scale 0.5 the places stay
    // and the glyphs are drawn twice as large.
    std::vector<KVertex> glyphs;
    for (int i = 0; i < kTexts; i++)
        vo_bench::appendOutlinedGlyphQuads(s.font, kLine, static_cast<float>(i % 4 * 250),
                                           static_cast<float>(i / 4 * 30), 256, glyphs, 1 / textScale);
    double engineTime = 0, plainTime = 0;
    for (auto _ : state) {
        s.window->beginFrame();
        const auto t0 = std::chrono::steady_clock::now();
        s.frame();
        KRenderer::get()->finish();
        const auto t1 = std::chrono::steady_clock::now();
        vo_bench::drawInOneCall(&s.floorPage, glyphs);
        const auto t2 = std::chrono::steady_clock::now();
        engineTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    textScale = 1;
    const double n = static_cast<double>(state.iterations());
    state.counters["text_us"] = engineTime / n * 1e6;
    state.counters["one_call_us"] = plainTime / n * 1e6;
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
    state.SetItemsProcessed(state.iterations() * kTexts * 5 * static_cast<int64_t>(std::strlen(kLine)));
}

}  // namespace

BENCHMARK(BM_OutlinedTexts)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
