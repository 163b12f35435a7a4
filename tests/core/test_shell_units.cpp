// Small pieces of the shell: the rotation tables and the folder-name rule
// that keeps the state folder inside the user's data folder.

#include "KGame.h"
#include "SinCosTables.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the sine and cosine tables with the angle conversion that indexes them, and the rule for
// accepting folder names. The tables must be built before they are read.
TEST(SinCosTables, QuarterTurnsAndAngleIndices)
{
    buildSinCosTables();
    EXPECT_EQ(sinTable[0], 0.0f);
    EXPECT_EQ(cosTable[0], 1.0f);
    EXPECT_EQ(sinTable[16384], 1.0f);
    EXPECT_EQ(cosTable[32768], -1.0f);
    struct Case {
        float degrees;
        int index;
    };
    // A full turn is 65536 steps, so 90 degrees is 16384 and -90 wraps to 49152. Angles that are
    // not finite or are far too large give index 0.
    const Case cases[] = {{0, 0},     {90, 16384},       {-90, 49152},      {180, 32768},
                          {360, 0},   {450, 16384},      {NAN, 0},          {INFINITY, 0},
                          {-INFINITY, 0}, {1e30f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(angleToIndex(c.degrees), c.index) << c.degrees;
}

TEST(StateFolder, UnsafeGameNamesAreRefused)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // Separators, control characters and ".." anywhere are refused, while spaces are allowed.
    const Case cases[] = {
        {"LanternKeeper", true}, {"My Game 2", true}, {"", false},      {".", false},
        {"..", false},           {"a/b", false},      {"a\\b", false},  {"../x", false},
        {"x..y", false},         {"tab\there", false}, {"bell\x07", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeFolderName(c.name), c.safe) << c.name;
}
