// KBatch: the drawing order survives picture and blend changes, every quad
// keeps its own tint, a full batch draws itself, and any other drawing
// (direct blits, another batch, a view change) lands after the quads added
// before it.

#include "GraphicsTest.h"

#include "KBatch.h"

namespace {

// A square quad of the whole 4x4 picture at (x, y), size s.
void addSquare(KBatch& batch, float x, float y, float s)
{
    // Both arrays run top left, top right, bottom right, bottom left. The 4 matches the default
    // size of makeSolid.
    const float src[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const float dst[8] = {x, y, x + s, y, x + s, y + s, x, y + s};
    batch.addTransformedQuad(src, dst);
}

}  // namespace

TEST_F(GraphicsTest, BatchKeepsTheOrderAcrossPictureChanges)
{
    KGraphic red, green;
    makeSolid(red, Rgba{255, 0, 0, 255});
    makeSolid(green, Rgba{0, 255, 0, 255});
    KBatch batch;
    ASSERT_TRUE(batch.reserveQuads(1024));
    batch.beginWithPicture(&red);
    addSquare(batch, 0, 0, 20);
    batch.beginWithPicture(&green);  // draws the red quad first
    EXPECT_EQ(batch.flushCount(), 1);
    addSquare(batch, 10, 10, 20);
    batch.beginWithPicture(&red);
    addSquare(batch, 20, 20, 20);
    batch.beginWithPicture(&red);  // the same picture again changes nothing
    // Going from green back to red drew the green quad, the second flush; the second red quad is
    // still held.
    EXPECT_EQ(batch.flushCount(), 2);
    batch.flushBatch();
    EXPECT_EQ(batch.flushCount(), 3);
    grab();
    expectNear(at(5, 5), Rgba{255, 0, 0, 255}, 0, "first red");
    expectNear(at(15, 15), Rgba{0, 255, 0, 255}, 0, "green over the first red");
    // (25, 25) lies in both the green quad, 10 to 30, and the second red one, 20 to 40, so it
    // shows which was drawn last.
    expectNear(at(25, 25), Rgba{255, 0, 0, 255}, 0, "second red over green");
}

TEST_F(GraphicsTest, BatchKeepsEachQuadsTintInOneDraw)
{
    KGraphic white;
    makeSolid(white, Rgba{255, 255, 255, 255});
    KBatch batch;
    batch.reserveQuads(1024);
    batch.beginWithPicture(&white);
    const float tints[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    for (int i = 0; i < 3; i++) {
        white.setTint(tints[i][0], tints[i][1], tints[i][2], tints[i][3]);
        addSquare(batch, i * 12.0f, 0, 10);
    }
    // Resetting the tint while the quads are still held is the point: if tints were read at the
    // flush, all three squares would come out white.
    white.setTint(1, 1, 1, 1);
    batch.flushBatch();
    EXPECT_EQ(batch.flushCount(), 1);
    grab();
    expectNear(at(5, 5), Rgba{255, 0, 0, 255}, 0, "first tint");
    expectNear(at(17, 5), Rgba{0, 255, 0, 255}, 0, "second tint");
    // Half blue over the grey 128: blue 127.5 + 64 = 191, red and green 0 + 64 = 64.
    expectNear(at(29, 5), Rgba{64, 64, 191, 255}, 2, "third tint at half alpha");
}

TEST_F(GraphicsTest, BatchDrawsBeforeABlendOrSamplerChange)
{
    KGraphic g;
    makeSolid(g, Rgba{255, 0, 0, 128});
    KBatch batch;
    batch.reserveQuads(1024);
    batch.beginWithPicture(&g);
    addSquare(batch, 0, 0, 10);
    g.chooseBlendFactors(4, 1);
    addSquare(batch, 12, 0, 10);
    EXPECT_EQ(batch.flushCount(), 1) << "the blend change drew the first quad";
    g.setSmoothFiltering(false);
    addSquare(batch, 24, 0, 10);
    EXPECT_EQ(batch.flushCount(), 2);
    batch.flushBatch();
    grab();
    expectNear(at(5, 5), Rgba{192, 64, 64, 255}, 2, "alpha blend");
    // Adding 255 * 128 / 255 = 128 red to the grey's 128 passes the top and stays at 255; green
    // and blue keep 128. The alpha blend before it gives 128 + 64 = 192 instead.
    expectNear(at(17, 5), Rgba{255, 128, 128, 255}, 2, "additive");
    expectNear(at(29, 5), Rgba{255, 128, 128, 255}, 2, "additive, nearest");
}

TEST_F(GraphicsTest, FullBatchDrawsItselfAndKeepsEveryQuad)
{
    KGraphic g;
    makeSolid(g, Rgba{0, 0, 255, 255});
    KBatch batch;
    batch.reserveQuads(4);
    batch.beginWithPicture(&g);
    for (int i = 0; i < 10; i++)
        addSquare(batch, i * 6.0f, 0, 4);
    // Ten quads with room for four: two full batches of 4 have been drawn and 2 quads are left,
    // which need the flush below.
    EXPECT_EQ(batch.flushCount(), 2);
    EXPECT_EQ(batch.quadCount(), 2);
    batch.flushBatch();
    grab();
    for (int i = 0; i < 10; i++)
        expectNear(at(i * 6 + 2, 2), Rgba{0, 0, 255, 255}, 0, "quad " + std::to_string(i));
}

TEST_F(GraphicsTest, OtherDrawingLandsAfterTheBatchedQuads)
{
    KGraphic red, blue;
    makeSolid(red, Rgba{255, 0, 0, 255});
    makeSolid(blue, Rgba{0, 0, 255, 255});
    KBatch batch, text;
    batch.reserveQuads(1024);
    text.reserveQuads(16);
    batch.beginWithPicture(&red);
    addSquare(batch, 0, 0, 20);
    // The blit covers 10 to 30 across. It has to push out the held red quad first, or that quad
    // would later cover it at (15, 5).
    blue.drawTransformed(0, 0, 4, 4, 10, 0, 30, 20, 0, 1, false, false, 0, 0);  // a direct blit over it
    addSquare(batch, 20, 0, 20);
    text.beginWithPicture(&blue);
    addSquare(text, 30, 0, 20);  // another batch: the red quads go first
    EXPECT_EQ(batch.flushCount(), 2) << "held quads were drawn before the other batch's";
    // No new beginWithPicture: batch still holds red as its picture after the other batch has
    // drawn. The squares overlap their neighbours by 10, so each probe shows the later one on top.
    addSquare(batch, 40, 0, 20);  // and back
    // The red quad at 40 is still held here and must be drawn under the old view, otherwise it
    // would slip down with the next one.
    window->setViewTransform(0, -20, 0, 1, 0);  // the next quad goes 20 units lower
    addSquare(batch, 0, 0, 4);
    batch.flushBatch();
    text.flushBatch();
    window->setViewTransform(0, 0, 0, 1, 0);
    grab();
    expectNear(at(5, 5), Rgba{255, 0, 0, 255}, 0, "first red");
    expectNear(at(15, 5), Rgba{0, 0, 255, 255}, 0, "blit over the first red");
    expectNear(at(25, 5), Rgba{255, 0, 0, 255}, 0, "second red over the blit");
    expectNear(at(35, 5), Rgba{0, 0, 255, 255}, 0, "other batch over the second red");
    expectNear(at(45, 5), Rgba{255, 0, 0, 255}, 0, "third red over the other batch");
    expectNear(at(2, 22), Rgba{255, 0, 0, 255}, 0, "the quad added under the new view");
    expectNear(at(2, 2), Rgba{255, 0, 0, 255}, 0, "the first quad stays where it was");
}

TEST_F(GraphicsTest, CornerQuadsBlendTheirCornerColours)
{
    KGraphic white;
    makeSolid(white, Rgba{255, 255, 255, 255});
    KBatch batch;
    batch.reserveQuads(16);
    batch.beginWithPicture(&white);
    const float dst[8] = {0, 0, 32, 0, 32, 32, 0, 32};
    const float colours[16] = {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};  // red top, blue bottom
    batch.addCornerQuad(0, 0, 4, 4, dst, colours);
    batch.flushBatch();
    grab();
    // Colours are taken at pixel centres, so row 0 is already 0.5 / 32 of the way to blue and not
    // pure red. Row 16 lies at 16.5 / 32, which gives 255 * 0.516 = 131 blue.
    expectNear(at(16, 0), Rgba{253, 0, 2, 255}, 4, "top edge");
    expectNear(at(16, 31), Rgba{2, 0, 253, 255}, 4, "bottom edge");
    expectNear(at(16, 16), Rgba{124, 0, 131, 255}, 6, "middle");
}

TEST_F(GraphicsTest, FreeingAPictureDrawsItsHeldQuadsFirst)
{
    KBatch batch;
    batch.reserveQuads(16);
    {
        KGraphic g;
        makeSolid(g, Rgba{0, 255, 0, 255});
        batch.beginWithPicture(&g);
        addSquare(batch, 0, 0, 8);
    }
    // The picture died at the end of the block with a quad still held. The batch outlives it and
    // must have let go of the pointer, not just drawn the quad.
    EXPECT_EQ(batch.picture(), nullptr);
    EXPECT_EQ(batch.quadCount(), 0);
    grab();
    expectNear(at(4, 4), Rgba{0, 255, 0, 255}, 0, "drawn before the picture went");
}
