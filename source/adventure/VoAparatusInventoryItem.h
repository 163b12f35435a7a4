// VoAparatusInventoryItem: an ordinary item drawn between two decoration
// groups of the HUD (kind 1), "inventory_aparatus_back" behind its icon and
// "inventory_aparatus_front" over it, both centred on its slot.
#pragma once

#include "VoInventoryItem.h"

class NSceneGroup;

class VoAparatusInventoryItem : public VoInventoryItem {
public:
    VoAparatusInventoryItem(VoContent* owner, const char* itemName);

    void draw(float factor) override;

    // Every member of group with content drawn centred on the slot, with
    // the frame for its own time and the item's alpha.
    void drawDecoration(NSceneGroup* group);

private:
    void drawParticlesAt(NSceneElement* e, float cx, float cy, float a);
};
