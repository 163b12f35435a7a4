// The interactive hidden-object scene in a saved game: after the plain
// scene block, its silhouette items by name, each with its item block and
// the found byte of every piece. A save that no longer matches the scene
// (an item or piece it lacks, another count) fails the load.

#include "VoSceneIho.h"

#include "VoEngine.h"
#include "VoInventoryIhoItem.h"
#include "VoSaveArchive.h"

#include <algorithm>

bool VoInventoryIhoItem::serialize(VoSaveArchive* archive)
{
    if (!archive)
        return false;
    // A shrinking item is saved as used: it comes back gone. The live item
    // keeps its value so the shrink runs on.
    const bool shrinking = archive->writing && shrinkCounter >= 0 && !isUsed();
    const NValue live = used;
    if (shrinking)
        used.setNumber(1);
    const bool block = VoInventoryItem::serialize(archive);
    if (shrinking)
        used = live;
    if (!block)
        return false;
    int32_t n = pieces.count;
    if (!archive->serializeInt(&n))
        return false;
    if (!archive->writing && n != pieces.count) {
        if (theEngine)
            theEngine->log("The saved object %s has %d pieces, the scene %d", name ? name : "", n, pieces.count);
        return false;
    }
    for (int i = 0; i < n; i++) {
        const char* pieceName = archive->writing ? pieces[i]->name : nullptr;
        uint8_t found = archive->writing ? pieces[i]->found : 0;
        if (!archive->serializeString(&pieceName) || !archive->serializeByte(&found))
            return false;
        if (archive->writing)
            continue;
        Piece* p = pieceName ? pieces.find(pieceName) : nullptr;
        if (!p) {
            if (theEngine)
                theEngine->log("The saved object %s names a piece %s the scene lacks", name ? name : "",
                               pieceName ? pieceName : "");
            return false;
        }
        p->found = found ? 1 : 0;
        p->flying = 0;
    }
    if (!archive->writing) {
        held = false;
        if (isUsed()) {
            // Gone from the bar already: no slide-out is owed.
            shrinkCounter = -1;
            usedTick = -1;
            inBar = false;
        }
    }
    return true;
}

bool VoSceneIho::serialize(VoSaveArchive* archive)
{
    if (!VoScene::serialize(archive))
        return false;
    int32_t n = ihoItems.count;
    if (!archive->serializeInt(&n))
        return false;
    if (!archive->writing && n != ihoItems.count) {
        if (theEngine)
            theEngine->log("The saved scene %s has %d objects, the scene %d", name ? name : "", n, ihoItems.count);
        return false;
    }
    for (int i = 0; i < n; i++) {
        VoInventoryIhoItem* item = archive->writing ? ihoItems[i] : nullptr;
        const char* itemName = item ? item->name : nullptr;
        if (!archive->serializeString(&itemName))
            return false;
        if (!archive->writing)
            item = itemName ? ihoItems.find(itemName) : nullptr;
        if (!item) {
            if (theEngine)
                theEngine->log("The saved scene %s names an object %s it lacks", name ? name : "",
                               itemName ? itemName : "");
            return false;
        }
        if (!item->serialize(archive))
            return false;
    }
    if (!archive->writing) {
        // The bar stands as the save left it; no slide toward it.
        sortItems();
        shownCount = std::min(shownCount, unusedCount());
        slideRemaining = 0;
    }
    return true;
}
