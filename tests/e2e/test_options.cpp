// Options and the game description through the real start-up: options.cfg
// clamping and its exact written form, the HD test against the device's
// texture limit, and the screen geometry the description gives.

#include "HarnessRun.h"

#include <gtest/gtest.h>

namespace {

struct Options : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    void SetUp() override { writeFile(data + "/data/content.cfg", "main=main\n"); }

    std::string written(const std::string& before, const std::string& scenario = "run 2\n")
    {
        if (!before.empty())
            writeFile(state + "/options.cfg", before);
        HarnessResult r = runHarness(data, state, scenario);
        EXPECT_EQ(r.exitCode, 0) << r.text();
        return readFile(state + "/options.cfg");
    }
};

std::string line(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=");
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

}  // namespace

TEST_F(Options, ReadingClampsAndWritingUsesTheFixedFormat)
{
    const std::string out = written("fullscreen=5\nmusic=-3\nsfx=0.5\nvoice = 0.1\nhardware_cursor=1\nbogus=3\nsfx=0.25\n");
    EXPECT_EQ(out, "fullscreen=1\nhardware_cursor=1\nmusic=0.000\nsfx=0.250\nvoice=0.750\nfixed_aspect_ratio=0\nhd_graphics=1\n");
}

TEST_F(Options, ValuesRoundTrip)
{
    const std::string first = written("fullscreen=0\nmusic=0.5\nfixed_aspect_ratio=1\nhd_graphics=0\n");
    EXPECT_EQ(line(first, "music"), "music=0.500");
    EXPECT_EQ(line(first, "fullscreen"), "fullscreen=0");
    EXPECT_EQ(written(""), first);  // read back and written again unchanged
}

TEST_F(Options, SmallTextureLimitTurnsHdOffAndSavesIt)
{
    EXPECT_EQ(line(written("", "max-texture 2048\nrun 2\n"), "hd_graphics"), "hd_graphics=0");
    EXPECT_EQ(line(written("hd_graphics=1\n", "max-texture 4096\nrun 2\n"), "hd_graphics"), "hd_graphics=1");
}

TEST_F(Options, DescriptionGivesTheDrawingArea)
{
    struct Case {
        std::string gameXml;
        std::string desktop;
        std::string area;
    };
    const Case cases[] = {
        // A narrow game: the wide width is overwritten with the normal one.
        {"<Game><ScreenWidth>800</ScreenWidth><ScreenHeight>600</ScreenHeight><WideScreen>n</WideScreen></Game>",
         "", "drawing area 800x600"},
        // A wide game on a wide desktop keeps its 2560 default wide width.
        {"<Game><WideScreen>yes</WideScreen></Game>", "desktop 1920 1080\n", "drawing area 2560x1536"},
        // On a 4:3 desktop it falls back to the normal width.
        {"<Game><WideScreen>yes</WideScreen></Game>", "desktop 1024 768\n", "drawing area 2048x1536"},
        // Sizes no window can have fall back to the defaults.
        {"<Game><ScreenWidth>1e20</ScreenWidth><ScreenHeight>-5</ScreenHeight><WideScreen>0</WideScreen></Game>",
         "", "drawing area 2048x1536"},
        // A broken description keeps every default.
        {"<Game><ScreenWidth>800</Game>", "desktop 1920 1080\n", "drawing area 2560x1536"},
    };
    for (const Case& c : cases) {
        std::string folder = makeTempFolder("desc");
        writeFile(folder + "/game.xml", c.gameXml);
        HarnessResult r = runHarness(folder, makeTempFolder("state"), c.desktop + "run 1\n");
        const std::string window = r.find("plog: System: window");
        EXPECT_NE(window.find(c.area), std::string::npos) << c.gameXml << "\n" << r.text();
    }
}
