// Render targets (drawn into, read back, drawn onto the frame), the clip
// rectangle, and pictures loaded on another thread: through a shared
// context, and without one (uploaded at first use on the main thread).

#include "GraphicsTest.h"

#include "KBatch.h"
#include "KGLContext.h"
#include "KRenderer.h"

#include <thread>

TEST_F(GraphicsTest, RenderTargetIsDrawnIntoReadBackAndDrawn)
{
    KGraphic target;
    ASSERT_TRUE(target.createRenderTexture(16, 8));
    EXPECT_TRUE(target.isRenderTarget());
    KGraphic red;
    makeSolid(red, Rgba{255, 0, 0, 255});
    // From here until endRenderToTarget every draw lands in the target, including those made
    // through other pictures such as red and fill.
    ASSERT_TRUE(target.startRenderToTarget());
    target.clearRenderTarget(0, 0, 0, 0);
    red.drawTransformed(0, 0, 4, 4, 0, 0, 8, 8, 0, 1, false, false, 0, 0);  // left half
    KGraphic fill;
    fill.fillRectangle(8, 0, 16, 2, 0, 1, 0, 1);  // the top two rows of the right half
    target.endRenderToTarget();

    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // Pixels come back as 0xAARRGGBB, row by row from the top, so column x of row y is pixels[y *
    // 16 + x].
    ASSERT_TRUE(target.readPixels(pixels, w, h));
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[7 * 16 + 7], 0xFFFF0000u);
    EXPECT_EQ(pixels[0 * 16 + 12], 0xFF00FF00u) << "row 0 is the top";
    EXPECT_EQ(pixels[1 * 16 + 12], 0xFF00FF00u);
    // Row 2 is the first below the green fill, which covers y 0 up to but not including 2.
    EXPECT_EQ(pixels[2 * 16 + 12], 0u) << "cleared to transparent";

    target.setSmoothFiltering(false);
    // Drawn at its own size, so target pixel (x, y) lands at (20 + x, 20 + y): frame (30, 20)
    // shows target (10, 0), which is green, and (30, 25) shows (10, 5), which was only cleared.
    target.drawTransformed(0, 0, 16, 8, 20, 20, 36, 28, 0, 1, false, false, 0, 0);
    grab();
    // Red went to (1, 1) of the target, so grey here shows that it did not reach the frame.
    expectNear(at(1, 1), Rgba{128, 128, 128, 255}, 0, "the frame was not drawn into meanwhile");
    expectNear(at(22, 22), Rgba{255, 0, 0, 255}, 0, "target's red");
    expectNear(at(30, 20), Rgba{0, 255, 0, 255}, 0, "target's green on top");
    expectNear(at(30, 25), Rgba{128, 128, 128, 255}, 0, "transparent part");
}

// Over a transparent target the stored alpha must stay the source's 128. Weighting alpha by
// itself, as the colour channels are, would give 128 * 128 / 255, about 64.
TEST_F(GraphicsTest, RenderTargetKeepsTheAlphaOfWhatIsDrawnIntoIt)
{
    KGraphic target;
    ASSERT_TRUE(target.createRenderTexture(8, 8));
    KGraphic half;
    makeSolid(half, Rgba{255, 255, 255, 128});
    ASSERT_TRUE(target.startRenderToTarget());
    target.clearRenderTarget(0, 0, 0, 0);
    half.drawTransformed(0, 0, 4, 4, 0, 0, 8, 8, 0, 1, false, false, 0, 0);
    target.endRenderToTarget();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(target.readPixels(pixels, w, h));
    EXPECT_NEAR(int(pixels[0] >> 24), 128, 1);
}

TEST_F(GraphicsTest, NestedTargetsAndBatchesEndInTheRightPlace)
{
    KGraphic outer, inner, blue;
    ASSERT_TRUE(outer.createRenderTexture(8, 8));
    ASSERT_TRUE(inner.createRenderTexture(8, 8));
    makeSolid(blue, Rgba{0, 0, 255, 255});
    KBatch batch;
    batch.reserveQuads(8);
    batch.beginWithPicture(&blue);
    const float src[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const float frameQuad[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    // The quad is still waiting in the batch when the target starts, and nothing in this test ends
    // the batch by hand. Were it drawn late, it would land in a target and leave the frame grey at
    // (2, 2).
    batch.addTransformedQuad(src, frameQuad);  // meant for the frame: drawn before the target starts
    ASSERT_TRUE(outer.startRenderToTarget());
    outer.clearRenderTarget(1, 0, 0, 1);
    ASSERT_TRUE(inner.startRenderToTarget());
    inner.clearRenderTarget(0, 1, 0, 1);
    // Targets end in the reverse order of their starts: ending inner makes outer current again,
    // and ending outer returns to the frame.
    inner.endRenderToTarget();
    outer.endRenderToTarget();
    grab();
    expectNear(at(2, 2), Rgba{0, 0, 255, 255}, 0, "batched quad on the frame");
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(outer.readPixels(pixels, w, h));
    // Red here shows that inner's green clear stayed out of outer.
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    ASSERT_TRUE(inner.readPixels(pixels, w, h));
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
}

TEST_F(GraphicsTest, ClipRectangleLimitsDrawingUntilCleared)
{
    KRenderer* r = KRenderer::get();
    ASSERT_NE(r, nullptr);
    KGraphic g;
    // The arguments are edges, left, top, right and bottom, with the last two exclusive: columns
    // 10 to 19 and rows 12 to 29 are drawn.
    r->setClipRect(10, 12, 20, 30);
    g.fillRectangle(0, 0, 64, 48, 1, 0, 0, 1);
    r->clearClipRect();
    g.fillRectangle(40, 0, 64, 8, 0, 0, 1, 1);
    grab();
    int box[4];
    changedBox(box);
    // The box spans both fills. Its left edge, 10, comes from the clipped red one and its top, 0,
    // from the blue one, which could not reach row 0 if the clip were still set.
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 0);
    expectNear(at(10, 12), Rgba{255, 0, 0, 255}, 0, "clip's top-left");
    expectNear(at(19, 29), Rgba{255, 0, 0, 255}, 0, "clip's bottom-right");
    expectNear(at(20, 29), Rgba{128, 128, 128, 255}, 0, "right of the clip");
    expectNear(at(15, 30), Rgba{128, 128, 128, 255}, 0, "below the clip");
    expectNear(at(50, 4), Rgba{0, 0, 255, 255}, 0, "after clearing");
}

TEST_F(GraphicsTest, PictureLoadedOnTheLoaderThreadThroughASharedContext)
{
    // Created on the main thread, then made current on the loader thread, where it serves the
    // upload.
    KGLContext* shared = KGLContext::createShared();
    ASSERT_NE(shared, nullptr) << KSystem::logText();
    const std::vector<uint8_t> bytes = makePng(false);
    KGraphic g;
    bool loaded = false, uploadedThere = false;
    std::thread loader([&] {
        // On failure loaded stays false, and the assertion after the join reports it on the main
        // thread.
        if (!shared->makeCurrent())
            return;
        loaded = g.loadImageFromMemory(bytes.data(), bytes.size(), "thread.png");
        uploadedThere = KRenderer::get() == nullptr;  // a loading thread never draws
        // The context is let go on the thread that made it current, before the main thread deletes
        // it.
        shared->release();
    });
    // The lambda works on g, loaded and shared by reference, so the main thread must not read or
    // delete them before this join.
    loader.join();
    // Deleted before the picture is drawn on purpose: objects shared between contexts live on
    // while another context of the group exists, so g stays usable here.
    delete shared;
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(uploadedThere);
    g.setSmoothFiltering(false);
    g.drawTransformed(0, 0, 16, 16, 0, 0, 16, 16, 0, 1, false, false, 0, 0);
    grab();
    expectNear(at(2, 2), Rgba{255, 0, 0, 255}, 0, "top-left");
    expectNear(at(13, 13), Rgba{255, 255, 255, 255}, 0, "bottom-right");
}

TEST_F(GraphicsTest, PictureLoadedWithoutAContextUploadsAtFirstUse)
{
    const std::vector<uint8_t> bytes = makeDds(1);
    KGraphic g;
    bool loaded = false;
    // No context is current on this thread, so no texture can be made there. The load still
    // succeeds, and isLoaded is true before any upload.
    std::thread loader([&] { loaded = g.loadImageFromMemory(bytes.data(), bytes.size(), "late.dds"); });
    loader.join();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(g.isLoaded());
    g.setSmoothFiltering(false);
    // This first draw, on the main thread, is what brings the waiting picture into a texture.
    g.drawTransformed(0, 0, 16, 16, 0, 0, 16, 16, 0, 1, false, false, 0, 0);
    grab();
    expectNear(at(2, 2), Rgba{255, 0, 0, 255}, 0, "top-left");
    expectNear(at(13, 2), Rgba{0, 255, 0, 255}, 0, "top-right");
}
