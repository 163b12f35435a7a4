// Input polling: a press is seen by exactly one tick, a press and release
// between two polls is lost, the lock keys report their toggle.

#include "KInput.h"
#include "VoEngine.h"
#include "VoEngineInput.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Simulates key and button changes through KInput and checks what the engine makes of them.
// pollInput takes in the device state once per frame, and rollInput ends a tick, so the tests vary
// how many of each run and in what order. KInput's state is shared by the whole process, which is
// why the fixture resets it before each test.
constexpr int kA = 25;

struct Input : ::testing::Test {
    VoEngine engine;
    void SetUp() override
    {
        // The device state is released first, then the engine's own copy is cleared.
        for (const VoKeyInfo& k : kEngineKeys)
            KInput::setKey(k.code, false);
        KInput::setToggles(false, false);
        KInput::setButton(0, false);
        KInput::setButton(1, false);
        engine.clearInput();
    }
};
}  // namespace

TEST(KeyTable, IndicesAreInOrderAndCodesDistinct)
{
    for (int i = 0; i < kEngineKeyCount; i++) {
        // Position and index must agree because the tests use an engine index directly as a
        // subscript into this table.
        EXPECT_EQ(kEngineKeys[i].index, i);
        // Starting below i compares each pair once and never a key with itself.
        for (int j = 0; j < i; j++) {
            EXPECT_NE(kEngineKeys[i].code, kEngineKeys[j].code) << kEngineKeys[i].name << " " << kEngineKeys[j].name;
            EXPECT_STRNE(kEngineKeys[i].name, kEngineKeys[j].name);
        }
    }
    EXPECT_EQ(findEngineKey("a"), kA);
    EXPECT_EQ(findEngineKey("escape"), 24);
    EXPECT_EQ(findEngineKey("pagedown"), 99);
    EXPECT_EQ(findEngineKey("nope"), -1);
}

TEST_F(Input, HeldKeyIsPressedInTheFirstTickOnly)
{
    KInput::setKey(kEngineKeys[kA].code, true);
    int pressedTicks = 0, currentTicks = 0;
    // Three frames of three ticks: the key is current in all 9, but pressed only in the first,
    // since later polls see it still held.
    for (int frame = 0; frame < 3; frame++) {
        engine.pollInput();
        for (int tick = 0; tick < 3; tick++) {
            pressedTicks += engine.keyPressed[kA];
            currentTicks += engine.keyCurrent[kA];
            engine.rollInput();
        }
    }
    EXPECT_EQ(pressedTicks, 1);
    EXPECT_EQ(currentTicks, 9);
}

TEST_F(Input, PressWaitsForAFrameThatRunsATick)
{
    KInput::setKey(kEngineKeys[kA].code, true);
    engine.pollInput();  // a frame with no tick: no roll
    // A second poll without a roll must not drop the waiting press.
    engine.pollInput();
    EXPECT_EQ(engine.keyPressed[kA], 1);
    engine.rollInput();
    EXPECT_EQ(engine.keyPressed[kA], 0);
}

TEST_F(Input, PressAndReleaseBetweenPollsIsLost)
{
    KInput::setKey(kEngineKeys[kA].code, true);
    KInput::setKey(kEngineKeys[kA].code, false);
    engine.pollInput();
    EXPECT_EQ(engine.keyPressed[kA], 0);
    EXPECT_EQ(engine.keyCurrent[kA], 0);
}

TEST_F(Input, LockKeysFollowTheirToggle)
{
    KInput::setToggles(true, false);
    engine.pollInput();
    EXPECT_EQ(engine.keyCurrent[kKeyNumLock], 1);
    EXPECT_EQ(engine.keyCurrent[kKeyScrollLock], 0);
    // Released physically, still on: it reads as held.
    KInput::setKey(kEngineKeys[kKeyNumLock].code, false);
    // The roll ends the press; the next poll finds the toggle still on, so the key stays current
    // without a new press.
    engine.rollInput();
    engine.pollInput();
    EXPECT_EQ(engine.keyCurrent[kKeyNumLock], 1);
    EXPECT_EQ(engine.keyPressed[kKeyNumLock], 0);
}

TEST_F(Input, ButtonsLatchLikeKeys)
{
    KInput::setButton(0, true);
    engine.pollInput();
    EXPECT_EQ(engine.buttonPressed[0], 1);
    EXPECT_EQ(engine.buttonPressed[1], 0);
    // The button is still down at the next poll, so only its current state survives.
    engine.rollInput();
    engine.pollInput();
    EXPECT_EQ(engine.buttonPressed[0], 0);
    EXPECT_EQ(engine.buttonCurrent[0], 1);
}
