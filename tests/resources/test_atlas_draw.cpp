// Atlas regions and pictures drawn through the engine's batch and read back
// from the frame: trimmed regions at full size and in part (no squash, no
// neighbour bleeding in), textures.cfg forcing the loose picture, the four
// blend modes over grey, broken files drawing nothing, and the hot reload
// redrawing the same objects from new files.

#include "ResourceTest.h"

#include "KBatch.h"
#include "VoAtlas.h"
#include "VoTexture.h"

using namespace vo_res_test;

namespace {

// Page 1 of atlas "ui", 16x16: region "r" is the red 4x4 at (0, 0), cut
// with 2-pixel margins all round; green lies right of it and blue below it,
// so any read past the packed rectangle shows.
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

class AtlasDrawTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        writeFile("data/textures.cfg", "data/forced.png=1\n");
        engine->texturesConfig = manager->getConfiguration("data/textures.cfg", true);
        writeFile("data/atlas/atlas_map.cfg", "ui\n");
        writeFile("data/atlas/ui.map",
                  "format=dds\npages=1\nformat=png\nr=0,0,4,4,1:2,2,2,2\n"
                  "data/forced.png=4,0,4,4,1\ndata/region.png=4,0,4,4,1\n");
        writePng("data/atlas/ui_01.png", 16, 16, pagePixel);
        engine->loadAtlases();
        openWindow();
    }

    // One quad from the texture: source rectangle onto destination rectangle.
    void draw(VoTexture* t, const float s[4], const float d[4], int mode = 0)
    {
        engine->beginBatch(t, mode);
        const float quad[16] = {s[0], s[1], s[2], s[1], s[2], s[3], s[0], s[3],
                                d[0], d[1], d[2], d[1], d[2], d[3], d[0], d[3]};
        t->drawBatched(quad);
    }
    // Every pixel that is not background has this colour.
    bool changedAre(Rgba c) const
    {
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                if (!isGrey(at(x, y)) && !near(at(x, y), c))
                    return false;
        return true;
    }
    VoTexture* acquired(const char* name, bool atlasAllowed = true)
    {
        VoTexture* t = engine->getTexture(name, atlasAllowed);
        manager->acquire(t);
        return t;
    }
};

}  // namespace

TEST_F(AtlasDrawTest, TrimmedRegionsDrawTheirPackedPixelsOnly)
{
    VoTexture* r = acquired("r");
    ASSERT_EQ(r->type, VoResource::kAtlasTexture);
    ASSERT_NE(r->picture, nullptr);

    struct Case {
        const char* what;
        float source[4];       // in the region's full 8x8 pixels
        float destination[4];  // at 1:1
        std::vector<int> red;  // where red must land
    };
    const Case cases[] = {
        // At full size the margins stay empty around the 4x4 of red.
        {"whole", {0, 0, 8, 8}, {10, 10, 18, 18}, {12, 12, 16, 16}},
        // The right half ends at the packed edge: the green neighbour
        // stays out and the red keeps its 2 columns.
        {"right half", {4, 0, 8, 8}, {30, 10, 34, 18}, {30, 12, 32, 16}},
        // One pixel short of the right edge: all 4 red columns, unsquashed.
        {"short of the edge", {0, 0, 7, 8}, {40, 10, 47, 18}, {42, 12, 46, 16}},
        // The bottom half: the blue below stays out.
        {"bottom half", {0, 4, 8, 8}, {10, 30, 18, 34}, {12, 30, 16, 32}},
        // Wholly in the left margin: nothing.
        {"left margin", {0, 0, 2, 8}, {50, 10, 52, 18}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        window->beginFrame();
        draw(r, c.source, c.destination);
        grab();
        EXPECT_EQ(changedBox(), c.red) << c.what;
        EXPECT_TRUE(changedAre(kRed)) << c.what << ": a neighbour or a stretched edge shows";
    }
}

TEST_F(AtlasDrawTest, DirectBlitOffsetsIntoThePage)
{
    VoTexture* r = acquired("r");
    // The blit takes packed coordinates and applies no margins.
    r->blit(0, 0, 4, 4, 20, 20, 24, 24, 0, 1, false, false, 0, 0);
    grab();
    EXPECT_EQ(changedBox(), (std::vector<int>{20, 20, 24, 24}));
    EXPECT_TRUE(changedAre(kRed));
}

TEST_F(AtlasDrawTest, TexturesCfgForcesTheLoosePicture)
{
    writeSolidPng("data/forced.png", 4, 4, kBlue);
    writeSolidPng("data/region.png", 4, 4, kBlue);
    VoTexture* forced = acquired("data/forced.png");
    VoTexture* region = acquired("data/region.png");
    EXPECT_EQ(forced->type, VoResource::kTexture);
    EXPECT_EQ(region->type, VoResource::kAtlasTexture);
    const float s[4] = {0, 0, 4, 4};
    const float left[4] = {0, 0, 4, 4}, right[4] = {10, 0, 14, 4};
    draw(forced, s, left);
    draw(region, s, right);
    grab();
    EXPECT_TRUE(near(at(2, 2), kBlue)) << "the loose file";
    EXPECT_TRUE(near(at(12, 2), kGreen)) << "the region of the page";
}

TEST_F(AtlasDrawTest, FourBlendModesOverGrey)
{
    // An opaque (200, 100, 0) over grey 128: mode 0 covers, 1 clears to
    // black, 2 adds, 3 multiplies by the background and adds its own share.
    writeSolidPng("data/orange.png", 4, 4, Rgba{200, 100, 0, 255});
    VoTexture* t = acquired("data/orange.png", false);
    const float d = kGrey / 255.0f;
    auto multiply = [d](int s) { return int((s / 255.0f * d + d * (1 - d)) * 255 + 0.5f); };
    const Rgba want[4] = {
        {200, 100, 0, 255},
        {0, 0, 0, 255},
        {255, 228, 128, 255},
        {multiply(200), multiply(100), multiply(0), 255},
    };
    const float s[4] = {0, 0, 4, 4};
    const long long flushesBefore = engine->batch->flushCount();
    for (int mode = 0; mode < 4; mode++) {
        const float dest[4] = {mode * 16.0f, 0, mode * 16.0f + 16, 48};
        draw(t, s, dest, mode);
    }
    grab();
    for (int mode = 0; mode < 4; mode++)
        EXPECT_TRUE(near(at(mode * 16 + 8, 24), want[mode]))
            << "mode " << mode << " got " << at(mode * 16 + 8, 24).r << "," << at(mode * 16 + 8, 24).g << ","
            << at(mode * 16 + 8, 24).b;
    EXPECT_EQ(engine->batch->flushCount() - flushesBefore, 4) << "each new mode flushes the one before";
}

TEST_F(AtlasDrawTest, OnePictureAndModeShareOneBatch)
{
    VoTexture* r = acquired("r");
    VoTexture* g = acquired("data/region.png");  // the same page
    const long long before = engine->batch->flushCount();
    const float s[4] = {0, 0, 8, 8}, a[4] = {0, 0, 8, 8}, b[4] = {20, 0, 28, 8};
    const float gs[4] = {0, 0, 4, 4}, c[4] = {40, 0, 44, 4};
    draw(r, s, a);
    draw(r, s, b);
    draw(g, gs, c);
    EXPECT_EQ(engine->batch->quadCount(), 3);
    engine->endBatch();
    EXPECT_EQ(engine->batch->flushCount() - before, 1);
    EXPECT_EQ(engine->batchPicture, nullptr);
}

TEST_F(AtlasDrawTest, BrokenFilesLogAndDrawNothing)
{
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
    };
    const std::string png = pngBytes(4, 4, [](int, int) { return kRed; });
    std::string corrupt = png;
    for (size_t i = 16; i < corrupt.size(); i++)
        corrupt[i] = static_cast<char>(i * 37);
    std::string dds = "DDS ";
    dds += std::string("\x7c\0\0\0\x07\x10\x08\0", 8);  // header size and flags, then the file ends
    const Case cases[] = {
        {"corrupt PNG", "data/corrupt.png", corrupt},
        {"truncated PNG", "data/cut.png", png.substr(0, png.size() / 2)},
        {"truncated DDS", "data/cut.dds", dds},
    };
    for (const Case& c : cases) {
        writeFile(c.name, c.bytes);
        const int before = logCount("Resource: ");
        VoTexture* t = acquired(c.name, false);
        EXPECT_EQ(t->picture, nullptr) << c.what;
        EXPECT_EQ(t->fileStamp, 0u) << c.what;
        EXPECT_GE(logCount("Resource: ") - before, 1) << c.what;
        window->beginFrame();
        const float s[4] = {0, 0, 4, 4}, d[4] = {0, 0, 64, 48};
        draw(t, s, d);
        t->blit(0, 0, 4, 4, 0, 0, 64, 48, 0, 1, false, false, 0, 0);
        grab();
        EXPECT_EQ(changedBox(), (std::vector<int>{-1, -1, -1, -1})) << c.what;
    }
}

TEST_F(AtlasDrawTest, GarbageMapLogsAndDrawsNothing)
{
    engine->clearAtlases();
    std::string junk;
    for (int i = 0; i < 600; i++)
        junk += static_cast<char>((i * 131 + 7) % 251 + 1);
    struct Case {
        const char* what;
        std::string map;
        const char* line;
    };
    const Case cases[] = {
        {"binary", junk, "declares no page"},
        {"garbage region", "pages=1\nformat=png\n\x01\x02=zz,\xff\n", "bad region"},
        {"garbage pages", "pages=zz\nr=0,0,4,4,1\n", "declares no page"},
    };
    for (const Case& c : cases) {
        engine->clearAtlases();
        writeFile("data/atlas/ui.map", c.map);
        const int before = logCount(c.line);
        engine->loadAtlases();
        EXPECT_EQ(logCount(c.line) - before, 1) << c.what;
        VoTexture* t = engine->getTexture("r", true);
        manager->acquire(t);
        window->beginFrame();
        const float s[4] = {0, 0, 8, 8}, d[4] = {0, 0, 64, 48};
        draw(t, s, d);
        grab();
        EXPECT_EQ(changedBox(), (std::vector<int>{-1, -1, -1, -1})) << c.what;
        manager->release(t);
    }
}

TEST_F(AtlasDrawTest, HotReloadRedrawsTheSameObjectsFromTheNewFiles)
{
    writeSolidPng("data/loose.png", 4, 4, kRed);
    writeSolidPng("data/unused.png", 4, 4, kRed);
    VoTexture* region = acquired("r");
    VoTexture* loose = acquired("data/loose.png", false);
    VoTexture* unused = engine->getTexture("data/unused.png", false);
    VoTexture* page = engine->atlases[0]->pages[0];

    // The other picture set: the region moves on its page and turns blue,
    // the loose picture turns green.
    writeFile("data/atlas/ui.map", "pages=1\nformat=png\nr=8,8,4,4,1:2,2,2,2\n");
    writePng("data/atlas/ui_01.png", 16, 16, [](int x, int y) { return x >= 8 && y >= 8 ? kBlue : kClear; });
    bumpStamp("data/atlas/ui_01.png");
    writeSolidPng("data/loose.png", 4, 4, kGreen);
    bumpStamp("data/loose.png");
    engine->reloadGraphics();

    EXPECT_EQ(engine->getTexture("r", true), region);
    EXPECT_EQ(region->referenceCount, 1);
    EXPECT_EQ(loose->referenceCount, 1);
    EXPECT_EQ(page->referenceCount, 1);
    EXPECT_EQ(unused->picture, nullptr) << "a picture nobody holds stays unloaded";
    ASSERT_NE(region->picture, nullptr);
    EXPECT_EQ(region->picture, page->picture);

    const float s[4] = {0, 0, 8, 8}, d[4] = {0, 0, 8, 8};
    const float ls[4] = {0, 0, 4, 4}, ld[4] = {20, 0, 24, 4};
    draw(region, s, d);
    draw(loose, ls, ld);
    grab();
    EXPECT_TRUE(near(at(4, 4), kBlue));
    EXPECT_TRUE(near(at(22, 2), kGreen));

    // Twice in a row, as switching the option off and on does.
    engine->reloadGraphics();
    engine->reloadGraphics();
    EXPECT_EQ(page->referenceCount, 1);
    EXPECT_NE(region->picture, nullptr);
}
