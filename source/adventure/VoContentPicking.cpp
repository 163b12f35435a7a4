// The picking animation's start: a picked object on its way into the bar or
// the journal. Until the flights are drawn the object arrives at once: the
// item is taken and the arrival signal raised in the same tick.

#include "VoContent.h"

#include "VoInventoryItem.h"
#include "VoScriptRecords.h"

void VoContent::startPickingAnimation(int type, NSceneElement*, VoInventoryItem* item, VoScriptSignal* signal)
{
    if (type == 1 && item)
        item->take(1, 0);
    if (signal)
        signal->raisePending = 1;
}
