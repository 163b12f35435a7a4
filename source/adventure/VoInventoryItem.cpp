// Inventory items: construction of the script-visible values and the table
// of script property names.

#include "VoInventoryItem.h"

#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"

#include <cstring>

VoInventoryItem::VoInventoryItem(VoContent* owner, const char* itemName, int32_t itemKind)
    : content(owner), kind(itemKind)
{
    name = itemName && theEngine ? theEngine->intern(itemName) : nullptr;
    nameValue.setString(name);
    indexValue.setNumber(-1);
    x.setNumber(0);
    y.setNumber(0);
    picked.setNumber(0);
    used.setNumber(0);
    count.setNumber(0);
    maxCount.setNumber(0);
    totalCount.setNumber(0);
    // The game.cfg default of the hover cursor; the bar set-up reads the key.
    hoverPointer.setNumber(4);
}

NValue* VoInventoryItem::getProperty(const char* propertyName)
{
    struct Row {
        const char* name;
        NValue VoInventoryItem::*member;
    };
    static const Row kRows[] = {
        {"name", &VoInventoryItem::nameValue},
        {"picked", &VoInventoryItem::picked},
        {"used", &VoInventoryItem::used},
        {"count", &VoInventoryItem::count},
        {"max_count", &VoInventoryItem::maxCount},
        {"total_count", &VoInventoryItem::totalCount},
        {"index", &VoInventoryItem::indexValue},
        {"x", &VoInventoryItem::x},
        {"y", &VoInventoryItem::y},
        {"on_hovering", &VoInventoryItem::onHovering},
        {"on_hover", &VoInventoryItem::onHover},
        {"on_mouse_out", &VoInventoryItem::onMouseOut},
        {"hover_pointer", &VoInventoryItem::hoverPointer},
    };
    if (!propertyName)
        return nullptr;
    for (const Row& r : kRows)
        if (std::strcmp(propertyName, r.name) == 0)
            return &(this->*r.member);
    return nullptr;
}

namespace {
int rounded(const NValue& v)
{
    return v.isNumber() ? roundToInt(v.number) : 0;
}
}  // namespace

// The values only; joining and leaving the bar, the root functions
// "on_picked_inventory_item" and "on_use_inventory" and the icon textures
// come here with the inventory bar.
void VoInventoryItem::take(int n, int)
{
    if (!totalCount.isNumber() || static_cast<int>(totalCount.number) < 1) {
        totalCount.setNumber(1);
        maxCount.setNumber(1);
    }
    picked.setNumber(1);
    const long long sum = static_cast<long long>(rounded(count)) + n;
    const int most = rounded(maxCount);
    count.setNumber(sum >= 0 ? static_cast<float>(sum < most ? sum : most) : 0.0f);
}

void VoInventoryItem::untake()
{
    picked.setNumber(0);
    if (content && content->heldItem == this)
        content->heldItem = nullptr;
}

void VoInventoryItem::use()
{
    used.setNumber(1);
    if (content && content->heldItem == this)
        content->heldItem = nullptr;
}

bool VoInventoryItem::isPicked() const
{
    return picked.isNumber() && picked.number != 0;
}

bool VoInventoryItem::isUsed() const
{
    return used.isNumber() && used.number != 0;
}

int32_t VoInventoryItem::getTotalCount() const
{
    return totalCount.isNumber() ? roundToInt(totalCount.number) : 0;
}
