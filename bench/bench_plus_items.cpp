// Plus and group items in the bar: a tick and a draw with six plus items
// (state pictures between overlay figures) and six group items (a group of
// the inventory scene placed into the slot) against twelve plain items of
// the same content, timed side by side in one run. "ratio" is the plus and
// group bar over the plain one.

#include "KRenderer.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {
constexpr int kEach = 6;

std::string picture(const std::string& name, const std::string& png, int w, int h, int x, int y, int z)
{
    return "O " + name + "\nI " + png + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK " +
           std::to_string(x) + "\nY 1\nK " + std::to_string(y) + "\nZ 1\nK " + std::to_string(z) + "\n";
}

// A content "main": the hud, one room, the overlay scene, the inventory
// scene with the groups, one scene per plus item, and twelve plain items.
void writeData(const vo_bench::DataFolder& data)
{
    std::string scenes = "data/main/common/hud/hud=\ndata/main/data/scenes/room/room=\n"
                         "data/main/common/inventory_plus/inventory_plus=\n"
                         "data/main/common/inventory_scene/inventory_scene=\n";
    data.writePng("data/main/common/hud/grey.png", 32, 32, 64);
    data.write("data/main/common/hud/hud.scene", picture("inventory_background", "grey.png", 1024, 96, 512, 720, 50));
    data.write("data/main/data/scenes/room/room.scene", "");
    data.writePng("data/main/common/inventory_plus/frame.png", 32, 32, 200);
    data.write("data/main/common/inventory_plus/inventory_plus.scene",
               picture("ROOT", "frame.png", 64, 64, 100, 100, 0) + picture("back", "frame.png", 80, 80, 100, 100, 5) +
                   picture("off", "frame.png", 16, 16, 120, 120, 1) + picture("on", "frame.png", 16, 16, 120, 120, 1) +
                   "C back\nc back\nC front_inactive\nc off\nC front_active\nc on\n");
    data.writePng("data/main/common/inventory_scene/part.png", 32, 32, 120);
    std::string groups, list;
    for (int i = 0; i < kEach; i++) {
        const std::string plus = "plus" + std::to_string(i), group = "group" + std::to_string(i);
        scenes += "data/main/data/inventory/" + plus + "/" + plus + "=\n";
        data.write("data/main/data/inventory/" + plus + "/" + plus + ".scene", "");
        for (int s = 1; s <= 3; s++) {
            list += plus + "_s0" + std::to_string(s) + "\n";
            data.writePng("data/main/data/interface/inventory/" + plus + "_s0" + std::to_string(s) + ".png", 32, 32,
                          static_cast<uint8_t>(40 + s * 30));
        }
        list += group + ":group\n";
        groups += picture(group + "_root", "part.png", 32, 32, -100, -100, 10) +
                  picture(group + "_gem", "part.png", 8, 8, 4, 0, 5) + "P " + group + "_root\n";
    }
    for (int i = 0; i < kEach; i++) {
        const std::string group = "group" + std::to_string(i);
        groups += "C " + group + "\nc " + group + "_root\nc " + group + "_gem\n";
    }
    data.write("data/main/common/inventory_scene/inventory_scene.scene", groups);
    for (int i = 0; i < 2 * kEach; i++) {
        const std::string name = "plain" + std::to_string(i);
        list += name + "\n";
        data.writePng("data/main/data/interface/inventory/" + name + ".png", 32, 32, static_cast<uint8_t>(40 + i * 16));
    }
    data.write("data/main/data/inventory/inventory.cfg", list);
    data.write("data/main/scenes.cfg", scenes);
}
}  // namespace

// "special_us" and "plain_us": one tick and one draw; "ratio" special over
// plain.
static void BM_PlusAndGroupItemsTickAndDraw(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_plus_items_");
    writeData(data);
    vo_bench::BenchEngine bench(true, vo_bench::BenchEngine::kGame);
    VoEngine* engine = bench.engine;
    VoContent* content = vo_bench::startContent(engine);
    content->gotoScene(content->findScene("room"));
    for (int i = 0; i < 3; i++)
        content->updateOneTick();
    NArray<VoInventoryItem*> special, plain;
    for (VoInventoryItem* item : content->items) {
        item->take(1, 0);
        (item->kind == 0 ? plain : special).append(item);
    }
    content->inventorySlideState = 2;
    // One bar at a time: the other twelve are hidden, their records stay.
    auto show = [&](NArray<VoInventoryItem*>& shown) {
        content->barItems.count = 0;
        for (int i = 0; i < shown.count; i++) {
            shown[i]->barIndex = i;
            content->barItems.append(shown[i]);
        }
    };
    auto tickAndDraw = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        content->updateOneTick();
        window->beginFrame();
        content->draw();
        KRenderer::get()->finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double specialTime = 0, plainTime = 0;
    for (auto _ : state) {
        show(special);
        specialTime += tickAndDraw();
        show(plain);
        plainTime += tickAndDraw();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["special_items"] = special.count;
    state.counters["special_us"] = specialTime / n * 1e6;
    state.counters["plain_us"] = plainTime / n * 1e6;
    state.counters["ratio"] = plainTime > 0 ? specialTime / plainTime : 0;
    delete content;
}
BENCHMARK(BM_PlusAndGroupItemsTickAndDraw)->Unit(benchmark::kMicrosecond);
