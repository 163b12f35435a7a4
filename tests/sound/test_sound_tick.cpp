// The tick's sound work allocates nothing once running: the display and
// music step with music, a loop and a voice playing, the release of finished
// sounds and the mixer's pull of one frame. Counted through this test
// executable's own operator new.

#include "sound/SoundTest.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
thread_local bool counting = false;
}  // namespace

void* operator new(std::size_t size)
{
    if (counting)
        allocations++;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace vo_sound_test;

TEST_F(SoundResourceTest, TheTicksSoundWorkAllocatesNothing)
{
    writeFile("data/music/theme.ogg", vo_test::oggBytes(2.0, 22050, 1));
    writeFile("data/sounds/amb.ogg", vo_test::oggBytes(1.0, 22050, 1));
    writeFile("data/voice/line.wav", vo_test::wavBytes(3.0));
    writeFile("data/sounds/blip.wav", vo_test::wavBytes(0.05));
    game->gameInfo.runtimeSoundLoading = true;
    VoSound* theme = manager->getSound("data/music/@theme", true);
    content->music = theme;
    theme->play(0.001f, engine, false, false);
    VoSound* amb = manager->getSound("data/sounds/@amb", true);
    amb->play(1.0f, engine, false, false);
    manager->loops.addUnique(amb);
    VoSound* line = manager->getSound("data/voice/!line", true);
    line->play(1.0f, engine, false, false);
    auto tick = [&] {
        content->updateSound();
        manager->releaseFinishedSounds();
        KSound::advanceVirtualClock(10);
    };
    for (int i = 0; i < 10; i++)
        tick();
    KSound::setRecording(false);
    // A one-shot that ends and is let go inside the counted ticks.
    VoSound* blip = manager->getSound("data/sounds/blip", true);
    blip->acquiredForPlaying = 1;
    blip->play(1.0f, engine, false, false);
    counting = true;
    for (int i = 0; i < 200; i++)
        tick();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // The work was real: the music rose, the one-shot was let go.
    EXPECT_GT(content->musicVolume, 0.5f);
    EXPECT_TRUE(amb->isSounding());
    EXPECT_EQ(blip->platformSound, nullptr);
    content->music = nullptr;
    manager->release(theme);
}
