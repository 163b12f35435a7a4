// The demo's workbench through the real game: the lantern's frame picked as
// a plus item, its own scene opened from the bar, the glass shards and the
// wick used on it (its state picture and its slot's lamp follow), the
// mended lantern used up while its scene stays open, and the hall lit; the
// study's amulet as a group item and the oil can as an apparatus.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

uint32_t pixelOf(const std::string& shot, int x, int y)
{
    KImage image;
    if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
        return 0;
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
}

// The demo, with the glass shards (the match-3 board's reward) and the wick
// (the garden's) given on entering the workbench.
std::string demoWithBothParts(const std::string& data)
{
    std::filesystem::copy(std::string(VO_SOURCE_DIR) + "/demo", data, std::filesystem::copy_options::recursive);
    const std::string script = data + "/data/main/data/scenes/workbench/workbench.script";
    writeFile(script, readFile(script) + "init {\n pick ^glass_shards\n pick ^wick\n}\n");
    return data;
}

struct Workbench {
    HarnessProcess& h;
    // The number a "get" prints.
    float get(const std::string& ref)
    {
        h.send("get " + ref);
        const std::string line = h.waitFor("value " + ref + " = ");
        const std::string prefix = "value " + ref + " = number ";
        return line.rfind(prefix, 0) == 0 ? std::strtof(line.c_str() + prefix.size(), nullptr) : -1;
    }
    std::string scene()
    {
        h.send("scene");
        return h.waitFor("scene ");
    }
    // Clicks an item's slot in the bar (which slides in under the pointer).
    void clickSlot(const std::string& item)
    {
        const int x = static_cast<int>(get(item + ".x")), y = static_cast<int>(get(item + ".y"));
        h.send("move " + std::to_string(x) + " " + std::to_string(y) + "\nrun 80\nclick " + std::to_string(x) + " " +
               std::to_string(y) + "\nrun 30");
    }
};

}  // namespace

TEST(DemoWorkbench, TheLanternIsMendedInItsOwnSceneAndTheHallLightsIt)
{
    const std::string state = makeTempFolder("demo-workbench-state");
    HarnessProcess h(demoWithBothParts(makeTempFolder("demo-workbench")), state);
    Workbench w{h};
    h.send(enterDemoHouse() + "goto-scene workbench\nrun 200\nclick 420 400\nrun 300");
    EXPECT_EQ(w.scene(), "scene workbench");
    EXPECT_EQ(w.get("^lantern.picked"), 1);

    w.clickSlot("^lantern");
    w.h.send("run 60");
    EXPECT_EQ(w.scene(), "scene lantern");
    // The glass fits next and is carried: the slot's lamp is lit.
    EXPECT_EQ(w.get("^lantern.mark_active"), 1);

    w.clickSlot("^glass_shards");
    h.send("click 512 384\nrun 60");
    EXPECT_EQ(w.get("^lantern.state"), 1);
    EXPECT_EQ(w.get("^glass_shards.used"), 1);

    const std::string before = state + "/before.png", after = state + "/after.png";
    h.send("shot " + before);
    w.clickSlot("^wick");
    h.send("click 512 384\nrun 60\nshot " + after);
    EXPECT_EQ(w.get("^lantern.state"), 2);
    EXPECT_EQ(w.get("##lantern_mended"), 1);
    // Used up while its scene is open: the scene stays, drawn as before.
    EXPECT_EQ(w.get("^lantern.used"), 1);
    EXPECT_EQ(w.scene(), "scene lantern");
    EXPECT_EQ(w.get("^lantern.mark_active"), 0);
    EXPECT_EQ(pixelOf(after, 300, 250), pixelOf(before, 300, 250));
    EXPECT_NE(pixelOf(after, 512, 420), pixelOf(before, 512, 420));  // the wick in its glass

    h.send("click 760 210\nrun 100");
    EXPECT_EQ(w.scene(), "scene workbench");
    h.send("goto-scene hall\nrun 300");
    EXPECT_EQ(w.get("##lantern_lit"), 1);
    HarnessResult r = h.finish();
    EXPECT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.find("log: ERROR").empty()) << r.text();
}
