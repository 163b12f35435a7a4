// KTrueText drawing read back from the frame: where a glyph's pixels land for
// each drawing operation, colour and alpha, kerning, wrapping, the quad
// mapping, the caret callback, and a font baked from a TrueType file.

#include "TextTest.h"

#include "KTextCodec.h"

#include <cstdio>
#include <functional>

using namespace text_test;

namespace {

// Pixel edges with x2 and y2 one past the last changed pixel: a glyph 4 wide drawn at x 10 gives
// 10 and 14. Four times -1 stands for a frame in which nothing changed.
struct Box {
    int x1, y1, x2, y2;
};

}  // namespace

// Each case draws one text in red and checks the box of changed pixels.
TEST_F(TextWindowTest, GlyphPixelsLandWhereTheLayoutPutsThem)
{
    KTrueText font;
    loadTiny(font);
    font.setTextColour(1, 0, 0, 1);
    struct Case {
        const char* name;
        // The lambdas hold font by reference and run in the loop below, so font has to outlive the
        // table.
        std::function<void()> draw;
        Box box;
    } cases[] = {
        {"left aligned", [&] { font.drawLeftAligned("A", 10, 10, 0, KTextCodec::kUtf8); }, {10, 11, 14, 17}},
        {"two glyphs kerned", [&] { font.drawLeftAligned("AB", 10, 10, 0, KTextCodec::kUtf8); }, {10, 11, 18, 17}},
        {"spacing", [&] { font.drawLeftAligned("AA", 10, 10, 3, KTextCodec::kUtf8); }, {10, 11, 22, 17}},
        {"first characters only", [&] { font.drawLeftAligned("AAAA", 0, 0, 0, KTextCodec::kUtf8, 2); }, {0, 1, 9, 7}},
        {"centred on an x", [&] { font.drawCentredBetween("AA", 32, 32, 0, 0, KTextCodec::kUtf8); }, {27, 1, 36, 7}},
        {"centred between", [&] { font.drawCentredBetween("A", 0, 64, 0, 0, KTextCodec::kUtf8); }, {29, 1, 33, 7}},
        {"wrapped onto two lines", [&] { font.drawWrapped("AA AA", 0, 12, 0, 0, 0, 0, KTextCodec::kUtf8); },
         {0, 1, 9, 15}},
        {"wrapped, right aligned", [&] { font.drawWrapped("A", 0, 64, 0, 1, 0, 0, KTextCodec::kUtf8); },
         {59, 1, 63, 7}},
        {"wrapped, explicit line height", [&] { font.drawWrapped("A\nA", 0, 64, 0, 0, 0, 20, KTextCodec::kUtf8); },
         {0, 1, 4, 27}},
        {"wrapped at fractions", [&] { font.drawWrappedAt("A", 0, 65, 10, 2, 0, 0, KTextCodec::kUtf8); },
         {30, 11, 34, 17}},
        {"glyph above 255", [&] { font.drawLeftAligned("\xE2\x82\xAC", 5, 5, 0, KTextCodec::kUtf8); }, {5, 5, 7, 7}},
        {"a character the font lacks draws nothing", [&] { font.drawLeftAligned("Z", 5, 5, 0, KTextCodec::kUtf8); },
         {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // Each case needs a frame of its own, or the box would also take in the glyphs of earlier
        // cases.
        window->beginFrame();
        c.draw();
        grab();
        int box[4];
        changedBox(box);
        EXPECT_EQ(box[0], c.box.x1) << c.name;
        EXPECT_EQ(box[1], c.box.y1) << c.name;
        EXPECT_EQ(box[2], c.box.x2) << c.name;
        EXPECT_EQ(box[3], c.box.y2) << c.name;
    }
}

TEST_F(TextWindowTest, ColourAndAlpha)
{
    KTrueText font;
    loadTiny(font);
    font.setTextColour(0, 0, 1, 1);
    font.drawLeftAligned("A", 0, 0, 0, KTextCodec::kUtf8);
    font.setTextColour(1, 1, 1, 0.5f);
    font.drawLeftAligned("A", 20, 0, 0, KTextCodec::kUtf8);
    font.setTextColour(1, 0, 0, 0);
    font.drawLeftAligned("A", 40, 0, 0, KTextCodec::kUtf8);
    grab();
    // The glyphs cover x 0 to 3, 20 to 23 and 40 to 43, and y 1 to 6, so these points, and the one
    // at 41 below, lie inside them.
    const Rgba blue = at(1, 2), half = at(21, 2);
    EXPECT_EQ(blue.r, 0);
    EXPECT_EQ(blue.b, 255);
    // Half of 255 plus half of a mid grey near 128 is about 191; the tolerance of 2 absorbs
    // rounding in the blend.
    EXPECT_NEAR(half.r, 191, 2) << "white at half alpha over grey";
    EXPECT_TRUE(isBackground(41, 2)) << "alpha 0 draws nothing";
}

TEST_F(TextWindowTest, RunsInAGroupAreDrawnAtItsEnd)
{
    KTrueText font;
    loadTiny(font);
    font.beginGroup();
    font.drawLeftAligned("A", 0, 0, 0, KTextCodec::kUtf8);
    // The colour changes while the first run is still waiting in the group. That run must keep the
    // colour it was drawn with, which the check at x 1 shows.
    font.setTextColour(0, 1, 0, 1);
    font.drawLeftAligned("A", 2, 0, 0, KTextCodec::kUtf8);
    font.endGroup();
    grab();
    EXPECT_EQ(at(1, 2).r, 255) << "first run, white";
    // The runs start at x 0 and 2 and are 4 wide, so x 1 belongs to the first alone and x 3 to
    // both. Red is 0 there only if the green run was drawn later.
    EXPECT_EQ(at(3, 2).r, 0) << "the second run lies over the first";
    EXPECT_EQ(at(3, 2).g, 255);
}

TEST_F(TextWindowTest, GlyphRunStretchesTheTextOverTheQuad)
{
    KTrueText font;
    loadTiny(font);
    // "A" is 4 wide (its advance 5) in a line 8 high: stretched over a
    // 20 x 16 quad, the glyph covers x 0..16 and y 2..14.
    const float quad[8] = {10, 10, 30, 10, 30, 26, 10, 26};
    // The quad lists its corners from the top left: top right, bottom right, bottom left. The
    // advance of 5 and the line height of 8 are what fill it, giving factors of 20 / 5 = 4 across
    // and 16 / 8 = 2 down, so the 4 x 6 glyph becomes 16 x 12. In proportion, the smaller factor 2
    // applies both ways.
    font.drawGlyphRun("A", quad, 0, false, false, false, KTextCodec::kUtf8);
    grab();
    int box[4];
    changedBox(box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 12);
    EXPECT_EQ(box[2], 26);
    EXPECT_EQ(box[3], 24);

    // Kept in proportion and centred: the 5 x 8 box scaled by 2 into 20 x 16
    // (height bound), centred horizontally: x 15..25, glyph 15..23, y 12..24.
    window->beginFrame();
    font.drawGlyphRun("A", quad, 0, false, true, true, KTextCodec::kUtf8);
    grab();
    changedBox(box);
    EXPECT_EQ(box[0], 15);
    EXPECT_EQ(box[1], 12);
    EXPECT_EQ(box[2], 23);
    EXPECT_EQ(box[3], 24);
}

TEST_F(TextWindowTest, CaretCallbackGetsTheMarkedCell)
{
    KTrueText font;
    loadTiny(font);
    // The index starts at -2, which is neither a mark used below nor the -1 for no mark, so a
    // callback that never came also shows up in the index check.
    struct Seen {
        int calls = 0;
        int index = -2;
        float cell[4] = {};
    } seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the record to
    // fill comes in through user.
    auto record = [](int index, float x1, float y1, float x2, float y2, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->calls++;
        s->index = index;
        s->cell[0] = x1, s->cell[1] = y1, s->cell[2] = x2, s->cell[3] = y2;
    };
    // The text starts at (10 + 2, 5 + 2) = (12, 7), and each "A" moves the cell on by its advance
    // of 5. The lower edge is not listed because it is y1 plus the line height of 8 in every case.
    struct Case {
        const char* text;
        int mark;
        float x1, y1, x2;
    } cases[] = {
        {"AA", 0, 12, 7, 17},    // before the first character
        {"AA", 1, 17, 7, 22},    // the second
        {"AA", 2, 22, 7, 22},    // the end: a zero-width cell
        {"", 0, 12, 7, 12},      // an empty text
        {"A\nA", 2, 12, 15, 17}, // after the line break: the next line
        {"A\n", 2, 12, 15, 12},  // after a final line break
    };
    for (const Case& c : cases) {
        // Assigning a fresh value resets the record but keeps its address, so the same user
        // pointer serves each case.
        seen = Seen();
        // Box (10, 5)-(60, 30), text offset (2, 2).
        font.drawWrappedF(c.text, 10, 5, 60, 30, 2, 2, 0, c.mark, record, &seen, KTextCodec::kUtf8);
        EXPECT_EQ(seen.calls, 1) << c.text << " mark " << c.mark;
        EXPECT_EQ(seen.index, c.mark);
        EXPECT_FLOAT_EQ(seen.cell[0], c.x1) << c.text << " mark " << c.mark;
        EXPECT_FLOAT_EQ(seen.cell[1], c.y1) << c.text << " mark " << c.mark;
        EXPECT_FLOAT_EQ(seen.cell[2], c.x2) << c.text << " mark " << c.mark;
        EXPECT_FLOAT_EQ(seen.cell[3], c.y1 + 8) << c.text << " mark " << c.mark;
    }
    seen = Seen();
    font.drawWrappedF("AA", 10, 5, 60, 30, 2, 2, 0, -1, record, &seen, KTextCodec::kUtf8);
    EXPECT_EQ(seen.calls, 0) << "no mark, no call";
    // No reset before this call: the count has to stay 0 over both drawings.
    font.drawWrappedF("AA", 10, 5, 60, 30, 2, 2, 0, 7, record, &seen, KTextCodec::kUtf8);
    EXPECT_EQ(seen.calls, 0) << "a mark past the end";
}

// One grab at the end covers every call: a font with no table loaded, a null text, a null quad,
// and a quad whose corners all coincide and so has no area to map onto.
TEST_F(TextWindowTest, DrawingWithoutGlyphsOrTextIsHarmless)
{
    KTrueText empty;
    empty.drawLeftAligned("A", 0, 0, 0);
    empty.drawWrappedF("A", 0, 0, 10, 10, 0, 0, 0, 0, nullptr, nullptr);
    KTrueText font;
    loadTiny(font);
    font.drawLeftAligned(nullptr, 0, 0, 0);
    font.drawWrapped(nullptr, 0, 10, 0, 0, 0, 0);
    font.drawGlyphRun("A", nullptr, 0, false, false, false);
    const float flat[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    font.drawGlyphRun("A", flat, 0, false, false, false);
    grab();
    EXPECT_EQ(changedCount(), 0);
}

// The baker turns a TrueType font into a table and pages the reader takes.
TEST_F(TextWindowTest, BakedTrueTypeFontDraws)
{
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(ttf))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    DataFolder data("baked");
    for (const char* ext : {"tga", "png"}) {
        const std::string base = data.file(std::string("baked_") + ext);
        // Only standard output is dropped, so error messages of the baker still appear in the test
        // log. The baker writes a table, base.ktext, and numbered pages, of which the reader is
        // given the first, base_0.
        const std::string command = std::string(VO_FONTBAKE_PATH) + " " + ttf + " 16 " + base + " --ext " + ext +
                                    " --page 128 > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        KTrueText font;
        ASSERT_TRUE(font.readGlyphTableFile((base + ".ktext").c_str(), (base + "_0." + ext).c_str())) << ext;
        // Printable ASCII has 95 characters and the range 0xA0 to 0xFF has 96. Neither reaches 180
        // alone, so both must have been baked.
        EXPECT_GT(font.glyphCount(), 180) << "ASCII and Latin-1";
        EXPECT_GT(font.pageCount(), 1) << "a small page forces more pages";
        EXPECT_NE(font.findGlyph(0xE9), nullptr);
        EXPECT_GT(font.getHeight(), 14);
        EXPECT_NE(font.kerning('A', 'V'), 0) << "kerning pairs come along";
        window->beginFrame();
        font.setTextColour(1, 1, 1, 1);
        font.drawLeftAligned("Hi", 4, 4, 0, KTextCodec::kUtf8);
        grab();
        int box[4];
        changedBox(box);
        // Exact pixels depend on the installed font, so the glyphs are held to bounds instead: not
        // left of or above the start point and no lower than one line. An empty box of -1 fails
        // here too.
        EXPECT_GE(box[0], 4) << ext;
        EXPECT_GE(box[1], 4) << ext;
        EXPECT_LE(box[3], 4 + font.getHeight()) << ext;
        EXPECT_GT(changedCount(), 20) << ext;
    }
    // Bad arguments are refused.
    EXPECT_NE(std::system((std::string(VO_FONTBAKE_PATH) + " " + ttf + " 0 x 2> /dev/null").c_str()), 0);
    // A font path that does not exist must give a non-zero exit status. The error text is expected
    // here, so standard error is dropped.
    EXPECT_NE(std::system((std::string(VO_FONTBAKE_PATH) + " /nonexistent.ttf 12 " + data.file("x") +
                           " 2> /dev/null").c_str()),
              0);
}
