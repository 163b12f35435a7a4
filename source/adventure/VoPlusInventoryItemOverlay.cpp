// The plus item's overlay template: the figures built from the groups
// "back", "front_inactive" and "front_active" of the "inventory_plus" scene,
// laid out in the slot's units around the slot's centre (`placements`),
// ticked with the bar and drawn around the state picture.

#include "VoPlusInventoryItem.h"

// The overlay is built on the figure class (VoFigure), which is not in the
// engine yet: until it is, these four build, tick, draw and delete nothing,
// and a locked plus item draws its state picture without a frame. The
// placements, the slot scale and the draw order around the icon are
// already in place for them.
void VoPlusInventoryItem::buildOverlayFigures() {}

void VoPlusInventoryItem::updateOverlayFigures() {}

void VoPlusInventoryItem::drawOverlayFigure(VoFigure*, float, float, float, float) {}

void VoPlusInventoryItem::deleteOverlayFigures() {}
