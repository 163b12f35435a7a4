// "msg" and "msg_top" against the small test content: the root functions
// they call ("msg_show" only for a message that will be seen, "on_show_bbt"
// only for a normal one), the duration they give the message box, the
// game's default, the silence of a unique dummy use, and the top message's
// face.

#include "ScriptRunFixture.h"

namespace {

// The root functions a message calls are replaced by counters, and an element of office serves as
// the box's text. A test runs one statement, then reads the counters, the box's state and the
// element.
class MessageCommandTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        text = office->addElement("msg_text");
        content->message.text = text;
        // A counter stays unset until the first call, so it reads as -999 and not as 0 when the
        // function was not called.
        load("fun &msg_show %v {\n add ##shows 1\n set ##shown_with %v\n}\n"
             "fun &on_show_bbt {\n add ##bbt 1\n}\n",
             root->script);
    }

    void TearDown() override
    {
        // One test sets this default; erasing it keeps the six seconds of the built-in default
        // valid for the tests that follow.
        config().erase("hud.msg.default_time");
        ScriptRunFixture::TearDown();
    }

    float rootNumber(const char* name) { return num(name, root->script); }
    void run(const std::string& statement)
    {
        // Statements of an earlier run are dropped first, so that the block holds just the new
        // init, which runs during the load.
        script->topBlock.statements.count = 0;
        load(("init {\n " + statement + "\n}\n").c_str());
    }
    // Ticks of the box until it is no longer shown.
    int shownFor()
    {
        int n = 0;
        // The limit ends the loop with a wrong count if the box never hides, so the test fails
        // instead of hanging.
        while (content->message.shown && n < 100000) {
            content->updateMessage();
            n++;
        }
        return n;
    }

    NSceneElement* text = nullptr;
};

}  // namespace

TEST_F(MessageCommandTest, MsgCallsTheRootAndShowsTheTextForItsTime)
{
    // The value is copied to show that a message of zero duration leaves the text as it was.
    const NValue before = text->text;
    run("msg hello 0");
    EXPECT_EQ(rootNumber("##shows"), -999) << "nothing to see: no msg_show";
    EXPECT_EQ(rootNumber("##bbt"), 1);
    EXPECT_TRUE(content->message.shown);
    EXPECT_FALSE(content->message.top);
    EXPECT_EQ(text->text.kind, before.kind) << "a zero duration only fades the box out";
    EXPECT_EQ(text->text.u64, before.u64);

    // Two seconds make 200 ticks. The third word, x, is passed on to msg_show as its argument.
    run("msg hello 2 x");
    EXPECT_EQ(rootNumber("##shows"), 1);
    EXPECT_STREQ(var("##shown_with", root->script)->string, "x");
    EXPECT_EQ(rootNumber("##bbt"), 2);
    ASSERT_TRUE(text->text.isString());
    EXPECT_STREQ(text->text.string, "hello");
    EXPECT_EQ(shownFor(), 200);

    // The text must become empty; keeping "hello" from the message before would be wrong, and so
    // would an error in the log.
    run("msg 5 1");
    ASSERT_TRUE(text->text.isString());
    EXPECT_STREQ(text->text.string, "") << "a key that is no text shows the empty text";
    EXPECT_TRUE(errors().empty());
}

// The box fades in and out over 50 ticks each: alpha is 0.5 after 25 ticks, 1 after 125 and 0
// again at the end of the 200.
TEST_F(MessageCommandTest, TheBoxIsSeenOnlyWhileTheMessageIsShown)
{
    // The element's own update runs after the box's in a tick.
    auto alphaAfter = [&](int ticks) {
        for (int i = 0; i < ticks; i++) {
            content->updateMessage();
            text->update();
        }
        return text->alpha.number;
    };
    EXPECT_EQ(alphaAfter(1), 0) << "no message, no box";
    run("msg hello 2");
    EXPECT_NEAR(alphaAfter(25), 0.5f, 1e-4);
    EXPECT_EQ(alphaAfter(100), 1);
    EXPECT_EQ(alphaAfter(75), 0);
}

TEST_F(MessageCommandTest, TheDurationDefaultsToTheGamesThenSixSeconds)
{
    run("msg hello");
    EXPECT_EQ(shownFor(), 600);
    config()["hud.msg.default_time"] = "3";
    // "word" stands where the duration would be but is no number, so the default applies, now the
    // 3 seconds of the configuration.
    run("msg hello word");
    EXPECT_EQ(shownFor(), 300);
    EXPECT_EQ(rootNumber("##shows"), 2);
}

TEST_F(MessageCommandTest, AUniqueDummyUseSilencesMsgButNotMsgTop)
{
    content->uniqueDummy = true;
    run("msg hello 2");
    EXPECT_FALSE(content->message.shown);
    EXPECT_EQ(rootNumber("##shows"), -999);
    EXPECT_EQ(rootNumber("##bbt"), -999);
    // Both variables are unset, so this top message has neither a face nor a portrait, and it must
    // still be shown.
    run("msg_top hello #none #none 2");
    EXPECT_TRUE(content->message.shown);
    EXPECT_TRUE(content->message.top);
    content->uniqueDummy = false;
}

TEST_F(MessageCommandTest, MsgTopPutsTheImageOnTheFace)
{
    NSceneElement* face = office->addElement("face");
    NSceneElement* portrait = office->addElement("portrait");
    // The names have to be bound in office's script, or $face and $portrait in the statement would
    // not lead to these elements.
    script->findVariable("$face", &face->selfValue);
    script->findVariable("$portrait", &portrait->selfValue);
    run("msg_top keeper_speaks $face $portrait 2");
    EXPECT_EQ(face->contentSource, portrait);
    EXPECT_EQ(face->saveFlag, 1);
    EXPECT_EQ(rootNumber("##bbt"), -999) << "a top message calls no on_show_bbt";
    EXPECT_EQ(rootNumber("##shows"), 1);
    // Unlike a plain msg with a word, the argument that reaches msg_show here is an element.
    EXPECT_EQ(var("##shown_with", root->script)->kind, NVALUE_ELEMENT);
    EXPECT_TRUE(content->message.top);
    ASSERT_TRUE(text->text.isString());
    EXPECT_STREQ(text->text.string, "keeper_speaks");
    EXPECT_EQ(shownFor(), 200);
    EXPECT_TRUE(errors().empty());
}
