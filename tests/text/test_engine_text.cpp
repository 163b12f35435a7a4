// The engine's text operations read back from the frame and counted in text
// runs: the outline at the four diagonals, colours with alpha 0, the outline
// passes of the text boxes, vertical centring, and the text-scale rule.

#include "TextTest.h"

#include "KTextCodec.h"
#include "VoEngine.h"
#include "VoGame.h"

using namespace text_test;

namespace {

// Draws through the engine into the small test window and judges the result by the bounds and
// colours of the changed pixels and by how far KTrueText's run counter moved. Each test starts
// with the tiny font, UTF-8 text and the screen size set to the window's. Where a test measures
// pixels several times, it begins a new frame in between so that earlier drawing does not count.
// Text scale, screen offset, caret callback and encoding are put back after each test, since the
// next one relies on their defaults.
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
// White with alpha 0: a pass must be left out because of its alpha, not its colour.
const float kClear[4] = {1, 1, 1, 0};
const float kWhite[4] = {1, 1, 1, 1};

class EngineTextTest : public TextWindowTest {
protected:
    void SetUp() override
    {
        TextWindowTest::SetUp();
        KTrueText::setEncoding(KTextCodec::kUtf8);
        loadTiny(font);
        screenFullWidth = kWidth;
        screenHeight = kHeight;
    }
    void TearDown() override
    {
        textScale = 1;
        screenOffsetX = 0;
        VoEngine::caretDrawer = nullptr;
        KTrueText::setEncoding(KTextCodec::kAnsi);
        TextWindowTest::TearDown();
    }

    // Text runs one call draws.
    template <typename F>
    long long runs(F draw)
    {
        // The counter keeps rising over draws, so only the difference belongs to this call.
        const long long before = KTrueText::runsDrawn;
        draw();
        return KTrueText::runsDrawn - before;
    }

    // Right and bottom are exclusive: a 4x6 glyph at (10, 11) gives 10, 11, 14, 17. The frame is
    // read here, so call it after drawing and before the next beginFrame.
    void expectBox(int x1, int y1, int x2, int y2, const char* what)
    {
        grab();
        int box[4];
        changedBox(box);
        EXPECT_EQ(box[0], x1) << what;
        EXPECT_EQ(box[1], y1) << what;
        EXPECT_EQ(box[2], x2) << what;
        EXPECT_EQ(box[3], y2) << what;
    }

    VoEngine engine;
    KTrueText font;
};

}  // namespace

TEST_F(EngineTextTest, DrawTextOutlinesAtTheFourDiagonals)
{
    // Four outline copies and one fill make five runs.
    EXPECT_EQ(runs([&] { engine.drawText(&font, "A", 0, 0, 10, 10, 0, 0, kRed, kGreen); }), 5);
    grab();
    // The glyph is (10, 11)-(14, 17); its copies one unit off diagonally.
    int box[4];
    changedBox(box);
    EXPECT_EQ(box[0], 9);
    EXPECT_EQ(box[1], 10);
    EXPECT_EQ(box[2], 15);
    EXPECT_EQ(box[3], 18);
    // Each of the four probes lies in just one copy, so a missing diagonal fails under its own
    // name. The grey background has no channel at 255.
    EXPECT_EQ(at(9, 10).r, 255) << "up-left copy";
    EXPECT_EQ(at(14, 10).r, 255) << "up-right copy";
    EXPECT_EQ(at(9, 17).r, 255) << "down-left copy";
    EXPECT_EQ(at(14, 17).r, 255) << "down-right copy";
    // The fill and all four copies cover this pixel; pure green shows that the fill is drawn last.
    EXPECT_EQ(at(12, 13).g, 255) << "the fill over the outline";
    EXPECT_EQ(at(12, 13).r, 0);
}

TEST_F(EngineTextTest, DrawTextPassesByColourAndAlignment)
{
    struct Case {
        const char* name;
        int align;
        const float* outline;
        const float* fill;
        long long runs;
    } cases[] = {
        {"fill only", 0, kClear, kWhite, 1},
        {"outline and fill", 0, kRed, kWhite, 5},
        {"outline only", 0, kRed, kClear, 4},
        {"nothing visible", 0, kClear, kClear, 0},
        {"no colours", 0, nullptr, nullptr, 0},
        {"centred", 2, kRed, kWhite, 5},
        {"right alignment is not drawn", 1, kRed, kWhite, 0},
    };
    for (const Case& c : cases) {
        // A fresh frame for each case, or the pixels of the case before would hide one that draws
        // nothing.
        window->beginFrame();
        EXPECT_EQ(runs([&] { engine.drawText(&font, "A", c.align, c.align, 32, 10, 0, 0, c.outline, c.fill); }), c.runs)
            << c.name;
        grab();
        EXPECT_EQ(changedCount() == 0, c.runs == 0) << c.name;
    }
    window->beginFrame();
    engine.drawText(&font, "AA", 2, 2, 32, 10, 0, 0, kClear, kWhite);
    // "AA" is 10 wide, so it starts at 32 - 5 = 27. The second glyph covers 32 to 36; the last
    // unit of its advance stays empty.
    expectBox(27, 11, 36, 17, "centred on x");
}

TEST_F(EngineTextTest, TextBoxOutlinePassesFollowTheThickness)
{
    struct Case {
        int thickness;
        const float* outline;
        long long runs;
    } cases[] = {
        {0, kRed, 9 + 1},  // taken as 1
        {1, kRed, 9 + 1},
        {2, kRed, 25 + 1},
        {2, kClear, 1},
    };
    // The outline fills a square of copies, (2t + 1) squared for thickness t: 9 for 1 and 25 for
    // 2, plus one run for the fill. An outline with alpha 0 drops all its copies whatever the
    // thickness.
    for (const Case& c : cases) {
        EXPECT_EQ(runs([&] { engine.drawTextBox(&font, "A", -1, 10, 60, 10, c.outline, kWhite, 0, c.thickness); }),
                  c.runs)
            << "thickness " << c.thickness;
        EXPECT_EQ(runs([&] {
                      engine.drawTextBoxCentered(&font, "A", -1, 10, 60, 10, c.outline, kWhite, 0, c.thickness);
                  }),
                  c.runs)
            << "centred, thickness " << c.thickness;
    }
    window->beginFrame();
    engine.drawTextBox(&font, "A", -1, 10, 60, 10, kRed, kWhite, 0, 2);
    // The glyph (10, 11)-(14, 17) grown by 2 on each side.
    expectBox(8, 9, 16, 19, "thickness 2 reaches two units out");
}

TEST_F(EngineTextTest, TextBoxesWrapAndCentre)
{
    engine.drawTextBox(&font, "AA AA", -1, 0, 12, 0, kClear, kWhite, 0, 0);
    // "AA" takes 10 of the 12 units, so the second word wraps. Its line starts at 8 and its glyphs
    // end at 8 + 7 = 15.
    expectBox(0, 1, 9, 15, "two lines between 0 and 12");

    // Two lines (16 high) centred on y 24 start at 16; "A" centred between 0 and 65.
    window->beginFrame();
    engine.drawTextBoxCentered(&font, "A\nA", -1, 0, 65, 24, kClear, kWhite, 0, 0);
    expectBox(30, 17, 34, 31, "centred both ways");

    window->beginFrame();
    // The last argument limits the characters drawn; the other boxes leave it out and draw the
    // whole text.
    engine.drawTextBox(&font, "AAAA", -1, 0, 60, 0, kClear, kWhite, 0, 0, 1);
    expectBox(0, 1, 4, 7, "the first character only");
}

TEST_F(EngineTextTest, HalfTextScaleKeepsPositionsAndDoublesTheGlyphs)
{
    textScale = 0.5f;
    // At (0, 0) the text is drawn at (16, 12) under a view zoomed by 2 about
    // the centre (32, 24): the glyph (0, 1)-(4, 7) lands at (0, 2)-(8, 14).
    engine.drawText(&font, "A", 0, 0, 0, 0, 0, 0, kClear, kWhite);
    expectBox(0, 2, 8, 14, "text at the origin");
    EXPECT_FLOAT_EQ(window->view[3], 1) << "the view is restored";
    EXPECT_FLOAT_EQ(window->view[0], 0);

    window->beginFrame();
    engine.drawText(&font, "A", 0, 0, 32, 24, 0, 0, kClear, kWhite);
    expectBox(32, 26, 40, 38, "text at the centre stays there");

    window->beginFrame();
    // The offset is in screen units and is not doubled with the glyphs: the box moves left by 8,
    // from 32 to 24.
    screenOffsetX = 8;
    engine.drawText(&font, "A", 0, 0, 32, 24, 0, 0, kClear, kWhite);
    expectBox(24, 26, 32, 38, "the offset of a narrowed screen");
    screenOffsetX = 0;

    window->beginFrame();
    // The quad stretches the text's 5x8 cell to 20x16, four times across and twice down, so the
    // glyph (0, 1)-(4, 7) lands at (0, 2)-(16, 14). The text scale must not change that.
    const float quad[8] = {0, 0, 20, 0, 20, 16, 0, 16};
    engine.drawTextQuad(&font, "A", quad, 0, false, false, false);
    expectBox(0, 2, 16, 14, "a quad keeps its place on the screen");
}

TEST_F(EngineTextTest, CaretDrawingTakesScaledSizes)
{
    struct Seen {
        int index = -1;
        float x1 = 0, y1 = 0;
    };
    // The callback captures nothing, so it can reach this record only because it is static; the
    // reset below clears what an earlier run left.
    static Seen seen;
    seen = Seen();
    VoEngine::caretDrawer = [](int index, float x1, float y1, float, float, void* box) {
        seen.index = index;
        seen.x1 = x1;
        seen.y1 = y1;
        // The caller's pointer must arrive unchanged.
        EXPECT_EQ(box, &seen);
    };
    engine.drawTextWithCallback(&font, "AA", 0, 0, 64, 48, 4, 4, 0, 1, &seen);
    EXPECT_EQ(seen.index, 1);
    // Caret 1 stands after the first "A": the start 4 plus its advance 5.
    EXPECT_FLOAT_EQ(seen.x1, 9);
    EXPECT_FLOAT_EQ(seen.y1, 4);

    // At half scale the rectangle moves toward the centre and the sizes
    // halve, so on the screen the caret stands where it did.
    textScale = 0.5f;
    engine.drawTextWithCallback(&font, "AA", 0, 0, 64, 48, 4, 4, 0, 0, &seen);
    EXPECT_EQ(seen.index, 0);
    // The left edge moves to 32 - 32 / 2 = 16 and the inset of 4 halves to 2, giving 18; for y it
    // is 12 + 2 = 14. Zoomed by 2 about the centre, both come back to 4.
    EXPECT_FLOAT_EQ(seen.x1, 18);
    EXPECT_FLOAT_EQ(seen.y1, 14);
}

TEST_F(EngineTextTest, NoFontOrTextDrawsNothing)
{
    // Each call lacks its font, its text or its quad. They share one count, so a single run from
    // any of them fails the test.
    EXPECT_EQ(runs([&] {
                  engine.drawText(nullptr, "A", 0, 0, 0, 0, 0, 0, kRed, kWhite);
                  engine.drawText(&font, nullptr, 0, 0, 0, 0, 0, 0, kRed, kWhite);
                  engine.drawTextBox(nullptr, "A", -1, 0, 10, 0, kRed, kWhite, 0, 1);
                  engine.drawTextBoxCentered(&font, nullptr, -1, 0, 10, 0, kRed, kWhite, 0, 1);
                  engine.drawTextQuad(&font, "A", nullptr, 0, false, false, false);
                  engine.drawTextWithCallback(nullptr, "A", 0, 0, 10, 10, 0, 0, 0, 0, nullptr);
              }),
              0);
    grab();
    EXPECT_EQ(changedCount(), 0);
}
