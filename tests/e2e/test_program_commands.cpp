// The program commands through the real game: quitting and restarting,
// links, generated contents and the scenes they keep, a portal built from
// its name, and the exports into the test's own documents folder.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// gtest builds a new fixture object for each test, so whatever a test rewrites in these folders
// stays its own. The members initialise in the order they are declared, and `scenes` is made from
// `data`, so it has to stay below it.
struct ProgramCommands : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string documents = makeTempFolder("documents");
    std::string scenes = data + "/data/main/data/scenes/";

    void SetUp() override
    {
        // The small game goes down first and the files below are written over it. Tests then
        // replace single files the same way before they start the harness, because the last write
        // is the one the game reads.
        writeSmallGame(data, "main=main\ncommon=main/common\n");
        // The export folder is the safe name followed by "GE".
        writeFile(data + "/game.xml",
                  "<Game><ScreenWidth>64</ScreenWidth><ScreenHeight>48</ScreenHeight><WideScreen>0</WideScreen>"
                  "<HDResolution>0</HDResolution><SafeGameName>Lantern</SafeGameName></Game>");
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/images/images=\ndata/main/data/scenes/street/street=\n"
                  "data/main/data/scenes/study/study=\ndata/main/data/scenes/attic/attic=\n");
        // Every scene listed in scenes.cfg gets at least an empty script here, so a test rewrites
        // only the scenes it cares about.
        for (const char* s : {"street", "study", "attic"})
            scene(s, "");
        writeFile(data + "/data/main/common/images/images.scene", "");
        // Exports land in the test's documents folder, never the user's.
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    }
    // The environment belongs to the whole test process, so without this the setting would reach
    // the tests that run after this one. gtest calls TearDown even when an ASSERT has ended the
    // test body early.
    void TearDown() override { unsetenv("XDG_DOCUMENTS_DIR"); }

    // A scene that fades in at once; its top-level statements run every tick.
    void scene(const std::string& name, const std::string& script, const std::string& records = "")
    {
        // Since the top level runs each tick, tests count with "add #n 1" and act on "if #n = 3".
        // The equality holds on one tick alone, so the command fires once and not on every later
        // tick.
        writeFile(scenes + name + "/" + name + ".script", "init {\n set #open_time 0\n}\n" + script);
        writeFile(scenes + name + "/" + name + ".scene", records);
    }

    // One frame at a time until `scene` names the wanted scene; its name
    // or the last one seen.
    static std::string runUntilScene(HarnessProcess& p, const std::string& wanted)
    {
        // The limit is real time on a clock that cannot be set back. It is checked only between
        // frames, so it bounds the loop and not a single wait for an answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            // The frame and the question go out together, so the answer describes the scene after
            // that frame. Stepping by one frame keeps a scene that lasts only a few ticks from
            // being missed.
            p.send("run 1\nscene");
            seen = p.waitFor("scene ");
            if (seen.empty() || seen == "scene " + wanted)
                return seen;
        }
        // After the time limit the last scene seen is returned, so the caller's EXPECT_EQ fails
        // and shows where the game got stuck.
        return seen;
    }

    // `sub` carries its own leading slash, as in "/soundtrack". With the error code the iterator
    // does not throw on a folder that was never made, and the list comes back empty. Subfolders
    // are listed beside files.
    std::vector<std::string> exported(const std::string& sub = "") const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(documents + "/LanternGE" + sub, ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, and callers compare against a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProgramCommands, QuitEndsAfterTheFrameAndWritesTheOptions)
{
    scene("street", "add #n 1\nif #n = 3 {\n quit\n print after_quit\n}\n");
    HarnessResult r = runHarness(data, state, "run 401\nrun 200\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The rest of the block and of the frame still runs.
    EXPECT_TRUE(r.has("log: after_quit")) << r.text();
    // The scenario asks for 401 + 200 = 601 frames, so a count below 420 shows that the second run
    // was cut short.
    EXPECT_LT(r.frames(), 420) << r.text();
    EXPECT_NE(readFile(state + "/options.cfg"), "");
}

TEST_F(ProgramCommands, RestartStartsAtTheNamedSceneOrTheGamesStartScene)
{
    // The two scripts restart into each other: street asks for study by name, and study asks for a
    // missing scene. Street is also where the game begins, so study has to be waited for first, or
    // the wait for street would prove nothing.
    scene("street", "add #n 1\nif #n = 3 {\n restart c'study\n}\n");
    scene("study", "add #n 1\nif #n = 3 {\n restart c'nosuch\n}\n");
    HarnessProcess p(data, state);
    p.send("run 401\ntick 1");
    EXPECT_EQ(runUntilScene(p, "study"), "scene study");
    // A scene that does not exist leaves the name empty: game.cfg's start.
    EXPECT_EQ(runUntilScene(p, "street"), "scene street");
    HarnessResult r = p.finish();
    EXPECT_EQ(r.exitCode, 0) << r.text();
}

TEST_F(ProgramCommands, OpenLinkOpensTheKeysLinkOrTheDefaultPage)
{
    writeFile(data + "/links.cfg", "help=https://example.org/help\nlocal=file:///etc/passwd\n");
    // Three cases in one block: a known key, an unknown key that falls back to the default page,
    // and a known key with a file link. The first two open, which gives the count of two below.
    scene("street", "add #n 1\nif #n = 2 {\n open_link help\n open_link nokey\n open_link local\n}\n");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 5\n");
    EXPECT_TRUE(r.has("link: https://example.org/help")) << r.text();
    EXPECT_TRUE(r.has("log: There are no link  with \"nokey\" key! Default page is https://example.org/!"))
        << r.text();
    EXPECT_TRUE(r.has("link: https://example.org/")) << r.text();
    // Only web pages open: a file link from the data opens nothing.
    EXPECT_EQ(r.all("link: ").size(), 2u) << r.text();
    EXPECT_TRUE(r.has("plog: System: only http and https links open")) << r.text();
}

TEST_F(ProgramCommands, GeneratedContentsNeedAScenesAndKeepOnlyTheirsAndTheCommonOnes)
{
    // The first two calls both pass an empty list, yet the "Minimum one scene" message is expected
    // once, so an unknown content is turned down before its scenes are counted. The last two calls
    // define g1 twice, and the second replaces the first: attic is gone afterwards and study is
    // there.
    scene("street", "add #n 1\n"
                    "if #n = 2 {\n generate_content g1 main #empty\n generate_content g1 nosuch #empty\n"
                    " set #list[0] attic\n generate_content g1 main #list\n"
                    " set #list[0] study\n generate_content g1 main #list\n change_content g1\n}\n"
                    // By name: the scene of the content being switched to.
                    "on !content_loaded {\n set #target study\n goto #target\n}\n");
    HarnessProcess p(data, state);
    p.send("run 401\ntick 1");
    EXPECT_EQ(runUntilScene(p, "study"), "scene study");
    // The answers are read in the order of these questions, so the first "no scene" error is
    // street's and the second attic's. The images scene has no script here that sets #open_time,
    // hence 0.50 and not the 0 that scene() writes.
    p.send("run 2\nget ##content_name\nget images:#open_time\nget street:#open_time\nget attic:#open_time");
    EXPECT_EQ(p.waitFor("value ##content_name"), "value ##content_name = string g1");
    EXPECT_EQ(p.waitFor("value images:#open_time"), "value images:#open_time = number 0.50");
    EXPECT_EQ(p.waitFor("error: no scene"), "error: no scene street");
    EXPECT_EQ(p.waitFor("error: no scene"), "error: no scene attic");
    HarnessResult r = p.finish();
    EXPECT_EQ(r.all("log: Error: Minimum one scene must exist!").size(), 1u) << r.text();
    EXPECT_TRUE(r.has("log: Error: The requested original content \"nosuch\" does not exist!")) << r.text();
}

TEST_F(ProgramCommands, APortalNamedForItsSceneGoesThereOnAClick)
{
    writeFile(data + "/data/scripts/task_portal.script", "init {\n enable\n}\non_click {\n set ##went 1\n}\n");
    writeFile(scenes + "study/red.png", solidPng(255, 0, 0));
    // The 8-unit square is centred on (32, 24), where the click lands. The script refers to it as
    // $portal_street, without the part after the colon.
    scene("study", "", sceneElement("portal_street:up", "red.png", 8, 8, 32, 24, 1));
    writeFile(data + "/data/game.cfg", "startup=study\n");
    HarnessResult r =
        runHarness(data, state, "run 401\ntick 1\nrun 3\nclick 32 24\nrun 3\nget ##went\nget $portal_street.pointer_index\n");
    EXPECT_TRUE(r.has("value ##went = number 1")) << r.text();
    EXPECT_TRUE(r.has("value $portal_street.pointer_index = number 2")) << r.text();
}

TEST_F(ProgramCommands, AScreenshotInAnOnHandlerIsWrittenOnceFromTheDrawnFrame)
{
    writeFile(scenes + "street/red.png", solidPng(255, 0, 0));
    scene("street", "add ##n 1\nif ##n = 4 {\n signal !snap\n}\non !snap {\n screenshoot\n}\n",
          sceneElement("wall", "red.png", 64, 48, 32, 24, 1));
    const std::string shot = state + "/frame.png";
    // After the loading run, "tick 1" and "run 10" make the 11 ticks checked at the end. The red
    // wall fills the 64x48 screen and never changes, so the later grab can be compared pixel by
    // pixel with the earlier screenshot.
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 10\nshot " + shot + "\nengine\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const std::vector<std::string> files = exported();
    ASSERT_EQ(files.size(), 1u) << r.text();
    // rfind with position 0 is a prefix test; what stands between the prefix and ".png" is left
    // open.
    EXPECT_EQ(files[0].rfind("screenshoot_", 0), 0u) << files[0];
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".png");
    KImage written, grab;
    ASSERT_TRUE(KImage::loadFile((documents + "/LanternGE/" + files[0]).c_str(), written));
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), grab));
    EXPECT_EQ(written.width, 64);
    EXPECT_EQ(written.height, 48);
    EXPECT_EQ(written.pixels, grab.pixels);
    // No tick ran inside the handler: one tick a frame.
    EXPECT_TRUE(r.has("engine loaded 1 active 1 ticks 11")) << r.text();
}

TEST_F(ProgramCommands, ANamedScreenshotCarriesTheContentAndTheScene)
{
    // With the argument 1 the file name starts with the content and the scene, "main_street_", in
    // place of "screenshoot_".
    scene("street", "add #n 1\nif #n = 3 {\n screenshoot 1\n}\n");
    runHarness(data, state, "run 401\ntick 1\nrun 5\n");
    const std::vector<std::string> files = exported();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("main_street_", 0), 0u) << files[0];
}

TEST_F(ProgramCommands, WallpapersAreCopiedOnlyForAKnownNumberAndResolution)
{
    writeFile(data + "/GE/wallpapers/forest_wallpaper02_1920x1080.jpg", "jpeg bytes");
    writeFile(data + "/GE/wallpapers/forest_wallpaper02_800x600.jpg", "small");
    // Only the last call is valid. The others each spoil something: number 0, resolution 7, and a
    // name with a path in it. The second and third differ from the last in one argument only, so
    // that argument alone is what stops them.
    scene("street", "add #n 1\nif #n = 3 {\n save_wallpapers forest 0 1\n save_wallpapers forest 2 7\n"
                    " save_wallpapers ../forest 2 6\n save_wallpapers forest 2 6\n}\n"
                    "fun &on_wallpaper_saved %path {\n print saved %path\n}\n");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 5\n");
    EXPECT_EQ(exported(), std::vector<std::string>{"forest_wallpaper02_1920x1080.jpg"}) << r.text();
    EXPECT_EQ(readFile(documents + "/LanternGE/forest_wallpaper02_1920x1080.jpg"), "jpeg bytes");
    EXPECT_EQ(r.all("log: saved").size(), 1u) << r.text();
    EXPECT_TRUE(r.has("log: saved " + documents + "/LanternGE/forest_wallpaper02_1920x1080.jpg")) << r.text();
}

TEST_F(ProgramCommands, TheSoundtrackIsSavedWholeOrReportedAsFailed)
{
    // Written out of alphabetical order, with a subfolder beside them; the export is expected to
    // hold the two files and not "notes".
    writeFile(data + "/GE/soundtrack/theme.ogg", "theme");
    writeFile(data + "/GE/soundtrack/night.ogg", "night");
    std::filesystem::create_directories(data + "/GE/soundtrack/notes");
    const std::string script = "add #n 1\nif #n = 3 {\n save_soundtrack\n}\n"
                               "fun &on_soundtrack_saved %path {\n print saved %path\n}\n";
    scene("street", script);
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 5\n");
    EXPECT_EQ(exported("/soundtrack"), (std::vector<std::string>{"night.ogg", "theme.ogg"}));
    EXPECT_EQ(readFile(documents + "/LanternGE/soundtrack/theme.ogg"), "theme");
    EXPECT_TRUE(r.has("log: saved " + documents + "/LanternGE/soundtrack")) << r.text();

    // A soundtrack folder that cannot be made: nothing is told as saved.
    std::filesystem::remove_all(documents + "/LanternGE");
    // A plain file now has the name the export folder needs, so the folder cannot be created. The
    // street script is unchanged, so its callback would still print "saved" if it were called.
    writeFile(documents + "/LanternGE/soundtrack", "a file in the way");
    r = runHarness(data, makeTempFolder("state"), "run 401\ntick 1\nrun 5\n");
    EXPECT_TRUE(r.all("log: saved").empty()) << r.text();
    EXPECT_EQ(r.all("log: The soundtrack could not be saved").size(), 1u) << r.text();
}

}  // namespace
