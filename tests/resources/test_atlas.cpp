// Atlases without drawing: the ".map" reader (pages, scale, formats, regions
// with margins, bad lines), the atlas list and its first-match lookup, the
// choice between region and loose picture, the page counts, bad page
// numbers, and the trimmed mapping of batched quads and mesh cells.

#include "ResourceTest.h"

#include "VoAtlas.h"
#include "VoTexture.h"

#include <cstring>

using namespace vo_res_test;

namespace {

// Atlases reach these tests by two routes. parse() feeds text straight to a single atlas that the
// fixture owns and that the engine's list does not hold, so region() can inspect it. loadAtlases()
// writes real files and lets the engine build its own list, which engine lookups and
// getAtlasTexture() then search. A test must look for its regions on the route it used.
class AtlasTest : public ResourceTest {
protected:
    // Each call deletes the atlas of the previous one, so a test may parse twice, but pointers
    // obtained from the first atlas must not be used afterwards. The returned pointer stays owned
    // by the fixture.
    VoAtlas* parse(const char* name, const std::string& text)
    {
        delete atlas;
        atlas = new VoAtlas(engine, engine->intern(name));
        atlas->parseDescription(text.c_str());
        return atlas;
    }
    // The atlas was built with the engine pointer, so it goes before the base class deletes the
    // engine. Tests that never parse leave it null, and deleting null does nothing.
    void TearDown() override
    {
        delete atlas;
        ResourceTest::TearDown();
    }
    // Searches only the atlas made by parse(), which must have run first because atlas starts as
    // null. The first match in list order is returned, and null means that the reader kept no
    // region of that name.
    VoAtlasTextureInfo* region(const char* name)
    {
        for (VoAtlasTextureInfo* r : atlas->regions)
            if (std::strcmp(r->name, name) == 0)
                return r;
        return nullptr;
    }
    // The list text and the descriptions are independent: a name in the list with no entry in maps
    // gets no file, which is how a missing description is produced. The order of the atlases comes
    // from the list, not from maps.
    void loadAtlases(const std::string& list, const std::vector<std::pair<std::string, std::string>>& maps)
    {
        writeFile("data/atlas/atlas_map.cfg", list);
        for (const auto& [name, text] : maps)
            writeFile("data/atlas/" + name + ".map", text);
        engine->loadAtlases();
    }

    VoAtlas* atlas = nullptr;
};

// A region of 4x4 packed pixels at (100, 200) with 2-pixel margins all
// round: 8x8 in full.
VoAtlasTextureInfo trimmedRegion(VoAtlas* atlas)
{
    // x and y locate the packed pixels, not the full sprite. In full-sprite coordinates the packed
    // part spans 2 to 6, so a source coordinate s lands on the page at 100 + s - 2 across and 200
    // + s - 2 down.
    VoAtlasTextureInfo r;
    r.x = 100, r.y = 200;
    r.fullWidth = 8, r.fullHeight = 8;
    r.leftMargin = r.topMargin = r.rightMargin = r.bottomMargin = 2;
    r.page = 1;
    r.atlas = atlas;
    return r;
}

// Axis-aligned quads: source rectangle and destination rectangle in, and
// what the mapping makes of them (or that it drops the quad).
struct TrimCase {
    // Rectangles are left, top, right, bottom. The source is in full-sprite pixels with the
    // margins counted, while wantSource is in page pixels. The two wanted rectangles are read only
    // when drawn is true.
    const char* what;
    float source[4];
    float destination[4];
    bool drawn;
    float wantSource[4];
    float wantDestination[4];
};

// Used for both mapTrimmed() and clipToTrim(), so the two must agree. Take "scaled twice": source
// 4..8 by 0..8 goes to 8 by 16 units, 2 units a pixel. The packed part ends at 6, so 2 pixels or 4
// units go from the right, leaving 0..4; the top and bottom margins take 4 units each, leaving
// 4..12. Across the page, 4..6 becomes 102..104.
const TrimCase kTrimCases[] = {
    {"whole sprite", {0, 0, 8, 8}, {10, 10, 18, 18}, true, {100, 200, 104, 204}, {12, 12, 16, 16}},
    // Only the 2 pixels inside the right margin are cut, and the source
    // stops at the packed edge instead of reading the next region.
    {"right half", {4, 0, 8, 8}, {30, 10, 34, 18}, true, {102, 200, 104, 204}, {30, 12, 32, 16}},
    // 1 of the right margin's 2 pixels: the destination loses 1, not 2.
    {"short of the right edge", {0, 0, 7, 8}, {40, 10, 47, 18}, true, {100, 200, 104, 204}, {42, 12, 46, 16}},
    {"inside the packed part", {3, 3, 5, 5}, {0, 0, 2, 2}, true, {101, 201, 103, 203}, {0, 0, 2, 2}},
    {"scaled twice", {4, 0, 8, 8}, {0, 0, 8, 16}, true, {102, 200, 104, 204}, {0, 4, 4, 12}},
    {"in the left margin", {0, 0, 1.5f, 8}, {0, 0, 1.5f, 8}, false, {}, {}},
    {"in the right margin", {6.5f, 0, 8, 8}, {0, 0, 1.5f, 8}, false, {}, {}},
    {"in the top margin", {0, 0, 8, 1}, {0, 0, 8, 1}, false, {}, {}},
    {"in the bottom margin", {0, 7, 8, 8}, {0, 0, 8, 1}, false, {}, {}},
};

// Expands a rectangle into four x, y pairs in the order left top, right top, right bottom, left
// bottom. The mapping tests compare index by index, so inputs and expectations must both use this
// order.
void corners(const float r[4], float out[8])
{
    const float c[8] = {r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3]};
    std::memcpy(out, c, sizeof(c));
}

}  // namespace

TEST_F(AtlasTest, DescriptionGivesPagesFormatsAndTrimmedRegions)
{
    parse("ui", "pages=2\nformat=png,dds\nbutton=10,20,30,40,2:1,2,3,4\nplain=5,6,7,8,1\nscale=0.5\n");
    EXPECT_EQ(atlas->pageCount, 2);
    EXPECT_EQ(atlas->pageFormats[0], kAtlasPng);
    EXPECT_EQ(atlas->pageFormats[1], kAtlasDds);
    EXPECT_FLOAT_EQ(atlas->scale, 0.5f);
    VoAtlasTextureInfo* b = region("button");
    ASSERT_NE(b, nullptr);
    // This compares addresses, not text: the region must carry the interned pointer itself.
    EXPECT_EQ(b->name, engine->intern("button"));
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->y, 20);
    EXPECT_EQ(b->page, 2);
    // The line gives the packed size and the full size adds the margins: 30 + 1 + 3 = 34 across
    // and 40 + 2 + 4 = 46 down.
    EXPECT_EQ(b->fullWidth, 34);
    EXPECT_EQ(b->fullHeight, 46);
    EXPECT_EQ(b->leftMargin, 1);
    EXPECT_EQ(b->topMargin, 2);
    EXPECT_EQ(b->rightMargin, 3);
    EXPECT_EQ(b->bottomMargin, 4);
    EXPECT_EQ(b->atlas, atlas);
    VoAtlasTextureInfo* p = region("plain");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fullWidth, 7);
    EXPECT_EQ(p->leftMargin + p->topMargin + p->rightMargin + p->bottomMargin, 0);
}

TEST_F(AtlasTest, PageFilesAreNumberedWithTheirFormat)
{
    writeFile("data/atlas/atlas_map.cfg", "ui\n");
    writeFile("data/atlas/ui.map", "pages=2\nformat=png,dds\nbutton=10,20,30,40,2:1,2,3,4\n");
    engine->loadAtlases();
    ASSERT_EQ(engine->atlases.count, 1);
    VoAtlas* ui = engine->atlases[0];
    ASSERT_EQ(ui->pages.count, 2);
    // File numbers start at 1 and have two digits, so index 0 is ui_01, and each page takes the
    // extension of its own format.
    EXPECT_STREQ(ui->pages[0]->path, "data/atlas/ui_01.png");
    EXPECT_STREQ(ui->pages[1]->path, "data/atlas/ui_02.dds");
    EXPECT_EQ(ui->pages[0]->referenceCount, 0) << "pages are created, not acquired";
    EXPECT_EQ(ui->pages[0]->type, VoResource::kTexture);
    EXPECT_NE(engine->atlasConfig, nullptr);
}

TEST_F(AtlasTest, FormatBeforePagesIsResetByPages)
{
    // The pages line sets the formats of all its pages back to dds, so the png entries given
    // before it are lost.
    parse("ui", "format=png,png\npages=2\n");
    EXPECT_EQ(atlas->pageFormats[0], kAtlasDds);
    EXPECT_EQ(atlas->pageFormats[1], kAtlasDds);
    // A format line reaches only the pages declared so far.
    parse("v", "pages=1\nformat=png,tga\npages=3\nformat=jpg\n");
    // The second pages line discards png and tga, and the single jpg entry then covers only the
    // first page, leaving the second at dds.
    EXPECT_EQ(atlas->pageFormats[0], kAtlasJpg);
    EXPECT_EQ(atlas->pageFormats[1], kAtlasDds);
}

TEST_F(AtlasTest, OddNumbersAndBadLines)
{
    parse("ui",
          "no equals sign here\n"
          "pages=1\n"
          "blank=1, 2,3,4,1\n"      // a blank in front reads as 0
          "short=1,2,3,4\n"          // a missing page reads as 0
          "nosize=1,2\n"             // no size: not a region
          "negative=1,2,3,4,1:-1,0,0,0\n"
          "wide=0,0,2147483647,4,1:1,0,0,0\n"      // full size past the int range
          "tall=0,0,4,99999999999,1:0,9,0,9\n"     // saturated, then past it
          "format=webp\n");
    VoAtlasTextureInfo* blank = region("blank");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->y, 0);
    EXPECT_EQ(blank->fullWidth, 3);
    VoAtlasTextureInfo* shortLine = region("short");
    ASSERT_NE(shortLine, nullptr);
    // The reader keeps a region with page 0 although page numbers start at 1. The number is
    // refused only when the region is acquired, as the test with the regions far and zero shows.
    EXPECT_EQ(shortLine->page, 0);
    EXPECT_EQ(region("nosize"), nullptr);
    EXPECT_EQ(region("negative"), nullptr);
    EXPECT_EQ(logCount("bad region nosize"), 1);
    EXPECT_EQ(logCount("bad region negative"), 1);
    EXPECT_EQ(region("wide"), nullptr);
    EXPECT_EQ(region("tall"), nullptr);
    EXPECT_EQ(logCount("bad region wide"), 1);
    EXPECT_EQ(logCount("bad region tall"), 1);
    EXPECT_EQ(logCount("unknown page format webp"), 1);
    EXPECT_STREQ(VoAtlas::formatExtension(atlas->pageFormats[0]), "") << "a page that is never found";
}

TEST_F(AtlasTest, AbsurdPageCountsAndScalesAreRefused)
{
    parse("big", "pages=100000000\nscale=0\n");
    // A refused value leaves the field at its default instead of being clamped, so the atlas ends
    // up with no pages and a scale of 1.
    EXPECT_EQ(atlas->pageCount, 0);
    EXPECT_FLOAT_EQ(atlas->scale, 1.0f);
    EXPECT_EQ(logCount("declares 100000000 pages"), 1);
    EXPECT_EQ(logCount("bad scale"), 1);
}

TEST_F(AtlasTest, TheFirstAtlasToNameARegionWins)
{
    // The x values 1, 2 and 3 tell the three lines named shared apart, so the result shows which
    // one the lookup picked.
    loadAtlases("one\ntwo\n", {{"one", "pages=1\nshared=1,0,4,4,1\nshared=2,0,4,4,1\n"},
                               {"two", "pages=1\nshared=3,0,4,4,1\nonly_two=0,0,4,4,1\n"}});
    ASSERT_EQ(engine->atlases.count, 2);
    VoAtlasTextureInfo* s = engine->findAtlasTextureInfo("shared");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->atlas->name, "one");
    EXPECT_EQ(s->x, 1) << "and in the atlas the first line";
    ASSERT_NE(engine->findAtlasTextureInfo("only_two"), nullptr);
    EXPECT_STREQ(engine->findAtlasTextureInfo("only_two")->atlas->name, "two");
    EXPECT_EQ(engine->findAtlasTextureInfo("nowhere"), nullptr);

    engine->clearAtlases();
    EXPECT_EQ(engine->atlases.count, 0);
    EXPECT_EQ(engine->findAtlasTextureInfo("shared"), nullptr);
}

TEST_F(AtlasTest, AtlasesWithoutPagesOrDescriptionAreDroppedWithALine)
{
    loadAtlases("nopages\nmissing\n\ngood\n",
                {{"nopages", "region=0,0,4,4,1\n"}, {"good", "pages=1\nregion=0,0,4,4,1\n"}});
    ASSERT_EQ(engine->atlases.count, 1);
    EXPECT_STREQ(engine->atlases[0]->name, "good");
    EXPECT_EQ(logCount("atlas nopages declares no page"), 1);
    EXPECT_EQ(logCount("cannot read atlas description data/atlas/missing.map"), 1);
    // The dropped atlas came earlier in the list and named the same region, so this also shows
    // that its regions went with it.
    EXPECT_EQ(engine->findAtlasTextureInfo("region")->atlas, engine->atlases[0]);
}

TEST_F(AtlasTest, NoAtlasListMeansNoAtlases)
{
    // SetUp creates the atlas folder but no atlas_map.cfg, so the list file is absent here.
    engine->loadAtlases();
    EXPECT_EQ(engine->atlases.count, 0);
    EXPECT_EQ(engine->findAtlasTextureInfo("x"), nullptr);
}

TEST_F(AtlasTest, GetTextureChoosesRegionOrLoosePicture)
{
    // A name listed here must come back as a loose picture even though the atlas below also has a
    // region for it. The configuration has to be in place before getTexture() is asked.
    writeFile("data/textures.cfg", "data/forced.png=1\n");
    engine->texturesConfig = manager->getConfiguration("data/textures.cfg", true);
    loadAtlases("ui\n", {{"ui", "pages=1\ndata/forced.png=0,0,4,4,1\ndata/region.png=4,0,4,4,1\n"}});

    struct Case {
        const char* name;
        bool atlasAllowed;
        int type;
    };
    const Case cases[] = {
        {"data/region.png", true, VoResource::kAtlasTexture},
        {"data/region.png", false, VoResource::kTexture},
        {"data/forced.png", true, VoResource::kTexture},  // listed in textures.cfg
        {"data/loose.png", true, VoResource::kTexture},   // in no atlas
    };
    // data/region.png is requested both ways and must yield two different types, so the first
    // answer may not be reused for the second. No picture is written to disk, because getTexture()
    // must hand out the object without needing the file.
    for (const Case& c : cases) {
        VoTexture* t = engine->getTexture(c.name, c.atlasAllowed);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->type, c.type) << c.name << " allowed " << c.atlasAllowed;
        EXPECT_EQ(t->referenceCount, 0) << "not acquired";
    }
    EXPECT_EQ(engine->getTexture(nullptr, true), nullptr);
}

TEST_F(AtlasTest, RegionsHoldTheirPageWhileLoaded)
{
    loadAtlases("ui\n", {{"ui", "pages=1\nformat=png\na=0,0,4,4,1\nb=4,0,4,4,1:1,1,1,1\n"}});
    // Written after the atlases are loaded, which works because the page's picture is read only
    // when a region is acquired.
    writeSolidPng("data/atlas/ui_01.png", 16, 16, kRed);
    VoTexture* page = engine->atlases[0]->pages[0];
    VoAtlasTexture* a = manager->getAtlasTexture("a");
    VoAtlasTexture* b = manager->getAtlasTexture("b");

    manager->acquire(a);
    manager->acquire(b);
    // One reference for each acquired region, although both share the page.
    EXPECT_EQ(page->referenceCount, 2);
    ASSERT_NE(page->picture, nullptr);
    EXPECT_EQ(a->picture, page->picture) << "a region draws from its page's picture";
    // The size includes the margins, 4 + 1 + 1 = 6, while regionX stays at the packed corner, 4,
    // and is not moved back by the margin.
    EXPECT_EQ(b->width, 6);
    EXPECT_EQ(b->height, 6);
    EXPECT_FLOAT_EQ(b->regionX, 4);

    manager->release(a);
    EXPECT_NE(page->picture, nullptr);
    manager->release(b);
    EXPECT_EQ(page->referenceCount, 0);
    EXPECT_EQ(page->picture, nullptr) << "the last region lets the page go";
    // Release also clears the region and the size, so neither can be relied on until the texture
    // is acquired again.
    EXPECT_EQ(b->region, nullptr);
    EXPECT_EQ(b->width, 0);
}

TEST_F(AtlasTest, ARegionOnAPageOutsideTheAtlasIsNotLoadedAndLoggedOnce)
{
    // With one page the only valid number is 1, so 3 lies past the end and 0 before the start.
    loadAtlases("ui\n", {{"ui", "pages=1\nfar=0,0,4,4,3\nzero=0,0,4,4,0\n"}});
    const char* names[] = {"far", "zero"};
    for (const char* name : names) {
        VoAtlasTexture* t = manager->getAtlasTexture(name);
        // The second round repeats the failing acquire, and the count below must still be 1.
        for (int i = 0; i < 2; i++) {
            manager->acquire(t);
            EXPECT_EQ(t->region, nullptr) << name;
            EXPECT_EQ(t->picture, nullptr) << name;
            manager->release(t);
        }
        EXPECT_EQ(logCount(std::string("region ") + name + " names page"), 1) << name;
    }
    // A failed acquire must not leave a reference behind, or the page would stay loaded for good.
    EXPECT_EQ(engine->atlases[0]->pages[0]->referenceCount, 0);
}

TEST_F(AtlasTest, ARegionNoAtlasHasStaysUnloaded)
{
    VoAtlasTexture* t = manager->getAtlasTexture("ghost");
    manager->acquire(t);
    EXPECT_EQ(t->region, nullptr);
    EXPECT_EQ(t->picture, nullptr);
    float rect[4] = {0, 0, 1, 1}, quad[8] = {};
    // Without a region there is nothing to map to, so the cell is reported as not drawn.
    EXPECT_FALSE(t->clipToTrim(rect, quad));
}

TEST_F(AtlasTest, TrimmedMappingOfBatchedQuads)
{
    // The region keeps a pointer to this atlas, so holder must outlive it.
    VoAtlas holder(engine, engine->intern("t"));
    const VoAtlasTextureInfo r = trimmedRegion(&holder);
    for (const TrimCase& c : kTrimCases) {
        float p[8], q[8], wantP[8], wantQ[8];
        corners(c.source, p);
        corners(c.destination, q);
        // mapTrimmed() rewrites both arrays in place, which is why they are filled afresh for each
        // case. For a dropped quad only the return value is checked.
        ASSERT_EQ(VoAtlasTexture::mapTrimmed(r, p, q), c.drawn) << c.what;
        if (!c.drawn)
            continue;
        corners(c.wantSource, wantP);
        corners(c.wantDestination, wantQ);
        for (int i = 0; i < 8; i++) {
            EXPECT_NEAR(p[i], wantP[i], 1e-4) << c.what << " source " << i;
            EXPECT_NEAR(q[i], wantQ[i], 1e-4) << c.what << " destination " << i;
        }
    }
}

TEST_F(AtlasTest, WholeSpriteShrinksByTheMarginsOverTheScale)
{
    // The ui button at scale 2: 1/2, 2/2, 3/2 and 4/2 units inside the
    // destination's left, top, right and bottom edges.
    parse("ui", "pages=2\nscale=2\nbutton=10,20,30,40,2:1,2,3,4\n");
    const VoAtlasTextureInfo& b = *region("button");
    float p[8], q[8];
    const float source[4] = {0, 0, 34, 46}, destination[4] = {0, 0, 17, 23};
    corners(source, p);
    corners(destination, q);
    ASSERT_TRUE(VoAtlasTexture::mapTrimmed(b, p, q));
    // 34 source pixels cover 17 units, half a unit each. Across, 0 + 0.5 and 17 - 1.5 give 0.5 and
    // 15.5; down, 0 + 1 and 23 - 2 give 1 and 21. The source becomes the packed rectangle, 10..40
    // by 20..60.
    const float wantQ[4] = {0.5f, 1, 15.5f, 21}, wantP[4] = {10, 20, 40, 60};
    float wq[8], wp[8];
    corners(wantQ, wq);
    corners(wantP, wp);
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(q[i], wq[i], 1e-4) << i;
        EXPECT_NEAR(p[i], wp[i], 1e-4) << i;
    }
}

TEST_F(AtlasTest, UntrimmedRegionsOnlyMoveToTheirPage)
{
    VoAtlasTextureInfo r;
    r.x = 7, r.y = 9, r.fullWidth = 4, r.fullHeight = 4;
    float p[8] = {0, 0, 2, 0, 2, 2, 0, 2}, q[8] = {1, 1, 3, 1, 3, 3, 1, 3};
    ASSERT_TRUE(VoAtlasTexture::mapTrimmed(r, p, q));
    // With no margins the source only shifts by (7, 9), so corner (2, 2) becomes (9, 11), and the
    // destination must come back unchanged.
    const float wantP[8] = {7, 9, 9, 9, 9, 11, 7, 11}, wantQ[8] = {1, 1, 3, 1, 3, 3, 1, 3};
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(p[i], wantP[i]);
        EXPECT_FLOAT_EQ(q[i], wantQ[i]);
    }
}

TEST_F(AtlasTest, ClipToTrimFitsMeshCells)
{
    // The same region as trimmedRegion() builds by hand, now read from a description, so the
    // shared table applies. The page's picture is never written: the region is resolved and the
    // clipping works without it.
    loadAtlases("ui\n", {{"ui", "pages=1\ncell=100,200,4,4,1:2,2,2,2\n"}});
    VoAtlasTexture* t = manager->getAtlasTexture("cell");
    manager->acquire(t);
    ASSERT_NE(t->region, nullptr);
    for (const TrimCase& c : kTrimCases) {
        float rect[4], quad[8], wantQ[8];
        // Here the source is passed as four edges and only the destination as corners, whereas
        // mapTrimmed() takes corners for both.
        std::memcpy(rect, c.source, sizeof(rect));
        corners(c.destination, quad);
        ASSERT_EQ(t->clipToTrim(rect, quad), c.drawn) << c.what;
        if (!c.drawn)
            continue;
        corners(c.wantDestination, wantQ);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(rect[i], c.wantSource[i], 1e-4) << c.what << " rect " << i;
        for (int i = 0; i < 8; i++)
            EXPECT_NEAR(quad[i], wantQ[i], 1e-4) << c.what << " quad " << i;
    }
    // A plain texture leaves a cell as it is.
    VoTexture* plain = manager->getTexture("plain", true);
    float rect[4] = {1, 2, 3, 4}, quad[8] = {};
    EXPECT_TRUE(plain->clipToTrim(rect, quad));
    EXPECT_FLOAT_EQ(rect[2], 3);
}

TEST_F(AtlasTest, BlendModeTable)
{
    struct Row {
        int mode, source, destination;
    };
    // The last two rows are modes outside 0 to 3, one above and one below, and must give the same
    // pair as mode 0.
    const Row rows[] = {{0, 4, 5}, {1, 0, 5}, {2, 4, 1}, {3, 2, 3}, {4, 4, 5}, {-1, 4, 5}};
    for (const Row& r : rows) {
        // -1 appears in no expected pair, so an output that blendFactors() leaves unset fails the
        // comparison.
        int s = -1, d = -1;
        VoTexture::blendFactors(r.mode, &s, &d);
        EXPECT_EQ(s, r.source) << "mode " << r.mode;
        EXPECT_EQ(d, r.destination) << "mode " << r.mode;
    }
}
