// The view transform, checked by where a small square lands in the frame:
// zoom and rotation about the screen centre (32, 24), then the offset in
// screen units with y upwards (a scene hands its camera's y negated).

#include "GraphicsTest.h"

#include "KRenderer.h"

namespace {

struct ViewCase {
    const char* name;
    float x, y, angle, zoom;
    float square[4];  // x1, y1, x2, y2 drawn
    int box[4];       // where it must land
};

const ViewCase kViewCases[] = {
    {"identity", 0, 0, 0, 1, {30, 22, 34, 26}, {30, 22, 34, 26}},
    {"offset right and up", 10, 5, 0, 1, {30, 22, 34, 26}, {40, 17, 44, 21}},
    {"scene view y 5 handed as -5 moves down", 0, -5, 0, 1, {30, 22, 34, 26}, {30, 27, 34, 31}},
    {"zoom about the centre", 0, 0, 0, 2, {30, 22, 34, 26}, {28, 20, 36, 28}},
    {"zoom keeps the centre, scales the distance", 0, 0, 0, 2, {40, 24, 42, 26}, {48, 24, 52, 28}},
    {"offset is not zoomed", 4, 0, 0, 2, {33, 24, 34, 25}, {38, 24, 40, 26}},
    {"quarter turn counter-clockwise", 0, 0, 90, 1, {40, 22, 44, 26}, {30, 12, 34, 16}},
    {"turn then offset", 0, 10, 90, 1, {40, 22, 44, 26}, {30, 2, 34, 6}},
};

}  // namespace

TEST_F(GraphicsTest, ViewTransformMovesTheDrawing)
{
    KGraphic white;
    makeSolid(white, Rgba{255, 255, 255, 255});
    white.setSmoothFiltering(false);
    for (const ViewCase& c : kViewCases) {
        window->beginFrame();
        window->setViewTransform(c.x, c.y, c.angle, c.zoom, 0);
        white.drawTransformed(0, 0, 4, 4, c.square[0], c.square[1], c.square[2], c.square[3], 0, 1, false, false, 0, 0);
        window->setViewTransform(0, 0, 0, 1, 0);
        grab();
        int box[4];
        changedBox(box);
        const int want[4] = {std::max(c.box[0], 0), std::max(c.box[1], 0), std::min(c.box[2], kWidth),
                             std::min(c.box[3], kHeight)};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(box[i], want[i]) << c.name << " edge " << i;
    }
}

TEST_F(GraphicsTest, ViewTransformAppliesToFills)
{
    KGraphic g;
    window->setViewTransform(-8, 0, 0, 1, 0);
    g.fillRectangle(16, 16, 20, 20, 1, 1, 1, 1);
    window->setViewTransform(0, 0, 0, 1, 0);
    grab();
    int box[4];
    changedBox(box);
    EXPECT_EQ(box[0], 8);
    EXPECT_EQ(box[1], 16);
}

TEST_F(GraphicsTest, ProjectionRectangleMapsOntoTheWholeTarget)
{
    KRenderer* r = KRenderer::get();
    ASSERT_NE(r, nullptr);
    KGraphic g;
    r->setProjection2D(1, 0, 0, 32, 24);  // half the game area fills the frame
    g.fillRectangle(0, 0, 16, 12, 1, 1, 1, 1);
    r->setProjection2D(0, 0, 0, 0, 0);
    g.fillRectangle(60, 40, 64, 48, 1, 1, 1, 1);
    grab();
    expectNear(at(31, 23), Rgba{255, 255, 255, 255}, 0, "the projected quarter");
    expectNear(at(33, 25), Rgba{128, 128, 128, 255}, 0, "past it");
    expectNear(at(62, 46), Rgba{255, 255, 255, 255}, 0, "back to one unit per pixel");
}
