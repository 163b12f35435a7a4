// Plus, group and apparatus items through the harness on a fixture HUD (a
// grey "inventory_background" along the bottom, 24-unit slots, the first
// at (0, 224)) with solid-colour pictures: the state picture a plus item
// shows, its scene opened from the bar, its "always_check", the group
// item's checks and its drawing into the slot, and the apparatus item
// between its two decoration groups.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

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

float numberOf(const HarnessResult& r, const std::string& ref, size_t nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = number ");
    if (nth >= lines.size())
        return -1;
    return std::strtof(lines[nth].substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

// One frame of n ticks.
std::string ticks(int n)
{
    return "tick " + std::to_string(n) + "\n";
}

constexpr const char* kRed = "ff0000";
constexpr const char* kGreen = "00ff00";
constexpr const char* kBlue = "0000ff";

struct PlusItems : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string main = data + "/data/main/";
    std::string icons = main + "data/interface/inventory/";
    std::string lantern = main + "data/inventory/lantern/";

    void SetUp() override
    {
        writeGameXml(data, 256, 256);
        writeFile(data + "/data/content.cfg", "main=main\n");
        writeFile(data + "/data/game.cfg",
                  "startup=room\nhud.inventory.w=24\nhud.inventory.h=24\nhud.inventory.dx=24\n"
                  "hud.inventory.bound1=0\nhud.inventory.bound2=0\nhud.inventory.x_range=0\n"
                  "hud.inventory.y_range_in=32\nhud.inventory.y_range_out=32\nhud.inventory.upscale_size=0.5\n");
        writeFile(main + "common/hud/grey.png", solidPng(64, 64, 64));
        writeFile(icons + "lantern_s01.png", solidPng(255, 0, 0));
        writeFile(icons + "lantern_s02.png", solidPng(0, 255, 0));
        writeFile(icons + "lantern_s03.png", solidPng(0, 0, 255));
        writeFile(icons + "can.png", solidPng(255, 0, 0));
        writeFile(main + "data/scenes/room/black.png", solidPng(0, 0, 0));
        writeFile(main + "data/scenes/room/room.scene", sceneElement("floor", "black.png", 16, 16, 200, 20, 100));
        writeFile(lantern + "lantern.scene", "");
        writeFile(main + "common/inventory_plus/white.png", solidPng(255, 255, 255));
        writeFile(main + "common/inventory_scene/blue.png", solidPng(0, 0, 255));
        writeFile(main + "common/inventory_scene/green.png", solidPng(0, 255, 0));
        writeFile(data + "/data/game.script",
                  "init {\n set #force_inventory 1\n}\n"
                  "fun &on_take_inventory_item %i {\n add ##taken 1\n}\n");
        hud("");
        scenes("");
    }

    void hud(const std::string& extra)
    {
        writeFile(main + "common/hud/hud.scene",
                  sceneElement("inventory_background", "grey.png", 256, 32, 128, 240, 50) + extra);
    }
    // The scene list: the HUD, the room, the lantern's own scene and more.
    void scenes(const std::string& extra)
    {
        writeFile(main + "scenes.cfg", "data/main/common/hud/hud=\ndata/main/data/scenes/room/room=\n"
                                       "data/main/data/inventory/lantern/lantern=\n" +
                                           extra);
    }
    // The overlay scene with its "ROOT" the size of a slot.
    void overlay()
    {
        writeFile(main + "common/inventory_plus/inventory_plus.scene",
                  sceneElement("ROOT", "white.png", 24, 24, -100, -100, 0));
        scenes("data/main/common/inventory_plus/inventory_plus=\n");
    }
    // The room picks the items at once; more of its init and the lantern
    // scene's script.
    HarnessResult run(const std::string& scenario, const std::string& init, const std::string& lanternScript = "")
    {
        writeFile(main + "data/scenes/room/room.script",
                  "init {\n set #open_time 0\n set #close_time 0\n" + init + "}\n");
        writeFile(lantern + "lantern.script", "init {\n set #open_time 0\n set #close_time 0\n}\n" + lanternScript);
        return runHarness(data, state, "run 401\ntick 1\ntick 1\n" + scenario);
    }
};

TEST_F(PlusItems, TheStateShownIsClampedToThePicturesThatLoaded)
{
    overlay();
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\nlantern_s02\nlantern_s03\n");
    struct Row {
        const char* state;
        bool secondMissing;
        const char* colour;
    };
    const Row rows[] = {
        {"0", false, kRed}, {"1", false, kGreen}, {"7", false, kBlue}, {"-2", false, kRed}, {"1.9", false, kGreen},
        // With picture 2 missing the two loaded pictures are states 0 and 1.
        {"2", true, kBlue}, {"1", true, kBlue},
    };
    for (const Row& row : rows) {
        if (row.secondMissing)
            std::remove((icons + "lantern_s02.png").c_str());
        else
            writeFile(icons + "lantern_s02.png", solidPng(0, 255, 0));
        const std::string shot = state + "/state.png";
        HarnessResult r = run(ticks(5) + "shot " + shot + "\nget ^lantern.is_plus\n",
                              " pick ^lantern\n set ^lantern.state " + std::string(row.state) + "\n");
        EXPECT_EQ(pixelAt(shot, 12, 236), row.colour) << row.state << " " << row.secondMissing << "\n" << r.text();
        EXPECT_EQ(numberOf(r, "^lantern.is_plus"), 1) << r.text();
    }
}

TEST_F(PlusItems, TheOverlayFramesTheStatePictureInTheSlotsUnits)
{
    // The overlay is drawn at twice the slot's size (ROOT 48 for a 24-unit
    // slot): the 64-unit back becomes 32 around the slot, the 8-unit fronts
    // 16 to the right of ROOT become 4 units, 8 right of the slot's centre.
    writeFile(main + "common/inventory_plus/yellow.png", solidPng(255, 255, 0));
    writeFile(main + "common/inventory_plus/magenta.png", solidPng(255, 0, 255));
    writeFile(main + "common/inventory_plus/cyan.png", solidPng(0, 255, 255));
    writeFile(main + "common/inventory_plus/inventory_plus.scene",
              sceneElement("ROOT", "white.png", 48, 48, -100, -100, 0) +
                  sceneElement("frame", "yellow.png", 64, 64, -100, -100, 10) +
                  sceneElement("dim", "magenta.png", 8, 8, -84, -100, 5) +
                  sceneElement("lit", "cyan.png", 8, 8, -84, -100, 5) +
                  "C back\nc frame\nC front_inactive\nc dim\nC front_active\nc lit\n");
    scenes("data/main/common/inventory_plus/inventory_plus=\n");
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\nlantern_s02\nlantern_s03\n");
    struct Row {
        const char* name;
        const char* values;
        bool back;
        const char* front;  // at the fronts' place; the icon when none
    };
    const Row rows[] = {
        {"template", "", true, "ff00ff"},
        {"active", " set ^lantern.mark_active 1\n", true, "00ffff"},
        {"disabled", " set ^lantern.disable_template 1\n set ^lantern.mark_active 1\n", false, kRed},
    };
    for (const Row& row : rows) {
        const std::string shot = state + "/overlay.png";
        HarnessResult r = run("move 100 100\n" + ticks(5) + "shot " + shot + "\n", " pick ^lantern\n" + std::string(row.values));
        const std::string bar = pixelAt(shot, 132, 236);
        EXPECT_EQ(pixelAt(shot, 26, 236), row.back ? "ffff00" : bar) << row.name << "\n" << r.text();
        EXPECT_EQ(pixelAt(shot, 30, 236), bar) << row.name;  // the back ends at 28
        EXPECT_EQ(pixelAt(shot, 12, 236), kRed) << row.name;  // the icon over the back
        EXPECT_EQ(pixelAt(shot, 20, 236), row.front) << row.name;
        EXPECT_EQ(pixelAt(shot, 23, 236), kRed) << row.name;  // the fronts end at 22
    }
}

TEST_F(PlusItems, WithoutTheOverlaySceneNothingIsDrawn)
{
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\nlantern_s02\n");
    const std::string shot = state + "/none.png";
    HarnessResult r = run(ticks(100) + "shot " + shot + "\n", " pick ^lantern\n");
    EXPECT_EQ(pixelAt(shot, 12, 236), pixelAt(shot, 132, 236)) << r.text();
}

TEST_F(PlusItems, AlwaysCheckRunsOnEveryTenthLayout)
{
    overlay();
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\n");
    HarnessResult r = run("get ##checks\n" + ticks(100) + "get ##checks\n", " set ##checks 0\n pick ^lantern\n",
                          "fun always_check {\n add ##checks 1\n}\n");
    EXPECT_EQ(numberOf(r, "##checks", 1) - numberOf(r, "##checks", 0), 10) << r.text();
}

TEST_F(PlusItems, AClickOpensTheSceneWithNothingHeldAndASecondClosesIt)
{
    overlay();
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\n");
    const std::string shot = state + "/open.png";
    HarnessResult r = run("click 12 236\n" + ticks(5) + "scene\nget ##taken\nget ##clicked\nget ^lantern.hover_pointer\nshot " +
                              shot + "\nclick 12 236\n" + ticks(20) + "scene\n",
                          " pick ^lantern\n", "fun on_click_item {\n add ##clicked 1\n}\n");
    const std::vector<std::string> seen = r.all("scene ");
    ASSERT_EQ(seen.size(), 2u) << r.text();
    EXPECT_EQ(seen[0], "scene lantern") << r.text();
    EXPECT_EQ(seen[1], "scene room") << r.text();
    EXPECT_EQ(numberOf(r, "##taken"), 1) << r.text();
    EXPECT_EQ(numberOf(r, "##clicked"), 1) << r.text();
    EXPECT_EQ(numberOf(r, "^lantern.hover_pointer"), 1) << r.text();
    // Not on the pointer: the bar still shows it in its slot.
    EXPECT_EQ(pixelAt(shot, 12, 236), kRed) << r.text();
}

TEST_F(PlusItems, WithItsSceneDisabledItIsHeldLikeAPlainItem)
{
    overlay();
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "lantern_s01\n");
    const std::string shot = state + "/held.png";
    HarnessResult r = run("move 12 236\n" + ticks(2) + "get ^lantern.hover_pointer\nclick 12 236\n" + ticks(5) +
                              "scene\nmove 100 100\n" + ticks(2) + "shot " +
                              shot + "\n",
                          " pick ^lantern\n set ^lantern.disable_scene 1\n");
    EXPECT_EQ(numberOf(r, "^lantern.hover_pointer"), 4) << r.text();
    EXPECT_EQ(r.find("scene "), "scene room") << r.text();
    // Held: drawn at the pointer, not in the bar.
    EXPECT_EQ(pixelAt(shot, 12, 236), pixelAt(shot, 132, 236)) << r.text();
}

// ---- group items ----

struct GroupItems : PlusItems {
    // The inventory scene: an amulet group of root, stone and chain.
    void amulet(const std::string& records, const std::string& members)
    {
        writeFile(main + "common/inventory_scene/inventory_scene.scene", records + "C amulet\n" + members);
        scenes("data/main/common/inventory_scene/inventory_scene=\n");
        writeFile(data + "/data/main/data/inventory/inventory.cfg", "amulet:group\n");
    }
};

TEST_F(GroupItems, AMissingRootOrAnUnlinkedMemberIsReportedAndDrawsNothing)
{
    struct Row {
        const char* name;
        std::string records;
        std::string members;
        const char* line;
    };
    const std::string ring = sceneElement("amulet_root", "blue.png", 12, 12, -50, -50, 10);
    const std::string stone = sceneElement("stone", "green.png", 12, 12, -50, -50, 5);
    const Row rows[] = {
        {"no root", stone, "c stone\n", "log: ERROR: Inventory group item amulet: Missing element amulet_root in group amulet"},
        {"unlinked", ring + stone, "c amulet_root\nc stone\n",
         "log: ERROR: Inventory group item amulet: Element stone mora biti linkovan za root element u grupi ili neki "
         "drugi plen koji je linkovan za root"},
    };
    for (const Row& row : rows) {
        amulet(row.records, row.members);
        const std::string shot = state + "/group.png";
        HarnessResult r = run(ticks(5) + "shot " + shot + "\n", " pick ^amulet\n");
        EXPECT_EQ(r.all("log: ERROR: Inventory group item").size(), 1u) << row.name << "\n" << r.text();
        EXPECT_TRUE(r.has(row.line)) << row.name << "\n" << r.text();
        EXPECT_EQ(pixelAt(shot, 12, 236), pixelAt(shot, 132, 236)) << row.name;
    }
}

TEST_F(GroupItems, AMemberLinkedThroughAnotherIsAcceptedAndTheGroupGrowsWithTheHover)
{
    // The root is 12 units wide: scaled to fill the 24-unit slot; the stone
    // hangs from the root beside it, the chain from the stone.
    amulet(sceneElement("amulet_root", "blue.png", 12, 12, -50, -50, 10) +
               sceneElement("stone", "green.png", 4, 4, 10, 0, 5) + "P amulet_root\n" +
               sceneElement("chain", "green.png", 2, 2, 3, 0, 5) + "P stone\n",
           "c amulet_root\nc stone\nc chain\n");
    const std::string still = state + "/still.png", grown = state + "/grown.png";
    HarnessResult r = run("move 100 100\n" + ticks(5) + "shot " + still + "\nmove 12 236\n" + ticks(60) + "shot " + grown + "\n",
                          " pick ^amulet\n");
    EXPECT_TRUE(r.all("log: ERROR: Inventory group item").empty()) << r.text();
    EXPECT_EQ(pixelAt(still, 2, 226), kBlue) << r.text();
    EXPECT_EQ(pixelAt(still, 25, 236), pixelAt(still, 132, 236)) << r.text();
    EXPECT_EQ(pixelAt(still, 32, 236), kGreen) << r.text();  // the stone, scaled with the root
    EXPECT_EQ(pixelAt(still, 39, 236), kGreen) << r.text();  // the chain on the stone
    // Hovered it has grown by half beyond its slot.
    EXPECT_EQ(pixelAt(grown, 25, 236), kBlue) << r.text();
}

// ---- apparatus items ----

TEST_F(PlusItems, AnApparatusItemIsDrawnBetweenItsTwoDecorationGroups)
{
    writeFile(main + "common/hud/yellow.png", solidPng(255, 255, 0));
    writeFile(main + "common/hud/white.png", solidPng(255, 255, 255));
    hud(sceneElement("deco_back", "yellow.png", 40, 40, 200, 60, 10) +
        sceneElement("deco_front", "white.png", 8, 8, 200, 120, 10) +
        "C inventory_aparatus_back\nc deco_back\nC inventory_aparatus_front\nc deco_front\n");
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "can:x\n");
    const std::string shot = state + "/apparatus.png";
    HarnessResult r = run(ticks(5) + "shot " + shot + "\n", " pick ^can\n");
    EXPECT_EQ(pixelAt(shot, 28, 236), "ffff00") << r.text();  // the back alone, beyond the slot
    EXPECT_EQ(pixelAt(shot, 3, 227), kRed) << r.text();       // the icon over the back
    EXPECT_EQ(pixelAt(shot, 12, 236), "ffffff") << r.text();  // the front over the icon
}

TEST_F(PlusItems, AnApparatusDecorationThatEmitsParticlesDrawsThemAtTheSlot)
{
    // Green squares 6 wide born on their emitter, which stands far from the
    // bar in the HUD.
    writeFile(data + "/data/particles/spark.particles",
              "E 0\nC 1\nL 1\nS 0\nT 0\nX 6\nO A 1\nF 0 0\nR 0\nG 255\nB 0\n");
    writeFile(main + "common/hud/white.png", solidPng(255, 255, 255));
    hud(sceneElement("deco_spark:spark.particles", "white.png", 4, 4, 200, 60, 10) + "E 1\nK 1\n" +
        "C inventory_aparatus_front\nc deco_spark\n");
    writeFile(data + "/data/main/data/inventory/inventory.cfg", "can:x\n");
    const std::string shot = state + "/sparks.png";
    HarnessResult r = run(ticks(5) + "shot " + shot + "\n", " pick ^can\n");
    EXPECT_EQ(pixelAt(shot, 12, 236), kGreen) << r.text();  // over the red icon, at the slot's centre
    EXPECT_EQ(pixelAt(shot, 200, 60), kGreen) << r.text();  // and still where the HUD has them
}

}  // namespace
