// The demo's paintable window and its cloth: the hall's fogged window wiped
// clean by dragging over it, the study's shaded curtains and the attic's
// pennant swaying from one shot to the next.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

int differing(const KImage& a, const KImage& b, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            n += pixel(a, x, y) != pixel(b, x, y);
    return n;
}
}  // namespace

TEST(DemoWindow, DraggingWipesTheFogOffTheHallWindow)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-window");
    const std::string s = state + "/";
    std::string scenario = enterDemoHouse() + "tick 1\ntick 60\nshot " + s + "fogged.png\n";
    // One stroke wipes a band: the first stroke alone leaves most fog.
    scenario += "drag 384 140 640 140 30\ntick 2\nget #window_clean\nshot " + s + "stroke.png\n";
    for (int y = 180; y <= 340; y += 40)
        scenario += "drag 384 " + std::to_string(y) + " 640 " + std::to_string(y) + " 30\ntick 2\n";
    scenario += "get #window_clean\ntick 1\ntick 10\nshot " + s + "clean.png\n";
    HarnessResult r = runHarness(demo, state, scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    KImage fogged, stroke, clean;
    ASSERT_TRUE(KImage::loadFile((s + "fogged.png").c_str(), fogged));
    ASSERT_TRUE(KImage::loadFile((s + "stroke.png").c_str(), stroke));
    ASSERT_TRUE(KImage::loadFile((s + "clean.png").c_str(), clean));
    // The milky pane over the window, still bluer than red.
    EXPECT_GT(red(pixel(fogged, 420, 300)), 120);
    EXPECT_GT(blue(pixel(fogged, 420, 300)), red(pixel(fogged, 420, 300)));
    // The first stroke cleared its band and nothing below it.
    EXPECT_LT(red(pixel(stroke, 420, 140)), 100) << "the wiped band";
    EXPECT_GT(red(pixel(stroke, 420, 300)), 120) << "fog below it";
    const std::vector<std::string> marks = r.all("value #window_clean");
    ASSERT_EQ(marks.size(), 2u) << r.text();
    EXPECT_NE(marks[0], "value #window_clean = number 1") << "not after one stroke";
    // After the strokes over the whole pane what lies behind the glass shows:
    // the night garden under the dusk's blue foot, far less red than the fog.
    EXPECT_EQ(marks[1], "value #window_clean = number 1") << r.text();
    EXPECT_LT(red(pixel(clean, 420, 300)), red(pixel(fogged, 420, 300)) - 15);
    EXPECT_GT(blue(pixel(clean, 420, 300)), red(pixel(clean, 420, 300)) + 20);
}

// The study's curtains, shaded cloth either side of its window, and the
// attic's pennant swaying by its rows: each drawn where it hangs, and moving
// from one shot to the next.
TEST(DemoWindow, TheCurtainsAndThePennantSway)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-cloth");
    const std::string s = state + "/";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene study\nrun 150\nshot " + s + "study1.png\nrun 60\nshot " + s +
                                     "study2.png\ngoto-scene hall_ho_attic\nrun 150\nshot " + s +
                                     "attic1.png\nrun 60\nshot " + s + "attic2.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.find("log: Cloth element").empty()) << r.text();
    KImage study1, study2, attic1, attic2;
    ASSERT_TRUE(KImage::loadFile((s + "study1.png").c_str(), study1));
    ASSERT_TRUE(KImage::loadFile((s + "study2.png").c_str(), study2));
    ASSERT_TRUE(KImage::loadFile((s + "attic1.png").c_str(), attic1));
    ASSERT_TRUE(KImage::loadFile((s + "attic2.png").c_str(), attic2));
    // The left curtain's velvet is red; the curtains move with time.
    const uint32_t velvet = pixel(study1, 600, 200);
    EXPECT_GT(red(velvet), blue(velvet) + 40);
    EXPECT_GT(differing(study1, study2, 560, 110, 960, 350), 100);
    // The pennant's blue under the attic's beam, swaying too.
    const uint32_t cloth = pixel(attic1, 130, 205);
    EXPECT_GT(blue(cloth), red(cloth) + 40);
    EXPECT_GT(differing(attic1, attic2, 90, 155, 170, 240), 20);
}
