// The game description: the bool rule, empty elements, unknown and repeated
// elements, and a broken file keeping every default.

#include "VoGameInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Checks VoGameInfo::parse on small documents built in memory. The helper wraps a fragment in a
// Game root, parses it into a fresh object and returns that object even if parsing failed; the
// result itself goes to ok when given. Documents that need a different or broken root are passed
// to parse directly.
VoGameInfo parsed(const std::string& body, bool* ok = nullptr)
{
    VoGameInfo info;
    const std::string xml = "<?xml version=\"1.0\"?>\n<Game>" + body + "</Game>";
    bool result = info.parse(xml.data(), xml.size());
    if (ok)
        *ok = result;
    return info;
}
}  // namespace

TEST(VoGameInfo, BoolsAreTrueForTheirFirstLetter)
{
    struct Case {
        const char* text;
        bool wide;
    };
    // Case does not matter, but leading blanks do: " y" starts with a space and is false.
    const Case cases[] = {{"yes", true}, {"Y", true}, {"1", true}, {"true", true}, {"T", true},
                          {"no", false}, {"", false}, {"0", false}, {"false", false}, {" y", false}};
    for (const Case& c : cases)
        EXPECT_EQ(parsed(std::string("<WideScreen>") + c.text + "</WideScreen>").wideScreen, c.wide) << c.text;
}

TEST(VoGameInfo, FieldsDefaultsAndEmptyElements)
{
    // Covers a repeated element, two empty ones and an unknown one, which must not stop the
    // elements after it from being read.
    VoGameInfo info = parsed("<GameName>Lamp</GameName><ScreenWidth>1024</ScreenWidth><ScreenHeight/>"
                             "<FontScale/><Unknown>9</Unknown><GameName>Lantern</GameName>");
    EXPECT_EQ(info.gameName, "Lantern");  // later elements overwrite
    EXPECT_EQ(info.screenWidth, 1024);
    EXPECT_EQ(info.screenHeight, 0);    // an empty float element reads 0
    EXPECT_EQ(info.fontScale, -1);      // ...but FontScale stays unset
    EXPECT_EQ(info.wideScreenWidth, 2560);  // absent: the default
    EXPECT_EQ(info.safeGameName, "OrvaneGame");
    EXPECT_TRUE(info.hdResolution);
}

TEST(VoGameInfo, BrokenOrRootlessDocumentsFail)
{
    VoGameInfo info;
    const std::string broken = "<Game><ScreenWidth>1024</Game>";
    // parse reports failures on standard output, so both calls run under one capture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(info.parse(broken.data(), broken.size()));
    const std::string rootless = "<Other><ScreenWidth>1024</ScreenWidth></Other>";
    EXPECT_FALSE(info.parse(rootless.data(), rootless.size()));
    // The mismatched tag gives the first message, the missing Game root the second.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot load game.xml.\r\nInvalid XML data.\r\n");
}
