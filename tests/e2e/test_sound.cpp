// Sounds through the harness: the "sounds" listing, a scene's background
// music rising to the option, the fade over to the next scene's track, the
// music ducking under a voice, the window's focus with and without a pause
// menu.

#include "HarnessRun.h"

#include "support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct SoundPlay : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        scenes("data/main/data/scenes/street/street=\ndata/main/data/scenes/study/study=\n");
        writeFile(data + "/data/main/data/scenes/street/street.scene", "");
        writeFile(data + "/data/main/data/scenes/study/study.scene", "");
        writeFile(data + "/data/music/street.ogg", vo_test::oggBytes(3.0, 22050, 1, 220));
        writeFile(data + "/data/music/study.ogg", vo_test::oggBytes(3.0, 22050, 1, 330));
        writeFile(data + "/data/sounds/click.wav", vo_test::wavBytes(0.2));
        writeFile(data + "/data/sounds/wind.ogg", vo_test::oggBytes(1.0, 22050, 1, 110));
        writeFile(data + "/data/voice/line.ogg", vo_test::oggBytes(1.0, 22050, 1, 500));
    }

    void scenes(const std::string& list) { writeFile(data + "/data/main/scenes.cfg", list); }
    void street(const std::string& script) { writeFile(data + "/data/main/data/scenes/street/street.script", script); }
    void study(const std::string& script) { writeFile(data + "/data/main/data/scenes/study/study.script", script); }

    HarnessResult run(const std::string& scenario) { return runHarness(data, state, "run 401\n" + scenario); }
};

// The volume of path in a listing line set, or -1 when it is not sounding.
float volumeOf(const std::vector<std::string>& listing, const std::string& path)
{
    const std::string head = "sound " + path + " volume ";
    for (const std::string& l : listing)
        if (l.rfind(head, 0) == 0)
            return std::strtof(l.c_str() + head.size(), nullptr);
    return -1;
}

// Splits the output at each "sounds end": the lines of each listing.
std::vector<std::vector<std::string>> split(const HarnessResult& r)
{
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& l : r.lines) {
        if (l == "sounds end")
            out.emplace_back();
        else if (l.rfind("sound ", 0) == 0)
            out.back().push_back(l);
    }
    out.pop_back();
    return out;
}

}  // namespace

TEST_F(SoundPlay, ListingShowsWhatSoundsSortedWithVolumeAndLoop)
{
    // The street shows at once: sounds follow the start scene's fade-in.
    street("init {\n set #open_time 0\n set #background_music m'@street\n}\n"
           "on !!always {\n add ##t 1\n if ##t = 5 {\n  sound wind@ 0.5\n  sound click\n  sound s'!line\n }\n}\n");
    HarnessResult r = run("run 10\nsounds\nrun 30\nsounds\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const auto l = split(r);
    ASSERT_EQ(l.size(), 2u) << r.text();
    // Music, loops, one-shots and voices, by path; the options are 0.75.
    ASSERT_EQ(l[0].size(), 4u) << r.text();
    EXPECT_EQ(l[0][0].rfind("sound data/music/street.ogg volume ", 0), 0u) << r.text();
    EXPECT_TRUE(l[0][0].size() > 4 && l[0][0].substr(l[0][0].size() - 6) == "loop 1") << r.text();
    EXPECT_EQ(l[0][1], "sound data/sounds/click.wav volume 0.75 loop 0") << r.text();
    EXPECT_EQ(l[0][2], "sound data/sounds/wind.ogg volume 0.38 loop 1") << r.text();
    EXPECT_EQ(l[0][3], "sound data/voice/line.ogg volume 0.75 loop 0") << r.text();
    // 300 ms later the 200 ms click has ended; the rest sounds on.
    EXPECT_EQ(volumeOf(l[1], "data/sounds/click.wav"), -1) << r.text();
    EXPECT_GT(volumeOf(l[1], "data/sounds/wind.ogg"), 0) << r.text();
}

TEST_F(SoundPlay, BackgroundMusicRisesAndFadesOverToTheNextScene)
{
    street("init {\n set #background_music m'@street\n}\n");
    study("init {\n set #background_music m'@study\n}\n");
    HarnessResult r = run("run 200\nsounds\ngoto-scene study\nrun 20\nsounds\nrun 40\nsounds\nrun 200\nsounds\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const auto l = split(r);
    ASSERT_EQ(l.size(), 4u) << r.text();
    // 0.005 a tick up to the music option.
    EXPECT_NEAR(volumeOf(l[0], "data/music/street.ogg"), 0.75f, 0.011f) << r.text();
    // The old track fades out by 0.02 a tick before the next one starts.
    EXPECT_NEAR(volumeOf(l[1], "data/music/street.ogg"), 0.35f, 0.03f) << r.text();
    EXPECT_EQ(volumeOf(l[1], "data/music/study.ogg"), -1) << r.text();
    EXPECT_EQ(volumeOf(l[2], "data/music/street.ogg"), -1) << r.text();
    EXPECT_GT(volumeOf(l[2], "data/music/study.ogg"), 0) << r.text();
    EXPECT_LT(volumeOf(l[2], "data/music/study.ogg"), 0.2f) << r.text();
    EXPECT_NEAR(volumeOf(l[3], "data/music/study.ogg"), 0.75f, 0.011f) << r.text();
}

TEST_F(SoundPlay, MusicCommandOnTheCurrentTrackOnlyChangesItsLevel)
{
    // The tick counter lives in the root, which hears "always" once a tick
    // (the street, receiving input, hears it in its registration pass too).
    street("init {\n set #background_music m'@street\n}\n");
    writeFile(data + "/data/game.script", "on always {\n add ##t 1\n if ##t = 400 {\n  music m'@street 0.5\n }\n}\n");
    HarnessResult r = run("run 380\nsounds\nrun 420\nsounds\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const auto l = split(r);
    ASSERT_EQ(l.size(), 2u) << r.text();
    EXPECT_GT(volumeOf(l[0], "data/music/street.ogg"), 0.7f) << r.text();
    // Kept playing (no fade to 0 and back), down to 0.5 x 0.75.
    EXPECT_NEAR(volumeOf(l[1], "data/music/street.ogg"), 0.38f, 0.011f) << r.text();
}

TEST_F(SoundPlay, MusicDucksUnderAVoice)
{
    writeFile(data + "/data/voice/long.ogg", vo_test::oggBytes(6.0, 22050, 1, 500));
    const struct {
        const char* affect;
        float during;
    } cases[] = {{"1", 0.15f}, {"0", 0.75f}};
    for (const auto& c : cases) {
        street(std::string("init {\n set #background_music m'@street\n set #voice_affect_music ") + c.affect +
               "\n}\non !!always {\n add ##t 1\n if ##t = 5 {\n  sound s'!long\n }\n}\n");
        HarnessResult r = run("run 300\nsounds\nrun 700\nsounds\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        const auto l = split(r);
        ASSERT_EQ(l.size(), 2u) << r.text();
        // At most a fifth of the voice option while the voice sounds.
        EXPECT_NEAR(volumeOf(l[0], "data/music/street.ogg"), c.during, 0.011f) << c.affect << r.text();
        EXPECT_GT(volumeOf(l[0], "data/voice/long.ogg"), 0) << r.text();
        EXPECT_NEAR(volumeOf(l[1], "data/music/street.ogg"), 0.75f, 0.011f) << c.affect << r.text();
    }
}

TEST_F(SoundPlay, FocusLossSilencesAndAPauseMenuKeepsSoundsPaused)
{
    street("init {\n set #background_music m'@street\n}\non !!always {\n add ##t 1\n if ##t = 5 {\n  sound wind@\n }\n}\n");
    const struct {
        bool menu;
        size_t afterReturn;
    } cases[] = {{false, 2}, {true, 0}};
    for (const auto& c : cases) {
        scenes(std::string("data/main/data/scenes/street/street=\n") +
               (c.menu ? "data/main/data/scenes/paused_menu/paused_menu=\n" : ""));
        writeFile(data + "/data/main/data/scenes/paused_menu/paused_menu.scene", "");
        HarnessResult r = run("run 50\nsounds\nfocus off\nrun 5\nsounds\nfocus on\nrun 5\nsounds\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        const auto l = split(r);
        ASSERT_EQ(l.size(), 3u) << r.text();
        EXPECT_EQ(l[0].size(), 2u) << r.text();
        EXPECT_EQ(l[1].size(), 0u) << r.text();
        EXPECT_EQ(l[2].size(), c.afterReturn) << c.menu << r.text();
    }
}
