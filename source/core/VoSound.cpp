// Sound resources: the name's decoding, load and unload through the
// platform sound, play, stop and the volume formula.

#include "VoSound.h"

#include "KResourceStore.h"
#include "KSound.h"
#include "KSystem.h"
#include "KThread.h"
#include "NFileBuffer.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Pairs an extension, written without its dot, with the VoSound kind it selects.
struct KindRow {
    const char* extension;
    int kind;
};
// Any other extension is a stream, as Ogg is.
const KindRow kKindRows[] = {{"ogg", VoSound::kStream}, {"wav", VoSound::kWav}, {"caf", VoSound::kCaf}};

// Looks only at what follows the last dot, and the comparison is case-sensitive, so "WAV" matches
// no row and counts as a stream. A name with no dot gives kNone, which load takes as nothing to
// open.
int kindOfFile(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    if (!dot)
        return VoSound::kNone;
    for (const KindRow& row : kKindRows)
        if (std::strcmp(dot + 1, row.extension) == 0)
            return row.kind;
    return VoSound::kStream;
}

bool fileExists(const char* gamePath)
{
    KResourceInfo info;
    const std::string resolved = KSystem::resolveDataPath(gamePath);
    // The file lock covers the store query only; the path is resolved before it is taken.
    KCriticalSectionLock hold(NFileBuffer::fileLock());
    return KResourceStore::queryFile(resolved.c_str(), &info) && info.exists;
}

// A missing engine or game, or an option that holds no number, gives 0, which silences whatever is
// scaled by it.
float optionFactor(const VoEngine* engine, int option)
{
    if (!engine || !engine->game)
        return 0;
    const NValue& v = engine->game->options[option];
    return v.isNumber() ? v.number : 0;
}

// Removes the first occurrence of c; true when there was one.
bool removeFirst(std::string& text, char c)
{
    const size_t at = text.find(c);
    if (at == std::string::npos)
        return false;
    text.erase(at, 1);
    return true;
}

}  // namespace

void VoSound::dispose()
{
    delete platformSound;
    platformSound = nullptr;
}

int VoSound::loadKind()
{
    return variants.count > 0 ? kLoadAlways : kLoadFromFile;
}

void VoSound::parseName(VoResourceManager* manager)
{
    std::string p = name ? name : "";
    // The flags come out first, so that the prefix test, the path and the variant names below all
    // work on the bare name.
    loop = removeFirst(p, '@');
    voice = removeFirst(p, '!');
    music = p.rfind("data/music/", 0) == 0;
    // A name without a colon gets its extension here: ".ogg" when that file exists, else ".wav"
    // without a check. A name with a colon stays as it is, since it stands for its variants.
    if (p.find(':') == std::string::npos) {
        const std::string ogg = p + ".ogg";
        p = fileExists(ogg.c_str()) ? ogg : p + ".wav";
    }
    path = manager->pathPool.addPooledString(p.c_str());
    const size_t slash = p.rfind('/');
    const std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    // Volume entries are keyed by file name with extension and without directory; a path with no
    // slash gets none.
    volumeEntry = slash != std::string::npos && manager->soundVolumes ? manager->soundVolumes->find(file.c_str()) : nullptr;
    kind = kindOfFile(file.c_str());
    if (voice)
        manager->addVoiceSound(this);

    // One digit from 1 to 9 must follow the colon. "@data/fx/step:3" sets loop and asks for
    // "data/fx/step01", "data/fx/step02" and "data/fx/step03"; text after the digit is kept at the
    // end of each name.
    const size_t colon = p.find(':');
    if (colon == std::string::npos || colon + 1 >= p.size() || p[colon + 1] < '1' || p[colon + 1] > '9')
        return;
    const int n = p[colon + 1] - '0';
    for (int i = 1; i <= n; i++) {
        char number[8];
        std::snprintf(number, sizeof number, "%.2d", i);
        const std::string variantName = p.substr(0, colon) + number + p.substr(colon + 2);
        VoSound* variant = manager->getSound(variantName.c_str(), false);
        if (!variant || variant == this)
            continue;
        // The variant's name lost "@" and "!" with its parent's decoding, so
        // it takes the parent's flags: a looping voice stays both.
        variant->loop |= loop;
        variant->voice |= voice;
        if (variant->voice)
            manager->addVoiceSound(variant);
        variants.append(variant);
    }
}

void VoSound::load(VoResourceManager* manager)
{
    delete platformSound;
    platformSound = nullptr;
    if (KSound::cardErrorShown)
        return;
    // A sound with variants opens no file of its own: platformSound stays null, so play, start and
    // stop return early on it.
    if (variants.count > 0) {
        for (VoSound* variant : variants)
            manager->acquire(variant);
        return;
    }
    if (kind == kNone || !path)
        return;
    KSound* made = new KSound();
    const std::string resolved = KSystem::resolveDataPath(path);
    if (kind == kStream) {
        if (!made->prepareMusicStream(resolved.c_str())) {
            delete made;
            fileStamp = 0;
            return;
        }
        platformSound = made;
        return;
    }
    bool prepared = false;
    {
        // The inner scope frees the file lock before fileExists below takes it again. A sample
        // gets its loop flag here, a stream only in start.
        KCriticalSectionLock hold(NFileBuffer::fileLock());
        prepared = made->prepareSample(resolved.c_str(), loop != 0);
    }
    if (prepared) {
        platformSound = made;
        return;
    }
    delete made;
    fileStamp = 0;
    VoEngine* engine = manager && manager->engine ? manager->engine : theEngine;
    // Only a file that exists but cannot be prepared is logged; a missing one stays silent.
    if (engine && fileExists(path))
        engine->log("Error loading sound %s, (potential problem: max file size is 12MB)", path);
}

void VoSound::unload(VoResourceManager* manager)
{
    stop();
    delete platformSound;
    platformSound = nullptr;
    // Gives back what load acquired; variants whose count is already zero are skipped.
    for (VoSound* variant : variants)
        if (variant && variant->referenceCount > 0)
            manager->release(variant);
}

void VoSound::play(float volume, VoEngine* engine, bool randomStart, bool keep)
{
    if (!engine || !engine->current || !platformSound || !engine->resources)
        return;
    // One-shot sounds are listed in playing, once each however often they are replayed; looping
    // ones are not.
    if (!loop)
        engine->resources->playing.addUnique(this);
    // Must precede setVolume, which reads it, and setVolume precedes start so that the sound
    // begins at the right level.
    keepVolume = keep;
    setVolume(volume, engine);
    start(randomStart);
}

void VoSound::start(bool randomStart)
{
    if (!platformSound)
        return;
    if (kind == kStream)
        platformSound->startStream(loop != 0, randomStart);
    else
        platformSound->startSample();
}

void VoSound::stop()
{
    if (!platformSound)
        return;
    if (kind == kStream)
        platformSound->haltStream();
    else
        platformSound->haltSample();
}

// Music takes only the entry's factor; other sounds also take the voice or effects option and,
// unless keep is set, the fade. With v 0.8, an entry of 0.5, effects 0.5 and fade 0.5 an effect
// gives 10, while music gives 40. Nothing is clamped here.
int VoSound::platformVolume(float v, const VoConfigurationValue* entry, bool isMusic, bool isVoice, bool keep,
                            float effects, float voices, float fade)
{
    if (entry)
        v = entry->number * v;
    if (!isMusic) {
        v = v * (isVoice ? voices : effects);
        if (!keep)
            v = v * fade;
    }
    return roundToInt(v * 100.0f);
}

void VoSound::setVolume(float v, VoEngine* engine)
{
    if (!platformSound || !engine || !engine->current)
        return;
    // Keeps the volume as asked, before any factor is applied.
    requestedVolume = v;
    platformSound->volume = platformVolume(v, volumeEntry, music != 0, voice != 0, keepVolume != 0,
                                           optionFactor(engine, OPTION_SFX), optionFactor(engine, OPTION_VOICE),
                                           engine->current->fadeAlpha);
    if (platformSound->isPrepared())
        platformSound->reapplyVolume();
}

bool VoSound::isSounding() const
{
    return platformSound && platformSound->isSounding();
}
