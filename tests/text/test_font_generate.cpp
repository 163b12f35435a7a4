// The registration of the numbered fonts from fonts.cfg and the font
// resource's load and unload through acquire and release.

#include "TextTest.h"

#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoFontGenerator.h"
#include "VoResourceManager.h"

using namespace text_test;

namespace {

// Follows numbered fonts from fonts.cfg in a data folder to a renderer that can draw. Generating
// only registers VoFont objects under their numbers; the renderer appears with the first
// requestFont(n, true) and goes with the last requestFont(n, false). An alias number holds the
// same VoFont as its target, so requests through either number count together. Each test sets its
// data folder and writes the files it needs before anything reads them.
class FontEngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine.resources = new VoResourceManager(&engine); }

    // A number past the list and an empty slot both give null, so tests can ask before they know
    // how many fonts were registered. Expects n to be 0 or more.
    VoFont* font(int n) { return n < engine.fonts.count ? engine.fonts[n] : nullptr; }

    VoEngine engine;
};

}  // namespace

TEST_F(FontEngineTest, GenerateRegistersEveryNumberWithItsFiles)
{
    DataFolder data("generate");
    data.write("data/texts/fonts.cfg", "; fonts\nTitle=24/4\n\n=1\nBody\n");
    VoFontGenerator generator(&engine);
    generator.generate(nullptr, 4);
    // Numbers 1 to 3 and the unused slot 0.
    ASSERT_EQ(engine.fonts.count, 4);
    EXPECT_EQ(font(0), nullptr);
    ASSERT_NE(font(1), nullptr);
    EXPECT_EQ(font(2), font(1)) << "an alias shares its target's font";
    ASSERT_NE(font(3), nullptr);
    EXPECT_NE(font(3), font(1));
    // File names follow the font's own number: Body is the second font line but number 3, because
    // the alias took 2.
    EXPECT_STREQ(font(1)->path, "data/texts/font_1.ktext");
    EXPECT_STREQ(font(1)->pagePicture, "data/texts/font_1_0.tga");
    EXPECT_STREQ(font(3)->path, "data/texts/font_3.ktext");
    EXPECT_EQ(font(1)->type, VoResource::kFont);
    EXPECT_EQ(font(1)->size, 24);
    EXPECT_EQ(font(1)->lineSpacing, 4);
    EXPECT_STREQ(font(3)->fontName, "Body");
    EXPECT_EQ(font(3)->size, 10);
    EXPECT_EQ(font(1)->usesAtlas, 1);
    EXPECT_EQ(font(1)->textRenderer, nullptr) << "fonts load when acquired";
}

TEST_F(FontEngineTest, PagesAreDdsForDdsAtlasesAndAtlasUseFollowsGameConfig)
{
    DataFolder data("generate_dds");
    data.write("data/texts/fonts.cfg", "A\n");
    // Without a configuration usesAtlas is 1, as the test above shows; this entry turns it off.
    data.write("data/game.cfg", "font.use_atlas=0\n");
    VoConfiguration* config = engine.resources->getConfiguration("data/game.cfg", true);
    VoFontGenerator generator(&engine);
    // The second argument picks the page format: 4 gave ".tga" names in the test above, 0 gives
    // ".dds".
    generator.generate(config, 0);
    ASSERT_NE(font(1), nullptr);
    EXPECT_STREQ(font(1)->pagePicture, "data/texts/font_1_0.dds");
    EXPECT_EQ(font(1)->usesAtlas, 0);
}

TEST_F(FontEngineTest, MissingFontListRegistersNothing)
{
    DataFolder data("generate_none");
    VoFontGenerator generator(&engine);
    generator.generate(nullptr, 4);
    EXPECT_EQ(engine.fonts.count, 0);
    // The list is empty here, so even the numbers 0 and 1 lie past its end and must come back as
    // null.
    EXPECT_EQ(engine.getFont(1), nullptr);
    EXPECT_EQ(engine.getFont(0), nullptr);
}

TEST_F(FontEngineTest, AcquireLoadsTheFontAndTheLastReleaseUnloadsIt)
{
    DataFolder data("acquire");
    data.write("data/texts/fonts.cfg", "A=8\n=1\n");
    // Only font 1 gets files; number 2 is an alias and needs none.
    data.write("data/texts/font_1.ktext", tinyTable());
    data.write("data/texts/font_1_0.tga", tinyPageTga());
    VoFontGenerator generator(&engine);
    generator.generate(nullptr, 4);
    ASSERT_NE(font(1), nullptr);
    // The users of the shared font go 1, 2, 1, 0 over the next four requests, and the renderer
    // must last until the 0.
    engine.requestFont(1, true);
    KTrueText* renderer = engine.getFont(1);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->glyphCount(), 5);
    EXPECT_EQ(engine.getFont(2), renderer) << "the alias draws with the same renderer";
    engine.requestFont(2, true);
    engine.requestFont(1, false);
    EXPECT_NE(engine.getFont(1), nullptr) << "one user left";
    engine.requestFont(2, false);
    EXPECT_EQ(engine.getFont(1), nullptr);
    // Unloading also clears the file stamp, while the VoFont itself stays registered and can be
    // loaded again.
    EXPECT_EQ(font(1)->fileStamp, 0u);
    engine.requestFont(1, true);
    EXPECT_NE(engine.getFont(1), nullptr) << "loaded again";
    engine.requestFont(1, false);
}

TEST_F(FontEngineTest, AnUnreadableTableLeavesARendererWithoutGlyphs)
{
    DataFolder data("acquire_broken");
    data.write("data/texts/fonts.cfg", "A\n");
    data.write("data/texts/font_1.ktext", "this is not a glyph table\n");
    VoFontGenerator generator(&engine);
    generator.generate(nullptr, 4);
    engine.requestFont(1, true);
    // Callers get a renderer that draws nothing rather than null, so a broken table differs from a
    // font that was not loaded.
    ASSERT_NE(engine.getFont(1), nullptr);
    EXPECT_EQ(engine.getFont(1)->glyphCount(), 0);
    engine.requestFont(1, false);
}


TEST_F(FontEngineTest, TheDemosFontsLoad)
{
    const std::string previous = KSystem::dataFolder();
    // The demo's real files are read in place. DataFolder would create an empty temp folder
    // instead, so the switch and the way back are made by hand.
    KSystem::setDataFolder(std::string(VO_SOURCE_DIR) + "/demo");
    VoFontGenerator generator(&engine);
    generator.generate(nullptr, 4);
    // Slot 0 is counted too: two fonts make 3.
    ASSERT_EQ(engine.fonts.count, 3) << "Title and Body";
    for (int n = 1; n <= 2; n++) {
        engine.requestFont(n, true);
        KTrueText* renderer = engine.getFont(n);
        ASSERT_NE(renderer, nullptr) << "font " << n;
        EXPECT_GT(renderer->glyphCount(), 200) << "font " << n;
        EXPECT_EQ(renderer->pageCount(), 1) << "font " << n;
        // 0x2014 is the em dash, well outside Latin-1, so the demo fonts must cover more than
        // 8-bit characters.
        EXPECT_NE(renderer->findGlyph(0x2014), nullptr) << "font " << n << " has the dash";
        engine.requestFont(n, false);
    }
    EXPECT_STREQ(font(1)->fontName, "Title");
    EXPECT_EQ(font(1)->lineSpacing, 2);
    KSystem::setDataFolder(previous);
}

TEST_F(FontEngineTest, BuildFontsKeepsTheHudFontsLoaded)
{
    DataFolder data("build_fonts");
    data.write("data/texts/fonts.cfg", "A\nB\nC\n");
    for (int n = 1; n <= 3; n++) {
        data.write("data/texts/font_" + std::to_string(n) + ".ktext", tinyTable());
        // Without a game the page format is "dds"; the picture is told by
        // its content, so TGA bytes under that name load.
        data.write("data/texts/font_" + std::to_string(n) + "_0.dds", tinyPageTga());
    }
    // Two HUD fonts name font 3, one font 0 (font 1), one is absent (font 1).
    data.write("data/game.cfg", "hud.inventory.font=3\nhud.tooltip.font=3\nhud.ho.inventory_font=0\n");
    // Has to be set before buildFonts, which takes the HUD font numbers from it.
    engine.gameConfig = engine.resources->getConfiguration("data/game.cfg", true);
    engine.buildFonts();
    EXPECT_NE(engine.getFont(1), nullptr);
    EXPECT_EQ(engine.getFont(2), nullptr) << "not a HUD font: loaded when asked";
    ASSERT_NE(engine.getFont(3), nullptr);
    // One reference for each HUD setting: two name font 3, while font 1 gets one from the 0 and
    // one from the absent entry. Font 2 has none and stays unloaded.
    EXPECT_EQ(font(3)->referenceCount, 2);
    EXPECT_EQ(font(1)->referenceCount, 2);
    EXPECT_EQ(engine.getFont(3)->glyphCount(), 5);
}
