// Shared by the picture-layer tests: a 64x48 window on the offscreen driver
// whose frame is read back pixel by pixel, and writers of small picture files
// in every format the readers take.
#pragma once

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KSystem.h"
#include "KWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

struct Rgba {
    int r, g, b, a;
};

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
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const Rgba c = quadrantColour(x, y, alpha);
            uint8_t* p = &rgba[(y * 16 + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        }
    return rgba;
}

// Files of the quadrant picture (GraphicsFiles.cpp).
std::vector<uint8_t> makePng(bool alpha);
std::vector<uint8_t> makeJpeg();
std::vector<uint8_t> makeTga(int type, int depth, bool topFirst);
std::vector<uint8_t> makeBmp24();
std::vector<uint8_t> makeGif();
// kind: 1, 3 or 5 for DXT1/3/5, 0 for uncompressed 32-bit with masks.
std::vector<uint8_t> makeDds(int kind);

class GraphicsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr float kGrey = 128.0f / 255.0f;

    void SetUp() override
    {
        KHarness::get().enabled = true;
        KHarness::get().windowAtGameSize = true;
        window = KWindow::create(3);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->openGameWindow(kWidth, kHeight, 32, true, "t"));
        window->setViewTransform(0, 0, 0, 1, 0);
        window->setBackgroundColour(kGrey, kGrey, kGrey, 1);
        window->beginFrame();
    }

    void TearDown() override { delete window; }

    void grab()
    {
        int w = 0, h = 0;
        ASSERT_TRUE(window->readFrame(frame, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }

    Rgba at(int x, int y) const
    {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    // Bounding box (x1, y1, x2 exclusive, y2 exclusive) of the pixels that
    // differ from the grey background; all -1 when none do.
    void changedBox(int box[4]) const
    {
        box[0] = box[1] = box[2] = box[3] = -1;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const Rgba c = at(x, y);
                if (std::abs(c.r - 128) <= 2 && std::abs(c.g - 128) <= 2 && std::abs(c.b - 128) <= 2)
                    continue;
                if (box[0] < 0 || x < box[0]) box[0] = x;
                if (box[1] < 0 || y < box[1]) box[1] = y;
                if (x + 1 > box[2]) box[2] = x + 1;
                if (y + 1 > box[3]) box[3] = y + 1;
            }
    }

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

    KWindow* window = nullptr;
    std::vector<uint8_t> frame;
};
