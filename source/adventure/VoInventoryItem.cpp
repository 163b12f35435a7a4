// Inventory items: construction of the script-visible values, the table of
// script property names, the slot in the bar with its hover and grow, the
// icon and the counters of take, untake and use.

#include "VoInventoryItem.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScript.h"
#include "VoTexture.h"

#include <cstdio>
#include <cstring>

// The name is interned because the group item looks its group up by that pointer. Without an
// engine the name stays null, and without an owner the built-in defaults apply.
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
    VoConfiguration* cfg = owner && owner->engine ? owner->engine->gameConfig : nullptr;
    hoverPointer.setNumber(cfg ? cfg->getFloat("hud.inventory.item.hover_pointer", 4) : 4);
    // Before the HUD is loaded: the slot sits at the origin (0, 0).
    VoInventoryItem::layoutInBar();
}

// Returns the address of the item's own value, so writing through it changes the state that take,
// draw and the hover calls work with. Unknown names and null give null.
NValue* VoInventoryItem::getProperty(const char* propertyName)
{
    struct Row {
        const char* name;
        NValue VoInventoryItem::*member;
    };
    // Pointers to members, so one static table serves every item; a new script property needs its
    // row here.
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

// n is added to the count, which is held between 0 and maxCount: count 2, n 5 and maximum 3 give
// 3. A negative sum gives 0, yet the item is still marked picked.
void VoInventoryItem::take(int n, int)
{
    // An item with no pieces declared becomes a single one. maxCount has to be set as well, or the
    // limit below could hold the count at 0.
    if (!totalCount.isNumber() || static_cast<int>(totalCount.number) < 1) {
        totalCount.setNumber(1);
        maxCount.setNumber(1);
    }
    picked.setNumber(1);
    // Summed in 64 bits, so a large n can't overflow before the limit is applied.
    const long long sum = static_cast<long long>(rounded(count)) + n;
    const int most = rounded(maxCount);
    count.setNumber(sum >= 0 ? static_cast<float>(sum < most ? sum : most) : 0.0f);
    if (!content)
        return;
    content->addToInventoryBar(this);
    // The script gets the slot relative to the scroll: position 5 with scroll 2 is passed as 3.
    content->callBarFunction(VoContent::kOnPickedInventoryItem, barPosition - content->scrollPosition);
}

// Takes the item out of the bar and off the pointer, but leaves count, the hover effect and the
// texture lock alone, unlike use.
void VoInventoryItem::untake()
{
    picked.setNumber(0);
    if (!content)
        return;
    content->removeFromInventoryBar(this);
    if (content->heldItem == this)
        content->heldItem = nullptr;
}

// Marks the item used before the script function runs, so the script already sees that state. The
// hover effect and the textures are given up after that call. unlockTextures is virtual, so a
// group item drops its members' pictures here too.
void VoInventoryItem::use()
{
    used.setNumber(1);
    if (content) {
        content->removeFromInventoryBar(this);
        if (content->heldItem == this)
            content->heldItem = nullptr;
        content->callBarFunction(VoContent::kOnUseInventory, static_cast<float>(content->barItems.count));
    }
    endHoverEffect();
    unlockTextures();
}

// Path setting and name are joined without a slash, so the setting must bring its own: folder "a",
// path "b/" and name "key" give data/a/b/key.png. A longer result is cut to fit size.
void VoInventoryItem::iconPath(char* out, int size) const
{
    const char* folder = content && content->folder ? content->folder : "";
    const char* path = content ? content->inventorySettings.iconPath : "";
    std::snprintf(out, static_cast<size_t>(size), "data/%s/%s%s.png", folder, path, name ? name : "");
}

void VoInventoryItem::setupIcons()
{
    // From here on layoutInBar tries to lock the textures. The icon is only looked up below; no
    // reference is held on it yet.
    setUp = true;
    if (!content || !content->engine)
        return;
    startHoverEffect();
    char path[600];
    iconPath(path, sizeof path);
    icon = content->engine->getTexture(path, true);
}

// Holds at most one reference per item, guarded by the flag. With no icon the flag stays clear,
// and layoutInBar tries again on its next call.
void VoInventoryItem::lockTextures()
{
    if (texturesLocked || !icon || !content || !content->engine || !content->engine->resources)
        return;
    content->engine->resources->acquire(icon);
    texturesLocked = true;
}

// Does nothing unless lockTextures took a reference, so repeated calls can't release twice.
void VoInventoryItem::unlockTextures()
{
    if (!texturesLocked)
        return;
    texturesLocked = false;
    if (icon && content && content->engine && content->engine->resources)
        content->engine->resources->release(icon);
}

void VoInventoryItem::listResources(NArray<const char*>& names)
{
    if (!content || !content->engine)
        return;
    char path[600];
    iconPath(path, sizeof path);
    // Interned because the list keeps bare pointers and the path buffer ends with this call.
    names.addUnique(content->engine->intern(path));
}

namespace {
float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}

// Anything that isn't a function gives null, which the callers take as no handler.
VoScriptFunction* functionOf(const NValue& v)
{
    return v.kind == NVALUE_FUNCTION ? v.as<VoScriptFunction>() : nullptr;
}
}  // namespace

void VoInventoryItem::layoutInBar()
{
    if (setUp && !texturesLocked)
        lockTextures();
    updateHover();
    const VoContent::InventorySettings defaults;
    const VoContent::InventorySettings& k = content ? content->inventorySettings : defaults;
    float ox = 0, oy = 0;
    if (const NSceneElement* bg = content ? content->barBackground : nullptr) {
        // absX and absY are the background's centre, so half its size is taken off to reach the
        // corner the slots are measured from.
        ox = numberOf(bg->absX) - numberOf(bg->worldW) * 0.5f;
        oy = numberOf(bg->absY) - numberOf(bg->worldH) * 0.5f;
    }
    const float target = static_cast<float>(barIndex);
    // The item slides 0.04 of a slot per call, 25 calls for a whole slot, and stops exactly on its
    // target. Scripts see the fractional position as "index" meanwhile.
    if (barPosition < target)
        barPosition = barPosition + 0.04f > target ? target : barPosition + 0.04f;
    else if (barPosition > target)
        barPosition = barPosition - 0.04f < target ? target : barPosition - 0.04f;
    indexValue.setNumber(barPosition);

    const float scroll = content ? content->scrollPosition : 0;
    const float p = barPosition - scroll;
    // With dx 100, ox 10, bound1 5 and p 2 the slot starts at 215.
    rect[0] = p * k.dx + ox + k.bound1;
    rect[1] = k.bound1 + oy;
    rect[2] = k.cellW - k.bound1 - k.bound2;
    rect[3] = k.cellH - k.bound1 - k.bound2;
    const float first = content ? static_cast<float>(content->scrollIndex) : 0;
    // Built from the target index and scrollIndex instead of the sliding values, so it tells where
    // the item will rest once bar and scroll have settled.
    homeRect[0] = (target - first) * k.dx + (content ? content->barOriginX : 0) + k.bound1;
    homeRect[1] = (content ? content->barOriginY : 0) + k.bound1;

    // Items fade out over half a slot at each end of the bar.
    const float v = content ? static_cast<float>(content->visibleItems) : 8;
    // With 8 visible slots, p from 0 to 7 is opaque, and both 7.25 and -0.25 give 0.5. Beyond half
    // a slot outside, the item is invisible.
    if (p >= 0 && p <= v - 1)
        alphaFactor = 1;
    else if (p >= -0.5f && p < 0)
        alphaFactor = (p + 0.5f) * 2;
    else if (p > v - 1 && p <= v - 0.5f)
        alphaFactor = (v - 0.5f - p) * 2;
    else
        alphaFactor = 0;

    // The speed is in hundredths per call: 5 needs 20 calls from 0 to 1.
    const float s = k.upscaleSpeed * 0.01f;
    if (content && content->hoveredItem == this) {
        upscale = upscale + s > 1 ? 1 : upscale + s;
        glow = k.upscalePsFactor <= upscale;
    } else if (content && content->heldItem == this) {
        // While held, the value climbs to 1, jumps to -1 and climbs again, so the icon pulses
        // around its slot size. Code reading upscale must expect negative values.
        upscale += k.takenUpscaleSpeed * 0.01f;
        if (upscale >= 1)
            upscale = -1;
    } else {
        // Also ends a pulse: a negative value left from holding goes to 0 at once.
        upscale = upscale - s < 0 ? 0 : upscale - s;
        glow = false;
    }
    updateHoverEffect();
    // The slot's centre, which is also the point animateZoomZone zooms a plus item's scene from. y
    // depends only on screen and cell height, not on the bar background.
    x.setNumber(rect[0] + rect[2] * 0.5f);
    y.setNumber(screenHeight - k.cellH * 0.5f);
}

void VoInventoryItem::draw(float factor)
{
    const float a = alphaFactor * alpha;
    if (!icon || !icon->picture || !theEngine || a <= 0)
        return;
    const float cx = rect[0] + rect[2] * 0.5f, cy = rect[1] + rect[3] * 0.5f;
    // Grows about the slot's centre: upscale 0.5 with factor 0.2 draws at 1.1 times the size.
    const float grow = 1 + upscale * factor;
    const float hw = rect[2] * 0.5f * grow, hh = rect[3] * 0.5f * grow;
    const float w = icon->width > 0 ? icon->width : icon->picture->pixelWidth();
    const float h = icon->height > 0 ? icon->height : icon->picture->pixelHeight();
    // The first four points are the corners in the picture, the last four the matching screen
    // corners, in the same order.
    const float corners[16] = {0,       0,       w,       0,       w,       h,       0,       h,
                               cx - hw, cy - hh, cx + hw, cy - hh, cx + hw, cy + hh, cx - hw, cy + hh};
    theEngine->beginBatch(icon, 0);
    icon->picture->setTint(1, 1, 1, a);
    icon->drawBatched(corners);
    // The tint belongs to the picture, not to this item, so it is put back for whatever draws it
    // next.
    icon->picture->setTint(1, 1, 1, 1);
}

void VoInventoryItem::updateHover()
{
    if (!content)
        return;
    NValue self{};
    self.setPointer(NVALUE_ITEM, this);
    if (content->hoveredItem == this) {
        // The first call of a hover runs on_hover and later ones on_hovering. The choice must come
        // before the flag is set on the next line.
        VoScriptFunction* f = functionOf(hovering ? onHovering : onHover);
        hovering = true;
        if (f)
            f->callWithArgument(&self);
        return;
    }
    // While the content is busy the flag stays set, so on_mouse_out is delayed, not lost. If the
    // item is hovered again before then, it counts as one unbroken hover.
    if (!hovering || content->busy)
        return;
    hovering = false;
    if (VoScriptFunction* f = functionOf(onMouseOut))
        f->callWithArgument(&self);
}

// Scripts can reach this value through getProperty, so its kind is checked first; a non-number
// reads as not picked.
bool VoInventoryItem::isPicked() const
{
    return picked.isNumber() && picked.number != 0;
}

bool VoInventoryItem::isUsed() const
{
    return used.isNumber() && used.number != 0;
}

// A value that isn't a number counts as 0.
int32_t VoInventoryItem::getTotalCount() const
{
    return totalCount.isNumber() ? roundToInt(totalCount.number) : 0;
}
