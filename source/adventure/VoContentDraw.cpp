// The content's drawing, layer by layer: the main scene, the HUD, the
// scenes above it, and last the fade.

#include "VoContent.h"

#include "VoGame.h"
#include "VoScene.h"

namespace {
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}
}  // namespace

void VoContent::draw()
{
    if (mainScene)
        mainScene->draw(1, nullptr, true);
    // Zoom zones, the held item, the pointer and the tooltip draw here with
    // their parts.
    if (hudScene && mainScene && !isSet(mainScene->noHud))
        hudScene->drawHud();
    if (overHudScene)
        overHudScene->draw(1, nullptr, true);
    if (systemMessagesScene)
        systemMessagesScene->draw(1, nullptr, true);
}
