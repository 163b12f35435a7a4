// The font list fonts.cfg (font lines, aliases, comments) and the
// redirection of font numbers.

#include "TextTest.h"

#include "VoEngine.h"
#include "VoFont.h"
#include "VoFontGenerator.h"

using namespace text_test;

namespace {

// Checks two steps from a font number to a font, each with a table of cases. The first test parses
// fonts.cfg text into the generator's records and compares them one by one; the second fills the
// engine's font and redirection lists by hand and asks findFont. No files are read, so the records
// and pointers come from the text and lists given here alone.
struct Expected {
    int number;
    const char* name;
    int size;
    int spacing;
    // -1 for a font with files of its own, otherwise the number of the font whose files an alias
    // uses.
    int source;
};

struct ConfigCase {
    const char* name;
    const char* text;
    std::vector<Expected> fonts;  // in list order
};

// Font lines and numeric aliases take the next number, while comments, empty lines and malformed
// aliases take none. Aliases are recorded after all font lines: Title is 1, "=1" takes 2 and Body
// is 3, so the list reads 1, 3, 2. An alias to a missing font still uses up its number, which is
// why B is 3 after "=7". Size defaults to 10 and spacing to 0.
const ConfigCase kConfigCases[] = {
    {"name, size and spacing", "Title=24/4\n", {{1, "Title", 24, 4, -1}}},
    {"name alone", "Body\n", {{1, "Body", 10, 0, -1}}},
    {"spacing before size", "Title/4=24\n", {{1, "Title", 24, 4, -1}}},
    {"size that is no number", "Arial=big\n", {{1, "Arial", 10, 0, -1}}},
    {"size with a blank", "Arial=12 \n", {{1, "Arial", 10, 0, -1}}},
    {"empty size", "Arial=\n", {{1, "Arial", 10, 0, -1}}},
    {"blanks stay in the name", "My Font =12\n", {{1, "My Font ", 12, 0, -1}}},
    {"comment, font, empty, alias, font",
     "; fonts\nTitle=24/4\n\n=1\nBody\n",
     {{1, "Title", 24, 4, -1}, {3, "Body", 10, 0, -1}, {2, "Title", 24, 4, 1}}},
    {"alias that is no number takes no number", "A\n=x\nB\n", {{1, "A", 10, 0, -1}, {2, "B", 10, 0, -1}}},
    {"alias with a blank takes no number", "A\n= 1\nB\n", {{1, "A", 10, 0, -1}, {2, "B", 10, 0, -1}}},
    {"alias of a font further down", "=2\nB=8\n", {{2, "B", 8, 0, -1}, {1, "B", 8, 0, 2}}},
    {"alias of a missing font registers nothing", "A\n=7\nB\n", {{1, "A", 10, 0, -1}, {3, "B", 10, 0, -1}}},
    {"alias of an alias keeps the original files",
     "A\n=1\n=2\n",
     {{1, "A", 10, 0, -1}, {2, "A", 10, 0, 1}, {3, "A", 10, 0, 1}}},
    {"alias of itself registers nothing", "A\n=2\n", {{1, "A", 10, 0, -1}}},
    {"sizes and spacings past 16 bits are clamped", "A=70000/90000\n", {{1, "A", 32767, 32767, -1}}},
    {"negative spacing", "A/-3\n", {{1, "A", 10, -3, -1}}},
    {"CR LF lines", "A=9\r\nB\r\n", {{1, "A", 9, 0, -1}, {2, "B", 10, 0, -1}}},
};

}  // namespace

TEST(FontsConfig, LinesAliasesAndComments)
{
    VoEngine engine;
    for (const ConfigCase& c : kConfigCases) {
        // A new generator for each case, so its list starts empty.
        VoFontGenerator generator(&engine);
        generator.parseFontsConfig(c.text, generator.fonts);
        // Has to stop the test on a mismatch, as the loop below indexes the expected records by
        // the parsed count.
        ASSERT_EQ(generator.fonts.count, static_cast<int>(c.fonts.size())) << c.name;
        for (int i = 0; i < generator.fonts.count; i++) {
            const VoFontGenerator::FontData* f = generator.fonts[i];
            const Expected& e = c.fonts[static_cast<size_t>(i)];
            EXPECT_EQ(f->number, e.number) << c.name << " record " << i;
            EXPECT_STREQ(f->name, e.name) << c.name << " record " << i;
            // Compares pointers, not text: the name must be the engine's one interned copy.
            EXPECT_EQ(f->name, engine.intern(e.name)) << c.name << " interned";
            EXPECT_EQ(f->size, e.size) << c.name << " record " << i;
            EXPECT_EQ(f->lineSpacing, e.spacing) << c.name << " record " << i;
            EXPECT_EQ(f->source, e.source) << c.name << " record " << i;
        }
    }
}

// ---- redirection ----

TEST(FontRedirection, RedirectionsAndTheirBoundedChains)
{
    VoEngine engine;
    // Fonts 1, 2 and 4 exist; 3 and 5 do not.
    VoFont fonts[3];
    VoFont* f1 = &fonts[0];
    VoFont* f2 = &fonts[1];
    VoFont* f4 = &fonts[2];
    engine.fonts.setAt(1, f1);
    engine.fonts.setAt(2, f2);
    engine.fonts.setAt(4, f4);
    // Stretches the list over 5 without a font there, so 5 is a missing font while 6 lies past the
    // end.
    engine.fonts.setAt(5, nullptr);
    struct Case {
        const char* name;
        // Entry n says where font n leads, even if font n exists: {0, 0, 4} sends 2 to 4. In {0,
        // 0, 3, 5, 0, 1} the search goes 2, 3, 5, 1 and ends at f1. The loop 3, 5, 3 must give up
        // and return null.
        std::vector<int> redirects;  // index: font number
        int number;
        VoFont* expected;
    } cases[] = {
        {"no redirections", {}, 2, f2},
        {"0 is font 1", {}, 0, f1},
        {"negative", {}, -1, nullptr},
        {"past the list", {}, 6, nullptr},
        {"missing font without redirection", {}, 3, nullptr},
        {"redirected to an existing font", {0, 0, 4}, 2, f4},
        {"zero and negative mean none", {0, 0, 0, -4}, 3, nullptr},
        {"through a missing font", {0, 0, 3, 4}, 2, f4},
        {"chain of missing fonts", {0, 0, 3, 5, 0, 1}, 2, f1},
        {"loop of missing fonts", {0, 0, 0, 5, 0, 3}, 3, nullptr},
        {"chain leaving the list", {0, 0, 0, 5, 0, 40}, 3, nullptr},
        {"chain ending in no redirection", {0, 0, 0, 5, 0, 0}, 3, nullptr},
    };
    for (const Case& c : cases) {
        // Drops the entries of the case before, which a shorter list would leave in place.
        engine.fontRedirects.count = 0;
        for (size_t i = 0; i < c.redirects.size(); i++)
            engine.fontRedirects.setAt(static_cast<int>(i), c.redirects[i]);
        EXPECT_EQ(engine.findFont(c.number), c.expected) << c.name;
    }
    // Without redirections getFont looks at font 2 itself, which exists but was never loaded.
    engine.fontRedirects.count = 0;
    EXPECT_EQ(engine.getFont(2), nullptr) << "a font not loaded has no renderer";
}
