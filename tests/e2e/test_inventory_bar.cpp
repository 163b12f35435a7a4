// The inventory bar through the harness on a fixture HUD (a solid
// "inventory_background" along the bottom) with solid-colour icons: a
// picked object's flight on its arc, its arrival and the hold of a scene
// switch, the bar sliding in, and an item taken from the bar, dropped,
// and used on nothing.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct InventoryBar : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string room = data + "/data/main/data/scenes/room/";

    void SetUp() override
    {
        writeGameXml(data, 256, 256);
        writeFile(data + "/data/content.cfg", "main=main\n");
        writeFile(data + "/data/game.cfg",
                  "startup=room\nhud.inventory.w=24\nhud.inventory.h=24\nhud.inventory.dx=24\n"
                  "hud.inventory.bound1=0\nhud.inventory.bound2=0\nhud.inventory.x_range=0\n"
                  "hud.inventory.y_range_in=32\nhud.inventory.y_range_out=32\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/common/hud/hud=\ndata/main/data/scenes/room/room=\n"
                                                  "data/main/data/scenes/hall/hall=\n");
        const std::string hud = data + "/data/main/common/hud/";
        writeFile(hud + "grey.png", solidPng(64, 64, 64));
        writeFile(hud + "hud.scene", sceneElement("inventory_background", "grey.png", 256, 32, 128, 240, 50));
        writeFile(data + "/data/main/data/inventory/inventory.cfg", "apple\nkey\n");
        const std::string icons = data + "/data/main/data/interface/inventory/";
        writeFile(icons + "apple.png", solidPng(255, 0, 0));
        writeFile(icons + "key.png", solidPng(0, 0, 255));
        writeFile(room + "green.png", solidPng(0, 255, 0));
        writeFile(room + "room.scene", sceneElement("apple", "green.png", 16, 16, 40, 200, 10));
        writeFile(data + "/data/main/data/scenes/hall/hall.scene", "");
        writeFile(data + "/data/main/data/scenes/hall/hall.script", "init {\n set #open_time 0\n}\n");
        writeFile(data + "/data/game.script",
                  "on always {\n add ##ticks 1\n}\n"
                  "fun &on_inventory_slidein {\n add ##slid_in 1\n}\n"
                  "fun &on_inventory_slideout {\n add ##slid_out 1\n}\n"
                  "fun &on_take_inventory_item %i {\n add ##taken 1\n}\n"
                  "fun &on_invalid_use %k {\n set ##miss %k\n}\n");
    }

    // The apple element flies into the bar when clicked; more of the
    // room's init and of the click's block.
    HarnessResult run(const std::string& scenario, const std::string& init = "", const std::string& onClick = "")
    {
        writeFile(room + "room.script",
                  "init {\n set #open_time 0\n set #close_time 0\n set $apple.inventory ^apple\n" + init +
                      "}\n"
                      "action take_apple $apple {\n init {\n  enable\n }\n on_click {\n"
                      "  set ##picked_at ##ticks\n  pick $apple\n" +
                      onClick + " }\n}\n");
        return runHarness(data, state, "run 401\ntick 1\n" + scenario);
    }
};

float numberOf(const HarnessResult& r, const std::string& ref, size_t nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = number ");
    if (nth >= lines.size())
        return -1;
    return std::strtof(lines[nth].substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

std::string pixelAt(const std::string& shot, int x, int y)
{
    KImage image;
    if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
        return "none";
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return text;
}

std::string repeat(const std::string& lines, int n)
{
    std::string all;
    for (int i = 0; i < n; i++)
        all += lines;
    return all;
}

}  // namespace

TEST_F(InventoryBar, APickedObjectJoinsTheBarAtOnceAndArrivesAfterItsFlight)
{
    const std::string mid = state + "/mid.png";
    HarnessResult r = run("click 40 200\nget ##inventory_items\nget ##picked_at\ntick 74\nshot " + mid + "\n" +
                          repeat("tick 1\nget ##ticks\nget ^apple.picked\n", 160));
    EXPECT_EQ(numberOf(r, "##inventory_items"), 1) << r.text();
    const int pickedAt = static_cast<int>(numberOf(r, "##picked_at"));
    ASSERT_GT(pickedAt, 0) << r.text();
    int arrived = -1;
    for (size_t i = 0; i < 160; i++)
        if (arrived < 0 && numberOf(r, "^apple.picked", i) == 1)
            arrived = static_cast<int>(numberOf(r, "##ticks", i));
    // The 150th advance of the flight counts from the tick of the pick.
    EXPECT_EQ(arrived, pickedAt + 149) << r.text();
    // Half-way the object (grown to twice its size) is 100 units above the
    // straight line from (40, 200) to the slot's centre (12, 236).
    EXPECT_EQ(pixelAt(mid, 26, 118), "00ff00");
    EXPECT_EQ(pixelAt(mid, 26, 150), "000000");
    EXPECT_EQ(pixelAt(mid, 26, 210), "000000");
}

TEST_F(InventoryBar, ASceneSwitchWaitsForTheFlightAndTheGlow)
{
    HarnessResult r = run("click 40 200\ntick 215\nscene\nget ##ticks\ntick 40\nscene\nget ##picked_at\n",
                          "", "  goto hall\n");
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_EQ(scenes.size(), 2u) << r.text();
    EXPECT_EQ(scenes[0], "scene room") << r.text();
    EXPECT_EQ(scenes[1], "scene hall") << r.text();
}

TEST_F(InventoryBar, ThePointerAtTheBottomSlidesTheBarInAndLeavingSlidesItOut)
{
    HarnessResult r = run("move 128 250\ntick 3\nget ##slid_in\nmove 128 100\ntick 90\nget ##slid_out\n"
                          "tick 30\nget ##slid_out\n");
    EXPECT_EQ(numberOf(r, "##slid_in"), 1) << r.text();
    // Still shown 90 ticks after leaving (the timeout is one second) ...
    const std::vector<std::string> out = r.all("value ##slid_out = ");
    ASSERT_EQ(out.size(), 2u) << r.text();
    EXPECT_EQ(out[0], "value ##slid_out = none ?");
    // ... and gone 30 later.
    EXPECT_EQ(out[1], "value ##slid_out = number 1");
}

TEST_F(InventoryBar, DisabledInventoryNeverSlidesOut)
{
    // The flight shows the bar; the pointer alone would not while disabled.
    HarnessResult r = run("click 40 200\ntick 600\nget ##slid_in\nget ##slid_out\n",
                          " set #disable_inventory 1\n");
    EXPECT_EQ(numberOf(r, "##slid_in"), 1) << r.text();
    EXPECT_EQ(numberOf(r, "##slid_out"), -1) << r.text();
}

TEST_F(InventoryBar, AnItemTakenFromTheBarFollowsThePointerAndFliesBackWhenUsedOnNothing)
{
    const std::string held = state + "/held.png", dropped = state + "/dropped.png";
    // After the flight and glow the apple sits in slot 0 (0..24, 224..248).
    HarnessResult r = run("click 40 200\ntick 240\nmove 12 236\ntick 2\nclick 12 236\ntick 2\nget ##taken\n"
                          "move 100 100\ntick 2\nshot " + held + "\n"
                          "click 100 100 right\ntick 2\nshot " + dropped + "\n"
                          "move 12 236\ntick 2\nclick 12 236\ntick 2\nmove 100 100\ntick 2\nclick 100 100\n"
                          "tick 2\nget ##miss\nget ##taken\n");
    EXPECT_EQ(numberOf(r, "##taken"), 1) << r.text();
    // The held icon is drawn at the pointer plus the element offset (5, 5).
    EXPECT_EQ(pixelAt(held, 105, 105), "ff0000") << r.text();
    EXPECT_EQ(pixelAt(dropped, 105, 105), "000000");
    EXPECT_TRUE(r.has("value ##miss = string apple_miss")) << r.text();
    EXPECT_EQ(numberOf(r, "##taken", 1), 2) << r.text();
}

TEST_F(InventoryBar, AHoveredBarItemNamesItselfFromTheTextTable)
{
    writeFile(data + "/data/texts/Localization.xml",
              "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
              "<Worksheet><Table>\n<Row><Cell><Data>inventory_apple</Data></Cell><Cell><Data>Apple</Data></Cell>"
              "</Row>\n</Table></Worksheet></Workbook>\n");
    writeFile(data + "/data/game.script", "fun &on_hover_inventory_item {\n add ##named 1\n}\n");
    HarnessResult r = run("click 40 200\ntick 240\nget ##named\nmove 12 236\ntick 5\nget ##named\n");
    const std::vector<std::string> named = r.all("value ##named = ");
    ASSERT_EQ(named.size(), 2u) << r.text();
    EXPECT_EQ(named[0], "value ##named = none ?");
    EXPECT_EQ(named[1], "value ##named = number 1") << r.text();
}
