// Direct drawing through KGraphic, read back from the frame: blend factor
// pairs over the grey background, tint, filtering and addressing, the
// transformed blit's rotation and flips, quads, triangle lists, fills and
// pictures made from pixels.

#include "GraphicsTest.h"

#include <array>
#include <functional>

namespace {

// The pairs the engine uses, with what each makes of a source over grey.
struct BlendCase {
    const char* name;
    int src, dst;
    std::function<float(float s, float a, float d)> expected;  // per colour channel
};

const BlendCase kBlendCases[] = {
    {"alpha", 4, 5, [](float s, float a, float d) { return s * a + d * (1 - a); }},
    {"additive", 4, 1, [](float s, float a, float d) { return std::min(1.0f, s * a + d); }},
    {"multiply", 2, 3, [](float s, float a, float d) { return s * d + d * (1 - d); }},
    {"cut out", 0, 5, [](float s, float a, float d) { return d * (1 - a); }},
    {"copy", 1, 0, [](float s, float a, float d) { return s; }},
};

}  // namespace

TEST_F(GraphicsTest, BlendFactorPairsOverGrey)
{
    // Each pair fills its own 12-unit column with (1, 0.5, 0) at alpha 0.5.
    const Rgba source{255, 128, 0, 128};
    const float s[3] = {1.0f, 128 / 255.0f, 0.0f}, a = 128 / 255.0f, d = 128 / 255.0f;
    KGraphic g;
    makeSolid(g, source);
    int column = 0;
    for (const BlendCase& c : kBlendCases) {
        g.chooseBlendFactors(c.src, c.dst);
        g.drawTransformed(0, 0, 4, 4, column * 12.0f, 0, column * 12.0f + 12, 48, 0, 1, false, false, 0, 0);
        column++;
    }
    grab();
    column = 0;
    for (const BlendCase& c : kBlendCases) {
        const Rgba want{int(c.expected(s[0], a, d) * 255 + 0.5f), int(c.expected(s[1], a, d) * 255 + 0.5f),
                        int(c.expected(s[2], a, d) * 255 + 0.5f), 255};
        expectNear(at(column * 12 + 6, 24), want, 2, c.name);
        column++;
    }
}

TEST_F(GraphicsTest, TintMultipliesThePictureAndOpacityItsAlpha)
{
    KGraphic g;
    makeSolid(g, Rgba{255, 255, 255, 255});
    g.setTint(1, 0.5f, 0.25f, 1);
    g.drawTransformed(0, 0, 4, 4, 0, 0, 16, 16, 0, 1, false, false, 0, 0);
    g.setTint(1, 1, 1, 1);
    g.drawTransformed(0, 0, 4, 4, 16, 0, 32, 16, 0, 0.5f, false, false, 0, 0);  // opacity half
    g.setTint(0, 0, 0, 0.25f);
    g.drawTransformed(0, 0, 4, 4, 32, 0, 48, 16, 0, 1, false, false, 0, 0);
    grab();
    expectNear(at(8, 8), Rgba{255, 128, 64, 255}, 2, "tinted");
    expectNear(at(24, 8), Rgba{192, 192, 192, 255}, 2, "half opacity");
    expectNear(at(40, 8), Rgba{96, 96, 96, 255}, 2, "black at quarter alpha");
}

TEST_F(GraphicsTest, FillRectangleUsesItsColourAndThePicturesBlend)
{
    KGraphic g;  // no picture needed to fill
    g.setTint(0, 0, 0, 1);  // not applied to fills
    g.fillRectangle(2, 2, 10, 10, 0, 0, 1, 1);
    g.fillRectangle(20, 2, 30, 10, 0, 0, 0, 0.5f);
    g.chooseBlendFactors(4, 1);
    g.fillRectangle(40, 2, 50, 10, 1, 0, 0, 0.5f);
    grab();
    expectNear(at(5, 5), Rgba{0, 0, 255, 255}, 1, "opaque blue");
    expectNear(at(1, 1), Rgba{128, 128, 128, 255}, 1, "outside");
    expectNear(at(9, 9), Rgba{0, 0, 255, 255}, 1, "last pixel inside");
    expectNear(at(10, 10), Rgba{128, 128, 128, 255}, 1, "first pixel outside");
    expectNear(at(25, 5), Rgba{64, 64, 64, 255}, 2, "black half alpha");
    expectNear(at(45, 5), Rgba{255, 128, 128, 255}, 2, "additive red");
}

TEST_F(GraphicsTest, FilteringAndAddressModes)
{
    // A 2x1 picture, black then white.
    const uint32_t pixels[2] = {0xFF000000u, 0xFFFFFFFFu};
    KGraphic g;
    ASSERT_TRUE(g.createFromPixels(pixels, 2, 1, false, true));
    g.setSmoothFiltering(false);
    g.setAddressMode(1);  // wrap: source 0..8 repeats the two texels four times over 32 units
    g.drawTransformed(0, 0, 8, 1, 0, 0, 32, 8, 0, 1, false, false, 0, 0);
    g.setAddressMode(0);  // clamp: beyond the picture the edge texel repeats
    g.drawTransformed(0, 0, 8, 1, 0, 8, 32, 16, 0, 1, false, false, 0, 0);
    g.setSmoothFiltering(true);
    g.drawTransformed(0, 0, 2, 1, 0, 16, 32, 24, 0, 1, false, false, 0, 0);
    g.setSmoothFiltering(false);
    g.drawTransformed(0, 0, 2, 1, 0, 24, 32, 32, 0, 1, false, false, 0, 0);
    grab();
    for (int band = 0; band < 8; band++) {
        const int want = band % 2 ? 255 : 0;
        EXPECT_EQ(at(band * 4 + 2, 4).r, want) << "wrap band " << band;
    }
    EXPECT_EQ(at(2, 12).r, 0);
    EXPECT_EQ(at(6, 12).r, 255);
    EXPECT_EQ(at(30, 12).r, 255) << "clamped past the edge";
    EXPECT_EQ(at(2, 20).r, 0) << "smooth, at the black texel";
    EXPECT_NEAR(at(16, 20).r, 128, 12) << "smooth, between the texels";
    EXPECT_EQ(at(15, 28).r, 0) << "nearest keeps a hard edge";
    EXPECT_EQ(at(16, 28).r, 255);
}

TEST_F(GraphicsTest, TransformedBlitTurnsAndMirrors)
{
    // 2x2: red, green over blue, white.
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    KGraphic g;
    ASSERT_TRUE(g.createFromPixels(pixels, 2, 2, false, true));
    g.setSmoothFiltering(false);
    g.drawTransformed(0, 0, 2, 2, 0, 0, 8, 8, 0, 1, true, false, 0, 0);     // mirrored left-right
    g.drawTransformed(0, 0, 2, 2, 10, 0, 18, 8, 0, 1, false, true, 0, 0);   // mirrored top-bottom
    g.drawTransformed(0, 0, 2, 2, 20, 0, 28, 8, 90, 1, false, false, 0, 0); // a quarter turn, counter-clockwise
    grab();
    expectNear(at(2, 2), Rgba{0, 255, 0, 255}, 0, "flipX top-left");
    expectNear(at(6, 6), Rgba{0, 0, 255, 255}, 0, "flipX bottom-right");
    expectNear(at(12, 2), Rgba{0, 0, 255, 255}, 0, "flipY top-left");
    // Turned counter-clockwise the top-right texel (green) comes to the top-left.
    expectNear(at(22, 2), Rgba{0, 255, 0, 255}, 0, "turned top-left");
    expectNear(at(26, 2), Rgba{255, 255, 255, 255}, 0, "turned top-right");
    expectNear(at(22, 6), Rgba{255, 0, 0, 255}, 0, "turned bottom-left");
}

TEST_F(GraphicsTest, QuadsRegionsAndTriangleLists)
{
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    KGraphic g;
    ASSERT_TRUE(g.createFromPixels(pixels, 2, 2, false, true));
    g.setSmoothFiltering(false);
    // The right column of the picture onto a quad.
    const float src[8] = {1, 0, 2, 0, 2, 2, 1, 2};
    const float dst[8] = {0, 0, 8, 0, 8, 8, 0, 8};
    g.drawQuad(src, dst);
    g.drawRegion(0, 1, 1, 2, 10, 10);  // the blue texel at its own size
    // One triangle over (20, 0), (36, 0), (20, 16): the lower-right half stays grey.
    const float tri[12] = {20, 0, 0, 0, 36, 0, 0.9f, 0, 20, 16, 0, 0.9f};
    g.drawTriangleList(tri, 3, 1);
    grab();
    expectNear(at(2, 2), Rgba{0, 255, 0, 255}, 0, "quad top");
    expectNear(at(2, 6), Rgba{255, 255, 255, 255}, 0, "quad bottom");
    expectNear(at(10, 10), Rgba{0, 0, 255, 255}, 0, "region");
    expectNear(at(11, 11), Rgba{128, 128, 128, 255}, 0, "region is one unit");
    expectNear(at(22, 2), Rgba{255, 0, 0, 255}, 0, "inside the triangle");
    expectNear(at(34, 14), Rgba{128, 128, 128, 255}, 0, "outside the triangle");
}

TEST_F(GraphicsTest, PixelsWithoutAlphaAreOpaqueAndRefillInPlace)
{
    std::vector<uint32_t> pixels(16, 0x00FF0000u);  // red with alpha bytes 0
    KGraphic g;
    ASSERT_TRUE(g.createFromPixels(pixels.data(), 4, 4, false, false));
    g.drawTransformed(0, 0, 4, 4, 0, 0, 8, 8, 0, 1, false, false, 0, 0);
    std::fill(pixels.begin(), pixels.end(), 0x0000FF00u);
    ASSERT_TRUE(g.createFromPixels(pixels.data(), 4, 4, true, false));  // a video frame's refill
    g.drawTransformed(0, 0, 4, 4, 10, 0, 18, 8, 0, 1, false, false, 0, 0);
    std::fill(pixels.begin(), pixels.end(), 0x000000FFu);
    ASSERT_TRUE(g.createFromPixels(pixels.data(), 4, 4, true, true));  // alpha kept: invisible
    g.drawTransformed(0, 0, 4, 4, 20, 0, 28, 8, 0, 1, false, false, 0, 0);
    grab();
    expectNear(at(4, 4), Rgba{255, 0, 0, 255}, 0, "opaque red");
    expectNear(at(14, 4), Rgba{0, 255, 0, 255}, 0, "refilled green");
    expectNear(at(24, 4), Rgba{128, 128, 128, 255}, 0, "alpha 0 kept");
}
