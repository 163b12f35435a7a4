// Sound resources: what a name decodes to, the volume formula with the
// volumes file, loading and its failures, variants, the loops and playing
// lists and the release of finished sounds, and the variant choice.

#include "sound/SoundTest.h"

#include "KRandomSource.h"
#include "VoConfiguration.h"
#include "VoScriptCommands.h"

#include <set>

using namespace vo_sound_test;

TEST_F(SoundResourceTest, NamesDecodeToPathFlagsKindAndVariants)
{
    // The files have to exist before getSound, even without loading: decoding a name looks for the
    // file to choose between .ogg, which makes a stream, and .wav, which is also the answer when
    // neither is there.
    writeFile("data/music/theme.ogg", vo_test::oggBytes(0.1));
    writeFile("data/voice/line_01.wav", vo_test::wavBytes(0.05));
    writeFile("data/sounds/step02.ogg", vo_test::oggBytes(0.1));
    const struct {
        const char* name;
        const char* path;
        // An @ sets loop and a ! sets voice, and both are cut from the path. No mark sets music;
        // it goes with the data/music folder. A name with a colon and a count keeps that suffix in
        // its path and has kind kNone, because its variants stand for the files.
        int loop, music, voice, kind, variants;
    } cases[] = {
        {"data/music/@theme", "data/music/theme.ogg", 1, 1, 0, VoSound::kStream, 0},
        {"data/music/@gone", "data/music/gone.wav", 1, 1, 0, VoSound::kWav, 0},
        {"data/voice/!line_01", "data/voice/line_01.wav", 0, 0, 1, VoSound::kWav, 0},
        {"data/sounds/step:3", "data/sounds/step:3", 0, 0, 0, VoSound::kNone, 3},
        {"data/sounds/x:0", "data/sounds/x:0", 0, 0, 0, VoSound::kNone, 0},
        // Names carry no extension: one written is part of the name.
        {"data/sounds/odd.mp3", "data/sounds/odd.mp3.wav", 0, 0, 0, VoSound::kWav, 0},
        {"data/sounds/@!both", "data/sounds/both.wav", 1, 0, 1, VoSound::kWav, 0},
    };
    for (const auto& c : cases) {
        VoSound* s = manager->getSound(c.name, false);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_STREQ(s->path, c.path) << c.name;
        EXPECT_EQ(s->loop, c.loop) << c.name;
        EXPECT_EQ(s->music, c.music) << c.name;
        EXPECT_EQ(s->voice, c.voice) << c.name;
        EXPECT_EQ(s->kind, c.kind) << c.name;
        EXPECT_EQ(s->variants.count, c.variants) << c.name;
        // A second request has to return the same object, found under the full name with its
        // marks, or two owners would count references on different copies.
        EXPECT_EQ(manager->getSound(c.name, false), s) << "found again: " << c.name;
    }
    VoSound* step = manager->getSound("data/sounds/step:3", false);
    // Variants are numbered from 01 with two digits, and each looks for its own extension. Only
    // step02 has an .ogg file here, so its neighbours fall back to .wav.
    const char* const variantPaths[] = {"data/sounds/step01.wav", "data/sounds/step02.ogg", "data/sounds/step03.wav"};
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(step->variants[i]->path, variantPaths[i]);
}

TEST_F(SoundResourceTest, VariantsTakeTheParentsLoopAndVoiceFlags)
{
    // No files are written in this test: variants come from the count in the name, whether or not
    // anything can be loaded for them.
    VoSound* loops = manager->getSound("data/sounds/@drip:2", false);
    VoSound* voices = manager->getSound("data/voice/!hello:2", false);
    ASSERT_EQ(loops->variants.count, 2);
    ASSERT_EQ(voices->variants.count, 2);
    for (VoSound* v : loops->variants)
        EXPECT_EQ(v->loop, 1) << v->name;
    for (VoSound* v : voices->variants) {
        EXPECT_EQ(v->voice, 1) << v->name;
        EXPECT_EQ(v->loop, 0) << v->name;
    }
}

TEST_F(SoundResourceTest, LoadingTheParentLoadsEveryVariantAndANameWithoutFileNever)
{
    for (const char* f : {"data/sounds/step01.wav", "data/sounds/step02.wav", "data/sounds/step03.wav"})
        writeFile(f, vo_test::wavBytes(0.05));
    VoSound* step = manager->getSound("data/sounds/step:3", true);
    // The parent's path, data/sounds/step:3, names no file, so code that plays it has to go
    // through a variant.
    EXPECT_EQ(step->platformSound, nullptr);
    for (VoSound* v : step->variants) {
        EXPECT_NE(v->platformSound, nullptr) << v->path;
        EXPECT_EQ(v->referenceCount, 1);
    }
    // The release reaches the variants too. Each drops from one reference to none and lets go of
    // its sample.
    manager->release(step);
    for (VoSound* v : step->variants) {
        EXPECT_EQ(v->platformSound, nullptr) << v->path;
        EXPECT_EQ(v->referenceCount, 0);
    }
    VoSound* none = manager->getSound("data/sounds/x:0", true);
    EXPECT_EQ(none->platformSound, nullptr);
}

TEST_F(SoundResourceTest, VolumeFollowsTheFileFactorOptionsAndFade)
{
    // The line names the file without its folder, so it applies to data/sounds/click and
    // data/music/click alike.
    writeFile("data/sounds/volumes.cfg", "click.ogg=0.5\n");
    writeFile("data/sounds/click.ogg", vo_test::oggBytes(0.5));
    writeFile("data/music/click.ogg", vo_test::oggBytes(0.5));
    // SetUp created the manager before this file existed, and volumes.cfg is read when a manager
    // is created.
    restartManager();
    game->options[OPTION_SFX].setNumber(0.8f);
    game->options[OPTION_VOICE].setNumber(0.25f);
    content->fadeAlpha = 0.5f;
    const struct {
        const char* name;
        float volume;
        bool keep;
        // In percent: requested volume x file factor x option x fade. A voice takes the voice
        // option in place of the effects option. Music leaves out option and fade, so a request of
        // 0.3 with the file factor 0.5 gives 15.
        int expected;
    } cases[] = {
        {"data/sounds/click", 1.0f, false, 20},  // 0.5 x 0.8 x 0.5
        {"data/sounds/click", 1.0f, true, 40},   // the fade ignored
        {"data/music/click", 1.0f, false, 50},   // music: the file factor only
        {"data/music/click", 0.3f, true, 15},
        {"data/sounds/other", 1.0f, true, 80},   // no line in the file
        {"data/voice/!other", 1.0f, false, 13},  // 0.25 x 0.5 = 12.5, away from zero
    };
    for (const auto& c : cases) {
        writeFile(std::string(c.name).find("other") != std::string::npos ? "data/sounds/other.ogg" : "x.bin",
                  vo_test::oggBytes(0.2));
        writeFile("data/voice/other.ogg", vo_test::oggBytes(0.2));
        VoSound* s = manager->getSound(c.name, true);
        ASSERT_NE(s->platformSound, nullptr) << c.name;
        s->play(c.volume, engine, false, c.keep);
        EXPECT_EQ(s->platformSound->volume, c.expected) << c.name << " keep " << c.keep;
        // The sound remembers the volume the caller asked for, not the product, so that the
        // product can be worked out again when an option or the fade changes.
        EXPECT_EQ(s->requestedVolume, c.volume);
        s->stop();
    }
    // Without a current content nothing is asked of the sound.
    VoSound* s = manager->getSound("data/sounds/click", false);
    engine->current = nullptr;
    s->setVolume(0.1f, engine);
    // The last play of this sound asked for 1.0, and that is still there: setVolume returned
    // before it stored 0.1.
    EXPECT_EQ(s->requestedVolume, 1.0f);
    engine->current = content;
}

TEST_F(SoundResourceTest, LoadFailuresReportOnlyABrokenSample)
{
    writeFile("data/sounds/badsample.wav", "RIFF....WAVEnot really");
    writeFile("data/sounds/badstream.ogg", "OggS but not really");
    const struct {
        const char* name;
        // Only a WAV that exists but can't be read is reported to the engine. A missing file and a
        // broken stream leave platformSound null without this message.
        bool reported;
    } cases[] = {{"data/sounds/badsample", true}, {"data/sounds/missing", false}, {"data/sounds/badstream", false}};
    for (const auto& c : cases) {
        messages.clear();
        VoSound* s = manager->getSound(c.name, true);
        EXPECT_EQ(s->platformSound, nullptr) << c.name;
        EXPECT_EQ(s->fileStamp, 0u) << c.name;
        const std::string message =
            std::string("Error loading sound ") + s->path + ", (potential problem: max file size is 12MB)";
        // engineLogged compares whole messages, so a change to the wording or to the path in it
        // fails here.
        EXPECT_EQ(engineLogged(message), c.reported) << c.name;
    }
}

TEST_F(SoundResourceTest, AfterACardErrorNothingLoads)
{
    writeFile("data/sounds/fine.wav", vo_test::wavBytes(0.05));
    // The file is good, so only this flag can keep it from loading. It is static and shared by all
    // sounds, which is why it is cleared again below.
    KSound::cardErrorShown = true;
    VoSound* s = manager->getSound("data/sounds/fine", true);
    EXPECT_EQ(s->platformSound, nullptr);
    KSound::cardErrorShown = false;
}

TEST_F(SoundResourceTest, LoopsFollowOptionsAndStopTogether)
{
    writeFile("data/sounds/amb.wav", vo_test::wavBytes(0.2));
    VoSound* amb = manager->getSound("data/sounds/@amb", true);
    amb->play(1.0f, engine, false, false);
    // Playing a looping sound doesn't enter it in loops; whoever starts it has to add it, or
    // applySoundVolumes and stopAllSounds won't find it there.
    manager->loops.addUnique(amb);
    EXPECT_EQ(manager->playing.count, 0);  // a looping sound is no one-shot
    game->options[OPTION_SFX].setNumber(0.5f);
    manager->applySoundVolumes();
    // The option changed after the start: 1.0 x 0.5 gives 50, applied to the loop while it sounds.
    EXPECT_EQ(amb->platformSound->volume, 50);
    manager->stopAllSounds();
    EXPECT_FALSE(amb->isSounding());
    EXPECT_EQ(manager->loops.count, 0);
}

TEST_F(SoundResourceTest, FinishedSoundsAreReleasedOnlyWithRuntimeLoading)
{
    writeFile("data/sounds/blip.wav", vo_test::wavBytes(0.05));
    for (bool runtime : {false, true}) {
        game->gameInfo.runtimeSoundLoading = runtime;
        VoSound* s = manager->getSound("data/sounds/blip", true);
        // With this set and runtime loading on, releaseFinishedSounds gives the reference back
        // once the sound has ended, which unloads it.
        s->acquiredForPlaying = 1;
        s->play(1.0f, engine, false, false);
        ASSERT_EQ(manager->playing.count, 1);
        manager->releaseFinishedSounds();
        EXPECT_EQ(manager->playing.count, 1) << "still sounding";
        // 100 ms is twice the length of the blip, so it has ended before the second call.
        KSound::advanceVirtualClock(100);
        manager->releaseFinishedSounds();
        EXPECT_EQ(manager->playing.count, runtime ? 0 : 1) << runtime;
        EXPECT_EQ(s->platformSound == nullptr, runtime) << runtime;
        // Without runtime loading the entry and its reference stay, so the test removes both.
        // Otherwise the next pass would begin with a filled list and a sound already loaded.
        if (!runtime) {
            manager->playing.count = 0;
            manager->release(s);
        }
    }
}

TEST(SoundVariantChoice, NeverRepeatsWithTwoOrMoreAndOneAlwaysComesBack)
{
    KRandomSource::seed(11);
    for (int count : {1, 2, 3, 5}) {
        // -1 stands for no previous choice, so the first pick is free.
        int last = -1;
        std::set<int> seen;
        for (int i = 0; i < 300; i++) {
            const int index = pickVariantIndex(count, last);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, count);
            // With a single variant the only valid index is 0, so it has to repeat.
            if (count >= 2) {
                ASSERT_NE(index, last) << count;
            }
            seen.insert(index);
            last = index;
        }
        // 300 picks from at most five variants are ample for each index to turn up, and the fixed
        // seed keeps the outcome the same on every run.
        EXPECT_EQ(static_cast<int>(seen.size()), count) << count;
    }
    // With no variants there is no valid index. The result is -1, so it must be checked before it
    // is used as one.
    EXPECT_EQ(pickVariantIndex(0, -1), -1);
}
