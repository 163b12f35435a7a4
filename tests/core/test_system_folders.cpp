// The platform's folder services for the player's exports: where the
// documents folder is, folder listings, and copies that never leave a
// partial file behind.

#include "KSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks KSystem's folder functions on real files, in a temporary folder made for each test and
// removed after it. The environment belongs to the whole process, so SetUp saves the three
// variables that decide the documents folder and TearDown puts them back, whatever the test did in
// between. Tests lay out files with write, call KSystem with plain string paths, and compare
// either its answers or the bytes that read brings back.
struct SystemFolders : ::testing::Test {
    fs::path dir;
    std::string savedHome, savedDocuments, savedConfig;
    bool hadHome = false, hadDocuments = false, hadConfig = false;

    void SetUp() override
    {
        std::random_device rd;
        // create_directories accepts a folder that already exists, so the random number is what
        // keeps two runs apart.
        dir = fs::temp_directory_path() / ("vo_folders_" + std::to_string(rd()));
        fs::create_directories(dir);
        auto keep = [](const char* name, std::string& value, bool& had) {
            const char* v = std::getenv(name);
            // An unset variable and an empty one both give "" as value; had tells them apart, so
            // TearDown knows whether to set or unset.
            had = v != nullptr;
            value = v ? v : "";
        };
        keep("HOME", savedHome, hadHome);
        keep("XDG_DOCUMENTS_DIR", savedDocuments, hadDocuments);
        keep("XDG_CONFIG_HOME", savedConfig, hadConfig);
    }
    void TearDown() override
    {
        auto restore = [](const char* name, const std::string& value, bool had) {
            if (had)
                setenv(name, value.c_str(), 1);
            else
                unsetenv(name);
        };
        restore("HOME", savedHome, hadHome);
        restore("XDG_DOCUMENTS_DIR", savedDocuments, hadDocuments);
        restore("XDG_CONFIG_HOME", savedConfig, hadConfig);
        // With an error code the removal reports failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const fs::path& p, const std::string& text)
    {
        fs::create_directories(p.parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are written out
        // before the test goes on.
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(SystemFolders, TheDocumentsFolderComesFromTheEnvironmentTheUserDirsFileOrTheHome)
{
    const std::string home = (dir / "home").string();
    setenv("HOME", home.c_str(), 1);
    // This folder does not exist yet, so the machine's own user-dirs file cannot decide the first
    // answer.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");

    // Nothing set: ~/Documents, made when missing.
    EXPECT_EQ(KSystem::documentsFolder(), home + "/Documents");
    EXPECT_TRUE(fs::is_directory(home + "/Documents"));

    // The desktop line comes first, so the reader has to choose by key; $HOME stands for the home
    // set above.
    write(dir / "config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(KSystem::documentsFolder(), home + "/Papers");

    // The user-dirs file is still there, so this shows that the variable wins. The slash at the
    // end is dropped from the answer.
    setenv("XDG_DOCUMENTS_DIR", (dir / "explicit/").c_str(), 1);
    EXPECT_EQ(KSystem::documentsFolder(), (dir / "explicit").string());
}

TEST_F(SystemFolders, ListingsNameFilesAndFoldersInOrder)
{
    // Written b before a, so the expected order is not the order of creation.
    write(dir / "list/b.ogg", "b");
    write(dir / "list/a.ogg", "a");
    fs::create_directories(dir / "list/notes");
    std::vector<KSystem::FolderEntry> entries;
    ASSERT_TRUE(KSystem::listFolder((dir / "list").string(), &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.ogg");
    EXPECT_FALSE(entries[0].folder);
    EXPECT_EQ(entries[2].name, "notes");
    EXPECT_TRUE(entries[2].folder);
    EXPECT_FALSE(KSystem::listFolder((dir / "missing").string(), &entries));
}

TEST_F(SystemFolders, ACopyReplacesTheOldOneWholeAndAFailedOneLeavesNothing)
{
    // Far longer than the 3 bytes it replaces, and compared in full below.
    write(dir / "from.jpg", std::string(100000, 'x'));
    write(dir / "to/to.jpg", "old");
    ASSERT_TRUE(KSystem::copyFile((dir / "from.jpg").string(), (dir / "to/to.jpg").string()));
    EXPECT_EQ(read(dir / "to/to.jpg"), std::string(100000, 'x'));

    // A missing source, or a destination folder that does not exist.
    EXPECT_FALSE(KSystem::copyFile((dir / "none.jpg").string(), (dir / "to/none.jpg").string()));
    EXPECT_FALSE(fs::exists(dir / "to/none.jpg"));
    EXPECT_FALSE(KSystem::copyFile((dir / "from.jpg").string(), (dir / "nowhere/to.jpg").string()));
    // No temporary file stays behind either.
    int files = 0;
    // The folder holds to.jpg from the first copy; a leftover from either failed copy into it
    // would raise the count above 1.
    for (const auto& e : fs::directory_iterator(dir / "to")) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
