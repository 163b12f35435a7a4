// The untangle puzzle through the real game: four pins, two crossing
// strings made by the scene's init, untangled by a script's "move" or by
// dragging a pin; the strings' two looks, their tiles and stretched
// pictures along a long diagonal, and a translucent string drawn once.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Side of the square screen and of the background picture. SetUp passes the same 480 to
// writeGameXml as a plain number, so the two must change together.
constexpr int kSize = 480;

struct Rgb {
    int r, g, b;
};

// Builds a PNG from a function that gives each pixel as 0xRRGGBBAA, called row by row from the
// top. Alpha is the lowest byte here, while a loaded KImage pixel is read with red in bits 16 to
// 23, so the two forms must not be mixed.
std::string png(int w, int h, const std::function<uint32_t(int, int)>& rgbaAt)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // For 0xFF000080 the four bytes become 255, 0, 0, 128: red at half strength.
            const uint32_t c = rgbaAt(x, y);
            rgba.insert(rgba.end(), {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    std::vector<uint8_t> out;
    KImage::encodePng(rgba.data(), w, h, out);
    return std::string(out.begin(), out.end());
}

// Takes an alpha value as well, and its 8 by 4 pixels match the default size of the string
// templates.
std::string solid(uint32_t rgba)
{
    return png(8, 4, [rgba](int, int) { return rgba; });
}

// SetUp writes the pictures and settings the tests share, and run() writes the scene and script
// just before it starts the game. A test can therefore replace a template picture first and then
// call run(). The member folder is built from data, so data has to be declared before it.
struct Untangle : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string folder = data + "/data/main/data/scenes/mg_untangle/";

    void SetUp() override
    {
        writeGameXml(data, 480, 480);
        writeFile(data + "/data/content.cfg", "main=main\n");
        writeFile(data + "/data/game.cfg", "startup=mg_untangle\n");
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/pointers/pointers=\ndata/main/data/scenes/mg_untangle/mg_untangle=\n");
        const std::string pointers = data + "/data/main/common/pointers/";
        writeFile(pointers + "yellow.png", solidPng(255, 255, 0));
        writeFile(pointers + "pointers.scene", sceneElement("pointers", "yellow.png", 2, 2, -50, -50, 100));
        writeFile(folder + "green.png", solidPng(0, 160, 0));
        writeFile(folder + "pin.png", solidPng(255, 255, 0));
        // Red is the normal look of a string and blue the tangled one, which lets a single pixel
        // tell the state of a string.
        writeFile(folder + "red.png", solid(0xFF0000FF));
        writeFile(folder + "blue.png", solid(0x0000FFFF));
    }

    // Pins 01 to 04 at the given places; every pin dragged within the
    // screen; the init makes the strings.
    HarnessResult run(const float pins[8], const std::string& init, const std::string& scenario,
                      const std::string& tangled = "blue.png", const std::string& more = "",
                      int templateWidth = 8)
    {
        // The two templates stand at -100, -100, outside the screen, so red or blue in a shot
        // comes from the strings made out of them. Their depth of 10 puts them in front of the
        // background at 100 and behind the pins at 5.
        std::string scene = sceneElement("background", "green.png", kSize, kSize, kSize / 2, kSize / 2, 100) +
                            sceneElement("untangle_string", "red.png", templateWidth, 4, -100, -100, 10) +
                            sceneElement("untangle_string_tangled", tangled, templateWidth, 4, -100, -100, 10) +
                            sceneElement("button", "pin.png", 8, 8, 470, 10, 5);
        // The handler adds to "#solved" instead of setting it, so a puzzle reported twice would
        // read 2. The text in init goes inside the init block, and more follows outside it, where
        // whole actions belong.
        std::string script = "init {\n set #open_time 0\n" + init + "}\n"
                             "fun on_untangle_game_over {\n add #solved 1\n}\n" + more;
        for (int i = 0; i < 4; i++) {
            // Pin i takes its place from pins[2 * i] and pins[2 * i + 1], cut to whole units:
            // 322.84 becomes 322. With kCrossed, i = 3 gives untangle_pin_04 at 300, 100. The
            // scripts use these names, so the numbering from 01 matters.
            const std::string name = "untangle_pin_0" + std::to_string(i + 1);
            scene += sceneElement(name, "pin.png", 4, 4, int(pins[2 * i]), int(pins[2 * i + 1]), 5);
            script += "action drag_" + name + " $" + name + " {\n init {\n  enable\n }\n on_move $background 0 {\n }\n}\n";
        }
        writeFile(folder + "mg_untangle.scene", scene);
        writeFile(folder + "mg_untangle.script", script);
        return runHarness(data, state, "run 401\n" + scenario);
    }

    std::string shot(const std::string& name) const { return state + "/" + name + ".png"; }
};

// Pins 01 and 02 span one diagonal of a square, 03 and 04 the other, and they cross at 200, 200.
// With pin 04 at 300, 400 the second string runs below the first along its whole length.
const float kCrossed[8] = {100, 100, 300, 300, 100, 300, 300, 100};
const char* kTwoStrings =
    " new_untangle_string $untangle_pin_01 $untangle_pin_02\n new_untangle_string $untangle_pin_03 $untangle_pin_04\n";

// Loads a shot once for many pixel checks. A failed load or a point outside the picture gives -1
// for all three channels, which fails red(), blue() and green() alike, so a missing shot cannot
// pass as a colour.
struct Frame {
    KImage image;
    bool ok = false;
    explicit Frame(const std::string& path) { ok = KImage::loadFile(path.c_str(), image) && !image.pixels.empty(); }
    Rgb at(float x, float y) const
    {
        const int ix = int(x), iy = int(y);
        if (!ok || ix < 0 || iy < 0 || ix >= image.width || iy >= image.height)
            return {-1, -1, -1};
        const uint32_t p = image.pixels[static_cast<size_t>(iy) * image.width + ix];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    bool red(float x, float y) const
    {
        const Rgb c = at(x, y);
        // The limits leave room for slightly blended pixels, yet a yellow pin fails here because
        // its green is 255.
        return c.r > 200 && c.g < 60 && c.b < 60;
    }
    bool blue(float x, float y) const
    {
        const Rgb c = at(x, y);
        return c.b > 200 && c.r < 60 && c.g < 60;
    }
    bool green(float x, float y) const
    {
        const Rgb c = at(x, y);
        return c.g > 140 && c.r < 40 && c.b < 40;
    }
};

// Reads the answer to the nth "get" of a reference, counted from 0. Too few answers give -1, so a
// check for 0 does not pass when the scenario stopped early.
float numberOf(const HarnessResult& r, const std::string& ref, int nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = ");
    if (nth >= int(lines.size()))
        return -1;
    const std::string prefix = "value " + ref + " = number ";
    if (lines[nth].rfind(prefix, 0) != 0)
        return 0;  // none: never counted
    return std::strtof(lines[nth].substr(prefix.size()).c_str(), nullptr);
}

TEST_F(Untangle, AScriptsMoveUntanglesThePuzzleOnce)
{
    // The move waits 0.1 after the click, which leaves time for a read of "#solved" while the
    // strings still cross.
    const std::string button = "action press $button {\n init {\n  enable\n }\n on_click {\n  after 0.1 {\n"
                               "   move $untangle_pin_04 300 400\n  }\n }\n}\n";
    HarnessResult r = run(kCrossed, kTwoStrings,
                          "run 2\nshot " + shot("tangled") + "\nclick 470 10\nrun 3\nget #solved\n"
                          "run 30\nget #solved\nshot " + shot("solved") + "\nrun 60\nget #solved\n",
                          "blue.png", button);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const Frame tangled(shot("tangled")), solved(shot("solved"));
    ASSERT_TRUE(tangled.ok && solved.ok) << r.text();
    // 150, 150 lies on the string from pin 01 to 02, and 250, 150 on the one from 03 to 04, so
    // both strings are checked.
    EXPECT_TRUE(tangled.blue(150, 150)) << "crossing strings look tangled";
    EXPECT_TRUE(tangled.blue(250, 150));
    EXPECT_EQ(numberOf(r, "#solved", 0), 0) << "not before the move\n" << r.text();
    EXPECT_EQ(numberOf(r, "#solved", 1), 1) << r.text();
    EXPECT_EQ(numberOf(r, "#solved", 2), 1) << "reported once\n" << r.text();
    EXPECT_TRUE(solved.green(150, 150)) << "a solved puzzle's strings go";
}

TEST_F(Untangle, DraggingAPinSolvesItAndKeptStringsStay)
{
    // The drag starts on pin 04 at 300, 100 and takes it to 300, 400. The kept strings can then be
    // checked: 200, 350 is the middle of the line from 100, 300 to 300, 400.
    HarnessResult r = run(kCrossed, kTwoStrings + std::string(" set #UNTANGLE_KEEP_STRINGS 1\n"),
                          "run 2\ndrag 300 100 300 400 10\nrun 5\nget #solved\nshot " + shot("kept") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(numberOf(r, "#solved"), 1) << r.text();
    const Frame kept(shot("kept"));
    EXPECT_TRUE(kept.red(150, 150)) << "kept, in the normal look";
    EXPECT_TRUE(kept.red(200, 350)) << "the dragged string runs to the pin's new place";
}

// One diagonal wire of 400 units from (40, 40); the other string far away
// and apart, so the wire is untangled but the puzzle, kept, still draws.
const float kDiagonal[8] = {40, 40, 40 + 282.84f, 40 + 282.84f, 420, 60, 460, 60};
// The setting to keep the strings is made before them, since this puzzle has no crossing from the
// start and solved strings would otherwise go.
const char* kWire =
    " set #UNTANGLE_KEEP_STRINGS 1\n new_untangle_string $untangle_pin_01 $untangle_pin_02\n"
    " new_untangle_string $untangle_pin_03 $untangle_pin_04\n";

// Gives the coordinate, the same for x and y, of the point d units along the wire. d = 200 gives
// 40 + 141.42 = 181.42, and d = 400 gives the far pin at 322.84.
float along(float d)
{
    return 40 + d / std::sqrt(2.0f);
}

TEST_F(Untangle, AStretchedWireLiesOnItsLineToTheFarPin)
{
    HarnessResult r = run(kDiagonal, " set #UNTANGLE_STRETCH_STRINGS 1\n" + std::string(kWire),
                          "run 3\nshot " + shot("wire") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const Frame f(shot("wire"));
    ASSERT_TRUE(f.ok);
    // Up to the far pin's picture, which lies over the wire's last units.
    for (float d = 6; d <= 394; d += 2)
        EXPECT_TRUE(f.red(along(d), along(d))) << "at " << d << " units of 400";
    // The step of +6, -6 goes square to the wire and about 8.5 units away from it, well past the 2
    // units on either side of its centre line.
    EXPECT_TRUE(f.green(along(200) + 6, along(200) - 6)) << "one picture 4 units thick";
}

// A template whose left half is red and right half clear.
std::string halfRed()
{
    // The clear half has alpha 0, so the green background shows there and red() tells the two
    // halves apart.
    return png(8, 4, [](int x, int) { return x < 4 ? 0xFF0000FFu : 0u; });
}

TEST_F(Untangle, HalfClearTilesAlternateAndStretchedShowOneHalf)
{
    writeFile(folder + "half.png", halfRed());
    for (const bool stretched : {false, true}) {
        SCOPED_TRACE(stretched ? "stretched" : "tiled");
        const std::string name = stretched ? "stretched" : "tiled";
        const std::string setting = stretched ? " set #UNTANGLE_STRETCH_STRINGS 1\n" : "";
        // Both passes use the same folder, and the template has to be in place before run() starts
        // the game.
        writeFile(folder + "red.png", halfRed());
        HarnessResult r = run(kDiagonal, setting + kWire, "run 3\nshot " + shot(name) + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        const Frame f(shot(name));
        ASSERT_TRUE(f.ok);
        // changes counts the switches between red and not red along the wire. The other two count
        // red samples in its first and second half, leaving out 190 to 210 so that the border
        // between the halves belongs to neither.
        int changes = 0, redNearA = 0, redNearB = 0;
        bool was = f.red(along(2), along(2));
        for (float d = 2; d <= 398; d += 0.5f) {
            const bool red = f.red(along(d), along(d));
            changes += red != was ? 1 : 0;
            was = red;
            redNearA += red && d < 190 ? 1 : 0;
            redNearB += red && d > 210 ? 1 : 0;
        }
        if (stretched) {
            // One switch is the border in the middle. The second can come at an end, where the
            // yellow pin covers the wire and reads as not red.
            EXPECT_LE(changes, 2) << "one unbroken half";
            EXPECT_TRUE(redNearA == 0 || redNearB == 0) << redNearA << " " << redNearB;
            // Each half holds 376 samples at steps of 0.5, so more than 300 means nearly all of
            // one half is red. Which half it is does not matter.
            EXPECT_GT(redNearA + redNearB, 300);
        } else {
            // 400 units at 7 a tile make about 57 tiles with two switches each, some 114, so 80
            // leaves room for blended edges.
            EXPECT_GT(changes, 80) << "a tile every 7 units, half of each red";
            EXPECT_GT(redNearA, 50);
            EXPECT_GT(redNearB, 50);
        }
    }
}

TEST_F(Untangle, ATemplateOneUnitWideDrawsOneTile)
{
    // Tiles 8 wide are 7 apart, one less than their width; for a width of 1 that rule would give a
    // step of 0. Both templates are made one unit wide, so this holds for either look.
    writeFile(folder + "thin.png", png(1, 4, [](int, int) { return 0xFF0000FFu; }));
    writeFile(folder + "red.png", png(1, 4, [](int, int) { return 0xFF0000FFu; }));
    HarnessResult r = run(kDiagonal, kWire, "run 3\nshot " + shot("thin") + "\n", "thin.png", "", 1);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const Frame f(shot("thin"));
    ASSERT_TRUE(f.ok) << r.text();
    int red = 0;
    // Starting at 10 keeps clear of the first tile and the pin, so one red pixel here would mean
    // that tiles were repeated.
    for (float d = 10; d <= 390; d += 1)
        red += f.red(along(d), along(d)) ? 1 : 0;
    EXPECT_EQ(red, 0) << "nothing along the wire past its first tile";
}

TEST_F(Untangle, ATranslucentStringIsDrawnOncePerFrame)
{
    // Both templates sit at the strings' depth; half-transparent red over
    // the green background.
    writeFile(folder + "red.png", solid(0xFF000080));
    // The normal template is see-through and the tangled one stays solid blue, so a wire in the
    // wrong look would not match the mixed colour either.
    HarnessResult r = run(kDiagonal, kWire, "run 3\nshot " + shot("glass") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const Frame f(shot("glass"));
    ASSERT_TRUE(f.ok);
    // Consecutive tiles overlap by one unit: those spots are darker anyway.
    int once = 0, samples = 0;
    // The stretch from 100 to 300 stays away from both pins. With about one sample in 7 on an
    // overlap, some 171 of the 200 should show a single layer, and the check asks for more than
    // 133.
    for (float d = 100; d < 300; d += 1, samples++) {
        const Rgb c = f.at(along(d), along(d));
        // Half of 255 red is 128 and half of the background's 160 green is 80. A second layer
        // would give about 191 and 40, far outside the tolerance of 12.
        once += std::abs(c.r - 128) <= 12 && std::abs(c.g - 80) <= 12 ? 1 : 0;
    }
    EXPECT_GT(once, samples * 2 / 3) << "half red over the green, not three quarters";
}

}  // namespace
