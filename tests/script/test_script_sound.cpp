// The sound commands run by scripts against real sound resources on the
// virtual mixer clock: what "sound" starts, retunes, stops or leaves alone,
// "music" and its pending change, the pause commands, "hover_sound", the
// held sounds under runtime loading and the after-closures of a scene being
// left.

#include "ScriptRunFixture.h"

#include "KHarness.h"
#include "KSound.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSound.h"
#include "support/SoundFiles.h"

#include <string>
#include <vector>

namespace {

class SoundCommands : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        KSound::shutDownAudio();
        KHarness::get().virtualFrameMs = 10;
        game = new VoGame();
        game->options[OPTION_SFX].setNumber(1);
        game->options[OPTION_VOICE].setNumber(1);
        engine.game = game;
        engine.resources = new VoResourceManager(&engine);
        engine.current = content;
        VoContent::installSoundServices();
        writeSound("data/sounds/amb.wav", 0.5);
        writeSound("data/sounds/click.wav", 0.5);
        writeSound("data/voice/a.wav", 0.5);
        writeSound("data/voice/b.wav", 0.05);
        KSound::setRecording(true);
    }

    void TearDown() override
    {
        KSound::setRecording(false);
        engine.current = nullptr;
        ScriptRunFixture::TearDown();
        delete engine.resources;
        engine.resources = nullptr;
        engine.game = nullptr;
        delete game;
        KSound::shutDownAudio();
        KHarness::get().virtualFrameMs = 0;
    }

    void writeSound(const std::string& path, double seconds)
    {
        const std::string bytes = vo_test::wavBytes(seconds);
        const std::string full = KSystem::resolveDataPath(path.c_str());
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

    VoSound* sound(const char* name) { return engine.resources->getSound(name, false); }

    // Starts and halts since the last call, as "start PATH" / "halt PATH".
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (const KSound::RecordEntry& e : KSound::takeRecord()) {
            if (e.kind == KSound::RecordEntry::kVolume)
                continue;
            const std::string path = e.path.substr(e.path.find("data/"));
            out.push_back((e.kind == KSound::RecordEntry::kStart ? "start " : "halt ") + path);
        }
        return out;
    }

    // Holds the script's sounds as opening the scene would, then runs the
    // init block.
    void run(const std::string& init)
    {
        const std::string text = "init {\n" + init + "}\n";
        // Only this run's block: earlier ones would run again.
        script->topBlock.statements.count = 0;
        script->parseText(text.c_str(), &script->topBlock, office->name, false);
        script->linkAndDeclare();
        script->topBlock.preloadSounds(script);
        script->runInitBlocks();
    }

    VoGame* game = nullptr;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(SoundCommands, SoundStartsRetunesStopsOrLeavesAlone)
{
    const struct {
        const char* script;
        Events expected;
    } cases[] = {
        // A loop already sounding only changes volume.
        {" sound amb@ 1\n sound amb@ 0.5\n", {"start data/sounds/amb.wav"}},
        {" sound amb@ 1\n sound amb@ 0\n", {"start data/sounds/amb.wav", "halt data/sounds/amb.wav"}},
        // A one-shot at 0 stays unless told to stop all.
        {" sound click 1\n sound click 0\n", {"start data/sounds/click.wav"}},
        {" sound click 1\n sound click 0 0 1\n", {"start data/sounds/click.wav", "halt data/sounds/click.wav"}},
        // The loop parameter has no effect: a one-shot does not loop.
        {" sound click 1 1\n", {"start data/sounds/click.wav"}},
        {" sound nothing_here 1\n", {}},
    };
    for (const auto& c : cases) {
        run(c.script);
        EXPECT_EQ(events(), c.expected) << c.script;
        engine.resources->stopAllSounds();
        sound("data/sounds/click")->stop();
        events();
    }
    run(" sound amb@ 1\n");
    EXPECT_EQ(engine.resources->loops.count, 1);
    EXPECT_FALSE(sound("data/sounds/click")->platformSound->isLooping());
    EXPECT_EQ(sound("data/sounds/amb@")->platformSound->volume, 100);
    run(" sound amb@ 0.25\n");
    EXPECT_EQ(sound("data/sounds/amb@")->platformSound->volume, 25);
    EXPECT_EQ(engine.resources->loops.count, 1);
}

TEST_F(SoundCommands, AfterClosuresOfASceneBeingLeftPlayNothing)
{
    for (bool leaving : {false, true}) {
        run(" after 0.5 {\n  sound click\n }\n");
        events();
        office->leaving = leaving ? 1 : 0;
        script->flushAfterClosures();
        office->leaving = 0;
        EXPECT_EQ(events().size(), leaving ? 0u : 1u) << leaving;
        sound("data/sounds/click")->stop();
        events();
    }
}

TEST_F(SoundCommands, MusicMarksAChangeOnlyForAnotherTrack)
{
    writeSound("data/music/theme.wav", 1);
    writeSound("data/music/other.wav", 1);
    run(" music theme 0.5\n");
    VoSound* theme = sound("data/music/theme");
    EXPECT_TRUE(content->musicChangePending);
    EXPECT_EQ(content->nextMusic, theme);
    EXPECT_FLOAT_EQ(content->musicVolumeFactor, 0.5f);
    EXPECT_EQ(content->holdCount, 1);
    // The current track: only its factor changes.
    content->musicChangePending = false;
    content->nextMusic = nullptr;
    content->music = theme;
    run(" music theme 0.8 1\n");
    EXPECT_FALSE(content->musicChangePending);
    EXPECT_FLOAT_EQ(content->musicVolumeFactor, 0.8f);
    run(" music other 1 1\n");
    EXPECT_TRUE(content->musicChangePending);
    EXPECT_EQ(content->nextMusic, sound("data/music/other"));
    EXPECT_TRUE(content->musicRandomSeek);
    EXPECT_EQ(content->holdCount, 3);
    content->music = nullptr;
}

TEST_F(SoundCommands, PauseCommandsTouchTheirOwnGroups)
{
    run(" sound a! 1\n sound s'!b 1\n sound amb@ 1\n sound click 1\n");
    KSound::advanceVirtualClock(100);  // b has finished
    VoSound* a = sound("data/voice/a!");
    VoSound* b = sound("data/voice/!b");
    VoSound* amb = sound("data/sounds/amb@");
    VoSound* click = sound("data/sounds/click");
    ASSERT_FALSE(b->isSounding());
    const struct {
        const char* script;
        bool a, b, amb, click;  // paused afterwards
    } cases[] = {
        {" pause_all_voice 1\n", true, false, false, false},  // a silent voice is left alone
        {" pause_all_voice 0\n", false, false, false, false},
        {" pause_sounds 1\n", false, false, true, true},
        {" pause_sounds 0\n", false, false, false, false},
        {" ambiental_sounds 0\n", false, false, true, false},
        {" ambiental_sounds\n", false, false, false, false},  // bare resumes
        {" ambiental_sounds 0\n ambiental_sounds 2\n", false, false, false, false},
    };
    for (const auto& c : cases) {
        run(c.script);
        EXPECT_EQ(a->platformSound->isPaused(), c.a) << c.script;
        EXPECT_EQ(b->platformSound->isPaused(), c.b) << c.script;
        EXPECT_EQ(amb->platformSound->isPaused(), c.amb) << c.script;
        EXPECT_EQ(click->platformSound->isPaused(), c.click) << c.script;
    }
}

TEST_F(SoundCommands, HoverSoundReplacesTheElementsSound)
{
    run(" hover_sound $door amb@ 0.4\n");
    VoSound* amb = sound("data/sounds/amb@");
    EXPECT_EQ(door->sound, amb);
    EXPECT_FLOAT_EQ(door->soundVolumeFactor, 0.4f);
    EXPECT_EQ(door->saveFlag, 1);
    // Hovered, it starts and fades in; the old one stops when replaced.
    door->claimHoverSound();
    for (int i = 0; i < 50; i++)
        door->updateSoundVolume();
    EXPECT_TRUE(amb->isSounding());
    EXPECT_EQ(amb->platformSound->volume, 20);  // 0.4 x 0.5 on the way up
    run(" hover_sound $door click\n");
    EXPECT_FALSE(amb->isSounding());
    EXPECT_EQ(amb->hoverOwner, nullptr);
    EXPECT_EQ(door->sound, sound("data/sounds/click"));
}

TEST_F(SoundCommands, RuntimeLoadingHoldsWhilePlayingAndDropsWhenFinished)
{
    game->gameInfo.runtimeSoundLoading = true;
    writeSound("data/sounds/blip.wav", 0.05);
    run(" sound blip 1\n");
    VoSound* blip = sound("data/sounds/blip");
    EXPECT_EQ(blip->referenceCount, 1);
    EXPECT_EQ(blip->acquiredForPlaying, 1);
    EXPECT_EQ(script->heldSounds.count, 1);
    // Played again while held for playing: not held twice.
    run(" sound blip 1\n");
    EXPECT_EQ(blip->referenceCount, 1);
    KSound::advanceVirtualClock(100);
    engine.resources->releaseFinishedSounds();
    EXPECT_EQ(blip->referenceCount, 0);
    EXPECT_EQ(blip->platformSound, nullptr);
    // Released there, it left the held list: the scene's release does not
    // take it from a new holder.
    EXPECT_EQ(script->heldSounds.count, 0);
    engine.resources->acquire(blip);
    script->releaseSounds();
    EXPECT_EQ(blip->referenceCount, 1);
    engine.resources->release(blip);
}

TEST_F(SoundCommands, ASoundHeldByTwoScenesSurvivesOneRelease)
{
    load("init {\n set #x 1\n}\non never {\n sound click\n}\n");
    load("init {\n set #x 1\n}\non never {\n sound click\n}\n", hall->script);
    office->script->topBlock.preloadSounds(office->script);
    hall->script->topBlock.preloadSounds(hall->script);
    VoSound* click = sound("data/sounds/click");
    EXPECT_EQ(click->referenceCount, 2);
    office->script->releaseSounds();
    EXPECT_EQ(click->referenceCount, 1);
    EXPECT_NE(click->platformSound, nullptr);
    hall->script->releaseSounds();
    EXPECT_EQ(click->platformSound, nullptr);
}
