// Scene transitions and zoom zones through the real game, one tick a frame
// with a frame grab after each: when a "goto" lands and how the fade looks,
// a one-tick fade-out, a linked cross-fade, a transition scene's wait drawn
// in place of black, and a zoom zone's activity, signals and dimming.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

struct Rgb {
    int r, g, b;
};

// One tick a frame: what each "get" said and the frame after it.
struct Ticks {
    std::vector<std::map<std::string, std::string>> values;
    std::vector<std::string> shots;
    HarnessResult result;

    // The number a reference had after tick i, or -1.
    float number(size_t i, const std::string& ref) const
    {
        auto it = values[i].find(ref);
        if (it == values[i].end() || it->second.rfind("number ", 0) != 0)
            return -1;
        return std::strtof(it->second.c_str() + 7, nullptr);
    }
    // The first tick at which ref holds the number n, or -1.
    int first(const std::string& ref, float n) const
    {
        for (size_t i = 0; i < values.size(); i++)
            if (number(i, ref) == n)
                return static_cast<int>(i);
        return -1;
    }
    Rgb pixel(size_t i, int x, int y) const
    {
        KImage image;
        if (i >= shots.size() || !KImage::loadFile(shots[i].c_str(), image) || image.pixels.empty())
            return {-1, -1, -1};
        const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
};

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 3)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r
                                         << "," << want.g << "," << want.b;
}

struct Transitions : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    const std::string scenes = data + "/data/main/";

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(scenes + "scenes.cfg",
                  "data/main/common/images/images=\ndata/main/common/menu/menu=\ndata/main/common/curtain/curtain=\n"
                  "data/main/data/scenes/street/street=\ndata/main/data/scenes/street/zz_box/zz_box=\n"
                  "data/main/data/scenes/study/study=\n");
        // The street: red above, white below, to tell a picture from its
        // mirror image.
        const std::string street = scenes + "data/scenes/street/";
        writeFile(street + "red.png", solidPng(255, 0, 0));
        writeFile(street + "white.png", solidPng(255, 255, 255));
        writeFile(street + "street.scene", sceneElement("top", "red.png", 64, 24, 32, 12, 100) +
                                               sceneElement("bottom", "white.png", 64, 24, 32, 36, 100));
        writeFile(street + "zz_box/zz_box.scene", "");
        // The fades and dimming rectangles are filled through "white".
        writeFile(scenes + "common/images/white.png", solidPng(255, 255, 255));
        writeFile(scenes + "common/images/images.scene", sceneElement("white", "white.png", 8, 8, -100, -100, 100));
        picture("data/scenes/study/study", {0, 255, 0});
        picture("common/menu/menu", {0, 255, 0});
        picture("common/curtain/curtain", {0, 0, 255});
    }

    void picture(const std::string& path, Rgb colour)
    {
        const std::string dir = scenes + path.substr(0, path.rfind('/') + 1);
        writeFile(dir + "fill.png", solidPng(static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                                             static_cast<uint8_t>(colour.b)));
        writeFile(scenes + path + ".scene", sceneElement("fill", "fill.png", 64, 48, 32, 24, 100));
    }
    void script(const std::string& path, const std::string& text) { writeFile(scenes + path + ".script", text); }

    // The root counts the ticks in "##t", once a tick. A scene that receives
    // input hears "always" in its registration pass as well, so a scene's
    // counter "#<var>" moves only when "##t" has moved since its last look.
    static std::string onTick(const std::string& var, const std::string& body = "")
    {
        return "on !!always {\n if #seen_" + var + " < ##t {\n  set #seen_" + var + " ##t\n  add #" + var + " 1\n" +
               body + " }\n}\n";
    }
    void root(const std::string& init = "")
    {
        writeFile(data + "/data/game.script", "init {\n" + init + "}\non always {\n add ##t 1\n}\n");
    }

    // The street counts its active ticks in "#n" (a handler of the root's
    // "always" runs even while the content is busy) and runs action at 100.
    void street(const std::string& init, const std::string& action)
    {
        root();
        script("data/scenes/street/street",
               "init {\n set #open_time 0\n" + init + "}\n" + onTick("n", "  if #n = 100 {\n" + action + "  }\n"));
    }

    Ticks run(int ticks, const std::vector<std::string>& refs)
    {
        std::string scenario = "run 401\ntick 1\n";
        Ticks t;
        for (int i = 0; i < ticks; i++) {
            scenario += "tick 1\n";
            for (const std::string& r : refs)
                scenario += "get " + r + "\n";
            t.shots.push_back(state + "/f" + std::to_string(i) + ".png");
            scenario += "shot " + t.shots.back() + "\n";
        }
        t.result = runHarness(data, state, scenario);
        // Each tick printed one line per reference, in order.
        size_t line = 0;
        for (int i = 0; i < ticks; i++) {
            std::map<std::string, std::string> m;
            for (const std::string& r : refs) {
                const std::string prefix = "value " + r + " = ";
                while (line < t.result.lines.size() && t.result.lines[line].rfind(prefix, 0) != 0)
                    line++;
                if (line < t.result.lines.size())
                    m[r] = t.result.lines[line++].substr(prefix.size());
            }
            t.values.push_back(m);
        }
        return t;
    }
};

}  // namespace

// "goto" in tick t: the fade-out's ticks are t+1, then t+3 to t+21 (the
// second stands still: the goto's own busy count), the switch is t+22, and
// the study fades in over its 30 ticks.
TEST_F(Transitions, AGotoLandsAtTheBottomOfItsFadeAndFadesIn)
{
    street(" set #close_time 0.2\n", "  goto c'study\n");
    script("data/scenes/study/study", "init {\n set #open_time 0.3\n}\n" + onTick("n"));
    Ticks t = run(200, {"#street:n", "#study:n"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const int landed = t.first("#study:n", 1);
    ASSERT_GE(landed, 0) << t.result.text();
    EXPECT_EQ(t.number(landed, "#street:n"), 121) << "the street runs ticks t to t+21";
    const int half = t.first("#street:n", 111);
    ASSERT_GE(half, 0);
    EXPECT_TRUE(near(t.pixel(half, 32, 40), {128, 128, 128}, 4)) << "t+11: half way down";
    EXPECT_TRUE(near(t.pixel(t.first("#street:n", 100), 32, 40), {255, 255, 255})) << "t: not yet fading";
    const int full = t.first("#study:n", 30);
    EXPECT_TRUE(near(t.pixel(full, 32, 24), {0, 255, 0})) << "t+51: full colour";
    EXPECT_LT(t.pixel(full - 1, 32, 24).g, 250) << "t+50: still fading in";
}

TEST_F(Transitions, ACloseTimeOfZeroFadesOutInOneTick)
{
    street(" set #close_time 0\n", "  goto c'study\n");
    script("data/scenes/study/study", onTick("n"));
    Ticks t = run(120, {"#street:n", "#study:n"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const int landed = t.first("#study:n", 1);
    ASSERT_GE(landed, 0) << t.result.text();
    // t+1 fades out, t+2 stands still, t+3 switches.
    EXPECT_EQ(t.number(landed, "#street:n"), 102) << t.result.text();
}

// The menu is the street's fade-to scene: a cross-fade that never darkens,
// runs the menu's "e_fun_fade_to_scene" once and lands without a fade-in.
TEST_F(Transitions, ALinkedTransitionCrossFades)
{
    street(" set #close_time 0.2\n set #e_fade_to_scene c'menu\n", "  goto c'menu\n");
    // Kept closed at the start, so that the street opens it with its own.
    script("common/menu/menu", "init {\n set #lock_on_open 1\n}\nfun e_fun_fade_to_scene {\n add ##fun 1\n}\n" + onTick("n"));
    Ticks t = run(160, {"#street:n", "#menu:n", "##fun"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const int landed = t.first("#menu:n", 1);
    ASSERT_GE(landed, 0) << t.result.text();
    EXPECT_EQ(t.number(t.values.size() - 1, "##fun"), 1) << t.result.text();
    const int start = t.first("#street:n", 100);
    for (int i = start; i <= landed; i++) {
        // White over green: the green channel stays full unless darkened.
        EXPECT_GE(t.pixel(i, 32, 40).g, 250) << "tick " << i - start << " after the goto";
    }
    EXPECT_TRUE(near(t.pixel(landed, 32, 24), {0, 255, 0})) << "no fade-in";
    const int middle = t.first("#street:n", 111);
    EXPECT_TRUE(near(t.pixel(middle, 32, 40), {128, 255, 128}, 4)) << "half way through the cross-fade";
}

// "##transition_scene" with "#transition_scene_time" 1.5: the switch waits
// 151 ticks at the bottom of the fade, which shows that scene, not black.
TEST_F(Transitions, ATransitionSceneHoldsTheSwitchAndShowsInPlaceOfBlack)
{
    street(" set #close_time 0.2\n", "  goto c'study\n");
    root(" set ##transition_scene c'curtain\n");
    script("common/curtain/curtain", "init {\n set #transition_scene_time 1.5\n}\n");
    script("data/scenes/study/study", onTick("n"));
    Ticks t = run(300, {"#street:n", "#study:n"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const int landed = t.first("#study:n", 1);
    ASSERT_GE(landed, 0) << t.result.text();
    EXPECT_EQ(t.number(landed, "#street:n"), 100 + 22 + 151 - 1) << t.result.text();
    EXPECT_TRUE(near(t.pixel(t.first("#street:n", 200), 32, 24), {0, 0, 255})) << "the curtain while it waits";
}

// A zoom zone opened in tick t: active from t+1 (the street's handlers stop
// under it), "opened" after its 10 ticks, a second "open" only brings it to
// the top, and fully open with "#background_fade" 1 it darkens the street
// under it to a quarter.
TEST_F(Transitions, AZoomZoneOpensOverADimmedStreet)
{
    street("", "  open c'street_zz_box\n  open c'street_zz_box\n");
    script("data/scenes/street/zz_box/street_zz_box",
           "init {\n set #open_time 0.1\n set #background_fade 1\n}\n" +
           onTick("z") + "on !open {\n add #opens 1\n}\non !opened {\n set #opened_at #z\n}\n");
    Ticks t = run(140, {"#street:n", "#street_zz_box:z", "#street_zz_box:opened_at", "#street_zz_box:opens",
                        "##active_scene"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const int opened = t.first("#street:n", 100);
    ASSERT_GE(opened, 0) << t.result.text();
    EXPECT_EQ(t.values[opened]["##active_scene"], "scene c'street") << "still the street in tick t";
    EXPECT_EQ(t.values[opened + 1]["##active_scene"], "scene c'street_zz_box") << "active from t+1";
    EXPECT_EQ(t.number(opened + 1, "#street_zz_box:z"), 1);
    const size_t last = t.values.size() - 1;
    EXPECT_EQ(t.number(last, "#street:n"), 100) << "a blocking zone stops the street's handlers";
    EXPECT_EQ(t.number(last, "#street_zz_box:opened_at"), 10) << t.result.text();
    EXPECT_EQ(t.number(last, "#street_zz_box:opens"), 1) << "opening it again raises no second \"open\"";
    // Fully open: the street from its cached picture, dimmed by 0.75.
    EXPECT_TRUE(near(t.pixel(last, 32, 40), {64, 64, 64})) << "white under the zone";
    EXPECT_TRUE(near(t.pixel(last, 32, 8), {64, 0, 0})) << "red under the zone, not mirrored";
    EXPECT_TRUE(near(t.pixel(opened, 32, 40), {255, 255, 255})) << "not yet dimmed in tick t";
}

TEST_F(Transitions, ANonBlockingZoneLetsTheStreetRunUnderIt)
{
    street("", "  open c'street_zz_box\n");
    script("data/scenes/street/zz_box/street_zz_box", "init {\n set #open_time 0.1\n set #non_blocking 1\n}\n");
    Ticks t = run(140, {"#street:n", "##active_scene"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const size_t last = t.values.size() - 1;
    EXPECT_EQ(t.values[last]["##active_scene"], "scene c'street_zz_box");
    EXPECT_GT(t.number(last, "#street:n"), 130) << t.result.text();
}

// "goto_clean" of the street from the street's own handler (a "replay"): the
// block that asks runs to its end, the scene is read again once for the two
// requests, its init runs once more with "#singleplay" 1, and it comes back
// with its pictures.
TEST_F(Transitions, GotoCleanRebuildsTheCallingSceneOnce)
{
        street(" add ##inits 1\n set #close_time 0.1\n",
           "  if ##cleaned = 0 {\n   set ##cleaned 1\n   goto_clean c'street\n   goto_clean c'street\n"
           "   set ##after 1\n  }\n");
    root(" set ##cleaned 0\n");
    Ticks t = run(200, {"##inits", "#street:singleplay", "##after", "#street:n"});
    ASSERT_EQ(t.result.exitCode, 0) << t.result.text();
    const size_t last = t.values.size() - 1;
    EXPECT_EQ(t.number(last, "##inits"), 2) << t.result.text();
    EXPECT_EQ(t.number(last, "#street:singleplay"), 1) << t.result.text();
    EXPECT_EQ(t.number(last, "##after"), 1) << "the asking block ran to its end";
    EXPECT_LT(t.number(last, "#street:n"), 150) << "a new script counts from the rebuild";
    EXPECT_TRUE(near(t.pixel(last, 32, 8), {255, 0, 0}));
    EXPECT_TRUE(near(t.pixel(last, 32, 40), {255, 255, 255}));
}
