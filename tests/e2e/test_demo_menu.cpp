// The demo's main menu, its own content before the house: the typed name
// makes a profile and New game lands in the hall, which saves; a second run's
// Continue brings the house back (its room, the key in the bar) as it was
// left through the HUD's menu button; the options change a volume and fullscreen and keep them; Quit
// ends the program.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

struct DemoMenu : ::testing::Test {
    std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    std::string state = makeTempFolder("demo-menu");

    HarnessResult run(const std::string& scenario)
    {
        HarnessResult r = runHarness(demo, state, scenario);
        EXPECT_EQ(r.exitCode, 0) << r.text();
        EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
        EXPECT_TRUE(r.find("plog: Resource: cannot").empty()) << r.text();
        return r;
    }
};

// The menu's buttons and the options' controls, in game units.
const char* const kContinue = "click 512 380\n";
const char* const kOptions = "click 512 520\n";
const char* const kQuit = "click 512 590\n";
const char* const kMusicDown = "click 470 340\n";
const char* const kFullscreen = "click 470 480\n";
const char* const kBack = "click 512 570\n";
// The HUD's button back to the menu, top left over every room.
const char* const kHudMenu = "click 52 28\n";

}  // namespace

TEST_F(DemoMenu, ANewGameMakesTheTypedProfileAndItsLandingSaves)
{
    const std::string shot = state + "/menu.png";
    HarnessResult r = run(enterDemoMenu() + "scene\nshot " + shot + "\n" + enterDemoHouse().substr(enterDemoMenu().size()) +
                          "tick 1\nscene\nget ##content_name\nget ##profile_index\nget ##profile_name_01\nfiles\n");
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_EQ(scenes.size(), 2u) << r.text();
    EXPECT_EQ(scenes[0], "scene menu");
    EXPECT_EQ(scenes[1], "scene hall");
    EXPECT_TRUE(r.has("value ##content_name = string house")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_index = number 1")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_name_01 = string Ann")) << r.text();
    // The hall's landing wrote Ann's game and the profile list.
    EXPECT_FALSE(r.find("file profile_Ann_house.sav ").empty()) << r.text();
    EXPECT_FALSE(r.find("file profiles.sav ").empty()) << r.text();
    EXPECT_TRUE(r.find("file profile_Ann_main.sav").empty()) << "the menu saves no game of its own\n" << r.text();

    // The menu drawn: the wooden Continue button under the name box, the
    // night sky above.
    KImage menu;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), menu));
    EXPECT_GT(red(pixel(menu, 380, 365)), blue(pixel(menu, 380, 365)) + 20);
    EXPECT_GT(blue(pixel(menu, 600, 180)), red(pixel(menu, 600, 180)));
}

TEST_F(DemoMenu, ContinueInASecondRunComesBackWhereThePlayerLeft)
{
    // Run 1: the rug dragged off the key, the key picked into the bar, then
    // the study once it has faded in; the HUD's button saves and goes back
    // to the menu.
    HarnessResult first = run(enterDemoHouse() + "tick 1\ntick 60\ndrag 330 640 600 700 20\ntick 2\nclick 330 640\n"
                              "tick 1\ntick 250\nget $rug.x\ngoto-scene study\nrun 150\n" + kHudMenu +
                              "run 120\nscene\nget ##content_name\nget #KUIEdit_name\n");
    EXPECT_TRUE(first.has("scene menu")) << first.text();
    EXPECT_TRUE(first.has("value ##content_name = string main")) << first.text();
    // The menu names the last player again.
    EXPECT_TRUE(first.has("value #KUIEdit_name = string Ann")) << first.text();
    EXPECT_TRUE(first.has("value $rug.x = number 560")) << "the rug was moved\n" << first.text();

    // Run 2: Continue with the name the box shows.
    HarnessResult second = run(enterDemoMenu() + "get #KUIEdit_name\n" + kContinue +
                               "run 60\ntick 1\nscene\nget ##profile_index\nget ^key.picked\nget ##inventory_items\n"
                               "get ##hud_deserialized\n");
    EXPECT_TRUE(second.has("value #KUIEdit_name = string Ann")) << second.text();
    EXPECT_TRUE(second.has("scene study")) << second.text();
    EXPECT_TRUE(second.has("value ##profile_index = number 1")) << second.text();
    EXPECT_TRUE(second.has("value ^key.picked = number 1")) << second.text();
    EXPECT_TRUE(second.has("value ##inventory_items = number 1")) << second.text();
    EXPECT_TRUE(second.has("value ##hud_deserialized = number 1")) << second.text();
}

TEST_F(DemoMenu, OptionsChangeTheMusicAndFullscreenAndKeepThem)
{
    // Music one step down (0.75 to 0.5), fullscreen off, then a new game:
    // the hall's theme rises to the new volume.
    HarnessResult r = run(enterDemoMenu() + "window\n" + kOptions + kMusicDown + kFullscreen + "run 3\nwindow\n" +
                          "get ##music_volume\n" + kBack + enterDemoHouse().substr(enterDemoMenu().size()) +
                          "run 400\nsounds\n");
    EXPECT_TRUE(r.has("value ##music_volume = number 0.50")) << r.text();
    const std::vector<std::string> windows = r.all("window ");
    ASSERT_EQ(windows.size(), 2u) << r.text();
    EXPECT_EQ(windows[0].rfind("window fullscreen 1 ", 0), 0u) << r.text();
    EXPECT_EQ(windows[1].rfind("window fullscreen 0 ", 0), 0u) << r.text();
    EXPECT_TRUE(r.has("sound data/music/hall_theme.ogg volume 0.50 loop 1")) << r.text();
    const std::string options = readFile(state + "/options.cfg");
    EXPECT_NE(options.find("music=0.500\n"), std::string::npos) << options;
    EXPECT_NE(options.find("fullscreen=0\n"), std::string::npos) << options;

    // A new run reads them back: the menu starts windowed at half music.
    HarnessResult again = run(enterDemoMenu() + "get ##music_volume\nwindow\n");
    EXPECT_TRUE(again.has("value ##music_volume = number 0.50")) << again.text();
    EXPECT_EQ(again.find("window ").rfind("window fullscreen 0 ", 0), 0u) << again.text();
}

TEST_F(DemoMenu, QuitEndsTheProgram)
{
    HarnessResult r = run(enterDemoMenu() + kQuit + "run 500\nscene\n");
    // The frame that heard the click was the last: nothing after it ran.
    EXPECT_LT(r.frames(), 870) << r.text();
    EXPECT_TRUE(r.all("scene ").empty()) << r.text();
    EXPECT_FALSE(std::filesystem::exists(state + "/profile_Keeper_house.sav")) << r.text();
}

TEST_F(DemoMenu, ADamagedSaveIsReportedAndTheMenuStays)
{
    run(enterDemoHouse() + "tick 1\n");
    const std::string save = state + "/profile_Ann_house.sav";
    std::string bytes = readFile(save);
    ASSERT_GT(bytes.size(), 100u);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
    writeFile(save, bytes);
    // The house loaded for it is dropped; the menu's fade-out lands in the
    // menu again.
    HarnessResult r = runHarness(demo, state, enterDemoMenu() + kContinue + "run 200\nscene\nget ##content_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: The saved game could not be read")) << r.text();
    EXPECT_TRUE(r.has("scene menu")) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
    EXPECT_TRUE(std::filesystem::exists(save + ".bad")) << r.text();
}
