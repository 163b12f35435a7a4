// VoAparatusInventoryItem: an ordinary item drawn between two decoration
// groups of the HUD (kind 1). Until those are drawn it is a plain item with
// its own kind and hover cursor.
#pragma once

#include "VoInventoryItem.h"

class VoAparatusInventoryItem : public VoInventoryItem {
public:
    VoAparatusInventoryItem(VoContent* owner, const char* itemName);
};
