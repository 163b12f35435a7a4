// Shared by the tests that draw: a 64x48 test window on the offscreen driver
// cleared to a grey, its frame read back pixel by pixel (colours, the grey
// test, the box of changed pixels), and pictures painted pixel by pixel.
#pragma once

#include "KHarness.h"
#include "KImage.h"
#include "KWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vo_test {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Paints a w x h picture as RGBA bytes, one call a pixel.
using Painter = std::function<Rgba(int x, int y)>;
inline std::vector<uint8_t> paintRgba(int w, int h, const Painter& paint)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Rgba c = paint(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        }
    return rgba;
}

// The painted picture as PNG file bytes; false when the encoder refuses.
inline bool paintPng(int w, int h, const Painter& paint, std::string& bytes)
{
    const std::vector<uint8_t> rgba = paintRgba(w, h, paint);
    std::vector<uint8_t> out;
    const bool ok = KImage::encodePng(rgba.data(), w, h, out);
    bytes.assign(out.begin(), out.end());
    return ok;
}

// Writes bytes to dir/relative, making the folders on the way.
inline void writeFileUnder(const std::filesystem::path& dir, const std::string& relative, const std::string& bytes)
{
    const std::filesystem::path p = dir / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool near(Rgba got, Rgba want, int tolerance)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// The window and its read-back frame; a fixture derives from it next to
// ::testing::Test and opens, grabs and closes where its own cases need.
class FrameGrab {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kGrey = 128;

    // Opens the window at game size with an identity view and starts a frame
    // cleared to grey (0 to 1); active also marks the harness window active.
    void openTestWindow(float grey, bool active = false)
    {
        KHarness::get().enabled = true;
        KHarness::get().windowAtGameSize = true;
        if (active)
            KHarness::get().active = true;
        window = KWindow::create(3);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->openGameWindow(kWidth, kHeight, 32, true, "t"));
        window->setViewTransform(0, 0, 0, 1, 0);
        window->setBackgroundColour(grey, grey, grey, 1);
        window->beginFrame();
    }

    void closeWindow()
    {
        delete window;
        window = nullptr;
    }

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

    static bool isGrey(Rgba c)
    {
        return std::abs(c.r - kGrey) <= 2 && std::abs(c.g - kGrey) <= 2 && std::abs(c.b - kGrey) <= 2;
    }

    // Bounding box (x1, y1, x2 exclusive, y2 exclusive) of the pixels that
    // differ from the grey background; all -1 when none do.
    std::vector<int> changedBox() const
    {
        std::vector<int> box = {-1, -1, -1, -1};
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                if (isGrey(at(x, y)))
                    continue;
                if (box[0] < 0 || x < box[0]) box[0] = x;
                if (box[1] < 0 || y < box[1]) box[1] = y;
                if (x + 1 > box[2]) box[2] = x + 1;
                if (y + 1 > box[3]) box[3] = y + 1;
            }
        return box;
    }

    // The box into box[4], for the cases that keep it in an array.
    void changedBox(int box[4]) const
    {
        const std::vector<int> b = changedBox();
        for (int i = 0; i < 4; i++)
            box[i] = b[i];
    }

    int changedCount() const
    {
        int n = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                n += isGrey(at(x, y)) ? 0 : 1;
        return n;
    }

    KWindow* window = nullptr;
    std::vector<uint8_t> frame;
};

}  // namespace vo_test
