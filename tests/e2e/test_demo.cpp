// The demo game as the run command plays it: its packed data.pak, both splash
// pictures, then the hall with its lantern and key drawn from the scene file,
// and the hall answering the player (tooltips, the look at the lantern, the
// rug dragged off the key).

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

// Pixels that differ between two frames inside a box.
int differing(const KImage& a, const KImage& b, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            n += pixel(a, x, y) != pixel(b, x, y);
    return n;
}
}  // namespace

TEST(Demo, PlaysFromItsArchiveIntoTheHall)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-state");
    const std::string s = state + "/";
    // The first splash picture, then (in a second run) the first room once
    // it has faded in (the frame after its switch runs one tick).
    HarnessResult first = runHarness(demo, state, "run 200\nshot " + s + "splash.png\n");
    ASSERT_EQ(first.exitCode, 0) << first.text();
    HarnessResult r = runHarness(demo, state, enterDemoHouse() + "tick 1\ntick 60\nscene\nshot " + s + "hall.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene hall")) << r.text();
    EXPECT_TRUE(r.find("plog: Resource: cannot").empty()) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();

    KImage splash, hall;
    ASSERT_TRUE(KImage::loadFile((s + "splash.png").c_str(), splash));
    ASSERT_TRUE(KImage::loadFile((s + "hall.png").c_str(), hall));
    ASSERT_EQ(hall.width, 1024);
    ASSERT_EQ(hall.height, 768);
    // The splash's lantern glows in the middle of a dark sky.
    EXPECT_GT(red(pixel(splash, 512, 330)), 200);
    EXPECT_LT(blue(pixel(splash, 20, 20)), 80);
    // The hall's lantern glass, the rug over the key on the floor (its cream
    // diamond), the moonlit window.
    const uint32_t lantern = pixel(hall, 200, 210);
    EXPECT_GT(red(lantern), 200);
    EXPECT_GT(green(lantern), 150);
    const uint32_t rug = pixel(hall, 340, 640);
    EXPECT_GT(blue(rug), 140);
    EXPECT_GT(blue(pixel(hall, 420, 300)), red(pixel(hall, 420, 300)));
    // The lit lantern's halo beside it, tinted warm by its shader (drawn
    // plain it would be a white haze).
    EXPECT_TRUE(r.find("plog: Cannot parse shader").empty()) << r.text();
    EXPECT_TRUE(r.find("plog: System: pixel shader").empty()) << r.text();
    const uint32_t halo = pixel(hall, 250, 230);
    EXPECT_GT(red(halo), 95);
    EXPECT_GT(red(halo) - blue(halo), 35);
    // The keeper's cat, a skeleton, asleep on the chair's red seat.
    const uint32_t fur = pixel(hall, 860, 608);
    EXPECT_GT(red(fur), 170);
    EXPECT_GT(green(fur), 110);
    EXPECT_LT(blue(fur), 100);
}

// The hall's theme and wind play once the player is in; the keeper hums a
// little later.
TEST(Demo, TheHallHasItsMusicWindAndTheKeepersHum)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-state");
    HarnessResult r = runHarness(demo, state, enterDemoHouse() + "run 395\nsounds\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("sound data/music/hall_theme.ogg volume 0.75 loop 1")) << r.text();
    EXPECT_TRUE(r.has("sound data/sounds/wind.ogg volume 0.45 loop 1")) << r.text();
    EXPECT_FALSE(r.find("sound data/voice/keeper_01.ogg volume 0.75 loop 0").empty()) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
}

// The hall's wall clock: the pendulum swings either side of 0 degrees on its
// looping track, and the hands stand where the clock scripts put them.
TEST(Demo, TheHallClockSwings)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-clock");
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "tick 1\nget $clock_pendulum.angle\nrun 50\nget $clock_pendulum.angle\n"
                                 "get $clock_hour.angle\nget $clock_minute.angle\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    const std::vector<std::string> swings = r.all("value $clock_pendulum.angle = number ");
    ASSERT_EQ(swings.size(), 2u) << r.text();
    const std::string prefix = "value $clock_pendulum.angle = number ";
    const float first = std::stof(swings[0].substr(prefix.size()));
    const float second = std::stof(swings[1].substr(prefix.size()));
    EXPECT_NE(first, second);
    for (float a : {first, second}) {
        EXPECT_GE(a, 350);
        EXPECT_LE(a, 370);
    }
    // Ten o'clock at the start, and a few clock minutes on at most.
    const std::string hour = r.find("value $clock_hour.angle = number ");
    ASSERT_FALSE(hour.empty()) << r.text();
    const float hourAngle = std::stof(hour.substr(std::string("value $clock_hour.angle = number ").size()));
    EXPECT_LE(hourAngle, -300);
    EXPECT_GE(hourAngle, -310);
}

// The rug slides aside along the floor only (its bounds and horizontal
// mode) and uncovers the key; the lantern names itself under the pointer and
// a look at it changes what it says.
TEST(Demo, TheHallAnswersThePlayer)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-hall");
    const std::string s = state + "/";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "tick 1\ntick 60\ndrag 330 640 600 700 20\ntick 2\nget $rug.x\nget $rug.y\n"
                                 "shot " + s + "moved.png\nmove 200 250\ntick 1\ntick 60\nshot " + s + "lantern.png\n"
                                 "click 200 250\ntick 1\ntick 60\nshot " + s + "looked.png\n"
                                 "move 830 335\ntick 1\ntick 60\nshot " + s + "door.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.has("value $rug.x = number 560")) << "stopped at the end of its track\n" << r.text();
    EXPECT_TRUE(r.has("value $rug.y = number 640")) << "never off the floor\n" << r.text();
    KImage moved, lantern, looked, door;
    ASSERT_TRUE(KImage::loadFile((s + "moved.png").c_str(), moved));
    ASSERT_TRUE(KImage::loadFile((s + "door.png").c_str(), door));
    ASSERT_TRUE(KImage::loadFile((s + "lantern.png").c_str(), lantern));
    ASSERT_TRUE(KImage::loadFile((s + "looked.png").c_str(), looked));
    const uint32_t key = pixel(moved, 340, 640);
    EXPECT_GT(red(key), 180) << "the gold key uncovered";
    EXPECT_LT(blue(key), 120);
    // The tooltip stands right of and below the pointer.
    EXPECT_GT(differing(moved, lantern, 240, 270, 300, 292), 200) << "the lantern's tooltip";
    EXPECT_GT(differing(lantern, looked, 240, 262, 560, 300), 20) << "another text after the look";
    // The study door's, kept left of the screen's right edge.
    EXPECT_GT(differing(moved, door, 640, 355, 700, 377), 200) << "the study door's tooltip";
}

// The lantern's flame, an alpha video on a loop: it flickers from one shot
// to the next, still flickers long after its 0.8 s clip would have ended,
// and leaves the hall behind it showing through its transparent corners.
TEST(Demo, TheLanternFlameFlickersOnALoop)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-flame");
    const std::string s = state + "/";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "run 7\nshot " + s + "a.png\nrun 300\nshot " + s + "b.png\nrun 7\nshot " + s +
                                     "c.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("plog: Video").empty()) << r.text();
    EXPECT_FALSE(r.has("log: Can't create video although its open.")) << r.text();
    KImage a, b, c;
    ASSERT_TRUE(KImage::loadFile((s + "a.png").c_str(), a));
    ASSERT_TRUE(KImage::loadFile((s + "b.png").c_str(), b));
    ASSERT_TRUE(KImage::loadFile((s + "c.png").c_str(), c));
    int changedEarly = 0, changedLate = 0;
    for (int y = 202; y < 242; y++)
        for (int x = 188; x < 212; x++) {
            changedEarly += pixel(a, x, y) != pixel(b, x, y);
            changedLate += pixel(b, x, y) != pixel(c, x, y);
        }
    EXPECT_GT(changedEarly + changedLate, 0);
    EXPECT_GT(changedLate, 0) << "still moving after many loops";
    // The flame's core is bright and warm.
    EXPECT_GT(red(pixel(c, 200, 236)), 200);
}

// The keeper's cat breathes: over half a breath its body swells and its
// head tips, so the picture around it changes, and it still lies on the chair.
TEST(Demo, TheHallCatBreathesInItsSleep)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-cat");
    const std::string s = state + "/";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "tick 1\nshot " + s + "a.png\ntick 120\nshot " + s + "b.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    KImage a, b;
    ASSERT_TRUE(KImage::loadFile((s + "a.png").c_str(), a));
    ASSERT_TRUE(KImage::loadFile((s + "b.png").c_str(), b));
    int changed = 0;
    for (int y = 540; y < 650; y++)
        for (int x = 770; x < 950; x++)
            changed += pixel(a, x, y) != pixel(b, x, y);
    EXPECT_GT(changed, 50) << "the cat stands still";
    const uint32_t fur = pixel(b, 860, 608);
    EXPECT_GT(red(fur), 170);
    EXPECT_LT(blue(fur), 100);
}
