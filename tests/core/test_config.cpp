// Configuration files: the line format, lookups by interned key, the save
// round trip, reloads racing lookups, and the resource manager's counts.

#include "test_files_support.h"

#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <atomic>
#include <thread>

using namespace vo_test;

namespace {

// Each test gets a fresh engine and a manager built on it, inside the data folder that the base
// fixture provides. The configurations belong to the manager, so tests use the returned pointers
// and never delete them.
class ConfigTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        engine = new VoEngine();
        manager = new VoResourceManager(engine);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the manager was constructed with the engine pointer, so it goes
        // first.
        delete manager;
        delete engine;
        DataFolderTest::TearDown();
    }
    // Passing true makes the manager acquire the configuration as well as create it, so the values
    // are loaded when this returns. The file has to be written first for that load to find it.
    VoConfiguration* loaded(const char* name, const std::string& text)
    {
        writeFile(dir / name, text);
        return manager->getConfiguration(name, true);
    }

    VoEngine* engine = nullptr;
    VoResourceManager* manager = nullptr;
};

}  // namespace

TEST_F(ConfigTest, LineFormatTable)
{
    // 31 and 32 characters sit on either side of the point where a value moves to longText: the
    // table expects a null longText for the first and a set one for the second.
    const std::string v31(31, '7');
    const std::string v32 = "12" + std::string(30, '3');
    // The text mixes all three line endings, "\n", "\r\n" and a lone "\r", and its last line has
    // none.
    VoConfiguration* c = loaded("a.cfg",
                                "; a comment\n"
                                "\n"
                                "dup=first\r\n"
                                "dup=second\r"
                                "a=b=c\n"
                                "key =blank\n"
                                "num=1.5\n"
                                "lead= 4\n"
                                "short=" + v31 + "\n"
                                "long=" + v32 + "\n"
                                "just text\n"
                                " ;not a comment=x\n"
                                "empty=\n"
                                "last=end");
    // Both dup lines count, while the comment and the blank line add nothing: 2 for dup plus 10
    // other lines make 12. The "\r\n" must also count as one ending.
    ASSERT_EQ(c->values().count, 12);
    // Only the first "=" splits a line, so "a=b=c" gives key "a" and text "b=c"; a line without
    // "=" gets the empty key. " 4" has number 0 because blanks are kept and not skipped. The 31
    // digits exceed an int and stop at INT_MAX, while the long text gets no number at all although
    // it starts with "12".
    struct Case {
        const char* key;
        std::string text;
        float number;
        int integer;
        bool isLong;
    } cases[] = {
        {"dup", "first", 0, 0, false},
        {"a", "b=c", 0, 0, false},
        {"key ", "blank", 0, 0, false},
        {"num", "1.5", 1.5f, 1, false},
        {"lead", " 4", 0, 0, false},
        {"short", v31, 7777777777777777777777777777777.0f, INT_MAX, false},
        {"long", v32, 0, 0, true},
        {"", "just text", 0, 0, false},
        {" ;not a comment", "x", 0, 0, false},
        {"empty", "", 0, 0, false},
        {"last", "end", 0, 0, false},
    };
    for (const Case& k : cases) {
        // With duplicate keys the first line wins: "dup" gives "first", though the second value
        // stays in the list.
        const VoConfigurationValue* v = c->find(k.key);
        ASSERT_NE(v, nullptr) << k.key;
        EXPECT_EQ(std::string(v->getText()), k.text) << k.key;
        EXPECT_FLOAT_EQ(v->number, k.number) << k.key;
        EXPECT_EQ(v->integer, k.integer) << k.key;
        EXPECT_EQ(v->longText != nullptr, k.isLong) << k.key;
        // The default stands in for an absent key only; "empty" is present, so its empty text
        // comes back instead.
        EXPECT_STREQ(c->getText(k.key, "default"), k.text.c_str());
    }
    EXPECT_EQ(c->find("key"), nullptr);  // the blank is part of the key
    // The integer drops the fraction of 1.5 rather than rounding it to 2.
    EXPECT_EQ(c->getInt("num", 9), 1);
    EXPECT_FLOAT_EQ(c->getFloat("num", 9), 1.5f);
    EXPECT_EQ(c->getInt("absent", 9), 9);
    EXPECT_STREQ(c->getText("absent", "fallback"), "fallback");
    EXPECT_EQ(c->find(nullptr), nullptr);
}

TEST_F(ConfigTest, KeysNeverInternedAreAbsentAndStayUninterned)
{
    VoConfiguration* c = loaded("b.cfg", "present=1\n");
    EXPECT_NE(c->find("present"), nullptr);
    EXPECT_EQ(c->find("never.seen.anywhere"), nullptr);
    // Runs after the failed lookup above on purpose: find must ask the string table without adding
    // the key to it.
    EXPECT_EQ(engine->findString("never.seen.anywhere"), nullptr);
    EXPECT_EQ(c->findInterned(engine->intern("present")), c->find("present"));
}

TEST_F(ConfigTest, SaveWritesEveryLineBackWhole)
{
    // Far beyond the 31 characters of a short value, so a save that cut long text would show.
    const std::string longValue(600, 'L');
    // Uses "\n" alone because the saved file is compared byte for byte. "just text" must also come
    // back without a "=" in front.
    const std::string text = "dup=1\ndup=2\na=b=c\nkey =x\njust text\nlong=" + longValue + "\n";
    VoConfiguration* c = loaded("save.cfg", text);
    ASSERT_TRUE(c->save());
    EXPECT_EQ(readFile(dir / "save.cfg"), text);

    // Values added in code, including ones that need their "=" to read back.
    c->setValueText(c->addValue("added"), "9");
    // Written bare, "x=y" would read back as key "x" with text "y". Likewise ";z" would turn into
    // a comment and the empty text into a skipped blank line, so each is saved with a leading "=".
    c->setValueText(c->addValue(""), "x=y");
    c->setValueText(c->addValue(""), ";z");
    c->setValueText(c->addValue(""), "");
    ASSERT_TRUE(c->save());
    EXPECT_EQ(readFile(dir / "save.cfg"), text + "added=9\n=x=y\n=;z\n=\n");

    VoConfiguration reread;
    reread.loadFromText(readFile(dir / "save.cfg").c_str());
    // Stops the test on a mismatch, since the loop below indexes both lists by the same count.
    ASSERT_EQ(reread.values().count, c->values().count);
    for (int i = 0; i < c->values().count; i++) {
        EXPECT_EQ(reread.values()[i]->key, c->values()[i]->key) << i;
        EXPECT_STREQ(reread.values()[i]->getText(), c->values()[i]->getText()) << i;
    }
}

TEST_F(ConfigTest, SaveRefusesPathsOutsideTheDataFolder)
{
    VoConfiguration* c = manager->getConfiguration("../outside.cfg", false);
    c->setValueText(c->addValue("k"), "v");
    EXPECT_FALSE(c->save());
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "outside.cfg"));
}

TEST_F(ConfigTest, ReloadSwapsTheListWhileReadersLookUp)
{
    VoConfiguration* c = manager->getConfiguration("race.cfg", false);
    c->loadFromText("alpha=1\nbeta=2\n");
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0};
    // Interned before the thread starts, so the reader does nothing but findInterned while the
    // list is being replaced.
    const char* beta = engine->intern("beta");
    std::thread reader([&] {
        while (!stop.load()) {
            const VoConfigurationValue* v = c->findInterned(beta);
            // A wrong number counts as well as a null, so a value seen half filled in is caught
            // too.
            if (!v || v->integer != 2)
                missing++;
        }
    });
    // beta comes after 50 filler lines, so a reader that could see a list still being built would
    // miss it.
    for (int i = 0; i < 300; i++) {
        std::string text;
        for (int k = 0; k < 50; k++)
            text += "filler" + std::to_string(k) + "=" + std::to_string(k) + "\n";
        text += "beta=2\n";
        c->loadFromText(text.c_str());
    }
    // Must come before join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ(missing.load(), 0);
}

TEST_F(ConfigTest, ManagerLoadsOnFirstAcquireAndUnloadsOnLastRelease)
{
    writeFile(dir / "data/c.cfg", "v=1\n");
    // With false the object is created and registered but not loaded, hence the zero count below.
    VoConfiguration* c = manager->getConfiguration("data/c.cfg", false);
    EXPECT_EQ(manager->getConfiguration("data/c.cfg", false), c);
    EXPECT_EQ(manager->find("data/c.cfg"), c);
    EXPECT_EQ(c->type, VoResource::kConfiguration);
    EXPECT_EQ(c->values().count, 0);

    manager->acquire(c);
    EXPECT_EQ(c->getInt("v", 0), 1);
    EXPECT_NE(c->fileStamp, 0u);

    // A second acquire does not load again, even with the file changed.
    writeFile(dir / "data/c.cfg", "v=2\n");
    // Moves the file time on by 5 seconds, so the stamp surely differs however coarse the file
    // system's clock is.
    std::filesystem::last_write_time(dir / "data/c.cfg", std::filesystem::last_write_time(dir / "data/c.cfg") + std::chrono::seconds(5));
    manager->acquire(c);
    EXPECT_EQ(c->getInt("v", 0), 1);
    // The count goes from 2 to 1 and the values stay; the next release takes it to 0, which drops
    // both the values and the stamp.
    manager->release(c);
    EXPECT_EQ(c->getInt("v", 0), 1);
    manager->release(c);
    EXPECT_EQ(c->values().count, 0);
    EXPECT_EQ(c->fileStamp, 0u);
    manager->release(c);  // one too many: the count does not go below zero
    EXPECT_EQ(c->referenceCount, 0);

    // Going from 0 to 1 loads afresh, so the edit made earlier, v=2, shows up only now.
    manager->acquire(c);
    EXPECT_EQ(c->getInt("v", 0), 2);

    // A changed stamp reloads on the next reload; an unchanged one does not.
    writeFile(dir / "data/c.cfg", "v=3\n");
    std::filesystem::last_write_time(dir / "data/c.cfg", std::filesystem::last_write_time(dir / "data/c.cfg") + std::chrono::seconds(10));
    c->reload(manager);
    EXPECT_EQ(c->getInt("v", 0), 3);
}

TEST_F(ConfigTest, MissingFilesStayUnloadedWithoutAMessage)
{
    const std::string before = KSystem::logText();
    VoConfiguration* c = manager->getConfiguration("data/none.cfg", true);
    // The acquire counts even though nothing was loaded; the zero stamp is what tells the two
    // cases apart.
    EXPECT_EQ(c->referenceCount, 1);
    EXPECT_EQ(c->fileStamp, 0u);
    EXPECT_EQ(c->find("anything"), nullptr);
    EXPECT_EQ(KSystem::logText(), before);
    EXPECT_NE(manager->soundVolumes, nullptr);
}

TEST_F(ConfigTest, ConfigurationsComeFromArchivesToo)
{
    // The same path exists in the archive and as a loose file with different text, so the result
    // shows which one was read. The mount has to precede getConfiguration, which loads at once.
    ASSERT_TRUE(writeZip(at("data.pak"), {{"data/game.cfg", "startup=intro\n"}}, nullptr));
    writeFile(dir / "data/game.cfg", "startup=loose\n");
    ASSERT_EQ(KResourceStore::mountArchive(at("data.pak").c_str(), nullptr), K_RES_OK);
    VoConfiguration* c = manager->getConfiguration("data/game.cfg", true);
    EXPECT_STREQ(c->getText("startup", ""), "intro");
}
