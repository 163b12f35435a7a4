// The constructors of the plus, group and apparatus items: each its kind,
// its hover cursor's game.cfg key and, for a plus item, its base name and
// its scene.

#include "VoAparatusInventoryItem.h"
#include "VoGroupInventoryItem.h"
#include "VoPlusInventoryItem.h"

#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cctype>
#include <cstring>

namespace {
// The kind's own hover cursor, defaulting to the plain item's.
void readHoverPointer(VoInventoryItem* item, const char* key, float fallback)
{
    VoConfiguration* cfg = item->content && item->content->engine ? item->content->engine->gameConfig : nullptr;
    const float plain = item->hoverPointer.isNumber() ? item->hoverPointer.number : 4;
    item->hoverPointer.setNumber(cfg ? cfg->getFloat(key, fallback < 0 ? plain : fallback) : plain);
}
}  // namespace

VoGroupInventoryItem::VoGroupInventoryItem(VoContent* owner, const char* itemName)
    : VoInventoryItem(owner, itemName, 4)
{
    readHoverPointer(this, "hud.inventory.item_group.hover_pointer", -1);
}

VoAparatusInventoryItem::VoAparatusInventoryItem(VoContent* owner, const char* itemName)
    : VoInventoryItem(owner, itemName, 1)
{
    readHoverPointer(this, "hud.inventory.item_aparatus.hover_pointer", -1);
}

bool VoPlusInventoryItem::splitState(const char* name, char* base, int baseSize, int* state)
{
    const char* underscore = name ? std::strrchr(name, '_') : nullptr;
    if (!underscore || std::strlen(underscore) != 4 || underscore[1] != 's' ||
        !std::isdigit(static_cast<unsigned char>(underscore[2])) ||
        !std::isdigit(static_cast<unsigned char>(underscore[3])))
        return false;
    const size_t n = static_cast<size_t>(underscore - name);
    if (static_cast<int>(n) >= baseSize)
        return false;
    std::memcpy(base, name, n);
    base[n] = 0;
    *state = (underscore[2] - '0') * 10 + (underscore[3] - '0');
    return true;
}

VoPlusInventoryItem::VoPlusInventoryItem(VoContent* owner, const char* itemName)
    : VoInventoryItem(owner, itemName, 3)
{
    char base[128];
    int state = 0;
    if (splitState(itemName, base, sizeof base, &state) && owner && owner->engine) {
        name = owner->engine->intern(base);
        nameValue.setString(name);
    }
    readHoverPointer(this, "hud.inventory.item_plus.hover_pointer", 1);
    plusPointer = hoverPointer.number;
    VoConfiguration* cfg = owner && owner->engine ? owner->engine->gameConfig : nullptr;
    plainPointer = cfg ? cfg->getFloat("hud.inventory.item.hover_pointer", 4) : 4;
    isPlus.setNumber(1);
    itemScene = owner ? owner->findScene(name) : nullptr;
    if (itemScene && itemScene->script)
        alwaysCheck = itemScene->script->findFunction("always_check");
}
