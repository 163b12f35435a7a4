// The skeleton commands through the real game: their messages, what they do
// to the drawn "hero" (skins, slots, rotations, copies), and their timing
// (ends, loops, events, seeking, riders on slots), each from a street script
// run by the harness.

#include "HarnessRun.h"
#include "KImage.h"
#include "support/HeroSkeleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vo_test::Rgba;

const Rgba kBackground{0, 0, 0, 255};  // the game clears to black

Rgba pixel(const KImage& image, int x, int y)
{
    if (image.pixels.empty() || x < 0 || y < 0 || x >= image.width || y >= image.height)
        return {-1, -1, -1, -1};
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), 255};
}

struct SpineCommands : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string street = data + "/data/main/data/scenes/street/";

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/data/scenes/street/street=\n");
        for (const auto& f : vo_test::hero::heroFiles())
            writeFile(data + "/" + f.first, f.second);
        writeFile(street + "white.png", solidPng(255, 255, 255));
        scene();
    }

    static std::string hero(const std::string& name, float x, float y, float scale)
    {
        return "O " + name + ":hero.spine\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) +
               "\nR 1\nK 0 " + std::to_string(scale) + "\nS 1\nK 0 " + std::to_string(scale) + "\n";
    }
    // The hero at (24, 34), a plain "door" and a "marker" out of its way,
    // and whatever else a case needs.
    void scene(float heroScale = 1, const std::string& extra = "")
    {
        writeFile(street + "street.scene", hero("hero", 24, 34, heroScale) +
                                               sceneElement("door", "white.png", 2, 2, 62, 2, 5) +
                                               sceneElement("marker", "white.png", 2, 2, 1, 46, 5) + extra);
    }

    HarnessResult run(const std::string& script, const std::string& scenario)
    {
        writeFile(data + "/data/game.script", "on always {\n add ##t 1\n}\n");
        writeFile(street + "street.script", script);
        // The frame after the start scene's switch runs one tick.
        return runHarness(data, state, "run 401\ntick 1\ntick 1\n" + scenario);
    }

    KImage shot(const std::string& script)
    {
        const std::string file = state + "/frame.png";
        HarnessResult r = run(script, "tick 2\nshot " + file + "\n");
        EXPECT_EQ(r.exitCode, 0) << r.text();
        KImage image;
        EXPECT_TRUE(KImage::loadFile(file.c_str(), image)) << r.text();
        return image;
    }
};

// The number a "get" printed, or -999 when it printed none.
float numberOf(const HarnessResult& r, const std::string& ref)
{
    const std::string prefix = "value " + ref + " = number ";
    const std::string line = r.find(prefix);
    return line.empty() ? -999 : std::strtof(line.substr(prefix.size()).c_str(), nullptr);
}

// A street script whose statements run at given ticks of its own count
// (the first tick the scene runs is 1).
// The count "#t" is the root's ("##t", once a tick); the street receives input,
// so it hears "always" in its registration pass too, and each step fires
// once, in order, in the tick's own pass of its tick.
std::string timed(const std::vector<std::pair<int, std::string>>& steps, const std::string& functions = "")
{
    std::string s = functions + "init {\n set #step 0\n}\non !!always {\n set #t ##t\n";
    int index = 0;
    for (const auto& step : steps)
        s += " if ##t >= " + std::to_string(step.first) + " {\n  if #step = " + std::to_string(index++) +
             " {\n   add #step 1\n" + step.second + "\n  }\n }\n";
    return s + "}\n";
}

}  // namespace

TEST_F(SpineCommands, EveryMessageIsOneLineAndNothingElse)
{
    const struct {
        const char* statement;
        const char* line;  // "" for no line at all
    } cases[] = {
        {"sp_animate $door walk", "log: Error: Something is wrong with the element"},
        {"sp_animate $hero", "log: Error: There is no name"},
        {"sp_animate $hero 5", "log: Error: There is no name"},
        {"sp_animate $hero fly 1", "log: Error: Cannot find animation: fly"},
        {"sp_set_mix $hero idle", "log: Error: There is no name"},
        {"sp_set_mix $hero idle jump 0.2", ""},
        {"sp_set_mix $hero idle fly", ""},
        {"sp_set_skin $hero nope", "log: Error: Cannot find skin: nope"},
        {"sp_show_slot $hero nope 0", "log: Error: Cannot find slot: nope"},
        {"sp_show_slot $door hat", "log: Error: Something is wrong with the element"},
        {"sp_show_parent_slot $hero nope 0", ""},
        {"sp_rotate_slot $hero nope", "log: Error: Cannot find slot: nope"},
        {"sp_seek $door 1", "log: Error: Not spine element."},
        {"sp_seek $door -1", "log: Error: Not spine element."},
        {"sp_seek $hero -1", ""},
        {"sp_attach_element $door $marker hat", "log: Error: Not spine element."},
        {"sp_attach_element $hero 5 hat", "log: Error: There is no element to attach"},
        {"sp_attach_element $hero $marker", "log: Error: There is no slot defined"},
        {"sp_dettach_element $hero 5", "log: Error: There is no element to attach"},
        {"sp_dettach_element $door $marker", "log: Error: Not spine element."},
        {"sp_after_animate $door {\n set #x 1\n}", ""},
        {"sp_after_event $hero", ""},
        {"sp_after_event $door step &ev", ""},
        {"sp_animate $hero jump 0\nsp_after_loop $hero &ev", ""},
        {"sp_copy_animation $door $marker", "log: cmdSPCopyAnimation"},
        {"plq_rate", "log: PLQ rate game"},
    };
    std::string script = "fun &ev %v {\n set #ev %v\n}\ninit {\n";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        script += "print case_" + std::to_string(i) + "\n" + cases[i].statement + "\n";
    script += "print end\n}\n";
    HarnessResult r = run(script, "tick 60\nget #ev\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The lines between one case's marker and the next.
    size_t at = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const std::string marker = "log: case_" + std::to_string(i);
        while (at < r.lines.size() && r.lines[at] != marker)
            at++;
        ASSERT_LT(at, r.lines.size()) << marker << "\n" << r.text();
        std::vector<std::string> got;
        for (at++; at < r.lines.size() && r.lines[at].rfind("log: case_", 0) != 0 && r.lines[at] != "log: end"; at++)
            if (r.lines[at].rfind("log: ", 0) == 0)
                got.push_back(r.lines[at]);
        const std::vector<std::string> want = cases[i].line[0] ? std::vector<std::string>{cases[i].line}
                                                               : std::vector<std::string>{};
        EXPECT_EQ(got, want) << cases[i].statement;
    }
    // A loop function on an animation that does not loop is never set.
    EXPECT_TRUE(r.has("value #ev = none ?")) << r.text();
}

TEST_F(SpineCommands, SkinsSlotsAndRotationsShowInTheFrame)
{
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    const struct {
        const char* statements;
        Rgba body, head, hat;  // at (24, 34), (24, 22), (24, 12)
    } cases[] = {
        {"", red, blue, yellow},
        {"sp_set_skin $hero alt", green, blue, yellow},
        {"sp_set_skin $hero alt\nsp_set_skin $hero nope", green, blue, yellow},
        {"sp_show_slot $hero hat", red, blue, kBackground},
        {"sp_show_slot $hero hat 1", red, blue, kBackground},
        {"sp_show_slot $hero hat\nsp_show_slot $hero hat 0", red, blue, yellow},
        {"sp_show_parent_slot $hero head 0", red, kBackground, kBackground},
        {"sp_show_parent_slot $hero head 0\nsp_show_parent_slot $hero head", red, blue, yellow},
        {"sp_show_parent_slot $hero head 0\nsp_show_parent_slot $hero head 1", red, blue, yellow},
        // A turned body carries the head and hat off the vertical.
        {"sp_rotate_slot $hero body 90\nsp_animate $hero idle 1", red, kBackground, kBackground},
        // Without an angle a turn is 1 degree: ninety of them, each made the
        // pose by a skin change, turn as far.
        {"for #i 1 90 1 {\n sp_rotate_slot $hero body\n sp_set_skin $hero alt\n}", green, kBackground, kBackground},
    };
    for (const auto& c : cases) {
        const KImage image = shot(std::string("init {\n") + c.statements + "\n}\n");
        EXPECT_TRUE(vo_test::near(pixel(image, 24, 34), c.body, 6)) << c.statements << ": body";
        EXPECT_TRUE(vo_test::near(pixel(image, 24, 22), c.head, 6)) << c.statements << ": head";
        EXPECT_TRUE(vo_test::near(pixel(image, 24, 12), c.hat, 6)) << c.statements << ": hat " << pixel(image, 24, 12).r << "," << pixel(image, 24, 12).g << "," << pixel(image, 24, 12).b;
    }
}

TEST_F(SpineCommands, AnAfterClosureRunsOnceTheAnimationEnds)
{
    const std::string start = "sp_animate $hero jump 0\nsp_after_animate $hero {\n set #done #t\n}";
    const struct {
        const char* label;
        std::vector<std::pair<int, std::string>> steps;
        float done, first;  // -999: never ran
    } cases[] = {
        {"one closure", {{1, start}}, 51, -999},
        {"a second replaces the first",
         {{1, "sp_animate $hero jump 0\nsp_after_animate $hero {\n set #first 1\n}"},
          {20, "sp_after_animate $hero {\n set #done #t\n}"}},
         51, -999},
        // Sought past the event: it never fires, the end still comes.
        {"sought to the middle", {{1, start + "\nsp_after_event $hero step &ev\nsp_seek $hero 0.25"}}, 26, -999},
    };
    for (const auto& c : cases) {
        HarnessResult r = run(timed(c.steps, "fun &ev %v {\n set #ev %v\n}\n"), "tick 120\nget #done\nget #first\nget #ev\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_NEAR(numberOf(r, "#done"), c.done, 4) << c.label << "\n" << r.text();
        EXPECT_EQ(numberOf(r, "#first"), c.first) << c.label;
        EXPECT_TRUE(r.has("value #ev = none ?")) << c.label << "\n" << r.text();
    }
}

TEST_F(SpineCommands, OnlyExactlyOneLoops)
{
    // The marker rides the hat: at tick 80 a looping jump is back in the air,
    // one that played once holds its last pose (the head at rest).
    const struct {
        const char* loop;
        bool loops;
    } cases[] = {{"0", false}, {"1", true}, {"2", false}, {"yes", false}};
    for (const auto& c : cases) {
        const std::string start = std::string("sp_animate $hero jump ") + c.loop + "\nsp_attach_element $hero $marker hat";
        HarnessResult r = run(timed({{1, start}, {80, "set #x $marker.x"}}), "tick 120\nget #x\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        const float x = numberOf(r, "#x");
        if (c.loops)
            EXPECT_GT(x, 30) << c.loop << "\n" << r.text();
        else
            EXPECT_NEAR(x, 24, 0.5) << c.loop << "\n" << r.text();
    }
}

TEST_F(SpineCommands, LoopFunctionsCountLoopsUntilTheNextAnimation)
{
    const std::string functions = "fun &lp %n {\n set #loops %n\n}\n";
    HarnessResult r = run(timed({{1, "sp_animate $hero idle 1\nsp_after_loop $hero &lp"},
                                 {110, "set #at110 #loops"},
                                 {120, "sp_animate $hero idle 1"}},
                                functions),
                          "tick 220\nget #at110\nget #loops\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(numberOf(r, "#at110"), 4) << r.text();
    EXPECT_EQ(numberOf(r, "#loops"), 4) << "a new animation drops the loop function\n" << r.text();
}

TEST_F(SpineCommands, EventFunctionsGetTheEventsValue)
{
    const std::string functions = "fun &ev %v {\n set #ev %v\n}\n";
    HarnessResult r = run(timed({{1, "sp_after_event $hero step &ev\nsp_animate $hero jump 0"},
                                 {5, "set #at5 #ev"},
                                 {15, "set #at15 #ev"}},
                                functions),
                          "tick 60\nget #at5\nget #at15\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value #at5 = none ?")) << r.text();
    EXPECT_NEAR(numberOf(r, "#at15"), 2.5, 0.001) << r.text();
}

// Functions and closures reached from the skeleton's own callbacks may
// replace what plays on it, and even the skeleton itself.
TEST_F(SpineCommands, CallbacksMayChangeTheirOwnSkeleton)
{
    const struct {
        const char* label;
        std::string functions, start;
    } cases[] = {
        {"a loop function plays and reskins",
         "fun &lp %n {\n sp_animate $hero jump 0\n sp_set_skin $hero alt\n sp_after_animate $hero {\n  set #done 1\n }\n}\n",
         "sp_animate $hero idle 1\nsp_after_loop $hero &lp"},
        {"an event function copies the skeleton onto its element",
         "fun &ev %v {\n sp_copy_animation $hero $hero\n sp_set_skin $hero alt\n set #done 1\n}\n",
         "sp_after_event $hero step &ev\nsp_animate $hero jump 0"},
        {"an after-closure copies the skeleton onto its element",
         "", "sp_animate $hero jump 0\nsp_after_animate $hero {\n sp_copy_animation $hero $hero\n sp_set_skin $hero alt\n "
             "set #done 1\n}"},
    };
    for (const auto& c : cases) {
        const std::string file = state + "/frame.png";
        HarnessResult r = run(timed({{1, c.start}}, c.functions), "tick 150\nget #done\nshot " + file + "\n");
        ASSERT_EQ(r.exitCode, 0) << c.label << "\n" << r.text();
        EXPECT_EQ(numberOf(r, "#done"), 1) << c.label << "\n" << r.text();
        KImage image;
        ASSERT_TRUE(KImage::loadFile(file.c_str(), image)) << c.label;
        EXPECT_TRUE(vo_test::near(pixel(image, 24, 34), Rgba{0, 255, 0, 255}, 6)) << c.label;
        EXPECT_TRUE(vo_test::near(pixel(image, 24, 22), Rgba{0, 0, 255, 255}, 6)) << c.label;
    }
}

TEST_F(SpineCommands, ARiderFollowsItsSlotUntilItIsTakenOff)
{
    HarnessResult r = run(timed({{1, "sp_animate $hero jump 0\nsp_attach_element $hero $marker hat"},
                                 {26, "set #x26 $marker.x\nset #y26 $marker.y"},
                                 {30, "sp_dettach_element $hero $marker\nset #x30 $marker.x"},
                                 {70, "set #x70 $marker.x"}}),
                          "tick 100\nget #x26\nget #y26\nget #x30\nget #x70\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The hat is 20 above the hero; the jump moves the head by (16, 8) at
    // its height.
    EXPECT_NEAR(numberOf(r, "#x26"), 40, 1.5) << r.text();
    EXPECT_NEAR(numberOf(r, "#y26"), 6, 1.5) << r.text();
    EXPECT_GT(numberOf(r, "#x30"), 30) << r.text();
    EXPECT_EQ(numberOf(r, "#x70"), numberOf(r, "#x30")) << "taken off, it stays put\n" << r.text();
}

TEST_F(SpineCommands, CopiesDrawAtTheirOwnPlaceAtTheSourcesScale)
{
    // The hero at half size; "copy" a white picture until it takes the
    // hero's skeleton, fifty times over.
    scene(0.5f, sceneElement("copy", "white.png", 16, 16, 48, 24, 5));
    // In play, once the tracks have given the hero its "sx".
    const KImage image = shot(timed({{1, "for #i 1 50 1 {\n sp_copy_animation $hero $copy\n}"}}));
    const Rgba red{255, 0, 0, 255};
    const struct {
        const char* what;
        int x, y;
        Rgba colour;
    } spots[] = {
        {"hero's body", 24, 34, red},
        {"the copy's body", 48, 24, red},
        {"past the copy's half-size body", 48 + 4, 24, kBackground},
        {"where the copy's picture was", 41, 17, kBackground},
    };
    for (const auto& s : spots)
        EXPECT_TRUE(vo_test::near(pixel(image, s.x, s.y), s.colour, 6)) << s.what << " " << pixel(image, s.x, s.y).r << "," << pixel(image, s.x, s.y).g << "," << pixel(image, s.x, s.y).b;
}
