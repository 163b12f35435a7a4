// The plus item's overlay template: the figures built from the groups
// "back", "front_inactive" and "front_active" of the "inventory_plus" scene,
// laid out in the slot's units, ticked with the bar and drawn around the
// state picture.

#include "VoPlusInventoryItem.h"

// The figures come with the figure class; until then the overlay builds
// nothing and the item draws its state picture alone.
void VoPlusInventoryItem::buildOverlayFigures() {}

void VoPlusInventoryItem::updateOverlayFigures() {}

void VoPlusInventoryItem::drawOverlayFigure(VoFigure*, float, float, float, float) {}

void VoPlusInventoryItem::deleteOverlayFigures() {}
