// VoPickingAnimation: one picked object on its way into the inventory bar
// or the journal, or a held item flying back into the bar. Records come
// from the content's pool and return to its free list, never freed singly.
#pragma once

#include <cstdint>

class VoInventoryItem;
class VoParticleSystemInstance;
class VoScriptSignal;
class VoTexture;

struct VoPickingAnimation {
    int32_t type = 0;   // 0 none, 1 into the bar, 3 into the journal, 4 held item back
    VoInventoryItem* item = nullptr;
    int32_t phase = 0;  // 1 flight, 2 landing glow, 0 over
    int32_t tick = 0, length = 0;
    VoScriptSignal* signal = nullptr;
    VoTexture* picture = nullptr;  // acquired while the record holds it
    float startX = 0, startY = 0, startW = 0, startH = 0, startPivotX = 0.5f, startPivotY = 0.5f, startAngle = 0;
    float targetX = 0, targetY = 0, targetW = 0, targetH = 0, targetPivotX = 0.5f, targetPivotY = 0.5f,
          targetAngle = 0;
    // The "_NN" number of the source element's name, read at the start: a
    // "goto_clean" may free the element before the object arrives.
    int32_t sourcePart = 0;
    // The source element's interned name: a silhouette item finds its piece
    // by it on arrival.
    const char* sourceName = nullptr;
    bool given = false, countReturned = false, delivered = false;
    // The sparkles that follow the flight, held by the record (advanced,
    // drawn and given back by it); it stays listed until "object_found" ends.
    VoParticleSystemInstance* objectFound = nullptr;
    VoParticleSystemInstance* objectFound2 = nullptr;
    int32_t emission = 2;  // their update mode: 2 emits, 1 lets them die out
    // "iho_start_pick" of a silhouette piece: it runs among the content's
    // running effects, which return it; the record only stops it.
    VoParticleSystemInstance* startPickEffect = nullptr;

    // Every field back to its empty state (the pool hands out used records).
    void reset() { *this = VoPickingAnimation(); }
};
