// The localisation table from its files (both XML forms, the fall-back file,
// UTF-16, broken data), its lookups in each encoding and from two threads,
// and the character sets handed to the text renderer.

#include "TextTest.h"

#include "KTextCodec.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <mutex>
#include <thread>

using namespace text_test;

namespace {

// In the workbook form the first two filled cells of a row are its key and value, wherever
// ss:Index places them: k2 and World sit in columns 2 and 5, and the cell after them is ignored.
// Four entries are expected, in the order k1, k2, k3, k1. The row whose key starts with a
// semicolon and the empty row give none, k3 has no value cell and gets an empty text, and the
// second worksheet is not read.
const char* kWorkbook =
    "<?xml version=\"1.0\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    " <Worksheet ss:Name=\"Texts\">\n"
    "  <Table ss:ExpandedColumnCount=\"6\">\n"
    "   <Column ss:Width=\"90\"/>\n"
    "   <Row><Cell><Data ss:Type=\"String\">k1</Data></Cell><Cell><Data ss:Type=\"String\">Hello</Data></Cell></Row>\n"
    "   <Row><Cell><Data ss:Type=\"String\">;c</Data></Cell><Cell><Data ss:Type=\"String\">X</Data></Cell></Row>\n"
    "   <Row><Cell ss:Index=\"2\"><Data>k2</Data></Cell><Cell ss:Index=\"5\"><Data>World</Data></Cell>"
    "<Cell><Data>third</Data></Cell></Row>\n"
    "   <Row><Cell><Data>k3</Data></Cell></Row>\n"
    "   <Row><Cell><Data>k1</Data></Cell><Cell><Data>Second</Data></Cell></Row>\n"
    "   <Row/>\n"
    "  </Table>\n"
    " </Worksheet>\n"
    " <Worksheet ss:Name=\"Other\"><Table><Row><Cell><Data>only_second_sheet</Data></Cell>"
    "<Cell><Data>No</Data></Cell></Row></Table></Worksheet>\n"
    "</Workbook>\n";

// Three entries are expected, in the order p1, p2, p4. A TEXT without a key is dropped, one
// without a value is kept with an empty text, and a key with a leading semicolon is skipped as a
// comment. Tests below rely on p4 standing at index 2 and on its text having 12 characters once
// the entity is read as one ampersand.
const char* kPlain =
    "<LOCALIZATION>\n"
    " <TEXT><TEXT_KEY>p1</TEXT_KEY><TEXT_VALUE>One</TEXT_VALUE></TEXT>\n"
    " <TEXT><TEXT_VALUE>orphan value</TEXT_VALUE></TEXT>\n"
    " <TEXT><TEXT_KEY>p2</TEXT_KEY></TEXT>\n"
    " <TEXT><TEXT_KEY>;p3</TEXT_KEY><TEXT_VALUE>comment</TEXT_VALUE></TEXT>\n"
    " <TEXT><TEXT_KEY>p4</TEXT_KEY><TEXT_VALUE>Caf\xC3\xA9 &amp; cr\xC3\xA8me</TEXT_VALUE></TEXT>\n"
    "</LOCALIZATION>\n";

// UTF-16 little-endian with its byte-order mark, from UTF-8 text.
std::string utf16WithBom(const char* utf8)
{
    // The result contains zero bytes, since an ASCII character becomes a unit with a zero high
    // byte. It has to travel as a std::string with its length, not as a C string.
    std::string out = "\xFF\xFE";
    uint32_t cp;
    // The number of bytes decoded is also the step for p, and a result of 0 at the terminator ends
    // the loop.
    for (const char* p = utf8; int n = KTextCodec::decodeUtf8(p, &cp); p += n) {
        // Four bytes hold the longest UTF-16 form, a surrogate pair; w tells how many are in use,
        // 2 for an accented letter.
        char unit[4];
        const int w = KTextCodec::encode(cp, KTextCodec::kUtf16LE, unit, 4);
        out.append(unit, static_cast<size_t>(w));
    }
    return out;
}

// Googletest builds a new fixture for each test, so the engine object and the collected lines do
// not carry over between tests. Cases looped inside one test do share them.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.resources = new VoResourceManager(&engine);
        KSystem::setLogListener(&LocalizationTest::collect, this);
    }
    // The listener has to go while the fixture still exists. Members are destroyed in reverse
    // order, so lines is gone before engine, and anything logged while the engine is torn down
    // would otherwise reach a dead vector.
    void TearDown() override { KSystem::setLogListener(nullptr, nullptr); }

    // Static because the listener is passed as a function plus a user pointer, which carries the
    // fixture. The lock lets a line arrive from whichever thread logs it.
    static void collect(const char* line, void* user)
    {
        auto* self = static_cast<LocalizationTest*>(user);
        std::lock_guard<std::mutex> hold(self->linesLock);
        self->lines.push_back(line);
    }
    // Returns copies of the matching lines in the order they were logged. It takes linesLock
    // itself and std::mutex is not recursive, so a caller must not hold that lock.
    std::vector<std::string> linesWith(const std::string& part)
    {
        std::lock_guard<std::mutex> hold(linesLock);
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                found.push_back(l);
        return found;
    }

    VoEngine engine;
    std::mutex linesLock;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(LocalizationTest, FilesGiveTheirEntriesAndLookups)
{
    struct Lookup {
        const char* key;
        const char* text;  // null: no entry
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int entries;
        std::vector<Lookup> lookups;
    };
    // One engine runs through all the cases, so their order matters: "broken" follows a table of
    // three entries and must end with none, which shows that a failed load leaves no old entries
    // behind. In "the texts folder first" p1 is missing because the top-level file is not merged
    // in when the one under data/texts exists.
    const Case cases[] = {
        {"workbook",
         {{"data/texts/Localization.xml", kWorkbook}},
         4,
         {{"k1", "Hello"}, {"k2", "World"}, {"k3", ""}, {";c", nullptr}, {"c", nullptr},
          {"only_second_sheet", nullptr}, {"third", nullptr}}},
        {"plain",
         {{"data/texts/Localization.xml", kPlain}},
         3,
         {{"p1", "One"}, {"p2", ""}, {"p4", "Caf\xC3\xA9 & cr\xC3\xA8me"}, {";p3", nullptr}, {"orphan value", nullptr}}},
        {"only the top-level file", {{"Localization.xml", kPlain}}, 3, {{"p1", "One"}}},
        {"the texts folder first",
         {{"Localization.xml", kPlain}, {"data/texts/Localization.xml", kWorkbook}},
         4,
         {{"k1", "Hello"}, {"p1", nullptr}}},
        {"UTF-16 with its mark",
         {{"data/texts/Localization.xml", utf16WithBom(kPlain)}},
         3,
         {{"p4", "Caf\xC3\xA9 & cr\xC3\xA8me"}, {"p1", "One"}}},
        {"broken", {{"data/texts/Localization.xml", "<Workbook><Worksheet><Table><Row><Cell>"}}, 0, {{"k1", nullptr}}},
        {"neither workbook nor list", {{"data/texts/Localization.xml", "<Other><TEXT/></Other>"}}, 0, {}},
        {"no file", {}, 0, {{"k1", nullptr}, {"p1", nullptr}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A numbered name per case keeps the files of one case apart from those of the next.
        DataFolder data("files_" + std::to_string(n++));
        for (const auto& [path, bytes] : c.files)
            data.write(path, bytes);
        engine.loadLocalization();
        EXPECT_EQ(engine.localisation.count, c.entries) << c.name;
        for (const Lookup& l : c.lookups) {
            const char* got = engine.getLocalText(l.key, KTextCodec::kUtf8);
            // The message is evaluated only when the check fails, and got is then not null, so it
            // can be streamed.
            if (!l.text)
                EXPECT_EQ(got, nullptr) << c.name << ": " << l.key << " gave " << got;
            else
                EXPECT_STREQ(got, l.text) << c.name << ": " << l.key;
        }
    }
}

TEST_F(LocalizationTest, KeysAndValuesAreInternedAndTheFirstOccurrenceWins)
{
    ASSERT_TRUE(engine.parseLocalization(kWorkbook, std::strlen(kWorkbook)));
    // ASSERT rather than EXPECT, because the checks below index entries up to 3.
    ASSERT_EQ(engine.localisation.count, 4);
    // Entries 0 and 3 come from the two rows keyed k1. A duplicate stays in the table with its own
    // value; it is the lookup that settles on the earlier one.
    EXPECT_EQ(engine.localisation[0]->key, engine.localisation[3]->key) << "one pointer per key";
    EXPECT_EQ(engine.localisation[0]->value, engine.intern("Hello"));
    EXPECT_EQ(engine.localisation[3]->value, engine.intern("Second"));
    EXPECT_STREQ(engine.getLocalText("k1", KTextCodec::kUtf8), "Hello");
    EXPECT_EQ(engine.findLocalization(engine.intern("k1")), engine.localisation[0]);
    // A key handed in as a copy finds the same entry as its interned text.
    const std::string copy = "k2";
    EXPECT_STREQ(engine.getLocalText(copy.c_str(), KTextCodec::kUtf8), "World");
    // Loading again replaces the table.
    ASSERT_TRUE(engine.parseLocalization(kPlain, std::strlen(kPlain)));
    EXPECT_EQ(engine.getLocalText("k1", KTextCodec::kUtf8), nullptr);
    EXPECT_STREQ(engine.getLocalText("p1", KTextCodec::kUtf8), "One");
}

TEST_F(LocalizationTest, LookupsWithoutAnEntryGiveNull)
{
    ASSERT_TRUE(engine.parseLocalization(kPlain, std::strlen(kPlain)));
    EXPECT_EQ(engine.getLocalText(nullptr, KTextCodec::kUtf8), nullptr);
    EXPECT_EQ(engine.getLocalText("zz never interned by anyone", KTextCodec::kUtf8), nullptr);
    // This has to follow the lookup of the same text above: had that lookup interned its key,
    // findString would now find it.
    EXPECT_EQ(engine.findString("zz never interned by anyone"), nullptr) << "the lookup interns nothing";
    // Being interned is not enough for a hit: this text is known to the engine but is the key of
    // no entry.
    engine.intern("interned but no key");
    EXPECT_EQ(engine.getLocalText("interned but no key", KTextCodec::kUtf8), nullptr);
    EXPECT_EQ(engine.getLocalText("", KTextCodec::kUtf8), nullptr);
}

TEST_F(LocalizationTest, Utf8IsTheStoredTextAndOtherEncodingsAPerThreadBuffer)
{
    ASSERT_TRUE(engine.parseLocalization(kPlain, std::strlen(kPlain)));
    // Index 2 is p4, the third entry that kPlain yields.
    const char* stored = engine.localisation[2]->value;
    EXPECT_EQ(engine.getLocalText("p4", KTextCodec::kUtf8), stored);
    EXPECT_EQ(engine.getLocalText("p4", KTextCodec::kUtf8), stored) << "the same pointer on every call";

    const char* wide = engine.getLocalText("p4", KTextCodec::kUtf16);
    ASSERT_NE(wide, nullptr);
    EXPECT_NE(wide, stored);
    EXPECT_EQ(KTrueText::countCharacters(wide, KTextCodec::kUtf16), 12);
    uint16_t unit;
    // The fourth character starts at byte 3 * 2 = 6. It is copied out because a char pointer need
    // not be aligned for a 16-bit read.
    std::memcpy(&unit, wide + 3 * 2, 2);
    EXPECT_EQ(unit, 0xE9) << "the accented character as one 16-bit unit";
    // The next conversion on this thread reuses the buffer.
    const char* next = engine.getLocalText("p1", KTextCodec::kUtf16);
    // A converted text therefore has to be used or copied before the next such conversion on the
    // same thread: wide now reads "One" as well.
    EXPECT_EQ(next, wide);
    EXPECT_EQ(KTrueText::countCharacters(next, KTextCodec::kUtf16), 3);

    const char* latin = engine.getLocalText("p4", KTextCodec::kAnsi);
    EXPECT_STREQ(latin, "Caf\xE9 & cr\xE8me");

    // Another thread's conversions never land in this thread's buffer.
    const char* mine = engine.getLocalText("p4", KTextCodec::kUtf32);
    const char* theirs = nullptr;
    std::thread other([&] {
        // The last round has i = 199, which is odd, so the other thread finishes by converting
        // "p1". In a shared buffer that would leave 3 characters where 12 are expected below.
        for (int i = 0; i < 200; i++)
            theirs = engine.getLocalText(i % 2 ? "p1" : "p4", KTextCodec::kUtf32);
    });
    // After the join theirs can be read without a race. It is compared as an address and its text
    // is not touched.
    other.join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(KTrueText::countCharacters(mine, KTextCodec::kUtf32), 12) << "untouched by the other thread";
}

TEST_F(LocalizationTest, CharacterSetsStopAtTheFirstMissingNumber)
{
    struct Case {
        const char* name;
        const char* config;  // null: no file
        int sets;
        int collected;
        std::vector<std::string> logged;
    };
    // The collected number counts distinct characters over all sets: "ab" and "bc d" have 2 and 4,
    // but share b, which leaves 5. The first case has 4 characters in 7 bytes, so the count is not
    // one of bytes. With no characters1 entry the numbering stops at once and the built-in set of
    // 95 takes over, without a log line.
    const Case cases[] = {
        {"1 and 3 without 2", "characters1=ab\xC3\xA9\xE2\x82\xAC\ncharacters3=xyz\n", 1, 4,
         {"Number of characters #1: 4"}},
        {"1 and 2", "characters1=ab\ncharacters2=bc d\n", 2, 5,
         {"Number of characters #1: 2", "Number of characters #2: 4"}},
        {"only 2", "characters2=xyz\n", 0, 95, {}},
        {"no file", nullptr, 0, 95, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        DataFolder data("sets_" + std::to_string(n++));
        if (c.config)
            data.write("data/texts/Localization.cfg", c.config);
        {
            // The inner block releases the lock before the sets are loaded. Loading logs through
            // collect, which takes the same mutex and would deadlock if it were still held here.
            std::lock_guard<std::mutex> hold(linesLock);
            lines.clear();
        }
        engine.loadCharacterSets();
        const int builtIn = c.sets == 0 ? 1 : 0;
        // The list is the configured sets, or the one built-in set if there are none, plus a
        // closing null: 2 + 0 + 1 = 3 for "1 and 2", and 0 + 1 + 1 = 2 for "only 2".
        ASSERT_EQ(engine.characterSets.count, c.sets + builtIn + 1) << c.name;
        EXPECT_EQ(engine.characterSets[engine.characterSets.count - 1], nullptr) << c.name << ": the null end";
        EXPECT_EQ(KTrueText::collectedCount(), c.collected) << c.name;
        EXPECT_EQ(linesWith("Number of characters"), c.logged) << c.name;
        if (builtIn) {
            const char* set = engine.characterSets[0];
            // The loop below reads 95 characters, codes 32 to 126, so a wrong length must stop the
            // test here.
            ASSERT_EQ(std::strlen(set), 95u);
            for (int i = 0; i < 95; i++)
                EXPECT_EQ(set[i], static_cast<char>(32 + i)) << "built-in set in code order at " << i;
        }
        // The configuration is a resource of the engine: forget it between
        // cases so each reads its own file.
        delete engine.resources;
        engine.resources = new VoResourceManager(&engine);
    }
    KTrueText::collectCodePoints(nullptr);
}
