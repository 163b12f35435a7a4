// The hidden-object list: drawing a 12-name list (a frame of the HUD in a
// search) against drawing the same 12 texts at the same places with the
// engine's one-line text drawing, timed side by side. The "ratio" counter is
// the first over the second: what the list adds to plain text.

#include "KRenderer.h"
#include "KTextCodec.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoSceneHo.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Twelve objects, one of them in three alternatives (its name shows a count).
std::string sceneRecords()
{
    // The three ho_candle entries share the part before the bar, so these 14 records stand for
    // twelve names.
    static const char* const kNames[] = {"ho_candle|1", "ho_candle|2", "ho_candle|3", "ho_cup",  "ho_bell",
                                         "ho_kite",     "ho_globe",    "ho_shoe",     "ho_book", "ho_spoon",
                                         "ho_feather",  "ho_teapot",   "ho_bottle",   "ho_dice"};
    std::string text;
    char record[256];
    int i = 0;
    for (const char* name : kNames) {
        // The multipliers spread the objects out, and the remainders keep X below 780 and Y below
        // 580: record 13 lands at X 481, Y 109, with Z 13.
        std::snprintf(record, sizeof record, "O %s\nI pic.png\nW 16\nH 16\nX 1\nK 0 %d\nY 1\nK 0 %d\nZ 1\nK 0 %d\n"
                      "R 1\nK 0 1\nS 1\nK 0 1\n",
                      name, (i * 37) % 780, (i * 53) % 580, i);
        text += record;
        i++;
    }
    return text;
}

// Printable ASCII as 10 x 16 blocks on one white page.
KTrueText* blockFont()
{
    std::string table = "ktext 1 20 16 1\n";
    // Covers codes 32 to 126, 95 glyphs in all.
    for (int c = 32; c < 127; c++) {
        // Glyphs sit in cells of 12 x 18, sixteen to a row. 'A' is code 65, so i = 33, column 1,
        // row 2, which puts its block at (12, 36). The last glyph ends at (178, 106), well inside
        // the 256 x 256 page.
        const int i = c - 32;
        table += "g " + std::to_string(c) + " 0 " + std::to_string(i % 16 * 12) + " " + std::to_string(i / 16 * 18) +
                 " 10 16 0 2 11\n";
    }
    KTrueText* font = new KTrueText();
    font->parseGlyphTable(table.data(), table.size(), "blocks");
    // Every pixel is opaque white, so a glyph's shape comes only from its rectangle in the table.
    std::vector<uint32_t> px(256 * 256, 0xFFFFFFFFu);
    KGraphic* page = new KGraphic();
    page->createFromPixels(px.data(), 256, 256, false, true);
    font->setPage(0, page);
    return font;
}

}  // namespace

static void BM_HoListDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    KTrueText::setEncoding(KTextCodec::kUtf8);
    vo_bench::DataFolder data("vo_bench_ho_list_");
    // The path has to match the folder and file name given to the scene below, and the file must
    // exist before load() runs.
    data.write("data/s/ho_list.scene", sceneRecords());
    vo_bench::BenchEngine bench(true);
    VoEngine* engine = bench.engine;
    VoFont* font = new VoFont();
    font->textRenderer = blockFont();
    engine->fonts.setAt(1, font);
    // The parameter counts are set before any script text is parsed.
    VoScriptCommandTable::setParameterCounts();
    VoContent* content = new VoContent(engine, "main", "main");
    VoSceneHo* s = new VoSceneHo(content);
    s->setName("ho_list");
    s->folder = engine->intern("data/s");
    s->fileName = engine->intern("ho_list");
    content->addScene(s);
    s->load();
    s->init();
    const char* text = "init {\n call ho_do_init 1 12\n}\n";
    // The script text is parsed, then linked, and only then are its init blocks run; that last
    // step executes the ho_do_init call that starts the search.
    s->script->parseText(text, &s->script->topBlock, "bench", false);
    s->script->linkAndDeclare();
    s->script->runInitBlocks();
    for (int i = 0; i < 3; i++)
        s->update();
    // One untimed draw after the three ticks, so the labels are read below only once the list has
    // been drawn.
    s->drawItemList();

    // The same texts at the same places, in the list's colour.
    struct Line {
        // Borrowed from the item's label. It stays usable because the scene is not ticked again
        // and the content is deleted only after the loop.
        const char* text;
        float x, y;
    };
    std::vector<Line> lines;
    // Items in slot 12 or above are left out, so the plain path draws only the names in the first
    // twelve places. Labels are centred on the item: x = 200 with a width of 50 starts at 175.
    for (const VoSceneHOItem* item : s->items)
        if (item->slot < 12)
            lines.push_back({item->label.text.c_str(), float(roundToInt(item->x - item->label.width * 0.5f)),
                             item->y - 10});
    const float fill[4] = {1, 1, 1, 1};

    double listTime = 0, plainTime = 0;
    for (auto _ : state) {
        // The frame begins before the first clock reading, so its cost is charged to neither side.
        window->beginFrame();
        const auto t0 = std::chrono::steady_clock::now();
        s->drawItemList();
        // Each side ends its batch and finishes the renderer before the next clock reading;
        // otherwise the list's queued drawing could be counted as plain text.
        engine->endBatch();
        KRenderer::get()->finish();
        const auto t1 = std::chrono::steady_clock::now();
        for (const Line& l : lines)
            engine->drawText(font->textRenderer, l.text, 0, 0, l.x, l.y, 0, 0, nullptr, fill);
        engine->endBatch();
        KRenderer::get()->finish();
        const auto t2 = std::chrono::steady_clock::now();
        listTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t2 - t1).count();
    }
    // Should read 12; any other number means that the two sides did not draw the intended list.
    state.counters["names"] = static_cast<double>(lines.size());
    state.counters["ratio"] = plainTime > 0 ? listTime / plainTime : 0;
    // kAvgIterations divides the total by the iteration count, giving microseconds per frame.
    state.counters["list_us"] = benchmark::Counter(listTime * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6, benchmark::Counter::kAvgIterations);

    // The content goes first, while the engine and font it may refer to still exist. The font's
    // renderer is deleted and cleared before the font itself, and the engine's font count is set
    // to 0 because the engine outlives the font: bench is destroyed only when the function
    // returns.
    delete content;
    delete font->textRenderer;
    font->textRenderer = nullptr;
    engine->fonts.count = 0;
    delete font;
}
BENCHMARK(BM_HoListDraw)->Unit(benchmark::kMicrosecond);
