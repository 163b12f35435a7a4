// Hit tests of elements: hotspot polygons with their edge rule and both
// triangle windings, the box (rotated, empty), the ".hit" mask with its
// index rule and its refused headers, and clicks under a camera pan and zoom
// landing where the frame shows the element.

#include "SceneTest.h"

#include "VoSceneCamera.h"

#include <cstring>

using namespace vo_scene_test;

namespace {

struct HitTest : SceneTest {
    // One hotspot of the given points (local frame, y down), written as the
    // scene file stores them (y negated).
    static std::string hotspot(const std::vector<std::pair<float, float>>& points)
    {
        std::string t = "q 1\nQ " + std::to_string(points.size()) + "\n";
        for (const auto& p : points)
            t += "u " + std::to_string(p.first) + "\nv " + std::to_string(-p.second) + "\n";
        return t;
    }

    // A ".hit" file: header then the bits (W x H / 8 + 1 bytes unless cut).
    static std::string maskFile(int32_t w, int32_t h, const std::vector<int>& setBits, long long bytes = -1)
    {
        std::string t(8, '\0');
        std::memcpy(&t[0], &w, 4);
        std::memcpy(&t[4], &h, 4);
        const long long n = bytes >= 0 ? bytes : static_cast<long long>(w) * h / 8 + 1;
        std::string bits(static_cast<size_t>(n), '\0');
        for (int b : setBits)
            if (b / 8 < n)
                bits[b / 8] = static_cast<char>(bits[b / 8] | (0x80 >> (b % 8)));
        return t + bits;
    }
};

}  // namespace

// A 20 x 10 element centred on (32, 24) (its box spans x 22..42, y 19..29).
TEST_F(HitTest, PolygonsBoxAndRotation)
{
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    const std::string square = hotspot({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
    const std::string squareOtherWay = hotspot({{-5, -5}, {-5, 5}, {5, 5}, {5, -5}});
    const std::string triangle = hotspot({{0, -5}, {5, 5}, {-5, 5}});
    const std::string triangleOtherWay = hotspot({{0, -5}, {-5, 5}, {5, 5}});
    const std::string twoPoints = hotspot({{-1, -1}, {1, 1}});
    const struct {
        const char* what;
        std::string records;  // after the picture's
        float x, y;
        bool hit;
    } cases[] = {
        {"inside a square hotspot", square, 33, 25, true},
        {"on its right edge", square, 37, 24, true},
        {"on its corner", square, 37, 29, true},
        {"one unit beyond the edge, still in the box", square, 38, 24, false},
        {"left of the square, in the box", square, 25, 24, false},
        {"square listed the other way round", squareOtherWay, 33, 25, true},
        {"triangle, inside", triangle, 32, 26, true},
        {"triangle, in the box beside it", triangle, 40, 20, false},
        {"triangle wound the other way, inside", triangleOtherWay, 32, 26, true},
        {"triangle wound the other way, beside it", triangleOtherWay, 40, 20, false},
        {"two-point hotspot: the box decides", twoPoints, 40, 27, true},
        {"two-point hotspot: outside the box", twoPoints, 43, 24, false},
        {"box, left edge belongs to it", "", 22, 24, true},
        {"box, right edge does not", "", 42, 24, false},
        {"box, bottom edge does not", "", 32, 29, false},
        {"turned 90 degrees: below, in the turned box", "A 1\nK 0 90\n", 32, 32, true},
        {"turned 90 degrees: beside, where the box was", "A 1\nK 0 90\n", 40, 24, false},
        {"zero width is never hit", "R 1\nK 0 0\n", 32, 24, false},
        {"pivot at the top left", "U 0\nV 0\n", 50, 30, true},
        {"pivot at the top left: left of it", "U 0\nV 0\n", 31, 30, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        VoScene* s = loadScene("hit" + std::to_string(n++), picture("e", "red.png", 32, 24, 20, 10, 0, c.records));
        NSceneElement* e = element(s, "e");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->hitTest(KVector2{c.x, c.y}), c.hit) << c.what;
    }
}

TEST_F(HitTest, TriangleWoundEitherWayIsOrderedAndKeepsCorrectOnesAsTheyAre)
{
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* s = loadScene("tri", picture("e", "red.png", 32, 24, 20, 10, 0,
                                          "q 1\nQ 3\nu 0\nv 5\nu -5\nv -5\nu 5\nv -5\n"));
    NSceneElement* e = element(s, "e");
    ASSERT_NE(e, nullptr);
    const KVector2* p = e->hotspots[0].points;
    // Closed: the extra point repeats the first.
    EXPECT_EQ(p[3].x, p[0].x);
    EXPECT_EQ(p[3].y, p[0].y);
    // The three corners are all still there.
    float sumX = p[0].x + p[1].x + p[2].x, sumY = p[0].y + p[1].y + p[2].y;
    EXPECT_NEAR(sumX, 0, 1e-4);
    EXPECT_NEAR(sumY, 5, 1e-4);
}

// A 10 x 10 mask on a 20 x 20 element centred on (32, 24): the box point
// (15, 5) is the screen point (37, 19) and asks bit 10 x 2 + 7 = 27.
TEST_F(HitTest, MaskBitsAndIndexRule)
{
    writeSolidPng("data/s/m.png", 4, 4, {255, 0, 0, 255});
    writeFile("data/s/m.hit", maskFile(10, 10, {27}));
    VoScene* s = loadScene("mask", picture("e", "m.png", 32, 24, 20, 20));
    NSceneElement* e = element(s, "e");
    ASSERT_NE(e, nullptr);
    e->loadResources();
    ASSERT_NE(e->hitMask, nullptr);
    EXPECT_EQ(e->hitMaskWidth, 10);
    EXPECT_EQ(e->hitMaskHeight, 10);
    const struct {
        float x, y;
        bool hit;
    } cases[] = {
        {37, 19, true},      // bit 27
        {37.9f, 19.9f, true}, // still cell (7, 2)
        {36, 19, true},      // box (14, 5): the same cell
        {35, 19, false},     // box (13, 5): bit 26
        {38, 19, false},     // box (16, 5): bit 28
        {37, 21, false},     // box (15, 7): bit 37
        {37, 10, false},     // outside the box
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->hitTest(KVector2{c.x, c.y}), c.hit) << c.x << ", " << c.y;
    EXPECT_EQ(logged("REPORT THIS PROBLEM"), 0);

    // A mask of one row is stretched over the whole height.
    writeFile("data/s/m.hit", maskFile(10, 1, {0}));
    e->loadResources();
    EXPECT_TRUE(e->hitTest(KVector2{23, 14.5f}));
    EXPECT_TRUE(e->hitTest(KVector2{23, 30}));
    EXPECT_FALSE(e->hitTest(KVector2{25, 30}));
    EXPECT_EQ(logged("REPORT THIS PROBLEM"), 0);

    // Unloading frees the mask; the box answers again.
    e->unloadResources();
    EXPECT_EQ(e->hitMask, nullptr);
    EXPECT_TRUE(e->hitTest(KVector2{23, 30}));
}

// Sizes from huge to tiny scales keep the mask index defined (the checked
// build reports any undefined conversion).
TEST_F(HitTest, MaskOnHugeAndTinyElements)
{
    writeSolidPng("data/s/m.png", 4, 4, {255, 0, 0, 255});
    writeFile("data/s/m.hit", maskFile(10, 10, {0}));
    const struct {
        const char* scale;
        float x, y;
        bool hit;
    } cases[] = {
        {"1e30", 32, 24, false},
        {"1e-30", 32, 24, false},
        {"1e30", -1e30f, -1e30f, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        VoScene* s = loadScene("big" + std::to_string(n++),
                               picture("e", "m.png", 32, 24, 20, 20, 0,
                                       std::string("R 1\nK 0 ") + c.scale + "\nS 1\nK 0 " + c.scale + "\n"));
        NSceneElement* e = element(s, "e");
        ASSERT_NE(e, nullptr);
        e->loadResources();
        EXPECT_EQ(e->hitTest(KVector2{c.x, c.y}), c.hit) << c.scale;
    }
}

TEST_F(HitTest, BrokenMaskFilesLeaveTheBoxAndOneLogLine)
{
    writeSolidPng("data/s/m.png", 4, 4, {255, 0, 0, 255});
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"one byte short", maskFile(10, 10, {}, 12)},
        {"header only", maskFile(10, 10, {}, 0)},
        {"shorter than a header", std::string("\x0a\x00\x00", 3)},
        {"negative width", maskFile(-10, 10, {}, 13)},
        {"zero height", maskFile(10, 0, {}, 13)},
        {"beyond any picture", maskFile(16385, 2, {}, 4097)},
        {"product beyond int", maskFile(0x7fffffff, 0x7fffffff, {}, 16)},
    };
    int n = 0;
    for (const auto& c : cases) {
        writeFile("data/s/m.hit", c.file);
        VoScene* s = loadScene("bad" + std::to_string(n++), picture("e", "m.png", 32, 24, 20, 20));
        NSceneElement* e = element(s, "e");
        ASSERT_NE(e, nullptr);
        messages.clear();
        e->loadResources();
        EXPECT_EQ(e->hitMask, nullptr) << c.what;
        EXPECT_EQ(logged("Hit mask data/s/m.hit"), 1) << c.what;
        EXPECT_TRUE(e->hitTest(KVector2{23, 30})) << c.what << ": the box answers";
    }
    // No mask file, or a picture without an extension: no mask, nothing said.
    std::filesystem::remove(dir / "data/s/m.hit");
    VoScene* s = loadScene("none", picture("e", "m.png", 32, 24, 20, 20) + picture("f", "plain", 32, 24, 20, 20));
    messages.clear();
    element(s, "e")->loadResources();
    element(s, "f")->loadResources();
    EXPECT_EQ(element(s, "e")->hitMask, nullptr);
    EXPECT_EQ(element(s, "f")->hitMask, nullptr);
    EXPECT_EQ(logged("Hit mask"), 0);
}

TEST_F(HitTest, CloneKeepsItsMaskWhenTheSourceLetsGo)
{
    writeSolidPng("data/s/m.png", 4, 4, {255, 0, 0, 255});
    writeFile("data/s/m.hit", maskFile(10, 10, {27}));
    VoScene* s = loadScene("clone", picture("e", "m.png", 32, 24, 20, 20));
    NSceneElement* e = element(s, "e");
    ASSERT_NE(e, nullptr);
    e->loadResources();
    NSceneElement* copy = s->cloneElement(e, "copy");
    ASSERT_NE(copy, nullptr);
    e->unloadResources();
    copy->updateWorldTransform();
    EXPECT_TRUE(copy->hitTest(KVector2{37, 19}));
    EXPECT_FALSE(copy->hitTest(KVector2{35, 19}));
}

// Under a scripted pan and zoom the element is hit where the frame shows it,
// not where it stands in scene units.
TEST_F(HitTest, ClickLandsWhereTheFrameShowsTheElement)
{
    openWindow();
    if (HasFatalFailure())
        return;
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* s = loadScene("pan", picture("e", "red.png", 20, 16, 8, 8));
    s->script->findVariable("#CAMERA_X")->value->setNumber(6);
    s->script->findVariable("#CAMERA_Y")->value->setNumber(-3);
    s->script->findVariable("#CAMERA_SCALE")->value->setNumber(1.5f);
    s->openResources();
    s->update();
    drawAndGrab(s);
    // The middle of what the frame shows.
    const std::vector<int> box = changedBox();
    ASSERT_GE(box[0], 0);
    const float cx = (box[0] + box[2]) / 2.0f, cy = (box[1] + box[3]) / 2.0f;
    NSceneElement* e = element(s, "e");
    EXPECT_TRUE(e->hitTest(KVector2{cx, cy})) << cx << ", " << cy;
    EXPECT_TRUE(isGrey(at(20, 16))) << "the view moved the element away";
    EXPECT_FALSE(e->hitTest(KVector2{20, 16}));
}
