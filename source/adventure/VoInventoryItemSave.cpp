// The plain item block of a saved game: the four counters, the sixteen
// reserved part bytes and the texture lock. Group and apparatus items use it
// as it is; the plus and silhouette kinds wrap it.

#include "VoInventoryItem.h"

#include "VoSaveArchive.h"

bool VoInventoryItem::serialize(VoSaveArchive* archive)
{
    if (archive->version < 10)
        return true;
    NValue* const counters[] = {&picked, &used, &count, &maxCount};
    for (NValue* v : counters)
        if (!archive->serializeValue(v))
            return false;
    for (uint8_t& part : partFlags)
        if (!archive->serializeByte(&part))
            return false;
    uint8_t locked = texturesLocked ? 1 : 0;
    if (!archive->serializeByte(&locked))
        return false;
    // A set byte is not a lock this run holds: the item takes its own.
    if (!archive->writing && locked && !texturesLocked)
        lockTextures();
    return true;
}
