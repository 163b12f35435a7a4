// Profiles and saved games through the real game: the profile list a first
// landing writes, a damaged list kept aside with every save, refused profile
// numbers, deleting and shifting profiles, saving and loading across runs,
// damaged or too old saves kept aside, a full disk and a power cut.

#include "HarnessRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The archive's record format written out independently, so a test can make
// files the engine never wrote (old versions, foreign scenes).
struct SaveWriter {
    // Holds the encoded file as built so far. Its length is also the position the next record is
    // encoded for, so records must be added in file order and cannot be moved afterwards.
    std::vector<uint8_t> bytes;

    // Encodes one payload. Each byte is XORed with a key made from its file position, then rotated
    // left by 0 to 7 bits taken from that key. For 0x39 at offset 0 the key is 0xFE and the
    // rotation 1: 0x39 ^ 0xFE = 0xC7, stored as 0x8F. The same payload therefore looks different
    // at another offset.
    void record(const std::vector<uint8_t>& payload)
    {
        // Taken before anything is appended. It counts the check bytes of earlier records too,
        // because they sit in the same vector.
        const uint32_t start = static_cast<uint32_t>(bytes.size());
        // The check starts from the record's offset rather than from zero, so a record copied to
        // another place can fail its check even with its bytes unchanged.
        uint8_t check = static_cast<uint8_t>(start ^ (start >> 8) ^ (start >> 16) ^ (start >> 24));
        for (size_t i = 0; i < payload.size(); i++) {
            const uint32_t s = static_cast<uint32_t>(start + i) * 1664525u + 1013904223u;
            const uint8_t k = static_cast<uint8_t>(s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24));
            const unsigned r = (k ^ (k >> 4)) & 7;
            const uint8_t e = payload[i] ^ k;
            // A rotation within eight bits: the shift left runs past the byte in int arithmetic,
            // the cast drops the excess, and the shift right brings those bits back in at the
            // bottom.
            const uint8_t stored = r ? static_cast<uint8_t>((e << r) | (e >> (8 - r))) : e;
            bytes.push_back(stored);
            // The check covers the stored bytes, not the payload, so a single flipped bit in the
            // file is enough to make it disagree.
            check ^= stored;
        }
        // The check byte itself is written without a key. A record thus takes its payload size
        // plus one: five bytes for an i32, two for a byte, and one for an empty payload.
        bytes.push_back(check);
    }
    // Writes the low byte first. The cast to unsigned keeps the shifts well defined for negative
    // values; -1 becomes four 0xFF bytes before encoding.
    void i32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        record({static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                static_cast<uint8_t>(u >> 24)});
    }
    void byte(uint8_t b) { record({b}); }
    // Two records, the length and then the characters, each with its own check byte. "shop" takes
    // 5 + 5 = 10 bytes, and an empty string still takes 5 + 1.
    void text(const std::string& s)
    {
        i32(static_cast<int32_t>(s.size()));
        record(std::vector<uint8_t>(s.begin(), s.end()));
    }
    // Must come first in the file, since the keys depend on offsets. The stamp is written twice
    // and the version follows at offset 10, which makes 15 bytes in all.
    void header(int32_t version)
    {
        i32(12345);
        i32(12345);
        i32(version);
    }
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

// Gives each test a small game with a menu content and a house content of two scenes. Googletest
// builds a new fixture per test, so the folders are not shared between tests, while several runs
// inside one test share them; that is how a second run finds what the first one saved.
struct Saves : ::testing::Test {
    // The game's own files go in data, and profiles and saves are looked for in state. Tests
    // rewrite scripts in data between runs without touching the saves.
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    // Leaves the menu's script unwritten, so a test calls menu() before it starts the game. The
    // house scenes get scripts with only the common init block, which a test may replace.
    void SetUp() override
    {
        writeSmallGame(data, "main=menu\nhouse=house\n");
        writeFile(data + "/data/game.cfg", "startup=hall\n");
        writeFile(data + "/data/menu/scenes.cfg", "data/menu/common/hall/hall=\n");
        writeFile(data + "/data/menu/common/hall/hall.scene", "");
        writeFile(data + "/data/house/scenes.cfg",
                  "data/house/data/scenes/hall/hall=\ndata/house/data/scenes/shop/shop=\n");
        house("hall", "");
        house("shop", "");
        // The printed word turns up in the output as "log: corrupted_list", which is how a test
        // sees that this handler ran.
        writeFile(data + "/data/game.script", "fun &on_corrupted_profiles_list {\n print corrupted_list\n}\n");
    }

    // The menu's start scene: action runs once, early; when a content is
    // loaded, loaded runs before the transition that switches to it.
    void menu(const std::string& action, const std::string& loaded = "")
    {
        // The counter #n goes up once a tick, so the action runs when it reaches 3 and not again
        // at 4. Both inserted texts must end with a newline, because a brace or the goto follows
        // them directly. Each call replaces the whole script, so it sets up the next run.
        writeFile(data + "/data/menu/common/hall/hall.script",
                  "init {\n set #open_time 0\n}\nadd #n 1\nif #n = 3 {\n" + action + "}\n"
                  "on !content_loaded {\n" + loaded + " goto hall\n}\n"
                  "on !profile_loaded {\n print profile_loaded\n}\n"
                  "on !corrupted_profile {\n print corrupted_profile\n}\n");
    }
    // Also empties the scene file. A test that wants elements in the scene has to write them after
    // this call, or write the script itself.
    void house(const std::string& scene, const std::string& script)
    {
        writeFile(data + "/data/house/data/scenes/" + scene + "/" + scene + ".scene", "");
        writeFile(data + "/data/house/data/scenes/" + scene + "/" + scene + ".script",
                  "init {\n set #open_time 0\n set #close_time 0\n}\n" + script);
    }

    // The opening commands shared by the interactive tests; those that use runHarness spell out
    // the same two lines in their text.
    static void start(HarnessProcess& p) { p.send("run 401\ntick 1"); }

    // One frame at a time until `get ref` answers expected.
    static bool runUntil(HarnessProcess& p, const std::string& ref, const std::string& expected)
    {
        // An answer has the form "value REF = TYPE VALUE". Cutting off the prefix leaves the type
        // word in place, so expected must include it, as in "string house".
        const std::string prefix = "value " + ref + " = ";
        // The limit is in wall-clock time because the number of frames a content needs to load is
        // not fixed. It is checked between polls, not during waitFor.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            p.send("run 1\nget " + ref);
            const std::string line = p.waitFor(prefix);
            // An empty line means no answer came, so asking again is pointless and the caller gets
            // false at once.
            if (line.empty())
                return false;
            if (line.substr(prefix.size()) == expected)
                return true;
        }
        return false;
    }

    // Run 1: profile 2 named Ann, the house entered, then the shop.
    void saveAnnInTheShop()
    {
        // The name is set before the profile is selected and the list written, and all of that
        // comes before the change of content. The name matters later: it becomes part of the
        // save's file name, profile_Ann_house.sav.
        menu(" set ##profile_name_02 Ann\n call &&select_profile 2\n call &&save_profiles\n change_content house\n");
        HarnessProcess p(data, state);
        start(p);
        // ASSERT returns from this helper alone, which is also why the helper returns void. The
        // calling test carries on with its next line.
        ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
        // The first 20 frames let the house land before the scene change is asked for, and the
        // next 30 let the move to the shop finish and its save be written.
        p.send("run 20\ngoto-scene shop\nrun 30\nscene");
        HarnessResult r = p.finish();
        ASSERT_EQ(r.exitCode, 0) << r.text();
        ASSERT_TRUE(r.has("scene shop")) << r.text();
        // No script in the house asks for a save, so this file can come only from the game's own
        // saving on a landing.
        ASSERT_TRUE(std::filesystem::exists(state + "/profile_Ann_house.sav")) << r.text();
    }

    // Run 2: the menu selects profile 2, loads the house and continues.
    // A failed load never switches: then the menu is given a fixed time.
    HarnessResult continueAnn(bool switches = true)
    {
        // The load is called from the content_loaded handler, when the house is ready but not yet
        // switched in. The handler's own goto then makes the switch.
        menu(" call &&select_profile 2\n change_content house\n", " call &&load_profile\n");
        HarnessProcess p(data, state);
        start(p);
        // The result is not checked here. If the switch does not happen, the caller sees it in the
        // scene and log lines of the returned result.
        if (switches)
            runUntil(p, "##content_name", "string house");
        // With switches false, waiting for the house would use up the whole 60 seconds, so 200
        // frames are run instead and the output shows what was reported.
        p.send(std::string(switches ? "run 30" : "run 200") + "\nscene\nget ##hud_deserialized\nget ##profile_index");
        return p.finish();
    }
};

TEST_F(Saves, AFreshStatesFirstLandingWritesTheListAndNoSave)
{
    menu(" change_content house\n");
    HarnessProcess p(data, state);
    start(p);
    ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
    p.send("run 20\nfiles");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // Header, current profile, count, and ten empty profile blocks.
    EXPECT_TRUE(r.has("file profiles.sav 95")) << r.text();
    // The list itself passes this check: "profiles.sav" has an s where "profile_" has its
    // underscore.
    for (const std::string& line : r.all("file "))
        EXPECT_EQ(line.find("profile_"), std::string::npos) << r.text();
    // No profile is chosen: nothing to save, nothing to report.
    EXPECT_TRUE(r.all("log: Autosave").empty()) << r.text();
}

TEST_F(Saves, AGeneratedContentsLandingSavesOnlyTheProfileList)
{
    // The new content trial is generated from house with the one scene name put in #keep. The
    // loaded handler then goes to that scene through a variable.
    menu(" set ##profile_name_02 Ann\n call &&select_profile 2\n set #keep[0] shop\n"
         " generate_content trial house #keep\n change_content trial\n",
         " set #target shop\n goto #target\n");
    HarnessProcess p(data, state);
    start(p);
    ASSERT_TRUE(runUntil(p, "##content_name", "string trial"));
    p.send("run 30\nscene\nfiles");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    ASSERT_TRUE(r.has("scene shop")) << r.text();
    EXPECT_FALSE(r.all("file profiles.sav").empty()) << r.text();
    // Looks for the name without a content suffix, so a save for trial, house or main would be
    // caught alike.
    for (const std::string& line : r.all("file "))
        EXPECT_EQ(line.find("profile_Ann"), std::string::npos) << r.text();
    EXPECT_TRUE(r.all("log: Autosave").empty()) << r.text();
}

TEST_F(Saves, ProfileNumbersOutsideOneToTenWriteNoSave)
{
    // The two values just outside the range. The name is put in slot 1, so a number wrongly pulled
    // to 1 would produce a file for Ann.
    for (const char* index : {"0", "11"}) {
        // Empties the folder so that the second round does not start from the list the first one
        // wrote.
        std::filesystem::remove_all(state);
        std::filesystem::create_directories(state);
        menu(std::string(" set ##profile_name_01 Ann\n set ##profile_index ") + index +
             "\n call &&save_profiles\n change_content house\n");
        HarnessProcess p(data, state);
        start(p);
        ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
        p.send("run 20\nget ##profile_index\nfiles");
        HarnessResult r = p.finish();
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_TRUE(r.has(std::string("value ##profile_index = number ") + index)) << r.text();
        // Compares two truth values. For 0 no failure may be logged, as no profile is chosen; for
        // 11 the message must be there, as a save was wanted and refused.
        EXPECT_EQ(r.all("log: Autosave: the game was not saved").empty(), std::string(index) == "0") << r.text();
        EXPECT_FALSE(std::filesystem::exists(state + "/profile_Ann_house.sav")) << index << "\n" << r.text();
    }
}

TEST_F(Saves, ASaveLoadsIntoTheWaitingContentInANewRun)
{
    saveAnnInTheShop();
    HarnessResult r = continueAnn();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: profile_loaded")) << r.text();
    // Not the game.cfg start scene: the one the save names.
    EXPECT_TRUE(r.has("scene shop")) << r.text();
    EXPECT_TRUE(r.has("value ##hud_deserialized = number 1")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_index = number 2")) << r.text();
}

TEST_F(Saves, AProfileWithoutASaveStartsNew)
{
    // Bob in slot 3 makes the first run write a valid list, so the second run meets an empty slot
    // 2 in an existing list rather than no list at all.
    menu(" set ##profile_name_03 Bob\n call &&select_profile 3\n call &&save_profiles\n");
    runHarness(data, state, "run 401\ntick 1\nrun 10\n");
    HarnessResult r = continueAnn();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // Profile 2 has no name and so no file: the house starts at its start.
    EXPECT_TRUE(r.has("log: profile_loaded")) << r.text();
    EXPECT_TRUE(r.has("scene hall")) << r.text();
}

TEST_F(Saves, DamagedOrTooOldSavesAreKeptAsideAndReported)
{
    struct Case {
        const char* what;
        // Zero marks the case that damages the real save; other values are written into the header
        // of a handmade file.
        int32_t version;
        bool foreignScene;
    } cases[] = {
        {"version 34", 34, false},
        {"a scene the game lacks", 37, true},
        {"a flipped byte", 0, false},
    };
    saveAnnInTheShop();
    const std::string save = state + "/profile_Ann_house.sav";
    const std::string good = readFile(save);
    for (const Case& c : cases) {
        // Removes the copy left by the previous round, so the comparison below cannot be satisfied
        // by an old file.
        std::filesystem::remove(save + ".bad");
        std::string bytes = good;
        if (c.version) {
            // Every record built here has a correct check byte, so these files are refused for
            // what they say and not for broken bytes.
            SaveWriter w;
            w.header(c.version);
            w.text("shop");
            w.byte(0);
            w.i32(0);
            w.i32(0);
            w.i32(-1);
            w.i32(0);
            if (c.foreignScene) {
                // Adds a scene entry for "cellar", a name that is not in the house's scenes.cfg.
                w.byte('S');
                w.text("cellar");
            }
            bytes = w.str();
        } else {
            // Flips one bit and keeps the length. Whether the middle byte is data or a check byte,
            // its record no longer agrees with its check.
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
        }
        // The save has to be put back in each round, because the round before moved it aside.
        writeFile(save, bytes);
        HarnessResult r = continueAnn(false);
        ASSERT_EQ(r.exitCode, 0) << c.what << "\n" << r.text();
        EXPECT_TRUE(r.has("log: corrupted_profile")) << c.what << "\n" << r.text();
        EXPECT_FALSE(r.has("log: profile_loaded")) << c.what << "\n" << r.text();
        // Nothing deleted: the file is kept aside, byte for byte.
        EXPECT_EQ(readFile(save + ".bad"), bytes) << c.what;
        EXPECT_FALSE(std::filesystem::exists(save)) << c.what;
    }
}

TEST_F(Saves, ADamagedProfileListIsKeptAsideWithEverySave)
{
    saveAnnInTheShop();
    const std::string list = state + "/profiles.sav";
    std::string bytes = readFile(list);
    ASSERT_GT(bytes.size(), 5u);
    // The stamp's four bytes are at offsets 0 to 3, so its check is at 4. The size test above
    // makes sure that index exists.
    bytes[4] = static_cast<char>(bytes[4] ^ 1);  // the first stamp's check byte
    writeFile(list, bytes);
    // An unrelated file, to show that setting the list aside leaves the rest of the folder alone.
    writeFile(state + "/other.txt", "kept");
    // With an empty action the menu neither selects nor saves a profile, so no new list is written
    // and the last check can expect none.
    menu("");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 10\nget ##profile_index\nget ##profile_name_02\nfiles\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: corrupted_list")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_index = number 0")) << r.text();
    // "none ?" is the answer for a variable without a value: no name was taken over from the
    // damaged list.
    EXPECT_TRUE(r.has("value ##profile_name_02 = none ?")) << r.text();
    EXPECT_EQ(readFile(list + ".bad"), bytes);
    EXPECT_TRUE(std::filesystem::exists(state + "/profile_Ann_house.sav")) << r.text();
    EXPECT_TRUE(std::filesystem::exists(state + "/other.txt")) << r.text();
    EXPECT_FALSE(std::filesystem::exists(list)) << r.text();
}

TEST_F(Saves, DeletingAProfileShiftsTheOthersAndTheirSavesFollow)
{
    // Saves exist for C and D before slot 3 is deleted; D then moves to 3, E to 4, and 5 becomes
    // empty. ANNA against Anna shows that case is ignored, and Bob against B that the whole name
    // counts. Each answer is copied to its own variable because the next check overwrites
    // ##duplicated_profile.
    menu(" set ##profile_name_01 A\n set ##profile_name_02 B\n set ##profile_name_03 C\n"
         " set ##profile_name_04 D\n set ##profile_name_05 E\n"
         " call &&select_profile 3\n call &&save_profile\n call &&select_profile 4\n call &&save_profile\n"
         " call &&delete_profile 3\n"
         " set ##profile_name_06 ANNA\n call &&check_profile_name Anna\n set #anna ##duplicated_profile\n"
         " call &&check_profile_name Bob\n set #bob ##duplicated_profile\n");
    // Makes sure that the file found at the end was written by this run. The suffix is the
    // content's key, main, not its folder name, menu.
    ASSERT_FALSE(std::filesystem::exists(state + "/profile_D_main.sav"));
    HarnessResult r = runHarness(data, state,
                                 "run 401\ntick 1\nrun 10\nget ##profile_name_03\nget ##profile_name_04\n"
                                 "get ##profile_name_05\nget #anna\nget #bob\nfiles\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##profile_name_03 = string D")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_name_04 = string E")) << r.text();
    EXPECT_TRUE(r.has("value ##profile_name_05 = none ?")) << r.text();
    EXPECT_FALSE(std::filesystem::exists(state + "/profile_C_main.sav")) << r.text();
    // Profile 3 is D now, and D's save is found under its name.
    EXPECT_TRUE(std::filesystem::exists(state + "/profile_D_main.sav")) << r.text();
    EXPECT_TRUE(r.has("value #anna = number 1")) << r.text();
    EXPECT_TRUE(r.has("value #bob = number 0")) << r.text();
}

TEST_F(Saves, AFullDiskKeepsTheOldSaveAndAPowerCutLosesNothing)
{
    saveAnnInTheShop();
    const std::string save = state + "/profile_Ann_house.sav";
    std::string before;
    menu(" call &&select_profile 2\n change_content house\n", " call &&load_profile\n");
    {
        HarnessProcess p(data, state);
        start(p);
        ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
        // The loaded shop saved again on landing: that save is the old one.
        p.send("run 10\nfiles");
        // Waiting for the end of the listing means the ten frames before it are done, so the file
        // read next is the one saved on landing.
        p.waitFor("files end");
        before = readFile(save);
        // The order matters: the disk is full before the hall is reached, so that landing's save
        // fails, and the crash follows before another landing could write a good one.
        p.send("disk-full on\ngoto-scene hall\nrun 30\nscene\ndisk-full off\ncrash");
        HarnessResult r = p.finish();
        // The landing on the hall could not save: the shop's save is whole.
        EXPECT_TRUE(r.has("scene hall")) << r.text();
        EXPECT_FALSE(r.all("log: ERROR: The game could not be written").empty()) << r.text();
        EXPECT_TRUE(r.has("log: Autosave: the game was not saved")) << r.text();
        // An orderly end prints an exit line; its absence confirms that the process was really cut
        // off.
        EXPECT_TRUE(r.find("exit ").empty()) << r.text();
    }
    EXPECT_EQ(readFile(save), before);
    HarnessResult r = continueAnn();
    EXPECT_TRUE(r.has("log: profile_loaded")) << r.text();
    // The player had reached the hall, but the surviving save still names the shop, so that is
    // where the new run lands.
    EXPECT_TRUE(r.has("scene shop")) << r.text();
}

TEST_F(Saves, TheSettleEndsAnIdleLoopAndUnpauses)
{
    // The hall re-arms an "after" for ever; the landing's save still ends.
    house("hall", "fun &idle {\n after 1 {\n  call &idle\n }\n}\ninit {\n call &idle\n set ##paused 1\n}\n");
    // The hall is the startup scene, so entering the house lands straight in the scene with the
    // endless loop.
    menu(" set ##profile_name_02 Ann\n call &&select_profile 2\n call &&save_profiles\n change_content house\n");
    HarnessProcess p(data, state);
    start(p);
    ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
    p.send("run 10\nget ##paused");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The hall's init set this to 1, so reading 0 ten frames later shows that the landing cleared
    // it.
    EXPECT_TRUE(r.has("value ##paused = number 0")) << r.text();
    EXPECT_TRUE(std::filesystem::exists(state + "/profile_Ann_house.sav")) << r.text();
}

}  // namespace

namespace {

TEST_F(Saves, AQuicksaveIsOnlyReadNeverMoved)
{
    // The quicksave lies in the data folder, unlike the profile saves, which are in state.
    writeFile(data + "/quicksave.sav", "not a save");
    menu(" call &&load_quicksave\n");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 10\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_FALSE(r.all("log: ERROR: The saved game quicksave.sav could not be loaded").empty()) << r.text();
    // A profile save that cannot be loaded is renamed to .bad; a quicksave must stay where it is
    // with its bytes unchanged.
    EXPECT_EQ(readFile(data + "/quicksave.sav"), "not a save");
    EXPECT_FALSE(std::filesystem::exists(data + "/quicksave.sav.bad"));
}

}  // namespace

namespace {

// A scene's own state crosses runs: what the hall's script changed on its
// third tick (an element's values and properties, a kept variable) is in
// the save the switch to the shop wrote, and a new run loads it back; a
// "no_serialize" element keeps its file state.
TEST_F(Saves, AScenesChangedStateComesBackInANewRun)
{
    writeFile(data + "/data/house/data/scenes/hall/hall.scene", "O lamp\nW 10\nH 10\nO rug\nW 10\nH 10\n");
    // Written directly, because house() would empty the scene file made just above. Both elements
    // are changed on tick 3, but the rug is marked no_serialize in init, so its change should be
    // lost.
    writeFile(data + "/data/house/data/scenes/hall/hall.script",
              "init {\n set #open_time 0\n set #close_time 0\n set $rug.no_serialize 1\n}\n"
              "add #n 1\nif #n = 3 {\n set $lamp.active 0\n set $lamp.no_hint 1\n set $lamp.text Hello\n"
              " set $lamp.text_color_r 200\n set $lamp.lit 1\n set $rug.active 0\n set #kept 7\n}\n");
    saveAnnInTheShop();
    menu(" call &&select_profile 2\n change_content house\n", " call &&load_profile\n");
    HarnessProcess p(data, state);
    start(p);
    ASSERT_TRUE(runUntil(p, "##content_name", "string house"));
    // The save lands in the shop, so the hall is asked for by its scene prefix. The hall's tick 3
    // has not run again in this process, and the changed values must come from the save. The rug
    // reads 1, not the 0 set in the first run.
    p.send("run 30\nget hall:$lamp.active\nget hall:$lamp.no_hint\nget hall:$lamp.text\n"
           "get hall:$lamp.text_color_r\nget hall:$lamp.lit\nget hall:$rug.active\nget hall:#kept");
    HarnessResult back = p.finish();
    ASSERT_EQ(back.exitCode, 0) << back.text();
    const char* expected[] = {
        "value hall:$lamp.active = number 0",        "value hall:$lamp.no_hint = number 1",
        "value hall:$lamp.text = string Hello",      "value hall:$lamp.text_color_r = number 200",
        "value hall:$lamp.lit = number 1",           "value hall:$rug.active = number 1",
        "value hall:#kept = number 7",
    };
    for (const char* line : expected)
        EXPECT_TRUE(back.has(line)) << line << "\n" << back.text();
}

// An interactive hidden-object search travels in the save by its objects'
// piece names: the save loads while they match; once the search's vase has
// another second piece the save no longer fits, and it is kept aside.
TEST_F(Saves, ASaveNamingAPieceTheSearchLacksIsKeptAside)
{
    const std::string yard = data + "/data/house/data/scenes/hall/iho_yard/";
    // Replaces the list from SetUp with one that adds the search scene; the house's two scenes
    // must be repeated to stay in the game.
    writeFile(data + "/data/house/scenes.cfg", "data/house/data/scenes/hall/hall=\ndata/house/data/scenes/shop/shop=\n"
                                               "data/house/data/scenes/hall/iho_yard/iho_yard=\n");
    writeFile(yard + "red.png", solidPng(255, 0, 0));
    // Writes the scene with a chosen name for the second piece. Calling it again later changes the
    // game's files under an existing save.
    auto search = [&](const char* second) {
        writeFile(yard + "iho_yard.scene", sceneElement("sil_vase", "red.png", 8, 8, 10, 10, 5) +
                                               sceneElement("iho_vase_01", "red.png", 8, 8, 20, 20, 5) +
                                               sceneElement(second, "red.png", 8, 8, 30, 30, 5));
    };
    search("iho_vase_02");
    saveAnnInTheShop();
    const std::string save = state + "/profile_Ann_house.sav";
    // The control case: with matching pieces the same save loads, so the later refusal can be put
    // down to the renamed piece.
    HarnessResult fits = continueAnn();
    ASSERT_EQ(fits.exitCode, 0) << fits.text();
    EXPECT_TRUE(fits.has("log: profile_loaded")) << fits.text();

    search("iho_vase_03");
    // Read after the run above and not before it, since landing in the shop again writes the save
    // anew.
    const std::string bytes = readFile(save);
    std::filesystem::remove(save + ".bad");
    HarnessResult r = continueAnn(false);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: corrupted_profile")) << r.text();
    EXPECT_FALSE(r.has("log: profile_loaded")) << r.text();
    // The message must name both the object and the saved piece, which tells this refusal apart
    // from one for damaged bytes.
    EXPECT_FALSE(r.all("log: The saved object vase names a piece iho_vase_02 the scene lacks").empty()) << r.text();
    EXPECT_EQ(readFile(save + ".bad"), bytes);
    EXPECT_FALSE(std::filesystem::exists(save));
}

}  // namespace
