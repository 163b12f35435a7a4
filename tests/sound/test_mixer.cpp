// The platform sound layer on the virtual clock: samples mix at their gain
// and overlap, loop or end on time; streams decode, loop and end; damaged
// bodies stop with one line; pause, suspend, the pause-menu hold, volume
// clamping, refusals and the device's reopening after a shut-down.

#include "sound/SoundTest.h"

#include "KRandomSource.h"
#include "KThread.h"

#include <cmath>

using namespace vo_sound_test;

namespace {

// The running maximum starts at 0 and takes absolute values, so an empty or silent buffer gives
// exactly 0, which is what the tests for silence compare with.
float peak(const std::vector<float>& v)
{
    float p = 0;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

}  // namespace

TEST_F(MixerTest, SampleVoicesMixAtTheirGainAndOverlap)
{
    // The last argument is the level. One voice at volume 100 is expected to give 0.5 in the first
    // and in the last float, so the sample has to hold a constant level, not a tone.
    const std::string wav = vo_test::wavBytes(0.1, 44100, 2, 0.5);
    KSound s;
    ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), false, "level"));
    const struct {
        int volume;
        int voices;
        // Expected is 0.5 x volume / 100 x voices: volume 50 gives 0.25, and two such voices add
        // up to 0.5. Volumes outside 0 to 100 are clamped, so 150 gives the same as 100, and -20
        // gives silence.
        float expected;
    } cases[] = {{100, 1, 0.5f}, {50, 1, 0.25f}, {50, 2, 0.5f}, {150, 1, 0.5f}, {-20, 1, 0.0f}};
    for (const auto& c : cases) {
        // 64 frames are far less than the 100 ms sample, so the voices of the previous case are
        // still sounding and would add to this sum.
        s.haltSample();
        s.volume = c.volume;
        for (int i = 0; i < c.voices; i++)
            s.startSample();
        const std::vector<float> out = mix(64);
        EXPECT_NEAR(out[0], c.expected, 0.002f) << c.volume << " x" << c.voices;
        // 64 frames of two floats end at index 127, the right channel of the last frame, so the
        // gain has to hold over the whole block.
        EXPECT_NEAR(out[127], c.expected, 0.002f) << c.volume << " x" << c.voices;
    }
    s.haltSample();
    EXPECT_FALSE(s.isSounding());
    EXPECT_EQ(peak(mix(64)), 0.0f);
}

TEST_F(MixerTest, SamplesEndOnTimeOrLoop)
{
    // 100 ms at 22,050 Hz mono: converted, it still lasts 100 ms.
    const std::string wav = vo_test::wavBytes(0.1, 22050, 1, 0.5);
    // The looping case never falls silent, so its 1000 is simply the limit passed to
    // msUntilSilent.
    const struct {
        bool loop;
        int expectedMs;
    } cases[] = {{false, 100}, {true, 1000}};
    for (const auto& c : cases) {
        KSound s;
        ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), c.loop, "short"));
        s.startSample();
        // The clock moves in steps of 10 ms, so one step of tolerance is the finest this can
        // measure.
        EXPECT_NEAR(msUntilSilent(s, 1000), c.expectedMs, 10) << c.loop;
        EXPECT_EQ(s.isSounding(), c.loop);
    }
}

TEST_F(MixerTest, StreamsDecodeLoopAndEnd)
{
    const std::string ogg = vo_test::oggBytes(0.3, 22050, 1);
    // Without encoded bytes there is nothing to decode. Stopping here keeps a failed encoding from
    // looking like a failed decoder.
    ASSERT_FALSE(ogg.empty());
    for (bool loop : {false, true}) {
        KSound s;
        ASSERT_TRUE(s.prepareStreamFromMemory(ogg.data(), ogg.size(), "tone"));
        EXPECT_TRUE(s.isStream());
        s.startStream(loop, false);
        // The 2048 frames pulled here are played before the count below begins, so the measured
        // time falls short of 300 ms. The tolerance of 60 leaves room for that.
        EXPECT_GT(peak(mix(2048)), 0.2f) << loop;
        const int ms = msUntilSilent(s, 2000);
        // A looping 300 ms track passes its end more than six times within 2000 ms, so reaching
        // the limit shows that the wrap works repeatedly.
        if (loop)
            EXPECT_EQ(ms, 2000);
        else
            EXPECT_NEAR(ms, 300, 60);
    }
}

TEST_F(MixerTest, HaltAndRestartOfAStream)
{
    const std::string ogg = vo_test::oggBytes(0.5);
    KSound s;
    ASSERT_TRUE(s.prepareStreamFromMemory(ogg.data(), ogg.size(), "tone"));
    s.startStream(false, false);
    // The halt comes 200 ms into a 500 ms track. If the second start went on from there, only
    // about 300 ms would remain and the last check would fail.
    KSound::advanceVirtualClock(200);
    s.haltStream();
    EXPECT_FALSE(s.isSounding());
    // A new start plays the whole track again.
    s.startStream(false, false);
    EXPECT_NEAR(msUntilSilent(s, 2000), 500, 60);
}

TEST_F(MixerTest, RandomStartBeginsPartWayIn)
{
    const std::string ogg = vo_test::oggBytes(2.0);
    // The fixed seed makes the four start positions the same on every run.
    KRandomSource::seed(7);
    KSound s;
    ASSERT_TRUE(s.prepareStreamFromMemory(ogg.data(), ogg.size(), "tone"));
    int shorter = 0;
    for (int i = 0; i < 4; i++) {
        s.startStream(false, true);
        // A start at the beginning lasts about 2000 ms. The bound of 1950 keeps rounding at the
        // end from counting as a start part way in.
        shorter += msUntilSilent(s, 3000) < 1950;
    }
    // One of the four random starts may fall so near the beginning that it isn't counted.
    EXPECT_GE(shorter, 3);
}

TEST_F(MixerTest, DamagedBodiesStopWithOneLineAndNeverStall)
{
    std::string ogg = vo_test::oggBytes(4.0);
    // The headers and the last pages stay; the middle of the body is noise.
    std::mt19937 noise(3);
    // The noise covers the third quarter of the bytes, so preparing the stream succeeds and the
    // damage is met only while playing.
    for (size_t i = ogg.size() / 2; i < 3 * ogg.size() / 4; i++)
        ogg[i] = static_cast<char>(noise());
    KSound s;
    ASSERT_TRUE(s.prepareStreamFromMemory(ogg.data(), ogg.size(), "broken.ogg"));
    s.startStream(true, false);
    // It ends, looping or not, instead of spinning or sounding forever.
    EXPECT_LT(msUntilSilent(s, 5000), 5000);
    // The line is found by the name given at the prepare call. None at all is accepted too; what
    // fails is a line repeated for the same damage.
    EXPECT_LE(logLinesWith("broken.ogg"), 1);

    std::string wav = vo_test::wavBytes(0.2);
    const struct {
        const char* name;
        // In a WAV header bytes 22 and 23 hold the channel count and bytes 24 to 27 the rate, low
        // byte first: 46 80 5D 00 is 0x005D8046, or 6,127,686 Hz. Each lambda changes its own
        // copy, so wav stays whole for the next row. The cut at 30 bytes falls inside the format
        // chunk.
        std::string bytes;
    } refused[] = {
        {"empty", ""},
        {"no header", std::string(400, 'x')},
        {"cut header", wav.substr(0, 30)},
        {"zero channels", [&] { std::string b = wav; b[22] = 0; b[23] = 0; return b; }()},
        {"rate of 6 MHz", [&] { std::string b = wav; b[24] = 0x46; b[25] = '\x80'; b[26] = 0x5d; b[27] = 0; return b; }()},
        {"rate of 10 Hz", [&] { std::string b = wav; b[24] = 10; b[25] = 0; b[26] = 0; b[27] = 0; return b; }()},
    };
    for (const auto& r : refused) {
        KSound bad;
        EXPECT_FALSE(bad.prepareSampleFromMemory(r.bytes.data(), r.bytes.size(), false, r.name)) << r.name;
        EXPECT_FALSE(bad.prepareStreamFromMemory(r.bytes.data(), r.bytes.size(), r.name)) << r.name;
        // Starting a sound whose preparation was refused has to do nothing, so callers need not
        // remember the refusal.
        bad.startSample();
        bad.startStream(false, false);
        EXPECT_FALSE(bad.isSounding());
    }
}

// A header may claim more than the file holds (4 GB here): the sample is
// what the file really has, and nothing that large is ever allocated.
TEST_F(MixerTest, ChunkLengthsBeyondTheFileAreCut)
{
    std::string wav = vo_test::wavBytes(0.1);
    for (int i = 0; i < 4; i++)
        wav[40 + i] = static_cast<char>(0xFF);  // the data chunk's length
    // Bytes 4 to 7 are the length of the whole RIFF chunk. It gets the same false claim, so
    // neither length can be used to bound the other.
    wav[4] = wav[5] = wav[6] = wav[7] = static_cast<char>(0xFF);
    KSound s;
    ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), false, "claims"));
    s.startSample();
    EXPECT_NEAR(msUntilSilent(s, 1000), 100, 10);
}

TEST_F(MixerTest, PausedSoundsKeepTheirPlace)
{
    const std::string wav = vo_test::wavBytes(0.1);
    KSound s;
    ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), false, "p"));
    s.startSample();
    KSound::advanceVirtualClock(50);
    s.pause();
    // 500 ms is five times the length of the sample. If a pause only muted it, it would have ended
    // by now.
    KSound::advanceVirtualClock(500);
    // A paused sound still counts as sounding, so code that waits for the end of a sound doesn't
    // take a pause for the end.
    EXPECT_TRUE(s.isSounding());
    EXPECT_EQ(peak(mix(64)), 0.0f);
    s.resume();
    // 50 of the 100 ms were played before the pause, so 50 remain.
    EXPECT_NEAR(msUntilSilent(s, 1000), 50, 10);
}

TEST_F(MixerTest, SuspendSilencesAndThePauseMenuHoldsSoundsPaused)
{
    const std::string wav = vo_test::wavBytes(0.2, 44100, 2, 0.5);
    const struct {
        bool hold;
        bool pausedAfter;
    } cases[] = {{false, false}, {true, true}};
    // Without the hold the loop plays on after the suspend; with it the loop stays paused until
    // something resumes it.
    for (const auto& c : cases) {
        KSound s, silent;
        ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), true, "loop"));
        ASSERT_TRUE(silent.prepareSampleFromMemory(wav.data(), wav.size(), false, "idle"));
        s.startSample();
        KSound::suspendEverything();
        EXPECT_TRUE(KSound::isSuspended());
        EXPECT_EQ(peak(mix(64)), 0.0f);
        KSound::resumeSuspended(c.hold);
        EXPECT_FALSE(KSound::isSuspended());
        EXPECT_EQ(s.isPaused(), c.pausedAfter) << c.hold;
        // Only what was sounding is held.
        EXPECT_FALSE(silent.isPaused());
        // The sample's level is 0.5, so a peak above 0.4 means that the loop is heard at full
        // volume.
        EXPECT_EQ(peak(mix(64)) > 0.4f, !c.pausedAfter) << c.hold;
    }
}

TEST_F(MixerTest, RecordShowsStartsHaltsAndVolumeChanges)
{
    const std::string wav = vo_test::wavBytes(0.1);
    KSound s;
    ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), true, "rec"));
    // The result is dropped on purpose: it clears earlier entries, so that r[0] below is the
    // start.
    KSound::takeRecord();
    s.volume = 40;
    s.startSample();
    s.volume = 40;
    s.reapplyVolume();  // unchanged: no entry
    s.volume = 140;
    s.reapplyVolume();
    s.haltSample();
    s.haltSample();  // nothing sounding: no entry
    const std::vector<KSound::RecordEntry> r = KSound::takeRecord();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, KSound::RecordEntry::kStart);
    EXPECT_EQ(r[0].value, 1);
    EXPECT_EQ(r[1].kind, KSound::RecordEntry::kVolume);
    // The volume was set to 140, but the record holds the clamped value that was applied.
    EXPECT_EQ(r[1].value, 100);
    EXPECT_EQ(r[2].kind, KSound::RecordEntry::kHalt);
    EXPECT_EQ(r[2].path, "rec");
}

TEST_F(MixerTest, FilesCafAndOversizeRefused)
{
    writeFile("data/sounds/ok.wav", vo_test::wavBytes(0.05));
    writeFile("data/sounds/ok.caf", vo_test::wavBytes(0.05));
    // The zeros follow a complete WAV, so the header is in order and only the size of the file can
    // cause the refusal.
    writeFile("data/sounds/big.wav", vo_test::wavBytes(0.05) + std::string(KSound::kMaxSampleBytes, '\0'));
    writeFile("data/music/ok.ogg", vo_test::oggBytes(0.1));
    const struct {
        const char* path;
        bool stream;
        // ok.caf holds the same kind of bytes as ok.wav, so its name alone gets it refused. The
        // last row asks for a stream from a WAV file, which exists but isn't Ogg.
        bool prepared;
    } cases[] = {{"data/sounds/ok.wav", false, true},   {"data/sounds/ok.caf", false, false},
                 {"data/sounds/big.wav", false, false}, {"data/sounds/missing.wav", false, false},
                 {"data/music/ok.ogg", true, true},     {"data/music/missing.ogg", true, false},
                 {"data/sounds/ok.wav", true, false}};
    for (const auto& c : cases) {
        KSound s;
        const std::string p = resolved(c.path);
        EXPECT_EQ(c.stream ? s.prepareMusicStream(p.c_str()) : s.prepareSample(p.c_str(), false), c.prepared)
            << c.path;
    }
}

TEST_F(MixerTest, ShutDownHaltsAndTheNextStartReopens)
{
    const std::string wav = vo_test::wavBytes(0.5);
    KSound s;
    ASSERT_TRUE(s.prepareSampleFromMemory(wav.data(), wav.size(), false, "a"));
    // Preparing a sample already opens the device; no start is needed for it.
    EXPECT_TRUE(KSound::isDeviceOpen());
    s.startSample();
    KSound::shutDownAudio();
    EXPECT_FALSE(KSound::isDeviceOpen());
    EXPECT_FALSE(s.isSounding());
    // The sound isn't prepared again: its sample outlives the shut-down, and the start itself
    // reopens the device.
    s.startSample();
    EXPECT_TRUE(KSound::isDeviceOpen());
    EXPECT_TRUE(s.isSounding());
}

// The real device path: SDL's dummy driver runs the callback in real time
// and the streaming thread refills; a short stream ends.
TEST_F(MixerTest, TheDeviceAndStreamingThreadPlayAStream)
{
    // SetUp put the virtual clock on 10 ms frames; 0 switches to the real device. TearDown sets 0
    // as well, so nothing has to be put back.
    KHarness::get().virtualFrameMs = 0;
    const std::string ogg = vo_test::oggBytes(0.2);
    KSound s;
    if (!s.prepareStreamFromMemory(ogg.data(), ogg.size(), "real"))
        GTEST_SKIP() << "no audio device";
    s.startStream(false, false);
    const double start = KSystem::getMilliseconds();
    // The stream lasts 200 ms. The limit of 5 s turns a stalled refill into a failed check instead
    // of a test that hangs.
    while (s.isSounding() && KSystem::getMilliseconds() - start < 5000)
        KSleepMs(10);
    EXPECT_FALSE(s.isSounding());
}
