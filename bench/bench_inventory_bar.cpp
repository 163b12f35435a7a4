// The inventory bar's share of a tick and a frame: twelve items in the bar
// (slots, fades, hover and grow every tick; icons and counters every frame)
// and three flights on their arcs, against the same content with an empty
// bar, timed side by side in one run. "ratio" is the full bar over the
// empty one.

#include "KRenderer.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoPickingAnimation.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {
constexpr int kItems = 12;
constexpr int kFlights = 3;

// A content "main": a hud with its bar background, one room, twelve items.
void writeData(const vo_bench::DataFolder& data)
{
    data.write("data/main/scenes.cfg", "data/main/common/hud/hud=\ndata/main/data/scenes/room/room=\n");
    data.writePng("data/main/common/hud/grey.png", 32, 32, 64);
    data.write("data/main/common/hud/hud.scene",
               "O inventory_background\nI grey.png\nW 1024\nH 96\nX 1\nK 512\nY 1\nK 720\nZ 1\nK 50\n");
    data.write("data/main/data/scenes/room/room.scene", "");
    std::string list;
    for (int i = 0; i < kItems; i++) {
        const std::string name = "item" + std::to_string(i);
        list += name + "\n";
        data.writePng("data/main/data/interface/inventory/" + name + ".png", 32, 32, static_cast<uint8_t>(40 + i * 16));
    }
    data.write("data/main/data/inventory/inventory.cfg", list);
}
}  // namespace

// "full_us" and "empty_us": one tick and one draw; "ratio" full over empty.
static void BM_InventoryBarTickAndDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_inventory_");
    writeData(data);
    vo_bench::BenchEngine bench(true, vo_bench::BenchEngine::kGame);
    VoEngine* engine = bench.engine;
    VoContent* content = vo_bench::startContent(engine);
    content->gotoScene(content->findScene("room"));
    for (int i = 0; i < 3; i++)
        content->updateOneTick();
    for (VoInventoryItem* item : content->items)
        item->take(1, 0);
    content->inventorySlideState = 2;
    auto keepFlights = [&] {
        while (content->pickings.count < kFlights)
            content->startPickingAnimation(4, nullptr, content->items[content->pickings.count], nullptr);
    };
    auto tickAndDraw = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        content->updateOneTick();
        window->beginFrame();
        content->draw();
        KRenderer::get()->finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double full = 0, empty = 0;
    for (auto _ : state) {
        keepFlights();
        full += tickAndDraw();
        // The same content with nothing in the bar and nothing flying: the
        // lists are only hidden, their records stay.
        const int bar = content->barItems.count, flights = content->pickings.count;
        content->barItems.count = 0;
        content->pickings.count = 0;
        empty += tickAndDraw();
        content->barItems.count = bar;
        content->pickings.count = flights;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bar_items"] = content->barItems.count;
    state.counters["full_us"] = full / n * 1e6;
    state.counters["empty_us"] = empty / n * 1e6;
    state.counters["ratio"] = empty > 0 ? full / empty : 0;
    delete content;
}
BENCHMARK(BM_InventoryBarTickAndDraw)->Unit(benchmark::kMicrosecond);
