// Localised texts on screen: an element's "text_key" draws its text from the
// engine's table (or the key when the table lacks it), and the tooltip of a
// portal shows the localised text of its name.

#include "SceneTest.h"

#include "KTextCodec.h"

#include <cstring>

using namespace vo_scene_test;

namespace {

// Block glyphs advance 5 units: a text's drawn width tells which text it was.
const char* kTable =
    "<LOCALIZATION>"
    "<TEXT><TEXT_KEY>title_key</TEXT_KEY><TEXT_VALUE>AB</TEXT_VALUE></TEXT>"
    "<TEXT><TEXT_KEY>door</TEXT_KEY><TEXT_VALUE>Caf\xC3\xA9</TEXT_VALUE></TEXT>"
    "</LOCALIZATION>";

class LocalisedTextTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(engine->parseLocalization(kTable, std::strlen(kTable)));
        KTrueText::setEncoding(KTextCodec::kUtf8);
    }
    void TearDown() override
    {
        KTrueText::setEncoding(KTextCodec::kAnsi);
        SceneTest::TearDown();
    }

    // One past the rightmost column the frame changed in.
    int rightEdge()
    {
        int box[4];
        changedBox(box);
        return box[2];
    }
};

}  // namespace

TEST_F(LocalisedTextTest, TextKeyDrawsItsTextAndTheKeyWithoutOne)
{
    openWindow();
    ASSERT_FALSE(HasFatalFailure());
    installBlockFont();
    struct Case {
        const char* key;
        int characters;  // of what is drawn
    };
    const Case cases[] = {
        {"title_key", 2},   // "AB"
        {"untranslated", 12},  // the key itself
    };
    for (const Case& c : cases) {
        VoScene* s = loadScene(std::string("keyed_") + c.key,
                               "O label\nW 64\nH 10\nX 1\nK 0 32\nY 1\nK 0 10\nR 1\nK 0 1\nS 1\nK 0 1\n"
                               "G 0 0 255 0 0 0 0 0 0 0\n");
        NSceneElement* label = element(s, "label");
        label->textKey.setString(engine->intern(c.key));
        s->update();
        drawAndGrab(s);
        // The box starts at 0; each character is a 4-unit block 5 apart.
        EXPECT_EQ(rightEdge(), (c.characters - 1) * 5 + 4) << c.key;
    }
}

TEST_F(LocalisedTextTest, ThePortalTooltipIsTheLocalisedTextOfItsName)
{
    struct Case {
        const char* element;
        int encoding;  // the fonts'
        const char* shown;
    };
    const Case cases[] = {
        {"door", KTextCodec::kUtf8, "Caf\xC3\xA9"},
        {"door", KTextCodec::kUtf16, "Caf\xC3\xA9"},  // kept whole, not cut at a zero byte
        {"door", KTextCodec::kAnsi, "Caf\xC3\xA9"},
        {"gate", KTextCodec::kUtf8, "gate"},  // no text: the name itself
    };
    VoScene* target = loadScene("beyond", "");
    VoScene* s = loadScene("portals", "O door\nW 10\nH 10\nO gate\nW 10\nH 10\n");
    content->mainScene = s;
    for (const Case& c : cases) {
        KTrueText::setEncoding(c.encoding);
        NSceneElement* e = element(s, c.element);
        e->portalScene = target;
        content->slots = {};
        content->slots.gotoTarget = e;
        content->tooltipShown = false;
        content->drawPointer();
        EXPECT_STREQ(content->tooltipText, c.shown) << c.element << " in encoding " << c.encoding;
    }
}

TEST_F(LocalisedTextTest, ALongTooltipIsCutAtAWholeCharacterAndStaysTheSameTooltip)
{
    // 257 letters, then two-byte characters across the end of the 258 bytes
    // the tooltip holds.
    std::string value(257, 'x');
    for (int i = 0; i < 4; i++)
        value += "\xC3\xA9";
    const std::string table = "<LOCALIZATION><TEXT><TEXT_KEY>long</TEXT_KEY><TEXT_VALUE>" + value +
                              "</TEXT_VALUE></TEXT></LOCALIZATION>";
    ASSERT_TRUE(engine->parseLocalization(table.data(), table.size()));
    VoScene* target = loadScene("beyond", "");
    VoScene* s = loadScene("portals", "O long\nW 10\nH 10\n");
    content->mainScene = s;
    NSceneElement* e = element(s, "long");
    e->portalScene = target;
    content->slots.gotoTarget = e;
    content->drawPointer();
    const size_t stored = std::strlen(content->tooltipText);
    EXPECT_EQ(stored, 257u) << "the cut falls before a character that does not fit whole";
    content->tooltipAge = 7;
    content->drawPointer();
    EXPECT_EQ(content->tooltipAge, 7) << "the same text next frame keeps typing on";
}
