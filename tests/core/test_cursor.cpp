// Cursor files: the icon directory with the hotspot, BMP images with their
// AND mask or real alpha, PNG images, and broken files refused.

#include "KCursor.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& v, int x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A .cur file holding one image, with the hotspot.
std::vector<uint8_t> cursorFile(const std::vector<uint8_t>& image, int w, int h, int hx, int hy)
{
    std::vector<uint8_t> f;
    put16(f, 0);
    put16(f, 2);
    put16(f, 1);
    f.push_back(static_cast<uint8_t>(w));
    f.push_back(static_cast<uint8_t>(h));
    f.push_back(0);
    f.push_back(0);
    put16(f, hx);
    put16(f, hy);
    put32(f, static_cast<uint32_t>(image.size()));
    put32(f, 22);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// A 2x2, 24-bit BMP image: bottom-up rows, then the 1-bit AND mask (top-left
// transparent).
std::vector<uint8_t> dib24()
{
    std::vector<uint8_t> d;
    put32(d, 40);
    put32(d, 2);
    put32(d, 4);  // colour rows and mask rows together
    put16(d, 1);
    put16(d, 24);
    for (int i = 0; i < 6; i++)
        put32(d, 0);
    // Bottom row first: blue, green; then the top row: red, white. Rows pad
    // to four bytes.
    const uint8_t bottom[8] = {255, 0, 0, 0, 255, 0, 0, 0};
    const uint8_t top[8] = {0, 0, 255, 255, 255, 255, 0, 0};
    d.insert(d.end(), bottom, bottom + 8);
    d.insert(d.end(), top, top + 8);
    // Mask rows (bottom first), 4 bytes each: bottom row opaque, top-left set.
    put32(d, 0);
    put32(d, 0x80);
    return d;
}

}  // namespace

TEST(KCursorFile, BmpImageWithMaskAndHotspot)
{
    std::vector<uint8_t> file = cursorFile(dib24(), 2, 2, 1, 0);
    KCursor* c = KCursor::decode(file.data(), file.size());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 2);
    EXPECT_EQ(c->height, 2);
    EXPECT_EQ(c->hotspotX, 1);
    EXPECT_EQ(c->hotspotY, 0);
    EXPECT_EQ(c->argb[0], 0u);              // top-left: masked out
    EXPECT_EQ(c->argb[1], 0xFFFFFFFFu);     // top-right: white
    EXPECT_EQ(c->argb[2], 0xFF0000FFu);     // bottom-left: blue
    EXPECT_EQ(c->argb[3], 0xFF00FF00u);     // bottom-right: green
    delete c;
}

TEST(KCursorFile, PngImage)
{
    const uint8_t rgba[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0};
    std::vector<uint8_t> png;
    ASSERT_TRUE(KImage::encodePng(rgba, 2, 2, png));
    std::vector<uint8_t> file = cursorFile(png, 2, 2, 0, 1);
    KCursor* c = KCursor::decode(file.data(), file.size());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hotspotY, 1);
    EXPECT_EQ(c->argb[0], 0xFFFF0000u);
    EXPECT_EQ(c->argb[1] >> 24, 128u);
    delete c;
}

TEST(KCursorFile, BrokenFilesAreRefused)
{
    std::vector<uint8_t> good = cursorFile(dib24(), 2, 2, 1, 0);
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 10));  // directory cut short
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 20));    // image cut short
    std::vector<uint8_t> icon = good;
    icon[2] = 1;  // an icon, not a cursor
    bad.push_back(icon);
    std::vector<uint8_t> offset = good;
    offset[18] = 0xFF;  // image offset past the end
    bad.push_back(offset);
    std::vector<uint8_t> hotspot = cursorFile(dib24(), 2, 2, 5, 0);  // hotspot outside the image
    bad.push_back(hotspot);
    for (size_t i = 0; i < bad.size(); i++)
        EXPECT_EQ(KCursor::decode(bad[i].data(), bad[i].size()), nullptr) << i;
    EXPECT_EQ(KCursor::load("/nonexistent/pointer_00.cur"), nullptr);
}
