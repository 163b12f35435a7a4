// Interactive hidden-object scenes: a tick and a draw of a garden search
// with its bar of seven silhouettes (five shown, three objects in pieces,
// half of the pieces found) against the same scene with the silhouettes
// removed, timed side by side in one run. "ratio" is the first over the
// second: what the bar adds to a tick and a frame.

#include "KRenderer.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryIhoItem.h"
#include "VoSceneIho.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

std::string picture(const std::string& name, const std::string& png, int w, int h, int x, int y, int z)
{
    return "O " + name + "\nI " + png + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK " +
           std::to_string(x) + "\nY 1\nK " + std::to_string(y) + "\nZ 1\nK " + std::to_string(z) + "\n";
}

// The garden's objects and their piece counts.
const struct {
    const char* name;
    int pieces;
} kObjects[] = {{"can", 1}, {"trowel", 1}, {"wick", 2}, {"ring", 3}, {"seeds", 1}, {"gloves", 1}, {"shears", 1}};

// One search; with silhouettes false its "sil_" elements are plain ones.
std::string searchRecords(bool silhouettes)
{
    std::string text = picture("BACKGROUND", "bg.png", 1024, 768, 512, 384, 100);
    int k = 0;
    for (const auto& o : kObjects) {
        text += picture(std::string(silhouettes ? "sil_" : "plain_") + o.name, "sil.png", 96, 96, 50, 50, 95);
        for (int p = 1; p <= o.pieces; p++, k++) {
            const std::string piece = std::string("iho_") + o.name + (o.pieces > 1 ? "_0" + std::to_string(p) : "");
            text += picture(piece, "piece.png", 48, 48, 80 + (k * 97) % 860, 80 + (k * 61) % 480, 50);
            if (o.pieces > 1)
                text += picture("picked_" + piece.substr(4), "part.png", 96, 96, 50, 50, 96);
        }
    }
    for (int i = 0; i < 40; i++)
        text += picture("leaf_" + std::to_string(i), "piece.png", 32, 32, (i * 131) % 1000, (i * 71) % 560, 60);
    return text;
}

void writeData(const vo_bench::DataFolder& data)
{
    data.writePng("data/main/common/hud/grey.png", 32, 32, 64);
    data.write("data/main/common/hud/hud.scene", picture("inventory_background", "grey.png", 640, 96, 512, 720, 50));
    for (const char* name : {"iho_bar", "iho_plain"}) {
        const std::string folder = std::string("data/main/data/scenes/") + name + "/";
        data.writePng(folder + "bg.png", 64, 64, 90);
        data.writePng(folder + "sil.png", 96, 96, 40);
        data.writePng(folder + "piece.png", 48, 48, 180);
        data.writePng(folder + "part.png", 96, 96, 220);
        data.write(folder + name + ".scene", searchRecords(std::string(name) == "iho_bar"));
    }
    data.write("data/scripts/task_iho_inventory.script", "init {\n enable\n}\n");
    data.write("data/main/scenes.cfg", "data/main/common/hud/hud=\ndata/main/data/scenes/iho_bar/iho_bar=\n"
                                       "data/main/data/scenes/iho_plain/iho_plain=\n");
}
}  // namespace

// "bar_us" and "plain_us": one content tick and one frame with that search
// as the main scene; "ratio" bar over plain.
static void BM_IhoBarTickAndDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_iho_bar_");
    writeData(data);
    vo_bench::BenchEngine bench(true, vo_bench::BenchEngine::kGame);
    VoEngine* engine = bench.engine;
    VoContent* content = vo_bench::startContent(engine);
    VoScene* withBar = content->findScene("iho_bar");
    VoScene* without = content->findScene("iho_plain");
    if (!VoSceneIho::of(withBar) || !VoSceneIho::of(without)) {
        state.SkipWithError("the searches did not load");
        delete content;
        return;
    }
    content->gotoScene(withBar);
    for (int i = 0; i < 3; i++)
        content->updateOneTick();
    withBar->openResources();
    without->openResources();
    // Half the pieces found: the bar draws silhouettes, pieces and counters.
    int found = 0;
    for (VoInventoryIhoItem* item : VoSceneIho::of(withBar)->ihoItems)
        for (VoInventoryIhoItem::Piece* p : item->pieces)
            if (found++ % 2 == 0)
                item->pieceFound(p->name);
    auto tickAndDraw = [&](VoScene* main) {
        content->mainScene = content->activeScene = main;
        const auto t0 = std::chrono::steady_clock::now();
        content->updateOneTick();
        window->beginFrame();
        content->draw();
        KRenderer::get()->finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double barTime = 0, plainTime = 0;
    for (auto _ : state) {
        barTime += tickAndDraw(withBar);
        plainTime += tickAndDraw(without);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["silhouettes"] = VoSceneIho::of(withBar)->ihoItems.count;
    state.counters["bar_us"] = barTime / n * 1e6;
    state.counters["plain_us"] = plainTime / n * 1e6;
    state.counters["ratio"] = plainTime > 0 ? barTime / plainTime : 0;
    delete content;
}
BENCHMARK(BM_IhoBarTickAndDraw)->Unit(benchmark::kMicrosecond);
