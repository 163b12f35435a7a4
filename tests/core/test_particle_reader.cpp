// The ".particles" reader: each record's values, scales and defaults as a
// table of lines, the tick conversions that saturate, the order of records,
// and a file that cannot be read.

#include "VoParticleSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The values a text gives a fresh definition.
VoParticleValues read(const std::string& text)
{
    // A new object for every text, so values the text does not set show their defaults.
    VoParticleSystem d;
    d.applyText(text.c_str());
    return d;
}

void expectRange(const float* got, std::vector<float> want, const std::string& line)
{
    // The float comparison allows for rounding in scaled values; want must hold four entries.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(got[i], want[i]) << line << " value " << i;
}

// A range is two pairs split by a colon. A missing second number repeats the first, and a missing
// second pair repeats the first pair: "5 : 1" gives 5, 5, 1, 1.
TEST(ParticleReader, RangeRecordsFillTheirFourValues)
{
    const struct {
        const char* line;
        // A member pointer lets one loop check a different array for each line.
        float (VoParticleValues::*field)[4];
        std::vector<float> want;
    } cases[] = {
        {"S 5", &VoParticleValues::areaX, {5, 5, 5, 5}},
        {"S 5 8 : 1 2", &VoParticleValues::areaX, {5, 8, 1, 2}},
        {"S 5 : 1", &VoParticleValues::areaX, {5, 5, 1, 1}},
        {"T 3 4", &VoParticleValues::areaY, {3, 4, 3, 4}},
        {"D 90 180", &VoParticleValues::direction, {90, 180, 90, 180}},
        {"N 0 : 360", &VoParticleValues::rotation, {0, 0, 360, 360}},
        {"X 20", &VoParticleValues::width, {20, 20, 20, 20}},
        {"Y 4 6 : 2", &VoParticleValues::height, {4, 6, 2, 2}},
        // Speeds are given per second and kept per tick.
        {"V 50 100 : 0 0", &VoParticleValues::speed, {0.5f, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const VoParticleValues d = read(c.line);
        expectRange(d.*c.field, c.want, c.line);
    }
}

TEST(ParticleReader, ScalarRecordsAndTheirMissingValues)
{
    // A rate of zero gives an interval of 0 instead of a division by zero.
    VoParticleValues d = read("E 0");
    EXPECT_EQ(d.emissionIntervalMin, 0);
    EXPECT_EQ(d.emissionIntervalMax, 0);
    // Rates per second become intervals at 100 ticks per second: 100 / 20 = 5 and 100 / 4 = 25, so
    // the higher rate gives the minimum.
    d = read("E 20 4");
    EXPECT_EQ(d.emissionIntervalMin, 5);
    EXPECT_EQ(d.emissionIntervalMax, 25);
    d = read("C 1 3");
    EXPECT_FLOAT_EQ(d.burstMin, 1);
    EXPECT_FLOAT_EQ(d.burstMax, 3);
    d = read("C");
    EXPECT_FLOAT_EQ(d.burstMin, 0);
    EXPECT_FLOAT_EQ(d.burstMax, 0);
    // Colour and alpha values are divided by 255, so 255 becomes 1.
    d = read("A 255 0");
    EXPECT_FLOAT_EQ(d.alpha[0], 1);
    EXPECT_FLOAT_EQ(d.alpha[1], 0);
    // A single number fills both ends: 51 / 255 = 0.2 for red[0] and red[1].
    d = read("R 51\nG 0 255\nB 255");
    EXPECT_FLOAT_EQ(d.red[0], 0.2f);
    EXPECT_FLOAT_EQ(d.red[1], 0.2f);
    EXPECT_FLOAT_EQ(d.green[1], 1);
    EXPECT_FLOAT_EQ(d.blue[0], 1);
    d = read("F");
    EXPECT_FLOAT_EQ(d.fadeIn, 0.2f) << "F without values";
    EXPECT_FLOAT_EQ(d.fadeOut, 0.2f);
    EXPECT_FLOAT_EQ(read("").fadeIn, 0.25f) << "no F record";
    // Acceleration is scaled by 100 twice, 2 / 10000 = 0.0002, and a missing second value repeats
    // the first.
    d = read("W 2");
    EXPECT_FLOAT_EQ(d.accelerationX, 0.0002f);
    EXPECT_FLOAT_EQ(d.accelerationY, 0.0002f);
    d = read("H 1\nZ 10");
    EXPECT_EQ(d.areaShape, 1);
    EXPECT_EQ(d.budget, 10);
    d = read("M 1\nK 1\nU 1");
    EXPECT_EQ(d.scaleWithOwner, 1);
    EXPECT_EQ(d.keepFirstScale, 1);
    EXPECT_EQ(d.directionFromOwner, 1);
    // The bare M leaves the flag at 1, while K 2 clears what K 1 had set.
    d = read("M 1\nM\nK 1\nK 2");
    EXPECT_EQ(d.scaleWithOwner, 1) << "a flag without value keeps its value";
    EXPECT_EQ(d.keepFirstScale, 0) << "only 1 sets a flag";
}

TEST(ParticleReader, OptionsTakeOnlyCapitalLetters)
{
    EXPECT_TRUE(read("O A 1").option(VoParticleValues::kSquare));
    // A lower-case letter, a letter without a value and a digit all leave the options at zero.
    VoParticleValues d = read("O a 1\nO B\nO 1 1");
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(d.options[i], 0) << char('A' + i);
    d = read("O I 1\nO Q 7");
    EXPECT_TRUE(d.option(VoParticleValues::kOwnerAlpha));
    EXPECT_EQ(d.options['Q' - 'A'], 7) << "other letters are kept";
}

TEST(ParticleReader, TheFirstCharacterOfTheFirstTokenSelectsTheRecord)
{
    EXPECT_FLOAT_EQ(read("Alpha 128").alpha[0], 128 / 255.0f);
    EXPECT_FLOAT_EQ(read("\tAlpha\t128").alpha[1], 128 / 255.0f) << "tabs separate tokens";
    // Neither "#" nor the lower-case "a" selects the alpha record, so alpha keeps its default of
    // 1.
    const VoParticleValues d = read("# A 0\na 0\n\n  \nS 1\nS 2");
    EXPECT_FLOAT_EQ(d.alpha[0], 1) << "other characters and empty lines are ignored";
    EXPECT_FLOAT_EQ(d.areaX[0], 2) << "the last record wins";
}

TEST(ParticleReader, TheCycleExampleInTicks)
{
    // Q holds the two start delays, the duration and the loop restart in seconds, so 0.5, 2 and 3
    // become 50, 200 and 300 ticks.
    const VoParticleValues d = read("Q 0 0.5 2 3\nE 20\nC 1 3\nL 0.5 1\nV 50 100 : 0 0\n");
    EXPECT_EQ(d.startDelayMin, 0);
    EXPECT_EQ(d.startDelayMax, 50);
    EXPECT_EQ(d.duration, 200);
    EXPECT_EQ(d.loopRestart, 300);
    EXPECT_EQ(d.emissionIntervalMin, 5);
    EXPECT_EQ(d.emissionIntervalMax, 5);
    EXPECT_EQ(d.lifetimeMin, 50);
    EXPECT_EQ(d.lifetimeMax, 100);
    // One delay fills both ends: 0.1 seconds is 10 ticks.
    const VoParticleValues q = read("Q 0.1");
    EXPECT_EQ(q.startDelayMax, 10) << "b defaults to a";
    EXPECT_EQ(q.duration, 100) << "duration defaults to one second";
    EXPECT_EQ(read("Q -1").startDelayMin, 0) << "a negative delay is none";
}

// Converting an out-of-range float to int is undefined in C++, so the results have to be limited
// first. The tiny rate alone would give 100 / 0.00000000001 ticks, far above INT_MAX.
TEST(ParticleReader, ExtremeRatesAndTimesSaturate)
{
    // parseFloat reads digits only, so a huge time is written out in full.
    const VoParticleValues d = read("E 0.00000000001\nL 100000000000000000000\nQ 0 0 100000000000000000000 "
                                    "-100000000000000000000");
    EXPECT_EQ(d.emissionIntervalMin, INT_MAX);
    EXPECT_EQ(d.lifetimeMin, INT_MAX);
    EXPECT_EQ(d.lifetimeMax, INT_MAX);
    EXPECT_EQ(d.duration, INT_MAX);
    // Unlike the start delay, a negative restart is not raised to zero.
    EXPECT_EQ(d.loopRestart, INT_MIN);
}

TEST(ParticleReader, AReloadKeepsWhatTheNewTextDoesNotSetAndAMissingFileChangesNothing)
{
    VoParticleSystem d;
    d.applyText("S 3\nL 2");
    // Applying text does not reset anything first: L changes to 400 ticks while S stays at 3.
    d.applyText("L 4");
    EXPECT_FLOAT_EQ(d.areaX[0], 3);
    EXPECT_EQ(d.lifetimeMin, 400);
    d.path = "data/particles/no_such.particles";
    // The path names no existing file, so the lifetime from the last text must survive the load.
    d.load(nullptr);
    EXPECT_EQ(d.lifetimeMin, 400);
    const VoParticleSystem copy(d);
    EXPECT_FLOAT_EQ(copy.areaX[0], 3) << "the copy has every value";
    EXPECT_EQ(copy.lifetimeMax, 400);
    // Only this call brings the defaults back, here a lifetime of 100 ticks.
    d.setDefaults();
    EXPECT_EQ(d.lifetimeMin, 100);
    EXPECT_FLOAT_EQ(d.areaX[3], 10);
    EXPECT_EQ(d.duration, 100);
}

}  // namespace
