// Shared by the picture-layer tests: a 64x48 window on the offscreen driver
// whose frame is read back pixel by pixel, and writers of small picture files
// in every format the readers take.
#pragma once

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KSystem.h"
#include "KWindow.h"
#include "support/FrameGrab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using Rgba = vo_test::Rgba;

inline uint32_t argbOf(Rgba c)
{
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// The 16x16 test picture: four 8x8 quadrants, so that the readers' row
// order and channel order both show. The bottom-right quadrant is
// transparent where the format keeps alpha, else white.
inline Rgba quadrantColour(int x, int y, bool alpha)
{
    if (y < 8)
        return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    if (x < 8)
        return Rgba{0, 0, 255, 255};
    return alpha ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
}

inline std::vector<uint8_t> quadrantRgba(bool alpha)
{
    return vo_test::paintRgba(16, 16, [alpha](int x, int y) { return quadrantColour(x, y, alpha); });
}

// Files of the quadrant picture (GraphicsFiles.cpp).
std::vector<uint8_t> makePng(bool alpha);
std::vector<uint8_t> makeJpeg();
std::vector<uint8_t> makeTga(int type, int depth, bool topFirst);
std::vector<uint8_t> makeBmp24();
std::vector<uint8_t> makeGif();
// kind: 1, 3 or 5 for DXT1/3/5, 0 for uncompressed 32-bit with masks.
std::vector<uint8_t> makeDds(int kind);

class GraphicsTest : public ::testing::Test, protected vo_test::FrameGrab {
protected:
    void SetUp() override { openTestWindow(kGrey / 255.0f); }

    void TearDown() override { closeWindow(); }

    static void expectNear(Rgba got, Rgba want, int tolerance, const std::string& what)
    {
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " red";
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " green";
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " blue";
    }

    // A picture of one colour, w x h.
    static void makeSolid(KGraphic& g, Rgba c, int w = 4, int h = 4)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argbOf(c));
        ASSERT_TRUE(g.createFromPixels(pixels.data(), w, h, false, true));
    }

    static std::string tempPath(const std::string& name)
    {
        return ::testing::TempDir() + "vo_gfx_" + std::to_string(::getpid()) + "_" + name;
    }
};
