// The plain item block of a saved game: the four counters, the sixteen
// reserved part bytes and the texture lock. Group and apparatus items use it
// as it is; the plus and silhouette kinds wrap it.

#include "VoInventoryItem.h"

#include "VoSaveArchive.h"

namespace {
constexpr int kPartBytes = 16;
}  // namespace

bool VoInventoryItem::serialize(VoSaveArchive* archive)
{
    if (archive->version < 10)
        return true;
    NValue* const counters[] = {&picked, &used, &count, &maxCount};
    for (NValue* v : counters)
        if (!archive->serializeValue(v))
            return false;
    // The part flags and the texture lock are kept by the inventory bar's
    // items; until then they are written clear and read past.
    for (int i = 0; i < kPartBytes; i++) {
        uint8_t part = 0;
        if (!archive->serializeByte(&part))
            return false;
    }
    uint8_t locked = 0;
    return archive->serializeByte(&locked);
}
