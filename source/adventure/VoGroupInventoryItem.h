// VoGroupInventoryItem: an item drawn from a group of elements of the
// inventory scene (kind 4). Until that drawing exists it is a plain item
// with its own kind and hover cursor.
#pragma once

#include "VoInventoryItem.h"

class VoGroupInventoryItem : public VoInventoryItem {
public:
    VoGroupInventoryItem(VoContent* owner, const char* itemName);
};
