// The untangle puzzle's part of a saved game, after the scene block: the
// strings' count and each string's two pin names. Reading makes the strings
// again between the named pins; the tangled marks come back with the tick.

#include "VoSceneUntangle.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoSaveArchive.h"

namespace {
// More strings than any puzzle holds: a count past it is a damaged block.
constexpr int32_t kStringCountMax = 4096;
}  // namespace

// A pin the scene no longer has leaves its string without it: the check and
// the drawing pass such a string by, the rest of the puzzle plays.
NSceneElement* VoSceneUntangle::pinNamed(const char* name)
{
    NSceneElement* e = name ? findElement(name) : nullptr;
    if (name && !e && engine)
        engine->log("ERROR: The saved game's scene %s: no pin %s; its string is kept without it",
                    this->name ? this->name : "", name);
    return e;
}

bool VoSceneUntangle::serialize(VoSaveArchive* archive)
{
    if (!VoScene::serialize(archive))
        return false;
    return archive->writing ? writeStrings(archive) : readStrings(archive);
}

bool VoSceneUntangle::writeStrings(VoSaveArchive* a)
{
    int32_t count = strings.count;
    if (!a->serializeInt(&count))
        return false;
    for (UntangleString* s : strings) {
        const char* first = s->firstPin ? s->firstPin->name : nullptr;
        const char* second = s->secondPin ? s->secondPin->name : nullptr;
        if (!a->serializeString(&first) || !a->serializeString(&second))
            return false;
    }
    return true;
}

bool VoSceneUntangle::readStrings(VoSaveArchive* a)
{
    int32_t count = 0;
    if (!a->serializeInt(&count) || count < 0 || count > kStringCountMax)
        return false;
    // The scene's init has made its strings already: the saved ones replace
    // them, or each would lie on its twin and the puzzle stay tangled.
    clearStrings();
    for (int32_t i = 0; i < count; i++) {
        // The archive reuses one text buffer: each name is looked up as read.
        const char* name = nullptr;
        if (!a->serializeString(&name))
            return false;
        NSceneElement* first = pinNamed(name);
        if (!a->serializeString(&name))
            return false;
        NSceneElement* second = pinNamed(name);
        addString(first, second);
    }
    return true;
}
