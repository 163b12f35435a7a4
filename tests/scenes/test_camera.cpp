// The scene camera's view from the "#CAMERA_*" variables, the zoom and the
// "CAMERA" element (the screen offset enters only with a visible camera
// element), and the corners of a placed, turned quad.

#include "SceneTest.h"

#include <string>

using namespace vo_scene_test;

namespace {

// Checks the numbers the camera derives for its view, and the mapping of points between scene and
// screen that follows from them. Each case loads a small scene, ticks it, sets the "#CAMERA_*"
// variables or the zoom where needed, and then updates the camera on its own. The view scales the
// scene about the centre of the game area, (32, 24), and then shifts it by viewX and viewY. The
// screen offset is a global that outlives a scene, so the fixture resets it.
class CameraTest : public SceneTest {
protected:
    // A failed ASSERT leaves a test at once, so the offset is cleared here, where it cannot carry
    // over into the next test.
    void TearDown() override
    {
        screenOffsetX = 0;
        SceneTest::TearDown();
    }
};

}  // namespace

TEST_F(CameraTest, ViewFollowsVariablesZoomAndCameraElement)
{
    // The game area is 64 x 48: its centre is (32, 24).
    enum Element { kNone, kVisible, kHidden };
    struct Case {
        const char* what;
        float offsetX;
        Element element;
        float ex, ey, escale;  // the camera element
        bool scaleIsString;
        float scale, panX, panY, zoom;
        float viewX, viewY, viewScale;
    };
    // A pan is negated and multiplied by the zoom: 100 under zoom 2 gives -200. An element of
    // scale 2 at (40, 30) gives viewScale 1 / 2 and viewX (32 - 40) * 0.5 = -4. A scale of 0 has
    // no inverse, so that element leaves the view at its defaults.
    const Case cases[] = {
        {"defaults", 0, kNone, 0, 0, 1, false, 1, 0, 0, 1, 0, 0, 1},
        {"screen offset without a camera element", 16, kNone, 0, 0, 1, false, 1, 0, 0, 1, -16, 0, 1},
        {"a string scale shows nothing", 0, kNone, 0, 0, 1, true, 0, 0, 0, 1, 0, 0, 0},
        {"pan under zoom 2", 0, kNone, 0, 0, 1, false, 1, 100, 0, 2, -200, 0, 2},
        {"vertical pan", 0, kNone, 0, 0, 1, false, 1, 0, 10, 1, 0, -10, 1},
        {"scripted scale", 0, kNone, 0, 0, 1, false, 0.5f, 0, 0, 1, 0, 0, 0.5f},
        {"camera element at the centre takes the offset in", 16, kVisible, 32, 24, 1, false, 1, 0, 0, 1, 0, 0, 1},
        {"hidden camera element", 16, kHidden, 32, 24, 1, false, 1, 0, 0, 1, -16, 0, 1},
        {"camera element scaled 2", 0, kVisible, 40, 30, 2, false, 1, 0, 0, 1, -4, -3, 0.5f},
        {"camera element scaled 0 is ignored", 0, kVisible, 40, 30, 0, false, 1, 0, 0, 1, 0, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        screenOffsetX = c.offsetX;
        std::string file;
        if (c.element != kNone) {
            auto f = [](float v) { return std::to_string(v); };
            file = "O CAMERA\nX 1\nK 0 " + f(c.ex) + "\nY 1\nK 0 " + f(c.ey) + "\nR 1\nK 0 " + f(c.escale) +
                   "\nS 1\nK 0 " + f(c.escale) + "\n";
        }
        VoScene* s = loadScene("view" + std::to_string(n++), file);
        ASSERT_NE(s->camera, nullptr);
        if (c.element == kHidden)
            element(s, "CAMERA")->visible = 0;
        // The scene ticks before the variables and the zoom are set, so the camera update below
        // reads exactly the values of the case.
        s->update();
        if (c.scaleIsString)
            s->script->findVariable("#CAMERA_SCALE")->value->setString(engine->intern("big"));
        else
            s->script->findVariable("#CAMERA_SCALE")->value->setNumber(c.scale);
        s->script->findVariable("#CAMERA_X")->value->setNumber(c.panX);
        s->script->findVariable("#CAMERA_Y")->value->setNumber(c.panY);
        s->camera->zoom = c.zoom;
        s->camera->update();
        EXPECT_FLOAT_EQ(s->camera->viewX, c.viewX) << c.what;
        EXPECT_FLOAT_EQ(s->camera->viewY, c.viewY) << c.what;
        EXPECT_FLOAT_EQ(s->camera->viewScale, c.viewScale) << c.what;
        screenOffsetX = 0;
    }
}

// Scaled 2, the camera element's point comes to the centre of the screen
// and the scene around it is drawn at half its size.
TEST_F(CameraTest, CameraElementScaledTwoHalvesTheSceneAboutItsPoint)
{
    VoScene* s = loadScene("half", "O CAMERA\nX 1\nK 0 40\nY 1\nK 0 30\nR 1\nK 0 2\nS 1\nK 0 2\n");
    s->update();
    s->camera->update();
    struct Case {
        float x, y, drawnX, drawnY;
    };
    // For (50, 30): (50 - 32) * 0.5 + 32 - 4 = 37 across, and (30 - 24) * 0.5 + 24 - 3 = 24 down.
    const Case cases[] = {{40, 30, 32, 24}, {50, 30, 37, 24}, {40, 10, 32, 14}};
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        s->camera->sceneToView(&x, &y);
        EXPECT_FLOAT_EQ(x, c.drawnX) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(y, c.drawnY) << c.x << ", " << c.y;
        // Both conversions work in place, so this one starts from the view point just checked and
        // must undo it.
        s->camera->viewToScene(&x, &y);
        EXPECT_NEAR(x, c.x, 1e-4) << "a click maps back";
        EXPECT_NEAR(y, c.y, 1e-4);
    }
}

TEST_F(CameraTest, QuadCornersTurnCounterClockwise)
{
    struct Case {
        float angle;
        float corners[8];
    };
    // The corners keep their order as the quad turns, starting with the unturned top left. With y
    // pointing down, a turn of 90 takes an offset (x, y) from the centre to (y, -x): (-20, -10)
    // becomes (-10, 20), so (80, 90) goes to (90, 120).
    const Case cases[] = {
        {0, {80, 90, 120, 90, 120, 110, 80, 110}},
        {90, {90, 120, 90, 80, 110, 80, 110, 120}},
    };
    for (const Case& c : cases) {
        NQuadTransform q;
        q.x = 100;
        q.y = 100;
        q.w = 40;
        q.h = 20;
        q.angle = c.angle;
        float got[8];
        q.getCorners(got);
        for (int i = 0; i < 8; i++)
            EXPECT_NEAR(got[i], c.corners[i], 1e-3) << "angle " << c.angle << " value " << i;
    }
}
