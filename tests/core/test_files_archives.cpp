// The file layer: data paths, zip and tar archives (plain and encrypted),
// loose files, lookup order and case, damaged archives, concurrent readers,
// and the whole-file buffer on top of it.

#include "test_files_support.h"

#include "NFileBuffer.h"

#include <atomic>
#include <ctime>
#include <sys/stat.h>
#include <thread>

using namespace vo_test;

namespace {

// Reads through NFileBuffer and copies the bytes out before the buffer is destroyed. An empty
// result is ambiguous, so ok tells an empty file (true) from a failed read (false).
std::string readAll(const char* gamePath, bool* ok)
{
    NFileBuffer buffer;
    *ok = buffer.read(gamePath);
    return *ok ? std::string(buffer.data, static_cast<size_t>(buffer.size)) : std::string();
}

// Drops the success flag, so a failed read looks like an empty file. Use it only where the
// expected text is not empty.
std::string readWhole(const char* gamePath)
{
    bool ok;
    return readAll(gamePath, &ok);
}

// The same size and seed give the same text each time, so a test can call this again for the
// expected value instead of keeping it. The 22 is the length of the alphabet: 10 letters, a line
// feed, a blank and 10 digits, which keeps the index off the terminating zero.
std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    std::mt19937 gen(seed);
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>("abcdefghij\n 0123456789"[gen() % 22]);
    return s;
}

// Adds nothing to the base fixture; it only groups these tests under their own name.
class FileLayerTest : public DataFolderTest {};

}  // namespace

TEST_F(FileLayerTest, ResolveDataPathTable)
{
    const std::string df = dir.string();
    // Needs to be a named string, because the table below keeps only its c_str() pointer.
    const std::string underData = df + "/data/a.cfg";
    // With a "data" folder in the data folder, "/data/..." means that one
    // even on a machine that has a /data.
    std::filesystem::create_directories(dir / "data");
    // Relative names, a leading slash, backslashes and a leading colon all end up under the data
    // folder. A drive path or another absolute path stays where it is, with its separators turned
    // to "/", and a path already inside the folder is not prefixed a second time.
    struct Case {
        const char* gamePath;
        std::string expected;
    } cases[] = {
        {"data/game.cfg", df + "/data/game.cfg"},
        {"/data/game.cfg", df + "/data/game.cfg"},
        {"\\data\\game.cfg", df + "/data/game.cfg"},
        {":links.cfg", df + "/links.cfg"},
        {"C:\\Games\\x.cfg", "C:/Games/x.cfg"},
        {"/tmp/state/options.cfg", "/tmp/state/options.cfg"},
        {underData.c_str(), underData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KSystem::resolveDataPath(c.gamePath), c.expected) << c.gamePath;
    EXPECT_EQ(KSystem::resolveDataPath(nullptr), "");
}

TEST_F(FileLayerTest, WritingRefusesPathsThatClimbOutOfTheDataFolder)
{
    // What counts is where the path ends up, not whether it contains "..". "data/../options.cfg"
    // goes one level down and one up, so it stays inside; "data/../../x.cfg" ends one level above
    // and is refused. Backslashes separate levels just as slashes do.
    struct Case {
        const char* gamePath;
        bool allowed;
    } cases[] = {
        {"options.cfg", true},
        {"data/../options.cfg", true},
        {"../options.cfg", false},
        {"data/../../x.cfg", false},
        {"data\\..\\..\\x.cfg", false},
        {"/tmp/../etc/x.cfg", false},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(KSystem::resolveDataPathForWriting(c.gamePath, &out), c.allowed) << c.gamePath;
    }
}

TEST_F(FileLayerTest, PlainZipEntriesReadWholeWithSizeAndStamp)
{
    const std::string big = pattern(200000, 1);
    // In an item, the first flag after the data encrypts the entry and the second stores it
    // uncompressed. This archive covers both compressed and stored entries.
    ASSERT_TRUE(writeZip(at("data.pak"), {{"data/game.cfg", "a=1\n"}, {"data/big.txt", big}, {"data/stored.txt", "stored!", false, true}}, nullptr));
    ASSERT_EQ(KResourceStore::mountArchive(at("data.pak").c_str(), KResourceStore::defaultPassword()), K_RES_OK);
    EXPECT_EQ(readWhole("data/game.cfg"), "a=1\n");
    EXPECT_EQ(readWhole("data/big.txt"), big);
    EXPECT_EQ(readWhole("data/stored.txt"), "stored!");

    KResourceInfo info;
    ASSERT_TRUE(KResourceStore::queryFile(KSystem::resolveDataPath("data/big.txt").c_str(), &info));
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 200000);
    // tm_year counts from 1900 and tm_mon from 0. The seconds are even because zip's classic time
    // field has a two-second step. The stamp is that time taken as UTC, in nanoseconds.
    struct tm t = {};
    t.tm_year = 121, t.tm_mon = 4, t.tm_mday = 6, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 10;
    EXPECT_EQ(info.stamp, static_cast<uint64_t>(timegm(&t)) * 1000000000ull);
    // info still holds the previous hit, so this also shows that a miss resets exists.
    EXPECT_FALSE(KResourceStore::queryFile(KSystem::resolveDataPath("data/none.txt").c_str(), &info));
    EXPECT_FALSE(info.exists);
}

TEST_F(FileLayerTest, EncryptedEntriesNeedTheMountPassword)
{
    const char* password = KResourceStore::defaultPassword();
    // An empty password would make the encrypted entries below prove nothing.
    ASSERT_TRUE(password && *password);
    const std::string secret = pattern(5000, 2);
    ASSERT_TRUE(writeZip(at("enc.pak"), {{"data/secret.txt", secret, true}, {"data/stored.txt", "hidden", true, true}, {"data/open.txt", "open"}}, password));

    ASSERT_EQ(KResourceStore::mountArchive(at("enc.pak").c_str(), password), K_RES_OK);
    EXPECT_EQ(readWhole("data/secret.txt"), secret);
    EXPECT_EQ(readWhole("data/stored.txt"), "hidden");
    EXPECT_EQ(readWhole("data/open.txt"), "open");
    KResourceStore::unmountAll();

    // A wrong password or none: a failed read, never garbage passed as data.
    const char* const wrongPasswords[] = {"not-the-password", nullptr};
    for (const char* wrong : wrongPasswords) {
        // Mounting succeeds even with a wrong password, because the directory can be read without
        // it; the error appears only when an encrypted entry is read.
        ASSERT_EQ(KResourceStore::mountArchive(at("enc.pak").c_str(), wrong), K_RES_OK);
        // Starts as true, so only a read that reports failure can satisfy the check.
        bool ok = true;
        readAll("data/secret.txt", &ok);
        EXPECT_FALSE(ok) << (wrong ? wrong : "(none)");
        EXPECT_EQ(readWhole("data/open.txt"), "open");
        KResourceStore::unmountAll();
    }
    // Checked last, so the log covers the good mount as well as the failed reads.
    EXPECT_EQ(KSystem::logText().find(password), std::string::npos) << "the password reached the log";
}

TEST_F(FileLayerTest, TarArchivesInBothFormats)
{
    // 5 + 60 + 1 + 60 + 9 = 135 characters, more than the 100-byte name field of a tar header
    // holds, so the reader has to put the name together from more than that field.
    const std::string longName = "data/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/deep.txt";
    ASSERT_TRUE(writeTar(at("new.tar"), {{"data/a.txt", "alpha"}, {"data/empty.txt", ""}, {longName, pattern(1500, 3)}}));
    // The trailing false selects the other of the two tar formats that writeTar can produce.
    ASSERT_TRUE(writeTar(at("old.tar"), {{"data/b.txt", "beta"}}, false));
    ASSERT_EQ(KResourceStore::mountArchive(at("new.tar").c_str(), nullptr), K_RES_OK);
    ASSERT_EQ(KResourceStore::mountArchive(at("old.tar").c_str(), nullptr), K_RES_OK);
    EXPECT_EQ(readWhole("data/a.txt"), "alpha");
    EXPECT_EQ(readWhole("data/b.txt"), "beta");
    EXPECT_EQ(readWhole(longName.c_str()), pattern(1500, 3));
    bool ok = false;
    // The text alone can't tell an empty entry from a failure, so ok is checked as well.
    EXPECT_EQ(readAll("data/empty.txt", &ok), "");
    EXPECT_TRUE(ok);
    KResourceInfo info;
    ASSERT_TRUE(KResourceStore::queryFile(KSystem::resolveDataPath("data/a.txt").c_str(), &info));
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.stamp, 1600000000ull * 1000000000ull);
}

TEST_F(FileLayerTest, ArchivesComeBeforeLooseFilesInMountOrder)
{
    writeFile(dir / "data/same.txt", "loose");
    writeFile(dir / "data/only_loose.txt", "just loose");
    ASSERT_TRUE(writeZip(at("first.pak"), {{"data/same.txt", "first"}}, nullptr));
    // A tar under a .pak name: the kind of archive is found from its content, not from its ending.
    ASSERT_TRUE(writeTar(at("second.pak"), {{"data/same.txt", "second"}, {"data/second.txt", "2"}}));
    ASSERT_EQ(KResourceStore::mountArchive(at("first.pak").c_str(), nullptr), K_RES_OK);
    ASSERT_EQ(KResourceStore::mountArchive(at("second.pak").c_str(), nullptr), K_RES_OK);
    // The archive mounted first wins, and a loose file is used only when no archive has the name.
    // Unmounting one archive at a time then uncovers "second" and finally "loose".
    EXPECT_EQ(readWhole("data/same.txt"), "first");
    EXPECT_EQ(readWhole("data/second.txt"), "2");
    EXPECT_EQ(readWhole("data/only_loose.txt"), "just loose");

    EXPECT_TRUE(KResourceStore::unmountArchive(at("first.pak").c_str()));
    EXPECT_EQ(readWhole("data/same.txt"), "second");
    KResourceStore::unmountAll();
    EXPECT_EQ(readWhole("data/same.txt"), "loose");
}

TEST_F(FileLayerTest, LookupIgnoresCaseAndSeparators)
{
    ASSERT_TRUE(writeZip(at("case.pak"), {{"Data/Scenes/Room.SCENE", "room"}}, nullptr));
    writeFile(dir / "Data/Sub Folder/File.TXT", "loose case");
    ASSERT_EQ(KResourceStore::mountArchive(at("case.pak").c_str(), nullptr), K_RES_OK);
    // Besides case and backslashes, "." and ".." steps are folded away before the name is compared
    // with the directory.
    const char* const archivePaths[] = {"data/scenes/room.scene", "DATA\\SCENES\\ROOM.scene", "data/./scenes/../scenes/Room.scene"};
    for (const char* p : archivePaths)
        EXPECT_EQ(readWhole(p), "room") << p;
    const char* const loosePaths[] = {"data/sub folder/file.txt", "DATA\\Sub Folder\\FILE.txt"};
    for (const char* p : loosePaths)
        EXPECT_EQ(readWhole(p), "loose case") << p;

    KResourceInfo info;
    ASSERT_TRUE(KResourceStore::queryFile(KSystem::resolveDataPath("data/sub folder/file.txt").c_str(), &info));
    // The expected stamp comes straight from the file system, so a loose file must keep its
    // nanoseconds and not just whole seconds.
    struct stat st;
    ASSERT_EQ(::stat((dir / "Data/Sub Folder/File.TXT").c_str(), &st), 0);
    EXPECT_EQ(info.size, 10);
    EXPECT_EQ(info.stamp, static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec));
}

TEST_F(FileLayerTest, MissingAndDamagedArchivesFailClearly)
{
    EXPECT_EQ(KResourceStore::mountArchive(at("absent.pak").c_str(), nullptr), K_RES_ARCHIVE_MISSING);
    EXPECT_NE(KSystem::logText().find("Resource: missing archive '" + at("absent.pak") + "'"), std::string::npos);

    // A file that is no archive gives the same result code as one that does not exist.
    writeFile(dir / "garbage.pak", pattern(3000, 4));
    EXPECT_EQ(KResourceStore::mountArchive(at("garbage.pak").c_str(), nullptr), K_RES_ARCHIVE_MISSING);

    const std::string big = pattern(50000, 5);
    ASSERT_TRUE(writeZip(at("good.pak"), {{"data/a.txt", big}, {"data/b.txt", big}}, nullptr));
    const std::string zip = readFile(dir / "good.pak");

    // Cut off: the directory at the end is gone.
    writeFile(dir / "cut.pak", zip.substr(0, zip.size() / 2));
    EXPECT_EQ(KResourceStore::mountArchive(at("cut.pak").c_str(), nullptr), K_RES_ARCHIVE_MISSING);
    // None of the three failed mounts may leave an entry behind in the list of archives.
    EXPECT_EQ(KResourceStore::archiveCount(), 0);

    // Damaged data inside an intact directory: the read fails, the rest holds.
    std::string damaged = zip;
    // Bytes 200 to 399 lie in the data of a.txt, past its short local header and well before
    // b.txt, as 50,000 characters drawn from 22 symbols still take many kilobytes compressed. XOR
    // with a non-zero value changes each byte, and the directory at the end stays whole, so the
    // mount still succeeds.
    for (size_t i = 200; i < 400; i++)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    writeFile(dir / "damaged.pak", damaged);
    ASSERT_EQ(KResourceStore::mountArchive(at("damaged.pak").c_str(), nullptr), K_RES_OK);
    bool ok = true;
    readAll("data/a.txt", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readWhole("data/b.txt"), big);
    KResourceStore::unmountAll();

    // Every possible cut of a small archive: no crash, no wrong content.
    ASSERT_TRUE(writeZip(at("small.pak"), {{"data/s.txt", "small text"}}, nullptr));
    const std::string small = readFile(dir / "small.pak");
    // n stops one byte short of the full size, so each round has a truly cut file.
    for (size_t n = 0; n < small.size(); n++) {
        writeFile(dir / "part.pak", small.substr(0, n));
        // Some cuts may still mount. That is accepted as long as the read then either fails or
        // returns the exact text.
        if (KResourceStore::mountArchive(at("part.pak").c_str(), nullptr) == K_RES_OK) {
            bool got = false;
            const std::string text = readAll("data/s.txt", &got);
            if (got) {
                EXPECT_EQ(text, "small text") << n;
            }
        }
        // Each round rewrites part.pak under the same name, so the previous mount must be gone
        // before the next one.
        KResourceStore::unmountAll();
    }

    // A tar whose last entry claims more bytes than the file has.
    ASSERT_TRUE(writeTar(at("t.tar"), {{"data/t1.txt", "one"}, {"data/t2.txt", pattern(4000, 6)}}));
    const std::string tar = readFile(dir / "t.tar");
    // Four blocks of 512 bytes: the header and the padded data of t1, then the header of t2 and
    // only 512 of its 4,000 bytes.
    writeFile(dir / "t.tar", tar.substr(0, 512 * 4));
    ASSERT_EQ(KResourceStore::mountArchive(at("t.tar").c_str(), nullptr), K_RES_OK);
    EXPECT_EQ(readWhole("data/t1.txt"), "one");
    // An entry whose data runs past the end is left out of the directory altogether, while the one
    // before it stays readable. The info pointer may be null when only existence matters.
    EXPECT_FALSE(KResourceStore::queryFile(KSystem::resolveDataPath("data/t2.txt").c_str(), nullptr));
}

TEST_F(FileLayerTest, HandlesSeekAndSurviveUnmount)
{
    const std::string text = pattern(100000, 7);
    ASSERT_TRUE(writeZip(at("seek.pak"), {{"data/deflated.bin", text}, {"data/stored.bin", text, false, true}, {"data/enc.bin", text, true}}, "pw"));
    // One text in three forms: compressed, stored and encrypted. Seeking has to give the same
    // bytes in each.
    ASSERT_EQ(KResourceStore::mountArchive(at("seek.pak").c_str(), "pw"), K_RES_OK);
    const char* const names[] = {"data/deflated.bin", "data/stored.bin", "data/enc.bin"};
    for (const char* name : names) {
        KResourceFile file;
        ASSERT_EQ(file.open(KSystem::resolveDataPath(name).c_str()), K_RES_OK) << name;
        EXPECT_EQ(file.size(), 100000);
        char buf[100];
        size_t got = 0;
        ASSERT_EQ(file.seek(70000), K_RES_OK);
        ASSERT_EQ(file.read(buf, sizeof(buf), &got), K_RES_OK);
        EXPECT_EQ(std::string(buf, got), text.substr(70000, 100)) << name;
        // The read above left the position at 70,100, so going back 60,100 lands on 10,000. Moving
        // backwards matters most for compressed data, which can't be entered at an arbitrary
        // point.
        ASSERT_EQ(file.seek(-60100, KResourceFile::kCurrent), K_RES_OK);
        EXPECT_EQ(file.tell(), 10000);
        ASSERT_EQ(file.read(buf, sizeof(buf), &got), K_RES_OK);
        EXPECT_EQ(std::string(buf, got), text.substr(10000, 100)) << name;
        ASSERT_EQ(file.seek(-10, KResourceFile::kEnd), K_RES_OK);
        // Asks for 100 bytes with 10 left. A short read at the end is a success, and got holds the
        // true count.
        ASSERT_EQ(file.read(buf, sizeof(buf), &got), K_RES_OK);
        EXPECT_EQ(std::string(buf, got), text.substr(99990)) << name;

        // The archive goes away; the open handle reads on.
        KResourceFile other;
        // Has to be opened before the unmount, since a new open could no longer find the entry.
        ASSERT_EQ(other.open(KSystem::resolveDataPath(name).c_str()), K_RES_OK);
        KResourceStore::unmountAll();
        std::string all(100000, '\0');
        ASSERT_EQ(other.read(all.data(), all.size(), &got), K_RES_OK);
        EXPECT_EQ(got, 100000u);
        EXPECT_EQ(all, text) << name;
        // Mounted again so that the next name in the loop can be opened.
        ASSERT_EQ(KResourceStore::mountArchive(at("seek.pak").c_str(), "pw"), K_RES_OK);
    }
    KResourceFile closed;
    // The closed state is reported first, even for a null buffer and zero bytes.
    EXPECT_EQ(closed.read(nullptr, 0), K_RES_NOT_OPEN);
    EXPECT_EQ(closed.open(KSystem::resolveDataPath("data/none.bin").c_str()), K_RES_FILE_NOT_FOUND);
}

TEST_F(FileLayerTest, ThreadsReadOneArchiveAtOnce)
{
    std::vector<ArchiveItem> items;
    // Sizes run from 3,000 to 6,783 bytes. Every third entry is encrypted and every fourth,
    // starting at 1, is stored; entry 9 is both, so the threads meet all the combinations.
    for (int i = 0; i < 40; i++)
        items.push_back({"data/f" + std::to_string(i) + ".txt", pattern(3000 + static_cast<size_t>(i) * 97, static_cast<unsigned>(i)), i % 3 == 0, i % 4 == 1});
    ASSERT_TRUE(writeZip(at("shared.pak"), items, "pw"));
    ASSERT_EQ(KResourceStore::mountArchive(at("shared.pak").c_str(), "pw"), K_RES_OK);

    // The readers bypass the file lock on purpose, as the video decoder does.
    std::atomic<int> mismatches{0};
    // The offset makes each thread start at a different entry, so different entries of the one
    // archive are being read at the same time. Failures are only counted here and checked once
    // after the joins.
    auto reader = [&](int offset) {
        for (int round = 0; round < 10; round++) {
            for (size_t k = 0; k < items.size(); k++) {
                const ArchiveItem& item = items[(k + static_cast<size_t>(offset)) % items.size()];
                KResourceFile file;
                if (file.open(KSystem::resolveDataPath(item.name.c_str()).c_str()) != K_RES_OK) {
                    mismatches++;
                    continue;
                }
                std::string data(item.data.size(), '\0');
                // got advances the loop below, and a read of zero bytes breaks out, as pos would
                // otherwise never move. What was not read stays zero, a byte that pattern never
                // produces, so the comparison catches a short read. Entry 0 takes five reads: four
                // of 700 bytes and one of 200.
                size_t got = 0;
                // Small reads interleave the threads inside the entries.
                for (size_t pos = 0; pos < data.size(); pos += got)
                    if (file.read(data.data() + pos, std::min<size_t>(700, data.size() - pos), &got) != K_RES_OK || got == 0)
                        break;
                if (data != item.data)
                    mismatches++;
            }
        }
    };
    std::thread a(reader, 0), b(reader, 17), c(reader, 29);
    // All three threads use items and mismatches by reference, so they must end before the counter
    // is read and the locals go away.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(FileLayerTest, FileBufferFailsWithoutTouchingItsContents)
{
    writeFile(dir / "kept.txt", "kept");
    writeFile(dir / "empty.txt", "");
    NFileBuffer buffer;
    ASSERT_TRUE(buffer.read("kept.txt"));
    EXPECT_EQ(buffer.size, 4);
    // A zero byte follows the contents and is not counted in size, so the data can be used as a C
    // string.
    EXPECT_EQ(buffer.data[4], 0);

    EXPECT_FALSE(buffer.read("missing.txt"));
    EXPECT_FALSE(buffer.read(nullptr));
    // A folder with a file's name exists on disk but must still fail as a read.
    std::filesystem::create_directories(dir / "folder.txt");
    EXPECT_FALSE(buffer.read("folder.txt"));
    // Three failed reads in a row have left the earlier contents and size as they were.
    EXPECT_EQ(std::string(buffer.data, static_cast<size_t>(buffer.size)), "kept");

    ASSERT_TRUE(buffer.read("empty.txt"));
    EXPECT_EQ(buffer.size, 0);
    // An empty file is a success with a real one-byte buffer holding the zero; a null pointer is
    // what release leaves behind.
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.data[0], 0);
    buffer.release();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0);
}

TEST_F(FileLayerTest, ZipWithBytesBeforeItStillReads)
{
    // A stub in front (as self-extracting archives have) shifts every offset
    // the directory states; entries must still be found and read.
    const std::string text = pattern(20000, 8);
    ASSERT_TRUE(writeZip(at("plain.pak"), {{"data/a.txt", text}, {"data/b.txt", "bee", false, true}, {"data/c.txt", text, true}}, "pw"));
    // With 777 bytes in front, an entry the directory places at offset 0 really starts at 777.
    writeFile(dir / "stub.pak", std::string(777, 'S') + readFile(dir / "plain.pak"));
    ASSERT_EQ(KResourceStore::mountArchive(at("stub.pak").c_str(), "pw"), K_RES_OK);
    EXPECT_EQ(readWhole("data/a.txt"), text);
    EXPECT_EQ(readWhole("data/b.txt"), "bee");
    EXPECT_EQ(readWhole("data/c.txt"), text);
}

TEST_F(FileLayerTest, ZipEntryNamesLongerThanAKilobyteReadWhole)
{
    // Names up to the zip's own limit: a name is never cut, nor read past
    // its end (the reader once had room for 1,023 characters).
    const std::string longName = "data/" + std::string(1500, 'n') + ".txt";
    const std::string fitting = "data/" + std::string(1018, 'f');  // exactly 1,023 characters
    // The short name comes after the two long ones, so finding it shows that the reader steps over
    // long names correctly.
    ASSERT_TRUE(writeZip(at("long.pak"), {{longName, "long"}, {fitting, "fits"}, {"data/short.txt", "short"}}, nullptr));
    ASSERT_EQ(KResourceStore::mountArchive(at("long.pak").c_str(), nullptr), K_RES_OK);
    EXPECT_EQ(readWhole(longName.c_str()), "long");
    EXPECT_EQ(readWhole(fitting.c_str()), "fits");
    EXPECT_EQ(readWhole("data/short.txt"), "short");
}
