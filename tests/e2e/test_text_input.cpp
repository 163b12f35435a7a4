// A name box through the harness: typed characters reach the focused
// "KUIEdit_" box, the scene script hears of each change and of Enter, keys
// move and remove, set_input_text fills and focuses, a click elsewhere
// takes the focus away.

#include "HarnessRun.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own data and state folders, and SetUp fills them with a game whose box starts
// empty. A test that needs another text or script writes the files again before it starts the
// harness.
struct TextInput : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    // The box gets the focus (and its text) from set_input_text when the
    // scene starts.
    void SetUp() override { write(""); }
    // initialText goes into the init block as it is, without quotes, right after the box's name.
    // An empty one leaves set_input_text with no text after the reference, and the box still gets
    // the focus.
    void write(const std::string& initialText)
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/data/scenes/street/street=\n");
        // Font 1: every printable ASCII character, no pixels needed.
        std::string table = "ktext 1 8 6 1\n";
        // Codes 32 to 126 give 95 glyph lines, so a typed character that fails to appear was not
        // refused for want of a glyph, unless it lies outside ASCII.
        for (int c = 32; c < 127; c++)
            table += "g " + std::to_string(c) + " 0 0 0 0 0 0 0 5\n";
        writeFile(data + "/data/texts/fonts.cfg", "Body=8\n");
        writeFile(data + "/data/texts/font_1.ktext", table);
        writeFile(data + "/data/main/data/scenes/street/street.scene",
                  "O KUIEdit_name\nW 40\nH 12\nX 1\nK 32\nY 1\nK 20\nZ 1\nK 1\nR 1\nK 1\nS 1\nK 1\n"
                  "G 0 0 255 255 255 0 0 0 0 0\n");
        // "#n" goes up by one for each call of text_changed and has no value before the first.
        // "#ok" exists once text_validated has run.
        writeFile(data + "/data/main/data/scenes/street/street.script",
                  "fun text_changed {\n add #n 1\n}\n"
                  "fun text_validated {\n set #ok 1\n}\n"
                  "init {\n set_input_text $KUIEdit_name " + initialText + "\n}\n");
    }
    HarnessResult run(const std::string& scenario)
    {
        // The scenario is appended to the start-up commands, so by its first line the scene's init
        // has run and the box holds the focus. Each command in it needs its own line end.
        return runHarness(data, state, "run 401\ntick 1\ntick 5\n" + scenario);
    }
};

}  // namespace

TEST_F(TextInput, TypedTextReachesTheBoxAndTheScript)
{
    struct Case {
        const char* what;
        const char* scenario;
        const char* text;  // "#KUIEdit_name" afterwards
        int changes;       // "#n"
    };
    // The change count tells a refused key from one that did something. The thirteenth letter
    // leaves 12, not 13; backspace at 0 and delete at the end leave the 2 from typing A and B; a
    // working backspace makes it 2 + 1 = 3.
    const Case cases[] = {
        {"one letter", "type A\n", "A", 1},
        {"thirteen letters keep twelve", "type ABCDEFGHIJKLM\n", "ABCDEFGHIJKL", 12},
        {"a blank and an accented letter are refused", "type A B\ntype \xC3\xA9\n", "AB", 2},
        {"left moves the insertion point", "type AC\nkey left down\nkey left up\ntype B\n", "ABC", 3},
        {"right moves it back", "type AC\nkey left down\nkey left up\nkey right down\nkey right up\ntype B\n",
         "ACB", 3},
        {"backspace at 0 and delete at the end change nothing",
         "type AB\nkey home down\nkey left down\nkey left down\nkey backspace down\nkey backspace up\n"
         "key left up\nkey right down\nkey right down\nkey right up\nkey delete down\nkey delete up\ntick 1\n",
         "AB", 2},
        {"backspace removes", "type AB\nkey backspace down\nkey backspace up\ntick 1\n", "A", 3},
        {"a click elsewhere takes the focus", "type A\nclick 60 44\ntick 2\ntype B\n", "A", 1},
    };
    // Each case starts the game anew, so "#n" counts from nothing again. The two reads come after
    // the case's own commands.
    for (const Case& c : cases) {
        HarnessResult r = run(std::string(c.scenario) + "get #KUIEdit_name\nget #n\n");
        ASSERT_EQ(r.exitCode, 0) << c.what << "\n" << r.text();
        EXPECT_TRUE(r.has(std::string("value #KUIEdit_name = string ") + c.text)) << c.what << "\n" << r.text();
        EXPECT_TRUE(r.has("value #n = number " + std::to_string(c.changes))) << c.what << "\n" << r.text();
    }
}

TEST_F(TextInput, TheChangeIsHeardInTheNextTick)
{
    // The character arrives before the tick that runs text_changed.
    HarnessResult r = run("get #n\ntype A\nget #n\nget #KUIEdit_name\n");
    // No tick stands between "type A" and the second read, yet that read must give 1: the harness
    // has let text_changed run by then.
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value #n = none ?")) << r.text();
    EXPECT_TRUE(r.has("value #n = number 1")) << r.text();
    EXPECT_TRUE(r.has("value #KUIEdit_name = string A")) << r.text();
}

TEST_F(TextInput, EnterValidatesWithoutACharacter)
{
    // Both key names must do the same. "#n" stays at the 2 changes from A and B, so Enter itself
    // adds nothing to the text and raises no change.
    for (const char* name : {"enter", "return"}) {
        HarnessResult r = run(std::string("type AB\nkey ") + name + " down\nkey " + name +
                              " up\ntick 1\nget #ok\nget #KUIEdit_name\nget #n\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_TRUE(r.has("value #ok = number 1")) << name << "\n" << r.text();
        EXPECT_TRUE(r.has("log: RETURN KEY")) << name << "\n" << r.text();
        EXPECT_TRUE(r.has("value #KUIEdit_name = string AB")) << name << "\n" << r.text();
        EXPECT_TRUE(r.has("value #n = number 2")) << name << "\n" << r.text();
    }
}

TEST_F(TextInput, SetInputTextFillsAndFocusesTheBox)
{
    // This replaces the files from SetUp, and the init now fills the box with Bob. X typed at
    // position 0 gives XBob; a caret at the end would give BobX.
    write("Bob");
    HarnessResult r = run("get #KUIEdit_name\ntype X\nget #KUIEdit_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value #KUIEdit_name = string Bob")) << "set at once\n" << r.text();
    EXPECT_TRUE(r.has("value #KUIEdit_name = string XBob")) << "the caret starts at 0\n" << r.text();
}

TEST_F(TextInput, NoBoxHasTheFocusUntilGivenIt)
{
    // Without an init block nothing calls set_input_text. text_changed stays in the script, so a
    // letter that did reach the box would show up in "#n".
    writeFile(data + "/data/main/data/scenes/street/street.script", "fun text_changed {\n add #n 1\n}\n");
    HarnessResult r = runHarness(data, state, "run 401\ntype A\nget #n\nget #KUIEdit_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value #n = none ?")) << r.text();
    EXPECT_FALSE(r.has("value #KUIEdit_name = string A")) << r.text();
}
