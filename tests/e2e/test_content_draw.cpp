// The content's drawing through frame grabs of the harness: the layer order
// (main scene under hud under over_hud under system_messages) and the
// pointer drawn over all of them, from the 4x4 sheet or its own element.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
};

// googletest builds a new fixture for each test, so both folders start afresh there. frame() runs
// the harness on whatever the data folder holds by then, so a test has to rewrite its files before
// that call.
struct ContentDraw : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/hud/hud=\ndata/main/common/over_hud/over_hud=\n"
                  "data/main/common/system_messages/system_messages=\ndata/main/common/pointers/pointers=\n"
                  "data/main/data/scenes/street/street=\n");
        // Each position is the picture's centre: green spans x 0 to 40 and y 0 to 30, blue 15 to
        // 45 and 10 to 30, white 30 to 50 and 22 to 38. These partial overlaps leave a spot where
        // each layer is on top, and the points checked in the tests depend on them.
        const struct {
            const char* folder;
            const char* picture;
            Rgb colour;
            int w, h, x, y;
        } layers[] = {
            {"data/scenes/street", "red.png", {255, 0, 0}, 64, 48, 32, 24},
            {"common/hud", "green.png", {0, 255, 0}, 40, 30, 20, 15},
            {"common/over_hud", "blue.png", {0, 0, 255}, 30, 20, 30, 20},
            {"common/system_messages", "white.png", {255, 255, 255}, 20, 16, 40, 30},
        };
        for (const auto& l : layers) {
            const std::string dir = data + "/data/main/" + l.folder + "/";
            // The last part of the folder names the scene file: "common/over_hud" gives
            // "over_hud", matching the over_hud/over_hud entry in scenes.cfg.
            const std::string name = std::string(l.folder).substr(std::string(l.folder).rfind('/') + 1);
            writeFile(dir + l.picture, solidPng(l.colour.r, l.colour.g, l.colour.b));
            writeFile(dir + name + ".scene", sceneElement(name == "street" ? "BACKGROUND" : "layer", l.picture,
                                                          l.w, l.h, l.x, l.y, 100));
        }
        const std::string pointers = data + "/data/main/common/pointers/";
        writeFile(pointers + "yellow.png", solidPng(255, 255, 0));
        writeFile(pointers + "magenta.png", solidPng(255, 0, 255));
        // Centred at -50, the 8 wide element lies outside the picture, so yellow in a frame has to
        // come from the pointer being drawn.
        writeFile(pointers + "pointers.scene", sceneElement("pointers", "yellow.png", 8, 8, -50, -50, 100));
    }

    // The frame after a few ticks with the pointer at (x, y).
    KImage frame(int x, int y)
    {
        const std::string shot = state + "/frame.png";
        // The move comes after the frames that pass the splash and before the two ticks, so the
        // shot shows the pointer at its new place.
        HarnessResult r = runHarness(data, state,
                                     "run 401\nmove " + std::to_string(x) + " " + std::to_string(y) +
                                         "\ntick 2\nshot " + shot + "\n");
        // ASSERT cannot be used in a function that returns a value. After a failure the code goes
        // on and may return an image without pixels, which at() handles.
        EXPECT_EQ(r.exitCode, 0) << r.text();
        KImage image;
        EXPECT_TRUE(KImage::loadFile(shot.c_str(), image)) << r.text();
        return image;
    }
};

Rgb at(const KImage& image, int x, int y)
{
    // A missing image reads as -1 in all channels. near() rejects that as long as the wanted
    // colour has a channel above 2, as all colours in these tests do.
    if (image.pixels.empty())
        return {-1, -1, -1};
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

::testing::AssertionResult near(Rgb got, Rgb want)
{
    if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r
                                         << "," << want.g << "," << want.b;
}

}  // namespace

TEST_F(ContentDraw, LayersFromTheMainSceneUpToTheSystemMessages)
{
    // The pointer stays in a corner where it covers nothing checked.
    KImage image = frame(63, 47);
    const struct {
        int x, y;
        Rgb colour;
        const char* layer;
    } cases[] = {
        {5, 40, {255, 0, 0}, "main scene alone"},
        {5, 5, {0, 255, 0}, "hud over the main scene"},
        {20, 12, {0, 0, 255}, "over_hud over the hud"},
        {35, 25, {255, 255, 255}, "system_messages over over_hud and hud"},
        {47, 35, {255, 255, 255}, "system_messages over the main scene"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(at(image, c.x, c.y), c.colour)) << c.layer;
}

TEST_F(ContentDraw, PointerOverEveryLayer)
{
    // At (35, 25) white covers the other layers, so white is also the answer when no pointer is
    // drawn.
    const struct {
        const char* street;
        bool ownElement;
        Rgb colour;
        const char* what;
    } cases[] = {
        {"", false, {255, 255, 0}, "cell 0 of the sheet over system_messages"},
        {"", true, {255, 0, 255}, "pointer_00 in place of the sheet"},
        {"init {\n set #no_pointer 1\n}\n", false, {255, 255, 255}, "no pointer under \"#no_pointer\""},
    };
    const std::string pointers = data + "/data/main/common/pointers/pointers.scene";
    for (const auto& c : cases) {
        // The loop shares one data folder, so both files are written in each round, even an empty
        // script, to keep one case's settings out of the next.
        writeFile(data + "/data/main/data/scenes/street/street.script", c.street);
        writeFile(pointers, sceneElement("pointers", "yellow.png", 8, 8, -50, -50, 100) +
                                (c.ownElement ? sceneElement("pointer_00", "magenta.png", 6, 6, -50, -50, 100) : ""));
        // The second point checked below, x = 41, is beyond the pointer picture's half width of 4
        // (or 3) yet still inside white's 30 to 50.
        KImage image = frame(35, 25);
        EXPECT_TRUE(near(at(image, 35, 25), c.colour)) << c.what;
        // The pointer's picture is centred on the pointer: 8 (or 6) wide.
        EXPECT_TRUE(near(at(image, 35 + 6, 25), {255, 255, 255})) << c.what;
    }
}
