// VoPlusInventoryItem: an item that owns a scene of its own and shows one of
// several state pictures (kind 3). It keeps its list of state numbers and
// the base name without the "_sNN" ending; its scene and pictures build on
// this.
#pragma once

#include "VoInventoryItem.h"

class VoPlusInventoryItem : public VoInventoryItem {
public:
    // A name ending in "_s" and two digits loses that ending.
    VoPlusInventoryItem(VoContent* owner, const char* itemName);

    // True when name ends in "_s" and two digits (four characters from its
    // last "_"); base (of baseSize) gets the text before it, *state the
    // number.
    static bool splitState(const char* name, char* base, int baseSize, int* state);

    NArray<int32_t> states;
};
