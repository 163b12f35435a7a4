// The sound commands: "sound", "hover_sound", "music", "pause_all_voice",
// "pause_sounds" and "ambiental_sounds", and the choice of a sound's
// variant that every sound parameter goes through.

#include "VoScriptCommands.h"

#include "KRandomSource.h"
#include "KSound.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoSound.h"

namespace {

// Carries out the script statements that play, stop, pause and resume sounds and that queue a
// change of music. A sound parameter is first narrowed to one variant, and the command then works
// on that one. Loops that are playing are also listed in the resource manager, where commandSound
// adds and removes them, while the pause commands walk the whole resource table and choose by
// flag. The engine is the script's own, or theEngine when the script leads to none.
VoEngine* engineOf(VoScript* script)
{
    return script && script->content && script->content->engine ? script->content->engine : theEngine;
}

NValue* readParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    return script->resolve(statement->param(slot), false);
}

// Zero is a real value and is kept; only a missing value or one that is not a number gives the
// fallback.
float numberOr(const NValue* v, float fallback)
{
    return v && v->isNumber() ? v->number : fallback;
}

// The comparison is exact, so 2 or a text does not count as one.
bool isNumberOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}

// Every sound of the resource table, bucket by bucket, chains in order.
template <typename Visit>
void forEachSound(VoEngine* engine, Visit visit)
{
    VoResourceManager* m = engine ? engine->resources : nullptr;
    if (!m)
        return;
    // The link to the next resource is read after the visit, so a visitor must not delete or
    // unlink the resource it is given.
    for (VoResource* head : m->buckets)
        for (VoResource* r = head; r; r = r->nextInBucket)
            if (r->type == VoResource::kSound)
                visit(static_cast<VoSound*>(r));
}

// Pausing only touches the sounding ones; resuming every one.
void pauseOrResume(VoSound* s, bool pause)
{
    // A sound with no platform sound has nothing to pause or resume.
    if (!s->platformSound)
        return;
    if (!pause)
        s->platformSound->resume();
    else if (s->platformSound->isSounding())
        s->platformSound->pause();
}

}  // namespace

// The value's kind covers resources in general, so the resource's own type is checked as well
// before it is accepted.
VoSound* asSound(const NValue* v)
{
    if (!v || v->kind != NVALUE_RESOURCE || !v->pointer)
        return nullptr;
    VoSound* s = static_cast<VoSound*>(v->pointer);
    return s->type == VoResource::kSound ? s : nullptr;
}

// Draws an index from 0 to count - 1 that differs from last, or gives -1 for an empty list. With
// count 3, u is scaled by 2.95: 0.5 gives 1.475 and so index 1, and since u stays below 1 the
// result cannot reach 3.
int pickVariantIndex(int count, int last)
{
    if (count <= 0)
        return -1;
    for (;;) {
        const double u = KRandomSource::next32() * (1.0 / 4294967296.0);
        const int index = static_cast<int>(u * (count - 1 + 0.95));
        // A single variant must be allowed to repeat, or the loop would never end.
        if (count < 2 || index != last)
            return index;
    }
}

// Gives null if the slot holds no sound, and the sound itself if it has no variants. The last
// choice is stored on the parent sound, so statements sharing it avoid repeats together. Each call
// is a new draw: call it once per statement and keep the result.
VoSound* VoScriptCommand::pickSoundVariant(VoScript* script, int slot)
{
    VoSound* sound = asSound(script->resolve(param(slot), false));
    if (!sound || sound->variants.count == 0)
        return sound;
    const int index = pickVariantIndex(sound->variants.count, sound->lastVariant);
    sound->lastVariant = index;
    return sound->variants[index];
}

void commandSound(VoScript* script, VoScriptCommand* statement)
{
    VoSound* sound = statement->pickSoundVariant(script, 0);
    VoEngine* engine = engineOf(script);
    if (!sound || !engine)
        return;
    // Volume decides between playing and stopping: above 0.001 plays, anything lower stops, and no
    // number means full volume.
    const float volume = numberOr(readParam(script, statement, 1), 1.0f);
    // The loop parameter has no effect: "@" in the name makes a sound loop.
    const bool stopAll = roundToInt(numberOr(readParam(script, statement, 3), 0)) != 0;
    const bool runtime = script->runtimeLoading();
    if (volume > 0.001f) {
        // The after-closures a scene runs as it is left play nothing.
        if (script->scene && script->scene->leaving)
            return;
        // Under runtime loading the script holds a sound from here until the stop branch releases
        // it.
        if (runtime)
            script->holdSound(sound);
        if (!sound->loop) {
            sound->play(volume, engine, false, false);
            return;
        }
        // A loop already sounding only changes its volume, so repeating the statement does not
        // restart it.
        if (sound->isSounding())
            sound->setVolume(volume, engine);
        else
            sound->play(volume, engine, false, false);
        if (engine->resources)
            engine->resources->loops.addUnique(sound);
        return;
    }
    // For a sound that does not loop, zero volume does nothing unless slot 3 is non-zero.
    if (!sound->loop && !stopAll)
        return;
    // Stopped before it is released, so the hold lasts while the sound is still playing.
    sound->stop();
    if (runtime)
        script->releaseSound(sound);
    if (sound->loop && engine->resources) {
        NArray<VoSound*>& loops = engine->resources->loops;
        // The step back after a removal makes the loop look at the entry that moved into the gap:
        // [a, s, s, b] loses index 1, and index 1 is then checked again.
        for (int i = 0; i < loops.count; i++)
            if (loops[i] == sound)
                loops.removeAt(i--);
    }
}

void commandHoverSound(VoScript* script, VoScriptCommand* statement)
{
    NValue* e = readParam(script, statement, 0);
    NSceneElement* element = e && e->kind == NVALUE_ELEMENT ? e->as<NSceneElement>() : nullptr;
    if (!element)
        return;
    element->saveFlag = 1;
    if (VoSound* old = element->sound) {
        old->stop();
        // The owner is cleared only if it is this element, since another may have claimed the
        // sound.
        if (old->hoverOwner == element)
            old->hoverOwner = nullptr;
        element->sound = nullptr;
    }
    // The variant is drawn once here and kept on the element. A slot without a sound leaves null,
    // which removes the hover sound.
    VoSound* sound = statement->pickSoundVariant(script, 1);
    element->sound = sound;
    element->soundVolumeFactor = numberOr(readParam(script, statement, 2), 1.0f);
}

void commandMusic(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content)
        return;
    VoSound* track = statement->pickSoundVariant(script, 0);
    // The track already playing is not queued again, but its volume factor is still updated below.
    // A slot without a sound gives a null track, which is queued like any other and leaves the
    // volume factor alone.
    if (track != content->music) {
        content->musicChangePending = true;
        content->nextMusic = track;
        content->musicRandomSeek = roundToInt(numberOr(readParam(script, statement, 2), 0)) != 0;
    }
    if (track)
        content->musicVolumeFactor = numberOr(readParam(script, statement, 1), 1.0f);
    // A scene switch waits for the change to be taken up.
    content->holdCount++;
}

void commandPauseAllVoice(VoScript* script, VoScriptCommand* statement)
{
    // Exactly 1 pauses; any other value, or none, resumes.
    const bool pause = isNumberOne(readParam(script, statement, 0));
    forEachSound(engineOf(script), [pause](VoSound* s) {
        if (s->voice)
            pauseOrResume(s, pause);
    });
}

void commandPauseSounds(VoScript* script, VoScriptCommand* statement)
{
    // The counterpart of commandPauseAllVoice: it takes the sounds without the voice flag, loops
    // included.
    const bool pause = isNumberOne(readParam(script, statement, 0));
    forEachSound(engineOf(script), [pause](VoSound* s) {
        if (!s->voice)
            pauseOrResume(s, pause);
    });
}

void commandAmbientalSounds(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = readParam(script, statement, 0);
    // The sense is reversed here: the number 0 pauses, and anything else or nothing resumes.
    const bool pause = v && v->isNumber() && v->number == 0.0f;
    forEachSound(engineOf(script), [pause](VoSound* s) {
        if (!s->loop || !s->platformSound)
            return;
        // Goes straight to the platform sound, so a loop is paused without asking whether it is
        // sounding.
        if (pause)
            s->platformSound->pause();
        else
            s->platformSound->resume();
    });
}
