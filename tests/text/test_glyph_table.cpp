// The ".ktext" reader on good and broken tables and files, and the measuring
// that text layout rests on: advances, kerning, wrapping, caret positions and
// the text encodings.

#include "TextTest.h"

#include "KTextCodec.h"

using namespace text_test;

namespace {

// Tests KTrueText without a window or an engine: tables come from strings or from files in a temp
// data folder, and lookups, log text and measured sizes are compared with numbers worked out from
// the tiny font. A bad line costs only itself, a bad header refuses the whole table. Page sizes
// are known only once pictures arrive, so glyphs that parsed well can still be dropped then. The
// log, the current encoding and the collected characters are shared between fonts, so tests mark
// the log before a call and mostly pass the encoding.
bool parse(KTrueText& font, const std::string& text)
{
    return font.parseGlyphTable(text.data(), text.size(), "case");
}

// The mark is the log's length before the call under test. A log that has not grown gives an empty
// string, so substr never starts past the end.
std::string logSince(size_t mark)
{
    const std::string all = KSystem::logText();
    return mark < all.size() ? all.substr(mark) : std::string();
}

}  // namespace

TEST(GlyphTable, ReadsHeaderGlyphsAndKerning)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, tinyTable()));
    EXPECT_EQ(font.getHeight(), 8);
    EXPECT_EQ(font.getAscent(), 6);
    EXPECT_EQ(font.glyphCount(), 5);
    const KTrueTextGlyph* b = font.findGlyph('B');
    ASSERT_NE(b, nullptr);
    // Read from "g 66 0 4 0 4 6 0 1 5": after the code point and the page come x 4, y 0 and the
    // size 4x6, and the line ends with yOffset 1 and advance 5.
    EXPECT_EQ(b->x, 4);
    EXPECT_EQ(b->w, 4);
    EXPECT_EQ(b->yOffset, 1);
    EXPECT_EQ(b->advance, 5);
    ASSERT_NE(font.findGlyph(8364), nullptr) << "code points past 255";
    EXPECT_EQ(font.findGlyph('Z'), nullptr);
    EXPECT_EQ(font.kerning('A', 'B'), -1);
    // Kerning belongs to an ordered pair: "A" then "B" is not "B" then "A".
    EXPECT_EQ(font.kerning('B', 'A'), 0);
}

// Each broken line is skipped on its own; the good glyph after it survives.
struct BadLineCase {
    const char* name;
    const char* line;
};

// Most of these lines try to define 67, "C", so finding no "C" afterwards shows that no half-read
// glyph was kept.
const BadLineCase kBadLines[] = {
    {"unknown record", "x 1 2 3"},
    {"too few fields", "g 67 0 0 0 4"},
    {"too many fields", "g 67 0 0 0 4 6 0 1 5 9"},
    {"not a number", "g 67 0 0 zero 4 6 0 1 5"},
    {"page beyond the header's count", "g 67 3 0 0 4 6 0 1 5"},
    {"negative size", "g 67 0 0 0 -4 6 0 1 5"},
    {"code point zero", "g 0 0 0 0 4 6 0 1 5"},
    {"code point past Unicode", "g 1114112 0 0 0 4 6 0 1 5"},
    {"number past 32 bits", "g 67 0 99999999999999999999 0 4 6 0 1 5"},
    {"kerning without amount", "k 65 66"},
    {"binary garbage", "\x01\x02\xff\xfe"},
};

TEST(GlyphTable, BadLinesAreSkippedAndLoggedOnce)
{
    for (const BadLineCase& c : kBadLines) {
        const std::string text = std::string("ktext 1 8 6 1\n") + c.line + "\ng 68 0 0 0 4 6 0 1 5\n";
        const size_t mark = KSystem::logText().size();
        KTrueText font;
        // Skipped lines do not make the parse fail; only the log tells of them.
        EXPECT_TRUE(parse(font, text)) << c.name;
        EXPECT_EQ(font.glyphCount(), 1) << c.name;
        EXPECT_NE(font.findGlyph('D'), nullptr) << c.name;
        EXPECT_EQ(font.findGlyph('C'), nullptr) << c.name;
        EXPECT_NE(logSince(mark).find("1 bad lines skipped (first at line 2)"), std::string::npos) << c.name;
    }
}

TEST(GlyphTable, TablesWithoutAUsableHeaderAreRefused)
{
    // Several of these carry a well-formed glyph line, so the count of 0 below shows that nothing
    // is kept from a refused table.
    const char* const cases[] = {
        "",
        "# only a comment\n",
        "g 65 0 0 0 4 6 0 1 5\n",             // glyphs before any header
        "ktext 2 8 6 1\ng 65 0 0 0 4 6 0 1 5\n",  // a version we do not know
        "ktext 1 8 6 0\ng 65 0 0 0 4 6 0 1 5\n",  // no pages
        "ktext 1 8 6 1000\n",                  // absurd page count
        "\x89PNG\r\n\x1a\n",                   // a picture handed as a table
    };
    for (const char* text : cases) {
        KTrueText font;
        EXPECT_FALSE(parse(font, text)) << text;
        EXPECT_EQ(font.glyphCount(), 0);
    }
}

TEST(GlyphTable, RepeatedCodePointKeepsTheFirstGlyph)
{
    KTrueText font;
    // The second record for 65 differs in x and advance; an advance of 5, not 9, shows which one
    // was kept.
    ASSERT_TRUE(parse(font, "ktext 1 8 6 1\ng 65 0 0 0 4 6 0 1 5\ng 65 0 4 0 4 6 0 1 9\n"));
    EXPECT_EQ(font.glyphCount(), 1);
    EXPECT_EQ(font.findGlyph('A')->advance, 5);
}

TEST(GlyphTable, GlyphsOutsideTheirPageAreDropped)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, "ktext 1 8 6 1\ng 65 0 0 0 4 6 0 1 5\ng 66 0 14 0 4 6 0 1 5\ng 67 0 0 12 4 6 0 1 5\n"));
    // Nothing is dropped yet, because the page's size is still unknown. On the 16x16 page B would
    // end at x 14 + 4 = 18 and C at y 12 + 6 = 18.
    EXPECT_EQ(font.glyphCount(), 3);
    font.setPage(0, tinyPage());  // 16x16: B runs off the right, C off the bottom
    EXPECT_EQ(font.glyphCount(), 1);
    EXPECT_NE(font.findGlyph('A'), nullptr);
    EXPECT_EQ(font.findGlyph('B'), nullptr);
}

TEST(GlyphTableFile, ReadsTheTableAndItsNumberedPages)
{
    DataFolder data("table_pages");
    // Two pages: A on page 0, B on page 1, found as "_1" next to "_0".
    data.write("fonts/two.ktext", "ktext 1 8 6 2\ng 65 0 0 0 4 6 0 1 5\ng 66 1 4 0 4 6 0 1 5\n");
    data.write("fonts/two_0.tga", tinyPageTga());
    data.write("fonts/two_1.tga", tinyPageTga());
    KTrueText font;
    // Only the first page's path is given; the header's page count tells how many more to look
    // for.
    EXPECT_TRUE(font.readGlyphTableFile("fonts/two.ktext", "fonts/two_0.tga"));
    EXPECT_EQ(font.pageCount(), 2);
    EXPECT_EQ(font.glyphCount(), 2);
}

TEST(GlyphTableFile, MissingFilesAreLoggedAndSkipped)
{
    DataFolder data("table_missing");
    data.write("fonts/two.ktext", "ktext 1 8 6 2\ng 65 0 0 0 4 6 0 1 5\ng 66 1 4 0 4 6 0 1 5\n");
    data.write("fonts/two_0.tga", tinyPageTga());
    data.write("fonts/broken_0.tga", "not a picture at all");
    data.write("fonts/broken.ktext", "ktext 1 8 6 1\ng 65 0 0 0 4 6 0 1 5\n");

    // One font object serves all the reads below, so each call must also replace what the call
    // before it left.
    KTrueText font;
    size_t mark = KSystem::logText().size();
    EXPECT_FALSE(font.readGlyphTableFile("fonts/none.ktext", "fonts/none_0.tga"));
    EXPECT_NE(logSince(mark).find("cannot read font fonts/none.ktext"), std::string::npos);

    // Page 1 is missing: its glyph goes, page 0's stays.
    mark = KSystem::logText().size();
    // A missing page is no failure as long as some glyph can still be drawn.
    EXPECT_TRUE(font.readGlyphTableFile("fonts/two.ktext", "fonts/two_0.tga"));
    EXPECT_NE(font.findGlyph('A'), nullptr);
    EXPECT_EQ(font.findGlyph('B'), nullptr);
    EXPECT_NE(logSince(mark).find("1 of 2 page pictures missing"), std::string::npos);

    // A page that is no picture: no glyph can be drawn.
    EXPECT_FALSE(font.readGlyphTableFile("fonts/broken.ktext", "fonts/broken_0.tga"));
    EXPECT_EQ(font.glyphCount(), 0);

    // A first page path without the "_0" shape gives page 0 only.
    EXPECT_TRUE(font.readGlyphTableFile("fonts/two.ktext", "fonts/two_0.tga"));
    data.write("fonts/page.tga", tinyPageTga());
    // "page.tga" has no number to count up from, so page 1 is not found and "B" goes with it.
    EXPECT_TRUE(font.readGlyphTableFile("fonts/two.ktext", "fonts/page.tga"));
    EXPECT_EQ(font.glyphCount(), 1);
}

TEST(GlyphTableFile, ReportsCharactersTheGameNeedsButTheFontLacks)
{
    DataFolder data("table_lacks");
    data.write("f.ktext", tinyTable());
    data.write("f_0.tga", tinyPageTga());
    const char* sets[] = {"ABCD", nullptr};
    // Must come before the font is read, as the check runs during the read. The list ends with a
    // null pointer. The tiny font has A and B but not C and D: 2 of 4 are missing.
    KTrueText::collectCodePoints(sets);
    EXPECT_EQ(KTrueText::collectedCount(), 4);
    const size_t mark = KSystem::logText().size();
    KTrueText font;
    EXPECT_TRUE(font.readGlyphTableFile("f.ktext", "f_0.tga"));
    EXPECT_NE(logSince(mark).find("no glyph for 2 of the game's 4 characters"), std::string::npos);
    KTrueText::collectCodePoints(nullptr);
}

// ---- measuring ----

TEST(TextMeasure, AdvancesSpacingAndKerning)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, tinyTable()));
    struct Case {
        const char* text;
        float spacing;
        int maxChars;
        float width;
    } cases[] = {
        {"A", 0, -1, 5},
        {"AA", 0, -1, 10},
        {"AB", 0, -1, 9},  // kerned
        {"BA", 0, -1, 10},
        {"A A", 0, -1, 13},
        {"AA", 2, -1, 14},  // spacing after every character
        {"AAAA", 0, 2, 10},
        {"AZA", 0, -1, 10},  // a character the font lacks takes no room
        {"", 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font.measure(c.text, c.spacing, KTextCodec::kUtf8, c.maxChars), c.width) << c.text;
}

TEST(TextMeasure, WrappedHeightCountsLines)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, tinyTable()));
    struct Case {
        const char* text;
        float width;
        int lines;
    } cases[] = {
        {"AAA", 100, 1},
        {"AAA AAA", 100, 1},
        {"AAA AAA", 20, 2},   // breaks at the blank
        {"AAAAAAAA", 20, 2},  // a word too long for the line breaks inside it
        {"A\nA", 100, 2},
        {"A\n\nA", 100, 3},
        {"", 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font.measureWrappedHeight(c.text, c.width, 0, 0, 0, KTextCodec::kUtf8), c.lines * 8.0f)
            << c.text;
    font.setLineSpacing(2);
    // The spacing is added to every line, the last one too: 2 * (8 + 2) = 20.
    EXPECT_FLOAT_EQ(font.measureWrappedHeight("A\nA", 100, 0, 0, 0, KTextCodec::kUtf8), 20);
    // An explicit line height replaces both the font's height and its spacing: 2 * 12 = 24.
    EXPECT_FLOAT_EQ(font.measureWrappedHeight("A\nA", 100, 0, 0, 12, KTextCodec::kUtf8), 24) << "explicit height";
}

TEST(TextMeasure, CharacterIndexAtAnX)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, tinyTable()));
    // The index changes at the middle of a letter: with an advance of 5, x 2 is still before the
    // first "A" and x 3 is after it; 14 is past the third middle at 12.5. An x outside 0 to the
    // width of 100 gives -1.
    EXPECT_EQ(font.characterIndexAt("AAA", 0, 100, 0, KTextCodec::kUtf8), 0);
    EXPECT_EQ(font.characterIndexAt("AAA", 2, 100, 0, KTextCodec::kUtf8), 0);
    EXPECT_EQ(font.characterIndexAt("AAA", 3, 100, 0, KTextCodec::kUtf8), 1);
    EXPECT_EQ(font.characterIndexAt("AAA", 14, 100, 0, KTextCodec::kUtf8), 3);
    EXPECT_EQ(font.characterIndexAt("AAA", 60, 100, 0, KTextCodec::kUtf8), 3) << "past the end: the end";
    EXPECT_EQ(font.characterIndexAt("AAA", -1, 100, 0, KTextCodec::kUtf8), -1);
    EXPECT_EQ(font.characterIndexAt("AAA", 101, 100, 0, KTextCodec::kUtf8), -1);
}

TEST(TextMeasure, EveryEncodingReadsTheSameCharacters)
{
    KTrueText font;
    ASSERT_TRUE(parse(font, tinyTable()));
    // "Aé€" in each encoding, NUL-terminated in the encoding's unit size.
    const uint32_t codePoints[] = {'A', 233, 8364};
    // Runs over the encodings by their numeric values, from kUtf8 up to kUtf32.
    for (int enc = KTextCodec::kUtf8; enc <= KTextCodec::kUtf32; enc++) {
        // Zeroed, and the encoder is told of 4 bytes less than remain, so a terminator is left
        // even for the 4-byte units of UTF-32.
        char buffer[64] = {};
        int used = 0;
        for (uint32_t cp : codePoints)
            used += KTextCodec::encode(cp, enc, buffer + used, static_cast<int>(sizeof(buffer)) - used - 4);
        EXPECT_EQ(KTrueText::countCharacters(buffer, enc), 3) << "encoding " << enc;
        // 5 + 4 + 4 for "A", "é" and "€"; a wrongly decoded character would be missing from the
        // font and add nothing.
        EXPECT_FLOAT_EQ(font.measure(buffer, 0, enc), 13) << "encoding " << enc;
    }
    const char latin1[] = {'A', static_cast<char>(233), 0};
    EXPECT_EQ(KTrueText::countCharacters(latin1, KTextCodec::kAnsi), 2);
    EXPECT_FLOAT_EQ(font.measure(latin1, 0, KTextCodec::kAnsi), 9);
    // The current encoding serves -1.
    KTrueText::setEncoding(KTextCodec::kUtf8);
    // The two bytes C3 A9 are one "é" in UTF-8 but two characters in the 8-bit encoding, so the
    // same string counts 2 here and 3 below.
    EXPECT_EQ(KTrueText::countCharacters("A\xC3\xA9"), 2);
    KTrueText::setEncoding(KTextCodec::kAnsi);
    EXPECT_EQ(KTrueText::countCharacters("A\xC3\xA9"), 3);
}

TEST(TextMeasure, BrokenUtf16EndsAtItsTerminator)
{
    // An unpaired high surrogate right before the NUL must not read past it.
    const uint16_t units[] = {'A', 0xD800, 0};
    EXPECT_EQ(KTrueText::countCharacters(reinterpret_cast<const char*>(units), KTextCodec::kUtf16), 2);
}
