// The content's sound work: the hooks that let scripts hold sounds, the
// per-tick display and music step (voices, the music factor, the change of
// track with its fades, ducking under voices) and the music change of a
// scene that is entered.

#include "VoContent.h"

#include "NTextParse.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommands.h"
#include "VoSound.h"

#include <algorithm>

// Connects the script sound hooks to the resource manager and moves the music on by one small step
// per updateSound call. checkMusicChange only records the wanted track in nextMusic and
// musicChangePending; later updateSound calls fade the old track out, release it, acquire the new
// one and raise it toward its target volume. The volume sent to a track is musicVolume times a
// scene factor. globalMusicFactor keeps the factor last applied, so the next step can tell that it
// changed.
float VoContent::globalMusicFactor = 1.0f;

namespace {

VoResourceManager* manager()
{
    return theEngine ? theEngine->resources : nullptr;
}

float optionOf(const VoEngine* engine, int option)
{
    // A missing game or an option that is not a number reads as 0, so a volume option falls back
    // to silence.
    if (!engine || !engine->game)
        return 0;
    const NValue& v = engine->game->options[option];
    return v.isNumber() ? v.number : 0;
}

bool numberIsOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}

// A sound the runtime-loading drop released leaves the held list of the
// script that listed it, so that the scene's release does not let it go a
// second time (perhaps under another holder).
void forgetHeldSound(VoSound* sound)
{
    VoContent* c = theEngine ? theEngine->current : nullptr;
    if (!c)
        return;
    for (VoScene* scene : c->scenes) {
        VoScript* script = scene ? scene->script : nullptr;
        if (!script)
            continue;
        for (int i = 0; i < script->heldSounds.count; i++)
            if (script->heldSounds[i] == sound) {
                script->heldSounds.swapRemove(i);
                return;
            }
    }
}

}  // namespace

// The lambdas capture nothing and look the manager up on each call, so the hooks outlive a content
// and fall back to null or no action while no engine exists.
void VoContent::installSoundServices()
{
    VoScript::soundLookup = [](const char* path) -> VoSound* {
        VoResourceManager* m = manager();
        return m ? m->getSound(path, false) : nullptr;
    };
    VoScript::resourceName = [](const VoSound* sound) -> const char* { return sound ? sound->name : ""; };
    VoScript::runtimeSoundLoading = []() {
        return theEngine && theEngine->game && theEngine->game->gameInfo.runtimeSoundLoading;
    };
    // The count is checked as well because a release with runtime false leaves the flag set.
    VoScript::soundHooks.heldForPlaying = [](VoSound* s) { return s->acquiredForPlaying && s->referenceCount > 0; };
    VoScript::soundHooks.acquire = [](VoSound* s, bool forPlaying) {
        if (VoResourceManager* m = manager())
            m->acquire(s);
        if (forPlaying)
            s->acquiredForPlaying = 1;
    };
    VoScript::soundHooks.unlock = [](VoSound* s) {
        if (VoResourceManager* m = manager())
            m->release(s);
        // The flag goes only with the last reference, so one unlock does not clear it for another
        // holder.
        if (s->referenceCount <= 0)
            s->acquiredForPlaying = 0;
    };
    VoScript::soundHooks.release = [](VoSound* s, bool runtime) {
        if (runtime)
            s->acquiredForPlaying = 0;
        if (VoResourceManager* m = manager())
            m->release(s);
    };
    VoResourceManager::soundDropped = forgetHeldSound;
}

void VoContent::releaseMusic()
{
    if (!music)
        return;
    music->stop();
    if (engine && engine->resources)
        engine->resources->release(music);
    music = nullptr;
}

// A null scene leaves the music alone, while a scene whose cell holds no music sound asks for
// silence.
void VoContent::checkMusicChange(VoScene* scene)
{
    if (!scene)
        return;
    const NValue* cell = scene->backgroundMusic;
    VoSound* wanted = asSound(cell);
    if (wanted && !wanted->music)
        wanted = nullptr;
    // A request already met or already pending is ignored. If A is fading out for B and a scene
    // wants A again, A becomes the next track and restarts after its fade.
    if ((wanted == music && !musicChangePending) || (musicChangePending && wanted == nextMusic))
        return;
    musicChangePending = true;
    nextMusic = wanted;
    musicFollowsFade = wanted != nullptr;
    const NValue* seek = scene->backgroundMusicRandomSeek;
    musicRandomSeek = seek && seek->isNumber() && roundToInt(seek->number) != 0;
    musicVolumeFactor = 1.0f;
}

void VoContent::updateSound()
{
    if (engine->shuttingDown)
        return;
    engine->applyDisplaySettings();
    VoResourceManager* resources = engine->resources;
    if (!resources)
        return;

    const float voiceOption = optionOf(engine, OPTION_VOICE);
    // The call stands left of the && so that voice volumes are applied even when the voice option
    // is 0.
    const bool voicePlaying = resources->applyVoiceVolumes() && static_cast<double>(voiceOption) >= 0.01;

    // The music factor of the active scene (a zoom zone or gameplay scene
    // without one takes its parent's); -1 stands for "none given".
    float f = globalMusicFactor;
    if (!engine->next && activeScene) {
        const NValue* own = activeScene->musicFactor;
        // Other active scenes keep the factor last applied.
        if (activeScene->gameplay || activeScene == mainScene) {
            f = own && own->isNumber() ? own->number : -1;
            const NValue* parentOwn = activeScene->parent ? activeScene->parent->musicFactor : nullptr;
            if (f == -1 && parentOwn && parentOwn->isNumber())
                f = parentOwn->number;
        }
        f = f == -1 ? 1.0f : std::clamp(f, 0.0f, 1.0f);
    }
    const bool fadeOff = engine->game && numberIsOne(&engine->game->options[OPTION_MUSIC_FADE_OFF]);
    const bool fadingOut = transitionState == 1;
    VoScene* fadeTo = mainScene ? mainScene->fadeToScene : nullptr;

    if (musicChangePending) {
        if (music) {
            if (nextMusic && fadingOut && targetScene && targetScene == fadeTo) {
                releaseMusic();
            } else {
                // From full volume, 0.02 takes about 50 ticks and 0.0025 about 400; a step of 1
                // ends the fade in one tick.
                const float step = fadeOff ? 1.0f : (!nextMusic && mainScene && mainScene->gameplay) ? 0.0025f : 0.02f;
                musicVolume = std::max(0.0f, musicVolume - step);
                if (musicVolume > 0.01f)
                    music->setVolume(musicVolume * f, engine);
                else
                    releaseMusic();
            }
        }
        if (music)
            return;
        // The new track waits for the scene switch unless the target is the linked fade scene.
        if (fadingOut && targetScene != fadeTo)
            return;
        music = nextMusic;
        musicChangePending = false;
        musicVolume = 0;
        if (music) {
            // This reference is the one releaseMusic gives back.
            resources->acquire(music);
            music->play(0.001f, engine, musicRandomSeek, !music->loop);
        }
        nextMusic = nullptr;
        musicRandomSeek = false;
        return;
    }
    if (!music)
        return;

    float target = musicVolumeFactor * optionOf(engine, OPTION_MUSIC);
    if (musicFollowsFade)
        target *= fadeAlpha;
    const float step = fadeOff ? 1.0f : fadeAlpha < 1 ? 0.02f : 0.005f;
    // With the voice option at 0.5 the target is capped at 0.1; the minimum keeps quieter music
    // from being raised.
    if (voicePlaying && mainScene && numberIsOne(mainScene->voiceAffectsMusic))
        target = std::min(target, 0.2f * voiceOption);
    float v = musicVolume;
    // A changed factor enters here even at the target, because the product must be sent again: at
    // volume 0.5, a factor going from 1 to 0.5 sends 0.25.
    if (target > musicVolume || f != globalMusicFactor) {
        v = std::min(musicVolume + step, target);
    } else if (target < musicVolume) {
        v = std::max(musicVolume - step, target);
    } else {
        // Ending this during a transition would cut the link at the bottom of the fade, where the
        // target of 0 is reached.
        if (transitionState == 0)
            musicFollowsFade = false;
        globalMusicFactor = f;
        return;
    }
    musicVolume = v;
    music->setVolume(v * f, engine);
    globalMusicFactor = f;
}
