// Video elements through the real game: the colours a clip draws (RGB,
// packed alpha over a background, MP4 inside an ".ogv"), the script's
// "video_finished", looping, "video_play" ranges, "video_pause", the two
// command messages, focus loss, and files that are missing or no video.

#include "HarnessRun.h"
#include "KImage.h"
#include "TheoraWriter.h"
#include "support/Mp4Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Writes a tiny one-scene game with freshly encoded clips into temporary folders, plays it in the
// harness under a text scenario and judges the outcome from shots, variable readings and log
// lines. A test writes its clips first, then scene and script through street, then calls run and
// reads pixels back with shot and at. Colours are compared through near, because video coding is
// lossy. The folders belong to one test, so repeated runs inside a test work on the same files.
struct Rgb {
    int r, g, b;
};

// Frame k of the counting clips: a colour that differs in every frame.
Rgb frameColour(int k)
{
    // Red climbs by 10 a frame and green falls by 10, so neighbours differ by more than the
    // default tolerance of 8. The pattern repeats after 25 frames: frame 24 is 240, 10, 40 and
    // frame 25 would be 0, 250, 40 again.
    return {(k * 10) % 250, 250 - (k * 10) % 250, 40};
}

std::string clip(int w, int h, int frames, const std::function<Rgb(int)>& colour)
{
    TheoraWriter writer(w, h, 25);
    for (int k = 0; k < frames; k++) {
        const Rgb c = colour(k);
        writer.addSolid(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), k == frames - 1);
    }
    return writer.bytes;
}

// A video element covering w x h at (x, y), depth z, emission 1.
std::string videoElement(const std::string& name, int w, int h, int x, int y, int z)
{
    // x and y name the middle of the box, not its corner: 32 x 32 at (32, 24) covers 16 to 47
    // across and 8 to 39 down, which the probes at (20, 12) and (2, 2) rely on.
    return "O " + name + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK " +
           std::to_string(x) + "\nY 1\nK " + std::to_string(y) + "\nZ 1\nK " + std::to_string(z) +
           "\nR 1\nK 1\nS 1\nK 1\nB 1\nK 1\nE 1\nK 1\n";
}

Rgb at(const KImage& image, int x, int y)
{
    // A shot that could not be loaded has no pixels. The -1 lies far from at least one channel of
    // each fixed colour the tests want, so such a comparison fails instead of indexing an empty
    // vector.
    if (image.pixels.empty())
        return {-1, -1, -1};
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 8)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r
                                         << "," << want.g << "," << want.b;
}

float numberOf(const HarnessResult& r, const std::string& ref, size_t nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = number ");
    // -1 means there is no such reading; the loop case uses it to show that ##fin was never set.
    // nth counts repeated readings from 0.
    if (nth >= lines.size())
        return -1;
    return std::strtof(lines[nth].substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

struct VideoGame : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    // Built from data, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string folder = data + "/data/main/data/scenes/street/";

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/data/scenes/street/street=\n");
        writeFile(folder + "blue.png", solidPng(0, 0, 255));
    }
    // The street: a blue backdrop and the given elements; its script.
    void street(const std::string& elements, const std::string& script = "")
    {
        writeFile(folder + "street.scene", sceneElement("backdrop", "blue.png", 64, 48, 32, 24, 100) + elements);
        writeFile(folder + "street.script", script);
    }
    // The 401 ticks come ahead of the scenario in each run. A test that drives HarnessProcess
    // itself has to send them too, or its tick counts no longer match those made here.
    HarnessResult run(const std::string& scenario) { return runHarness(data, state, "run 401\n" + scenario); }
    KImage shot(const std::string& name)
    {
        KImage image;
        EXPECT_TRUE(KImage::loadFile((state + "/" + name + ".png").c_str(), image)) << name;
        return image;
    }
    std::string shotLine(const std::string& name) { return "shot " + state + "/" + name + ".png\n"; }
};

}  // namespace

TEST_F(VideoGame, ClipsDrawTheirColours)
{
    writeFile(folder + "red.ogv", clip(16, 16, 50, [](int) { return Rgb{255, 0, 0}; }));
    {
        // Left half red, right half grey 128: the alpha of the drawn half.
        TheoraWriter w(64, 32, 25);
        std::vector<uint8_t> rgba(64 * 32 * 4);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++) {
                uint8_t* p = &rgba[(size_t(y) * 64 + x) * 4];
                const bool left = x < 32;
                // The right half's grey is the opacity of the left: 128 of 255. Red over the blue
                // backdrop gives 255 * 128 / 255 = 128 red and 255 * 127 / 255 = 127 blue, the
                // colour the fx_a.ogv case wants.
                p[0] = left ? 255 : 128, p[1] = left ? 0 : 128, p[2] = left ? 0 : 128, p[3] = 255;
            }
        for (int k = 0; k < 50; k++)
            w.addFrame(rgba.data(), k == 49);
        writeFile(folder + "fx_a.ogv", w.bytes);
    }
    ASSERT_TRUE(vo_test::writeSolidMp4(folder + "mp4.ogv", 16, 16, 25,
                                       std::vector<vo_test::Colour3>(50, {255, 0, 0})));
    struct Case {
        const char* spec;
        Rgb want;
    } cases[] = {
        {"red.ogv", {255, 0, 0}},
        {"fx_a.ogv", {128, 0, 127}},
        {"mp4.ogv", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        street(videoElement(std::string("clip:") + c.spec, 32, 32, 32, 24, 10));
        HarnessResult r = run("run 10\n" + shotLine("frame"));
        KImage image = shot("frame");
        const Rgb mid = at(image, 32, 24);
        EXPECT_TRUE(near(mid, c.want, 10)) << c.spec << "\n" << r.text();
        if (c.want.r == 255)
            EXPECT_TRUE(mid.r > 200 && mid.b < 50) << c.spec;
        EXPECT_TRUE(near(at(image, 20, 12), c.want, 10)) << c.spec << ": the whole 32 x 32 box";
        EXPECT_TRUE(near(at(image, 2, 2), {0, 0, 255}, 3)) << c.spec << ": the backdrop outside it";
    }
}

TEST_F(VideoGame, TheEndCallsVideoFinishedOnceAndPlayShowsFrameZeroAgain)
{
    writeFile(folder + "count.ogv", clip(16, 16, 25, frameColour));
    // #played keeps video_play to a single call; without it the clip would be started again on
    // each tick from ##n = 300 on.
    street(videoElement("clip:count.ogv", 64, 48, 32, 24, 10),
           "fun &video_finished {\n add ##fin 1\n}\ninit {\n set #played 0\n}\n"
           "on !!always {\n if ##n >= 300 {\n  if #played = 0 {\n   set #played 1\n   video_play $clip\n  }\n }\n}\n");
    // The tick count is the root's (once a tick): the street, receiving
    // input, hears "always" in its registration pass as well.
    writeFile(data + "/data/game.script", "on always {\n add ##n 1\n}\n");
    HarnessProcess p(data, state);
    p.send("run 401\nrun 150\nget ##fin\nget ##n");
    p.waitFor("value ##n");
    HarnessResult first = p.finish();
    EXPECT_EQ(numberOf(first, "##fin"), 1) << "the 1 s clip has ended within 150 ticks\n" << first.text();
    const int n = int(numberOf(first, "##n"));
    // Above 100 shows that the counter really ran; below 300 shows that the replay has not begun
    // yet and keeps 300 - n positive for the length of the next run.
    ASSERT_GT(n, 100) << first.text();
    ASSERT_LT(n, 300);
    // Run again to the tick after the replay starts: frame 0 is back, and
    // the end comes once more only after another second.
    HarnessResult again = run("run " + std::to_string(150 + 300 - n) + "\n" + shotLine("zero") +
                              "get ##fin\nrun 60\nget ##fin\n");
    // With n = 148, say, this run took 302 ticks to bring ##n to 300. Frame 0 is 0, 250, 40 and
    // the last frame 240, 10, 40, so a clip still resting on its end cannot pass.
    EXPECT_TRUE(near(at(shot("zero"), 32, 24), frameColour(0))) << again.text();
    EXPECT_EQ(numberOf(again, "##fin", 0), 1) << again.text();
    EXPECT_EQ(numberOf(again, "##fin", 1), 1) << again.text();
}

TEST_F(VideoGame, ScriptControlOfPlayback)
{
    writeFile(folder + "count.ogv", clip(16, 16, 25, frameColour));
    struct Case {
        // Also the prefix of the case's shots and the switch for the checks after the run:
        // renaming loop or range changes what is tested.
        const char* name;
        std::string script;
        std::string scenario;
        std::function<void(VideoGame&, const HarnessResult&)> check;
    } cases[] = {
        {"loop", "fun &video_finished {\n add ##fin 1\n}\non !!always {\n add ##n 1\n if ##n = 1 {\n  video $clip 0 1\n }\n}\n",
         "run 300\nget ##fin\nget $clip.active\n",
         [](VideoGame&, const HarnessResult& r) {
             EXPECT_EQ(numberOf(r, "##fin"), -1) << "never finished\n" << r.text();
             EXPECT_EQ(numberOf(r, "$clip.active"), 1) << r.text();
         }},
        {"range", "on !!always {\n add ##n 1\n if ##n = 1 {\n  video_play $clip 10 20\n }\n}\n",
         "run 150\nget $clip.active\n",
         [](VideoGame& g, const HarnessResult& r) {
             EXPECT_EQ(numberOf(r, "$clip.active"), 0) << r.text();
         }},
        {"pause", "on !!always {\n add ##n 1\n if ##n = 30 {\n  video_pause $clip\n }\n}\n",
         "run 60\n",
         [](VideoGame&, const HarnessResult&) {}},
    };
    for (Case& c : cases) {
        street(videoElement("clip:count.ogv", 64, 48, 32, 24, 10), c.script);
        // The two shots lie 40 ticks apart. All 25 frames pass within 150 ticks, so a clip still
        // playing would move on by about six frames, some 60 in red, far beyond the tolerance of
        // 2.
        HarnessResult r = run(c.scenario + shotLine(std::string(c.name) + "_a") + "run 40\n" +
                              shotLine(std::string(c.name) + "_b"));
        SCOPED_TRACE(c.name);
        c.check(*this, r);
        if (std::string(c.name) == "loop")
            continue;
        // Range and pause both hold their frame from then on.
        const Rgb a = at(shot(std::string(c.name) + "_a"), 32, 24), b = at(shot(std::string(c.name) + "_b"), 32, 24);
        EXPECT_TRUE(near(a, b, 2)) << c.name;
        // Frame 20 is 200, 50, 40. Frames 19 and 21 lie 10 away in red and green, so a tolerance
        // of 8 pins the stop to the exact frame.
        if (std::string(c.name) == "range")
            EXPECT_TRUE(near(a, frameColour(20), 8)) << "stopped on frame 20";
    }
}

TEST_F(VideoGame, CommandMessagesNameTheirElement)
{
    writeFile(folder + "count.ogv", clip(16, 16, 25, frameColour));
    // ghost has no file, so it never loads. Its two commands, ending in 2 and in 1, must log one
    // message between them, and so must video_seek without and with a frame number.
    street(videoElement("ghost:nothere.ogv", 16, 16, 8, 8, 10) + videoElement("clip:count.ogv", 16, 16, 40, 8, 10),
           "on !!always {\n add ##n 1\n if ##n = 2 {\n  video $ghost 0 0 2\n  video $ghost 0 0 1\n"
           "  video_seek $clip\n  video_seek $clip 3\n }\n}\n");
    HarnessResult r = run("run 20\n");
    const std::string all = r.text();
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (const std::string& line : r.all("log: "))
            n += line.find(part) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("ghost: Video not loaded. Video speed cannot be set until video is loaded."), 1) << all;
    EXPECT_EQ(count("Missing or invalid frame number"), 1) << all;
}

TEST_F(VideoGame, FocusLossHoldsTheFrameAndAScriptPauseSurvivesIt)
{
    // One video resource per file: the two elements need their own.
    writeFile(folder + "count.ogv", clip(16, 16, 25, frameColour));
    writeFile(folder + "other.ogv", clip(16, 16, 25, frameColour));
    // Two boxes 32 wide stand side by side, centred at 16 and 48, so each probe sees one clip
    // alone.
    street(videoElement("clip:count.ogv", 32, 48, 16, 24, 10) + videoElement("held:other.ogv", 32, 48, 48, 24, 10),
           "on !!always {\n add ##n 1\n if ##n = 10 {\n  video_pause $held\n }\n}\n");
    // 200 ticks without focus are longer than the whole clip, so had its time run on, it would be
    // over by the second shot. One tick after the focus returns the old frame must still show; 20
    // more must change it.
    HarnessResult r = run("run 30\n" + shotLine("before") + "focus off\nrun 200\nfocus on\nrun 1\n" +
                          shotLine("after") + "run 20\n" + shotLine("later"));
    const KImage before = shot("before"), after = shot("after"), later = shot("later");
    EXPECT_TRUE(near(at(after, 16, 24), at(before, 16, 24), 2)) << "the first frame after is the last before\n"
                                                                 << r.text();
    EXPECT_FALSE(near(at(later, 16, 24), at(after, 16, 24), 2)) << "and the clip goes on";
    EXPECT_TRUE(near(at(later, 48, 24), at(before, 48, 24), 2)) << "paused by script stays paused";
}

TEST_F(VideoGame, MissingAndBrokenFilesDrawNothing)
{
    writeFile(folder + "bad.ogv", "no video in here\n");
    // One file is absent, the other is plain text; a black box drawn for either would hide the
    // blue at its probe.
    street(videoElement("gone:nothere.ogv", 32, 48, 16, 24, 10) + videoElement("bad:bad.ogv", 32, 48, 48, 24, 10));
    HarnessResult r = run("run 20\n" + shotLine("frame"));
    const KImage image = shot("frame");
    EXPECT_TRUE(near(at(image, 16, 24), {0, 0, 255}, 3));
    EXPECT_TRUE(near(at(image, 48, 24), {0, 0, 255}, 3));
    EXPECT_TRUE(r.has("log: Can't create video although its open.")) << r.text();
}
