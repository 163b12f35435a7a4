// Localised texts in a running content: "get_local_text", the text variables
// "##txt_<key>" and "##<key>" with the first occurrence of a key winning, and
// keys that name an engine binding leaving that binding alone.

#include "HarnessRun.h"

#include <gtest/gtest.h>

namespace {

// Makes a one-sheet workbook with the key in the first cell and the text in the second. A vector
// of pairs keeps the row order and repeated keys, which the first-occurrence rule needs. Nothing
// is escaped, so "&" and "<" must not appear in a row.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                      "<Worksheet><Table>\n";
    for (const auto& [key, value] : rows)
        xml += "<Row><Cell><Data>" + key + "</Data></Cell><Cell><Data>" + value + "</Data></Cell></Row>\n";
    return xml + "</Table></Worksheet></Workbook>\n";
}

struct Localization : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        // The small game comes first, so that the two files written after it have the last word on
        // the start scene and the scene list.
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/data/scenes/street/street=\n");
    }

    // The text files and scripts must be in place before this call, because it starts the game.
    HarnessResult run(const std::string& scenario) { return runHarness(data, state, "run 401\ntick 1\n" + scenario); }
};

}  // namespace

TEST_F(Localization, ScriptsReadTextsByKeyAndThroughTheTextVariables)
{
    // "k1" stands twice to show that "Hello" wins over "Second"; ";c" is a commented row, and "k3"
    // has an empty text that must still be published.
    writeFile(data + "/data/texts/Localization.xml",
              workbook({{"k1", "Hello"}, {";c", "X"}, {"k2", "World"}, {"k3", ""}, {"k1", "Second"},
                        {"list_01", "first"}}));
    // An unknown key and a number in place of a key both store an empty string, so the variable is
    // set either way.
    writeFile(data + "/data/game.script",
              "fun &on_startup {\n"
              " get_local_text ##got_k2 k2\n"
              " get_local_text ##got_k1 k1\n"
              " get_local_text ##got_missing no_such_key\n"
              " get_local_text ##got_number 5\n"
              "}\n");
    HarnessResult r = run("get ##got_k2\nget ##got_k1\nget ##got_missing\nget ##got_number\n"
                          "get ##k2\nget ##txt_k2\nget ##k1\nget ##txt_k1\nget ##k3\nget ##c\nget ##list_01\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The two families differ: "##k2" holds the text "World", while "##txt_k2" holds the key "k2"
    // itself.
    const char* const expected[] = {
        "value ##got_k2 = string World",   "value ##got_k1 = string Hello",
        "value ##got_missing = string ",  "value ##got_number = string ",
        "value ##k2 = string World",       "value ##txt_k2 = string k2",
        "value ##k1 = string Hello",       "value ##txt_k1 = string k1",
        "value ##k3 = string ",            "value ##list_01 = string first",
    };
    for (const char* line : expected)
        EXPECT_TRUE(r.has(line)) << line << "\n" << r.text();
    EXPECT_FALSE(r.has("value ##c = string X")) << "a commented row publishes nothing\n" << r.text();
}

TEST_F(Localization, KeysNamingEngineBindingsLeaveThemAlone)
{
    const std::string options =
        "fullscreen=0\nhardware_cursor=0\nmusic=0.500\nsfx=0.250\nvoice=0.750\nfixed_aspect_ratio=0\nhd_graphics=1\n";
    // Saved before the start, so the volumes come from this file: "music" 0.500 is read back as
    // 0.50 and "sfx" 0.250 as the sound volume 0.25.
    writeFile(state + "/options.cfg", options);
    writeFile(data + "/data/texts/Localization.xml",
              workbook({{"music_volume", "Music"}, {"sound_volume", "Sounds"}, {"main_scene", "Main"},
                        {"active_scene", "Active"}, {"plain", "Text"}}));
    HarnessResult r = run("get ##music_volume\nget ##sound_volume\nget ##txt_music_volume\nget ##main_scene\n"
                          "get ##active_scene\nget ##plain\nclose\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##music_volume = number 0.50")) << r.text();
    EXPECT_TRUE(r.has("value ##sound_volume = number 0.25")) << r.text();
    EXPECT_TRUE(r.has("value ##txt_music_volume = string music_volume")) << r.text();
    EXPECT_TRUE(r.has("value ##main_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("value ##active_scene = scene c'street")) << r.text();
    // An ordinary key in the same workbook, to show that the table was loaded and only the
    // engine's names were passed over.
    EXPECT_TRUE(r.has("value ##plain = string Text")) << r.text();
    EXPECT_EQ(r.all("plog: Localization key music_volume is an engine variable").size(), 1u) << r.text();
    // After "close" the options must be unchanged to the byte; a text that had replaced a volume
    // would show up here.
    EXPECT_EQ(readFile(state + "/options.cfg"), options);
}

TEST(LocalizationDemo, TheHallGreetsFromTheWorkbookAndTheFontsHaveEveryCharacter)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-texts-state");
    HarnessResult r = runHarness(demo, state, enterDemoHouse() + "tick 1\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene hall")) << r.text();
    EXPECT_TRUE(r.has("plog: Number of characters #1: 95")) << r.text();
    EXPECT_TRUE(r.has("plog: Number of characters #2: 6")) << r.text();
    EXPECT_TRUE(r.find("plog: Resource: font").empty()) << "no font lacks a character\n" << r.text();
    // The hex escapes are the UTF-8 bytes of the curly apostrophe and of the accented e. A hex
    // escape takes in all hex digits that follow it, so the next character must not be one; here
    // "s" and a space end them.
    EXPECT_TRUE(r.has("log: Welcome to the keeper\xE2\x80\x99s house. The caf\xC3\xA9 au lait is still warm."))
        << r.text();
}

TEST_F(Localization, CharacterSetsAreReadBeforeTheFontsLoad)
{
    // The tooltip font (font 1) loads at start; its glyphs have no pixels,
    // so no page is needed. It has "A" and "B" but not "Z".
    writeFile(data + "/data/texts/fonts.cfg", "Body=8\n");
    // The glyph lines carry the character codes 65 and 66, which are "A" and "B".
    writeFile(data + "/data/texts/font_1.ktext", "ktext 1 8 6 1\ng 65 0 0 0 0 0 0 0 5\ng 66 0 0 0 0 0 0 0 5\n");
    writeFile(data + "/data/texts/Localization.cfg", "characters1=ABZ\n");
    // No commands are needed, as the messages come from loading. Of "ABZ" only "Z" has no glyph,
    // hence 1 of 3; the 3 also shows that the set was known when the font was checked.
    HarnessResult r = run("");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("plog: Number of characters #1: 3")) << r.text();
    EXPECT_TRUE(r.has("plog: Resource: font data/texts/font_1.ktext has no glyph for 1 of the game's 3 characters"))
        << r.text();
}
