// The text box of "KUIEdit_" elements: editing by window events (a table of
// event runs), the byte limit of wide characters, set_input_text's cut, the
// box placement, the blink, and frames showing the caret and the centring.

#include "SceneTest.h"

#include "KTextCodec.h"
#include "VoTextInput.h"

#include <cstring>

using namespace vo_scene_test;

namespace {

// What a test sends the box, as the window would.
struct Ev {
    int type;   // K_EVENT_*
    int value;  // code point, key index or press x
    // Used for presses only. 1 is the button that places the caret; the "secondary press" row
    // sends 2, which leaves it alone.
    int button = 1;
};
Ev ch(int c) { return {K_EVENT_CHAR, c}; }
Ev key(int k) { return {K_EVENT_KEY_PRESS, k}; }
Ev press(int x, int button = 1) { return {K_EVENT_MOUSE_PRESS, x, button}; }

constexpr int kLeft = VoTextInput::kKeyLeft, kRight = VoTextInput::kKeyRight,
              kBack = VoTextInput::kKeyBackspace, kDel = VoTextInput::kKeyDelete;

class TextInputTest : public SceneTest {
protected:
    // The tests type and compare UTF-8, where "é" takes two bytes and "€" three. The encoding is a
    // static setting shared by all fonts, so TearDown puts the ANSI one back for the tests that
    // follow.
    void SetUp() override
    {
        SceneTest::SetUp();
        KTrueText::setEncoding(KTextCodec::kUtf8);
    }
    void TearDown() override
    {
        // The content only borrows the dimming picture, so its pointer is cleared before the
        // picture is deleted. The test for content covers a SetUp that did not get as far as
        // making one.
        if (content)
            content->dimmingPicture = nullptr;
        delete dimming;
        dimming = nullptr;
        KTrueText::setEncoding(KTextCodec::kAnsi);
        SceneTest::TearDown();
    }

    // Font 1: solid 4x6 blocks advancing 5 for the printable ASCII range,
    // 127, "é", "€" and one private-use character; the blank draws nothing.
    void installFont()
    {
        std::string table = "ktext 1 6 6 1\n";
        for (int c = 33; c <= 127; c++)
            table += "g " + std::to_string(c) + " 0 0 0 4 6 0 0 5\n";
        // 127 and the private-use character have glyphs on purpose. When the box refuses them, the
        // reason is its own rule and not a gap in the font; 0x2603 is the one left out to test
        // that gap.
        for (int c : {0xE9, 0x20AC, 0xE000})
            table += "g " + std::to_string(c) + " 0 0 0 4 6 0 0 5\n";
        // The blank has no size but still advances 5, so it moves the caret without leaving
        // pixels.
        table += "g 32 0 0 0 0 0 0 0 5\n";
        KTrueText* t = new KTrueText();
        // A failed ASSERT here leaves only this helper, not the test that called it. That is why
        // callers check HasFatalFailure() afterwards.
        ASSERT_TRUE(t->parseGlyphTable(table.data(), table.size(), "box"));
        KGraphic* page = new KGraphic();
        // The glyph page is white all over, so every glyph comes out as a solid block.
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(page->createFromPixels(px.data(), 16, 16, false, true));
        // Smoothing would blur the edges of the blocks, and the drawing tests check single pixels
        // next to them.
        page->setSmoothFiltering(false);
        t->setPage(0, page);
        VoFont* f = new VoFont();
        f->textRenderer = t;
        // The fixture keeps the font in ownFonts; the engine's table gets the same pointer at
        // index 1, the font the box uses.
        ownFonts.push_back(f);
        engine->fonts.setAt(1, f);
    }

    // A 64-wide, 12-high box centred at (32, 24).
    VoScene* boxScene(const std::string& name, int height = 12)
    {
        // Centred at (32, 24), the box covers x 0 to 64 and, at height 12, y 18 to 30. Its left
        // edge at 0 lets the tests use x values directly as distances into the text.
        return loadScene(name, "O KUIEdit_name\nW 64\nH " + std::to_string(height) +
                                   "\nX 1\nK 0 32\nY 1\nK 0 24\nR 1\nK 0 1\nS 1\nK 0 1\nG 0 0 255 255 255 0 0 0 0 0\n");
    }
    // Gives null when the element is not there or has no box, so tests check the result before
    // they use it.
    VoTextInput* box(VoScene* s)
    {
        NSceneElement* e = element(s, "KUIEdit_name");
        return e ? e->textInput : nullptr;
    }
    // Fills only the fields that belong to the event's type. The box is expected to report every
    // event as handled, also those it refuses, so a refusal shows only in the text, the caret and
    // the flags.
    static void send(VoTextInput* b, const Ev& e)
    {
        KEvent k;
        k.type = e.type;
        if (e.type == K_EVENT_CHAR)
            k.character = static_cast<uint32_t>(e.value);
        else if (e.type == K_EVENT_KEY_PRESS)
            k.keyCode = e.value;
        else {
            k.button = e.button;
            k.x = static_cast<float>(e.value);
        }
        EXPECT_TRUE(b->handleEvent(&k));
    }
    void useDimmingPicture()
    {
        // One white pixel is enough for the caret test, which expects a white caret. The fixture
        // stays the owner and TearDown deletes it.
        dimming = new KGraphic();
        uint32_t white = 0xFFFFFFFFu;
        ASSERT_TRUE(dimming->createFromPixels(&white, 1, 1, false, true));
        content->dimmingPicture = dimming;
    }

    KGraphic* dimming = nullptr;
};

}  // namespace

TEST_F(TextInputTest, EventsEditTheTextAtTheCaret)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("edit");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    s->update();  // the box takes its place: left edge 0, the text from there
    struct Case {
        const char* what;
        bool filter;
        const char* start;
        int caret;
        std::vector<Ev> events;
        const char* text;
        int caretAfter;
        // changed stands for an edit of the text and validated for Enter. Moving the caret sets
        // neither.
        bool changed, validated;
    };
    // The caret counts characters, not bytes: after "é" is added to "A" the text has three bytes
    // and the caret is at 2. For the presses, the caret places lie at x 0, 5, 10, 15 and 20; x 11
    // is 1 from the third and 4 from the fourth, which gives 2. x 40 is past "AB" but inside the
    // box, so the caret goes to the end, while x -3 is outside and moves nothing.
    const Case cases[] = {
        {"a letter", true, "", 0, {ch('A')}, "A", 1, true, false},
        {"inserted at the caret", true, "AC", 1, {ch('B')}, "ABC", 2, true, false},
        {"filter: blank", true, "", 0, {ch(' ')}, "", 0, false, false},
        {"filter: accented letter", true, "", 0, {ch(0xE9)}, "", 0, false, false},
        {"filter: sign", true, "", 0, {ch('-')}, "", 0, false, false},
        {"filter: line feed", true, "", 0, {ch(10)}, "", 0, false, false},
        {"Enter validates, never inserted", true, "AB", 2, {ch(13)}, "AB", 2, false, true},
        {"line feed validates without the filter", false, "", 0, {ch(10)}, "", 0, false, true},
        {"accented letter without the filter", false, "A", 1, {ch(0xE9)}, "A\xC3\xA9", 2, true, false},
        {"blank without the filter", false, "A", 1, {ch(' ')}, "A ", 2, true, false},
        {"control character", false, "", 0, {ch(31)}, "", 0, false, false},
        {"127", false, "", 0, {ch(127)}, "", 0, false, false},
        {"private use", false, "", 0, {ch(0xE000)}, "", 0, false, false},
        {"a glyph the font lacks", false, "", 0, {ch(0x2603)}, "", 0, false, false},
        {"left at 0", true, "AB", 0, {key(kLeft)}, "AB", 0, false, false},
        {"left, right", true, "ABC", 2, {key(kLeft), key(kLeft), key(kRight)}, "ABC", 1, false, false},
        {"right at the end", true, "AB", 2, {key(kRight)}, "AB", 2, false, false},
        {"backspace at 0", true, "AB", 0, {key(kBack)}, "AB", 0, false, false},
        {"backspace", true, "ABC", 2, {key(kBack)}, "AC", 1, true, false},
        {"delete at the end", true, "AB", 2, {key(kDel)}, "AB", 2, false, false},
        {"delete", true, "ABC", 0, {key(kDel)}, "BC", 0, true, false},
        {"backspace over a wide character", false, "A\xC3\xA9" "B", 2, {key(kBack)}, "AB", 1, true, false},
        {"delete of a wide character", false, "\xE2\x82\xAC" "B", 0, {key(kDel)}, "B", 0, true, false},
        {"an unknown key", true, "AB", 1, {key(4)}, "AB", 1, false, false},
        // Blocks advance 5, so x 11 is nearest the third caret place.
        {"press in the text", true, "ABCD", 0, {press(11)}, "ABCD", 2, false, false},
        {"press before the box", true, "ABCD", 1, {press(-3)}, "ABCD", 1, false, false},
        {"press beyond the text", true, "AB", 0, {press(40)}, "AB", 2, false, false},
        {"secondary press", true, "ABCD", 0, {press(11, 2)}, "ABCD", 0, false, false},
    };
    for (const Case& c : cases) {
        b->filter = c.filter;
        b->setText(c.start);
        // setText() puts the caret at 0, so the row's own caret has to be set after it.
        b->caret = c.caret;
        // No update() runs in this loop to clear the flags, so one left from the row before would
        // spoil this one.
        b->changed = b->validated = 0;
        for (const Ev& e : c.events)
            send(b, e);
        EXPECT_STREQ(b->text, c.text) << c.what;
        EXPECT_EQ(b->caret, c.caretAfter) << c.what;
        EXPECT_EQ(b->charCount, KTrueText::countCharacters(c.text)) << c.what;
        EXPECT_EQ(b->changed != 0, c.changed) << c.what;
        EXPECT_EQ(b->validated != 0, c.validated) << c.what;
    }
    // Two rows validate, the one with Enter and the one with a line feed while the filter is off,
    // and each logs its message once.
    EXPECT_EQ(logged("RETURN KEY"), 2);
}

TEST_F(TextInputTest, NameBoxesHoldTwelveCharacters)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("twelve");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->maxLength, 12);
    EXPECT_TRUE(b->filter);
    // Thirteen letters are typed into a box that holds twelve. The "M" is dropped and the caret
    // stays behind the "L".
    for (const char* p = "ABCDEFGHIJKLM"; *p; p++)
        send(b, ch(*p));
    EXPECT_STREQ(b->text, "ABCDEFGHIJKL");
    EXPECT_EQ(b->charCount, 12);
    EXPECT_EQ(b->caret, 12);
}

// The limit counts characters while the buffer counts bytes: a character
// goes in only when all its bytes fit, and the text stays terminated.
TEST_F(TextInputTest, WideCharacterThatDoesNotFitIsRefused)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("bytes");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    // The filter would refuse "é" before its bytes were counted, and a limit of 12 characters
    // would stop the typing early. With both out of the way only the room in bytes decides.
    b->filter = 0;
    b->maxLength = 255;
    struct Case {
        int used;       // bytes of "A" before
        int character;  // then typed at the end
        int bytesAfter;
    };
    const Case cases[] = {
        {254, 0xE9, 254},    // two bytes, one left
        {253, 0x20AC, 253},  // three bytes, two left
        {254, 'B', 255},     // one byte fits the last place
        {253, 0xE9, 255},
    };
    // The text may take 255 bytes. 254 + 2 and 253 + 3 both make 256, so those characters are
    // refused whole, while 254 + 1 and 253 + 2 fill it exactly.
    for (const Case& c : cases) {
        b->setText(std::string(static_cast<size_t>(c.used), 'A').c_str());
        b->caret = b->charCount;
        send(b, ch(c.character));
        // strnlen stops at the buffer's end, so a lost terminator gives a wrong length here
        // instead of a read past the buffer.
        EXPECT_EQ(static_cast<int>(strnlen(b->text, sizeof b->text)), c.bytesAfter) << c.used << " " << c.character;
        EXPECT_EQ(b->text[VoTextInput::kMaxBytes], 0);
        // In the last row the two counts part: 255 bytes are 254 characters.
        EXPECT_EQ(b->charCount, KTrueText::countCharacters(b->text));
    }
}

TEST_F(TextInputTest, SetTextCutsOnACharacterAndPutsTheCaretFirst)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("set");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    struct Case {
        std::string text;
        int bytes, characters;
    };
    // 254 letters and "é" make 256 bytes. A cut at 255 would keep only the first byte of "é", so
    // the whole character goes and 254 bytes remain. Of 300 plain letters exactly 255 stay.
    const Case cases[] = {
        {"Bob", 3, 3},
        {std::string(254, 'A') + "\xC3\xA9", 254, 254},  // "é" would end half inside
        {std::string(300, 'A'), 255, 255},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // A caret away from 0 shows that setText() really moves it back.
        b->caret = 2;
        b->setText(c.text.c_str());
        EXPECT_EQ(static_cast<int>(std::strlen(b->text)), c.bytes) << c.text.size();
        EXPECT_EQ(b->charCount, c.characters) << c.text.size();
        EXPECT_EQ(b->caret, 0);
    }
    // Null counts as an empty text.
    b->setText(nullptr);
    EXPECT_STREQ(b->text, "");
}

TEST_F(TextInputTest, NothingHappensWithoutTheFontOrWhenDisabled)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("off");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    // send() still expects the event to be reported as handled, so a disabled box takes the event
    // and does nothing with it.
    b->enabled = 0;
    send(b, ch('A'));
    EXPECT_STREQ(b->text, "");
    b->enabled = 1;
    b->fontIndex = 7;  // no such font
    send(b, ch('A'));
    // Without its font the box ignores Enter too, although Enter draws no glyph.
    send(b, ch(13));
    EXPECT_STREQ(b->text, "");
    EXPECT_FALSE(b->validated);
}

TEST_F(TextInputTest, BoxIsCentredOnTheElementWhateverItsPivot)
{
    VoScene* s = boxScene("place");
    NSceneElement* e = element(s, "KUIEdit_name");
    ASSERT_NE(e, nullptr);
    struct Case {
        float pivotX, pivotY, scale;
        float left, top, right, bottom;
    };
    // The bounds are the centre plus and minus half the scaled size. At scale 1 that is 32 ± 32
    // and 24 ± 6; at scale 2 it is 32 ± 64, so -32 to 96, and 24 ± 12, so 12 to 36. The pivots
    // differ between the rows and must make no difference.
    const Case cases[] = {
        {0.5f, 0.5f, 1, 0, 18, 64, 30},
        {0, 0, 1, 0, 18, 64, 30},
        {1, 0.25f, 2, -32, 12, 96, 36},
    };
    for (const Case& c : cases) {
        // The world values are written directly and updateBounds() is called alone. A full scene
        // update could work them out again from the element's keys.
        e->world.x = 32;
        e->world.y = 24;
        e->world.cx = c.pivotX;
        e->world.cy = c.pivotY;
        e->world.sx = e->world.sy = c.scale;
        e->textInput->updateBounds();
        EXPECT_FLOAT_EQ(e->textInput->left, c.left);
        EXPECT_FLOAT_EQ(e->textInput->top, c.top);
        EXPECT_FLOAT_EQ(e->textInput->right, c.right);
        EXPECT_FLOAT_EQ(e->textInput->bottom, c.bottom);
    }
}

TEST_F(TextInputTest, UpdateBlinksHoldsTheHighlightAndTellsTheScript)
{
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("tick");
    NSceneElement* e = element(s, "KUIEdit_name");
    ASSERT_NE(e, nullptr);
    VoTextInput* b = e->textInput;
    b->focus();
    EXPECT_EQ(b->blink, 0);
    // The counter reaches 100 and starts again on the update after that, so one blink lasts 101
    // updates.
    for (int i = 0; i < 100; i++)
        b->update();
    EXPECT_EQ(b->blink, 100);
    b->update();
    EXPECT_EQ(b->blink, 0) << "back to 0 after passing 100";
    EXPECT_FLOAT_EQ(e->hoverAlpha, 1);

    // Typing only marks the box as changed. The next update() passes the text on to the script
    // variable named after the element and clears the mark.
    send(b, ch('A'));
    VoScriptVariable* v = s->script->findVariable("#KUIEdit_name");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->value->isString()) << "the variable waits for the tick";
    b->update();
    ASSERT_TRUE(v->value->isString());
    EXPECT_STREQ(v->value->string, "A");
    // Compares the pointers, not the letters: the variable has to hold the engine's own interned
    // string.
    EXPECT_EQ(v->value->string, engine->intern("A")) << "interned";
    EXPECT_FALSE(b->changed);

    // The value 0.5 is neither 0 nor 1, so any write by an unfocused box would be seen.
    b->focused = 0;
    e->hoverAlpha = 0.5f;
    b->update();
    EXPECT_FLOAT_EQ(e->hoverAlpha, 0.5f) << "only a focused box holds the highlight";
}

TEST_F(TextInputTest, ClonesBorrowTheBoxAndOnlyTheSourceFreesIt)
{
    VoScene* s = boxScene("clone");
    NSceneElement* e = element(s, "KUIEdit_name");
    ASSERT_NE(e, nullptr);
    NSceneElement* copy = s->cloneElement(e, "KUIEdit_copy");
    ASSERT_NE(copy, nullptr);
    // Both elements hold the same pointer, so a change made through one is seen through the other.
    // If the clone's update also moved the blink, a box with a clone would blink at twice the
    // speed.
    EXPECT_EQ(copy->textInput, e->textInput);
    const int blink = e->textInput->blink;
    copy->update();
    EXPECT_EQ(e->textInput->blink, blink) << "the clone does not tick its source's box";
    // The scene's destructor frees the box once; the leak checker and the
    // address sanitiser see the rest.
}

TEST_F(TextInputTest, CaretShowsForTheFirstHalfOfTheBlink)
{
    openWindow();
    ASSERT_FALSE(HasFatalFailure());
    installFont();
    useDimmingPicture();
    ASSERT_FALSE(HasFatalFailure());
    VoScene* s = boxScene("caret");
    VoTextInput* b = box(s);
    ASSERT_NE(b, nullptr);
    // The box takes its place in update(), so this has to run before the first frame is drawn.
    s->update();
    b->setText("AB");
    // Set after setText(), which moves the caret to 0. Two letters of 5 each put the caret at x
    // 10.
    b->caret = 2;
    b->focus();
    // The blocks are at x 0..3 and 5..8; the caret of place 2 at 10..11.
    struct Case {
        int blink;
        bool shown;
    };
    // 49 and 50 are the two sides of the switch, and 0 and 100 the ends of the counter: the caret
    // shows below 50 and is hidden from there on.
    const Case cases[] = {{0, true}, {49, true}, {50, false}, {100, false}};
    for (const Case& c : cases) {
        b->blink = c.blink;
        // y 24 is the middle of the 6-high line, which starts at 21. y 19 is inside the box but
        // above the line, so a caret as tall as the box would be caught there.
        drawAndGrab(s);
        EXPECT_EQ(near(at(10, 24), {255, 255, 255, 255}), c.shown) << c.blink;
        EXPECT_EQ(near(at(11, 24), {255, 255, 255, 255}), c.shown) << c.blink;
        EXPECT_FALSE(near(at(12, 24), {255, 255, 255, 255})) << "2 wide";
        EXPECT_FALSE(near(at(10, 19), {255, 255, 255, 255})) << "the caret is the line's height";
        EXPECT_TRUE(near(at(1, 24), {255, 255, 255, 255})) << "the text is drawn";
    }
    b->focused = 0;
    // At 0 a focused box would show its caret, so only the missing focus can hide it.
    b->blink = 0;
    drawAndGrab(s);
    EXPECT_FALSE(near(at(10, 24), {255, 255, 255, 255})) << "no caret without the focus";
}

TEST_F(TextInputTest, TextIsCentredVerticallyInTheBox)
{
    openWindow();
    ASSERT_FALSE(HasFatalFailure());
    installFont();
    ASSERT_FALSE(HasFatalFailure());
    // Whatever the box's height, the 6-high glyphs sit on its middle line;
    // a "text_offset_x" that is no number starts the text 10 in.
    struct Case {
        int height;
        bool offsetIsNumber;
        int left;
    };
    // The middle is y 24 for every height, and half of the 6-high glyph is 3, so the letter spans
    // 21 to 27 each time. Centring by the box's top edge would shift it between the rows.
    const Case cases[] = {{12, true, 0}, {20, true, 0}, {40, false, 10}};
    for (const Case& c : cases) {
        VoScene* s = boxScene("middle" + std::to_string(c.height), c.height);
        NSceneElement* e = element(s, "KUIEdit_name");
        ASSERT_NE(e, nullptr);
        // A string in the offset makes the box fall back to 10. It is set before update(), which
        // places the text.
        if (!c.offsetIsNumber)
            e->textOffsetX.setString(engine->intern("wide"));
        s->update();
        e->textInput->setText("A");
        drawAndGrab(s);
        // The area's entries 0, 1 and 3 are its left, top and bottom. The bottom is the first row
        // below the letter, 21 + 6 = 27. No box here has the focus, so no caret widens the area.
        const std::vector<int> area = changedBox();
        EXPECT_EQ(area[0], c.left) << c.height;
        EXPECT_EQ(area[1], 21) << c.height;
        EXPECT_EQ(area[3], 27) << c.height;
    }
}
