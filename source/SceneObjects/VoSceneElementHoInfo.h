// The records of a hidden-object search: VoSceneHOItem, one object of the
// list (a set of alternative elements), and VoSceneElementHoInfo, the record
// an element of a hidden-object scene carries. Elements read and write them
// when they are taken, found or put back; the search itself fills them.
#pragma once

#include "NArray.h"

#include <climits>
#include <cstdint>
#include <string>

class KTrueText;
class NSceneElement;
class VoParticleSystemInstance;
class VoSceneHo;

// An item's line of the list as last drawn: made again only when what it was
// made from changes, so a frame formats and measures nothing.
struct VoHoListLabel {
    const char* key = nullptr;     // interned text key, made once
    const char* source = nullptr;  // the localised text it was made from; null: the fallback name
    KTrueText* font = nullptr;
    int encoding = -1;
    int left = -1;  // elements not done when made (0: no count shown)
    float scale = 0;
    std::string text;  // in the font's encoding, with its terminator
    int characters = 0;
    float width = 0;  // game units
    // The silhouette's "%d/%d" in the font's encoding, and what it shows.
    std::string counter;
    int counterDone = -1, counterEncoding = -1;
};

struct VoSceneHOItem {
    VoSceneHo* scene = nullptr;
    char name[64] = {};  // the element name up to its first "|"
    int32_t slot = -1;   // HUD cell, -1 until assigned
    float x = 0, y = 0;
    float cellWidth = 0, cellHeight = 0;
    float homeX = 0, homeY = 0;
    int32_t silhouetteDoneTicks = 0;
    bool enabled = false;  // a click on an element of a disabled item is ignored
    NArray<NSceneElement*> elements;  // not owned
    NSceneElement* silhouette = nullptr;
    NSceneElement* lastPicked = nullptr;
    bool forced = false;
    int32_t forcedIndex = INT32_MAX;
    bool interactive = false;
    int32_t foundCount = 0;  // elements whose found mark has been counted
    int32_t doneCount = 0;   // elements whose disappearance has finished
    bool drawn = false;
    float nameAlpha = 0;
    VoHoListLabel label;

    // The item takes HUD cell index of a list of cells; it can be picked
    // from now on.
    void assignSlot(int index, int cells);
    // One of its elements has a number property "concealed" above 0.
    bool isConcealed() const;
};

struct VoSceneElementHoInfo {
    bool found = false;
    bool flying = false;  // the partner's disappearance runs
    bool strikePending = false;
    bool picked = false;  // the element was clicked
    int32_t disappearType = 1;
    bool usedBefore = false;  // kept by a reset
    VoSceneHOItem* item = nullptr;
    int32_t foundOrder = 0;  // 0: not counted yet
    NSceneElement* target = nullptr;  // the "target_" element
    NSceneElement* placed = nullptr;  // on a target: the element that belongs on it
    NSceneElement* partner = nullptr;  // the "picked_" element, else the element
    float strikeProgress = 0;
    VoParticleSystemInstance* strikeEffect = nullptr;
    int32_t animCounter = 0;
    float dissolveProgress = 0;
    float boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    VoParticleSystemInstance* dissolveEffects[5] = {};

    // Every field back to its start for element e (the partner is e and the
    // box the whole game area); usedBefore keeps its value.
    void reset(NSceneElement* e, float gameWidth, float gameHeight)
    {
        const bool used = usedBefore;
        *this = VoSceneElementHoInfo();
        usedBefore = used;
        partner = e;
        boxRight = gameWidth;
        boxBottom = gameHeight;
    }
};
