// VoGroupInventoryItem: an item drawn from a group of elements of the
// inventory scene instead of an icon (kind 4). The group named like the
// item hangs from its member "<name>_root", which the bar places and scales
// into the item's slot.
#pragma once

#include "VoInventoryItem.h"

class NSceneGroup;

class VoGroupInventoryItem : public VoInventoryItem {
public:
    VoGroupInventoryItem(VoContent* owner, const char* itemName);
    ~VoGroupInventoryItem() override;

    // The base icon, then the group and its root, checked: every member is
    // the root or hangs from it.
    void setupIcons() override;
    // The base, then one reference of the item's own on every member's
    // picture, given back by unlockTextures.
    void lockTextures() override;
    void unlockTextures() override;
    void layoutInBar() override;
    // The inventory scene draws the first group.
    void draw(float factor) override;

    // True when element is root or one of its parents (upward along the
    // "set_parent" links) is.
    static bool isLinkedTo(const NSceneElement* root, const NSceneElement* element);
    // Stable insertion sort of the members by world depth, ascending.
    static void sortGroupByDepth(NSceneGroup* group);

    NNamedArray<NSceneGroup*> groups;
    NArray<NSceneElement*> roots;  // one a group

private:
    bool membersLocked = false;
};
