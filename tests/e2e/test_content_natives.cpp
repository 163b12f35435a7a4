// The option natives through the real start-up: the display check, the
// system cursor, the aspect lock with its fullscreen round trip (and the
// window left windowed when re-entering fails), and the options file
// written by "save_settings" on a full disk.

#include "HarnessRun.h"

#include <gtest/gtest.h>

namespace {

// play() writes its data files anew on each call but takes the state folder as it finds it, so a
// test that calls it again first assigns a new one.
struct ContentNatives : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    // The hall runs action once, a few ticks after the splash.
    HarnessResult play(const std::string& options, const std::string& action, const std::string& before,
                       const std::string& after = "")
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=hall\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/hall/hall=\n");
        writeFile(data + "/data/main/hall/hall.scene", "");
        // #n goes up by one a pass, so the equality holds in a single pass and action runs once.
        // action has to end with a newline so that the closing brace stands on its own line.
        writeFile(data + "/data/main/hall/hall.script",
                  "init {\n set #open_time 0\n}\nadd #n 1\nif #n = 3 {\n" + action + "}\n");
        // The print appears in the output as "log: forced", which lets a test see that the
        // function was called.
        writeFile(data + "/data/game.script", "fun &on_forced_fullscreen_mode {\n print forced\n}\n");
        if (!options.empty())
            writeFile(state + "/options.cfg", options);
        // before stands ahead of the first frame, so a desktop size or failure set there is in
        // force when the action runs; after follows the state queries.
        HarnessResult r = runHarness(data, state, before + "run 401\ntick 1\nrun 20\nwindow\nget ##fullscreen_mode\n" + after);
        EXPECT_EQ(r.exitCode, 0) << r.text();
        return r;
    }
};

}  // namespace

TEST_F(ContentNatives, DisplayNativesApplyTheOptions)
{
    // The switches field tells the round trip from its failure: leaving and entering again count
    // 2, while leaving alone counts 1 and ends with the option at 0. The words "desktop" and
    // "cannot" in the labels also select the extra checks below, so rewording a label can drop its
    // check.
    const struct {
        const char* label;
        const char* options;
        const char* action;
        const char* before;
        const char* window;
        const char* fullscreen;
    } cases[] = {
        {"a window that does not fit the desktop", "fullscreen=0\n", " call &&check_fullscreen_mode\n",
         "desktop 640 480\n", "window fullscreen 1 aspect-locked 0 cursor-shown 0 switches 1",
         "value ##fullscreen_mode = number 1"},
        {"the cursor option off", "fullscreen=0\nhardware_cursor=1\n",
         " set ##hardware_cursor 0\n call &&update_hardware_cursor\n", "",
         "window fullscreen 0 aspect-locked 0 cursor-shown 0 switches 0", "value ##fullscreen_mode = number 0"},
        {"the cursor option on", "fullscreen=0\nhardware_cursor=0\n",
         " set ##hardware_cursor 1\n call &&update_hardware_cursor\n", "",
         "window fullscreen 0 aspect-locked 0 cursor-shown 1 switches 0", "value ##fullscreen_mode = number 0"},
        {"the aspect lock in fullscreen", "fullscreen=1\nhardware_cursor=1\n",
         " set ##fixed_aspect_ratio 1\n call &&update_aspect_ratio\n", "",
         "window fullscreen 1 aspect-locked 1 cursor-shown 1 switches 2", "value ##fullscreen_mode = number 1"},
        {"the aspect lock when fullscreen cannot be entered again", "fullscreen=1\nhardware_cursor=1\n",
         " set ##fixed_aspect_ratio 1\n call &&update_aspect_ratio\n", "fullscreen-fails enter\n",
         "window fullscreen 0 aspect-locked 1 cursor-shown 1 switches 1", "value ##fullscreen_mode = number 0"},
    };
    for (const auto& c : cases) {
        state = makeTempFolder("state");
        HarnessResult r = play(c.options, c.action, c.before);
        // The whole line is compared, so a difference in any one of its fields fails the case.
        EXPECT_EQ(r.find("window "), c.window) << c.label << "\n" << r.text();
        EXPECT_EQ(r.find("value ##fullscreen_mode"), c.fullscreen) << c.label;
        if (std::string(c.label).find("desktop") != std::string::npos) {
            EXPECT_NE(r.find("log: forced"), "") << r.text();
        }
        if (std::string(c.label).find("cannot") != std::string::npos) {
            EXPECT_EQ(r.all("log: Fullscreen could not be entered again").size(), 1u) << r.text();
        }
    }
}

TEST_F(ContentNatives, SaveSettingsOnAFullDiskKeepsTheOldFile)
{
    const std::string old = "fullscreen=0\nhardware_cursor=1\nmusic=0.500\n";
    HarnessResult r = play(old, " set ##music_volume 0.2\n call &&save_settings\n", "disk-full on\n");
    EXPECT_NE(r.find("plog: Game: cannot write"), "") << r.text();
    // Comparing the whole old text catches a file cut short or emptied as well as one with the new
    // value.
    EXPECT_EQ(readFile(state + "/options.cfg"), old);

    // The same action without the full disk does write the file, so the unchanged file above is
    // not due to an action that did not run. The volume 0.2 is stored with three decimals, as
    // music=0.200.
    state = makeTempFolder("state");
    r = play(old, " set ##music_volume 0.2\n call &&save_settings\n", "", "files\n");
    EXPECT_EQ(r.find("plog: Game: cannot write"), "") << r.text();
    EXPECT_NE(readFile(state + "/options.cfg").find("music=0.200"), std::string::npos);
}
