// Pixels of a picture read back on the processor for the effects: a plain
// picture whole, a trimmed atlas region at its full size with transparent
// margins and nothing of its neighbours, and the failures.

#include "ResourceTest.h"

#include "VoAtlas.h"
#include "VoEffect.h"
#include "VoRenderable.h"
#include "VoTexture.h"

using namespace vo_res_test;

namespace {
// Just enough of an image to hand its texture over.
class TextureOnly : public VoRenderable {
public:
    explicit TextureOnly(VoTexture* t) : texture(t) {}
    VoTexture* getTexture() override { return texture; }
    KGraphic* getGraphic() override { return nullptr; }
    void getSourceRect(int32_t, float rect[4], bool) override { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    bool getCycleTime(int32_t, int32_t*) override { return false; }
    void lock() override {}
    void unlock() override {}
    void draw(NSceneElement*, float, const float*, const float*) override {}
    void collectResourceNames(NArray<const char*>&) override {}
    VoTexture* texture;
};

// The order of the tests matters: red has already returned for x and y below 4, so green covers
// columns 4 to 7 and blue covers rows 4 to 7. Pixel (5, 1) is green, (1, 5) blue and (5, 5) clear.
Rgba pagePixel(int x, int y)
{
    if (x < 4 && y < 4)
        return kRed;
    if (y < 4 && x < 8)
        return kGreen;
    if (x < 4 && y < 8)
        return kBlue;
    return kClear;
}

// Alpha sits in the top byte and blue in the lowest. Each cast keeps the low 8 bits of the shifted
// word, so 0xFFFF0000 becomes {255, 0, 0, 255}.
Rgba unpack(uint32_t argb)
{
    return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}
}  // namespace

class ImagePixelsTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        writeFile("data/atlas/atlas_map.cfg", "ui\n");
        // Region "r" is 4x4 with a margin of 2 on each side, so 8x8 in full. Region "edge" starts
        // at (14, 14) on a 16x16 page, which leaves 2x2 of its 4x4 pixels on the page.
        writeFile("data/atlas/ui.map", "pages=1\nformat=png\nr=0,0,4,4,1:2,2,2,2\nedge=14,14,4,4,1\n");
        writePng("data/atlas/ui_01.png", 16, 16, pagePixel);
        writePng("data/plain.png", 3, 2, [](int x, int) { return x == 0 ? kRed : kBlue; });
        engine->loadAtlases();
    }
};

TEST_F(ImagePixelsTest, APlainPictureWhole)
{
    TextureOnly image(engine->getTexture("data/plain.png", false));
    int w = 0, h = 0;
    uint32_t* px = nullptr;
    ASSERT_TRUE(readImagePixels(&image, &w, &h, &px));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_TRUE(near(unpack(px[0]), kRed));
    // Rows follow each other without padding: index 5 is 1 * 3 + 2, the last pixel of the second
    // row.
    EXPECT_TRUE(near(unpack(px[5]), kBlue));
    // The caller owns the buffer after a successful read and frees it with delete[].
    delete[] px;
}

TEST_F(ImagePixelsTest, ATrimmedRegionGetsTransparentMarginsAndNoNeighbour)
{
    VoTexture* t = engine->getTexture("r", true);
    ASSERT_EQ(t->type, VoResource::kAtlasTexture);
    VoAtlasTextureInfo* r = engine->findAtlasTextureInfo(t->name);
    ASSERT_NE(r, nullptr);
    TextureOnly image(t);
    int w = 0, h = 0;
    uint32_t* px = nullptr;
    ASSERT_TRUE(readImagePixels(&image, &w, &h, &px));
    EXPECT_EQ(w, r->fullWidth);
    EXPECT_EQ(h, r->fullHeight);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // With a full width of 8 and margins of 2, this holds for x from 2 to 5, and likewise
            // for y.
            const bool packed = x >= r->leftMargin && x < w - r->rightMargin && y >= r->topMargin && y < h - r->bottomMargin;
            EXPECT_TRUE(near(unpack(px[y * w + x]), packed ? kRed : kClear)) << x << "," << y;
        }
    delete[] px;
}

TEST_F(ImagePixelsTest, ARegionPastItsPageIsClamped)
{
    TextureOnly image(engine->getTexture("edge", true));
    int w = 0, h = 0;
    uint32_t* px = nullptr;
    ASSERT_TRUE(readImagePixels(&image, &w, &h, &px));
    EXPECT_EQ(w, 4);
    // Column 3, row 3 of the region would be page pixel (17, 17), beyond the last one at (15, 15).
    EXPECT_TRUE(near(unpack(px[3 * w + 3]), kClear)) << "past the page stays transparent";
    delete[] px;
}

TEST_F(ImagePixelsTest, NothingToReadIsFalseWithoutABuffer)
{
    TextureOnly missing(engine->getTexture("data/none.png", false));
    TextureOnly none(nullptr);
    for (TextureOnly* image : {&missing, &none}) {
        int w = 7, h = 7;
        // The pointer starts out non-null, so finding null afterwards proves that the failed read
        // cleared it.
        uint32_t* px = reinterpret_cast<uint32_t*>(&w);
        EXPECT_FALSE(readImagePixels(image, &w, &h, &px));
        EXPECT_EQ(px, nullptr);
    }
}
