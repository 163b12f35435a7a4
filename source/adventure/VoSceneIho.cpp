// The interactive hidden-object scene and its silhouette items: the items
// made from "sil_" elements, the pieces linked to them, the bar's layout,
// shrink and slide, the hover and the click that holds an object, and the
// drawing of silhouettes, found pieces and their counters.

#include "VoSceneIho.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryIhoItem.h"
#include "VoParticleSystemInstance.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// setupIcons divides by both base sizes, so an element with a zero size has to count as having no
// image.
bool hasImage(const NSceneElement* e)
{
    return e && e->content && e->baseWidth > 0 && e->baseHeight > 0;
}

float numberOr(const NValue& v, float fallback)
{
    return v.isNumber() ? v.number : fallback;
}

// The object's name of a piece "iho_<name>[_NN]".
void objectNameOf(const char* elementName, char* out, int size)
{
    // Four characters are dropped unchecked, so the caller tests for "iho_" first. A two-digit
    // ending goes too: "iho_key_02" gives "key", "iho_key_2" stays "key_2", and "iho__02" gives an
    // empty name, which linkPieces skips.
    std::snprintf(out, static_cast<size_t>(size), "%s", elementName + 4);
    const int n = static_cast<int>(std::strlen(out));
    if (n >= 3 && out[n - 3] == '_' && out[n - 2] >= '0' && out[n - 2] <= '9' && out[n - 1] >= '0' &&
        out[n - 1] <= '9')
        out[n - 3] = 0;
}

VoConfiguration* gameConfig()
{
    return theEngine ? theEngine->gameConfig : nullptr;
}

}  // namespace

// ---- the item ----

VoInventoryIhoItem::VoInventoryIhoItem(VoSceneIho* owner, NSceneElement* silhouetteElement, const char* itemName)
    : VoInventoryItem(owner ? owner->content : nullptr, itemName, 2), scene(owner), silhouette(silhouetteElement)
{
    if (owner && owner->hoverPointerValue >= 0)
        hoverPointer.setNumber(owner->hoverPointerValue);
    // All new items share this index, so the stable sort in arrange keeps them in creation order
    // and then numbers them from 0.
    indexValue.setNumber(1000);
    maxCount.setNumber(1);
    shrinkTime = owner ? owner->shrinkTime : 20;
}

VoInventoryIhoItem::~VoInventoryIhoItem()
{
    // The effect came from the content's particle pools and goes back there, while the pieces are
    // owned here and deleted. The elements they point to are left alone.
    if (hoverEffect && hoverEffect->pools)
        hoverEffect->pools->giveBack(hoverEffect);
    for (Piece* p : pieces)
        delete p;
}

bool VoInventoryIhoItem::hasPieceIn(const VoScene* s) const
{
    for (const Piece* p : pieces)
        if (p && p->element && p->element->scene == s)
            return true;
    return false;
}

void VoInventoryIhoItem::addPiece(NSceneElement* element)
{
    // The total rises even when the checks below leave the element without a Piece. Whether the
    // object is complete is decided by pieces.count in pieceFound, not by this value.
    totalCount.setNumber(numberOr(totalCount, 0) + 1);
    if (!element || !element->name || !element->scene || !theEngine)
        return;
    // The tail keeps its underscore, so "iho_key_02" looks for "picked_key_02". That partner's
    // image is preferred, then the element's own; with neither, no Piece is made.
    const char* tail = std::strchr(element->name, '_');
    char partnerName[160];
    std::snprintf(partnerName, sizeof partnerName, "picked%s", tail ? tail : "");
    NSceneElement* partner = element->scene->findElement(partnerName);
    NSceneElement* display = hasImage(partner) ? partner : hasImage(element) ? element : nullptr;
    if (!display)
        return;
    Piece* p = new Piece;
    p->display = display;
    p->element = element;
    p->name = element->name;
    pieces.append(p);
}

void VoInventoryIhoItem::pieceFound(const char* elementName)
{
    if (isPicked() || !elementName || !theEngine)
        return;
    Piece* p = pieces.find(theEngine->intern(elementName));
    // A piece reported twice counts once; otherwise the count could reach pieces.count with pieces
    // still missing.
    if (!p || p->found)
        return;
    p->found = 1;
    p->flying = 0;
    count.setNumber(numberOr(count, 0) + 1);
    if (roundToInt(numberOr(count, 0)) >= pieces.count)
        picked.setNumber(1);
}

void VoInventoryIhoItem::markFlying(const char* elementName, bool flying)
{
    Piece* p = elementName && theEngine ? pieces.find(theEngine->intern(elementName)) : nullptr;
    if (p)
        p->flying = flying ? 1 : 0;
}

void VoInventoryIhoItem::setupIcons()
{
    VoInventoryItem::setupIcons();
    const float cw = scene ? scene->cellWidth : 1, ch = scene ? scene->cellHeight : 1;
    const float pad = scene ? scene->cellPadding : 0;
    hasIcon = hasImage(silhouette);
    if (!hasIcon) {
        // Nothing to fit: the found pieces draw at their own size.
        iconW = iconH = 0;
        fitScale = 1;
    } else {
        const float boxW = std::max(cw - 2 * pad, 1.0f), boxH = std::max(ch - 2 * pad, 1.0f);
        // The smaller ratio fits both sides and keeps the proportions. A 200 by 150 cell with
        // padding 10 leaves 180 by 130; a 360 by 200 silhouette has ratios 0.5 and 0.65, so it
        // becomes 180 by 100.
        const float k = std::min(boxW / silhouette->baseWidth, boxH / silhouette->baseHeight);
        iconW = silhouette->baseWidth * k;
        iconH = silhouette->baseHeight * k;
        // The hover may grow the icon over the padding up to the cell's edge: 180 by 100 in a 200
        // by 150 cell allows min(1.11, 1.5) = 1.11. The lower bound of 1 keeps the hover from
        // shrinking it.
        fitScale = std::max(1.0f, std::min(cw / iconW, ch / iconH));
    }
    render.put(Render::ANGLE, silhouette ? numberOr(silhouette->angle, 0) : 0);
    render.put(Render::W, iconW);
    render.put(Render::H, iconH);
    const float s = hasIcon ? iconW / silhouette->baseWidth : 1;
    render.put(Render::SX, s);
    render.put(Render::SY, s);
    render.put(Render::PX, 0.5f);
    render.put(Render::PY, 0.5f);
    const float index = numberOr(indexValue, 0);
    // The block is placed by its centre, hence the half cell: index 2 with cells 100 wide and the
    // bar at 50 gives 300.
    render.put(Render::X, (scene ? scene->barX : 0) + (index + 0.5f) * cw);
    render.put(Render::Y, (scene ? scene->barY : 0) + ch * 0.5f);
}

void VoInventoryIhoItem::startShrink()
{
    shrinkTime = scene ? scene->shrinkTime : 20;
    // Zero or more means shrinking; a negative counter means idle. From here on updateInBar only
    // runs the shrink, so the item must also stop being the held one.
    shrinkCounter = 0;
    held = false;
    if (content && content->heldItem == this)
        content->heldItem = nullptr;
}

bool VoInventoryIhoItem::pointerOver(VoContent* c)
{
    // Hit-tested where the bar shows it: the render block in the HUD's
    // space. Only the world box is borrowed, so the element's own values,
    // its parent and its home position stay as they are.
    const NQuadTransform keep = silhouette->world;
    NQuadTransform& w = silhouette->world;
    w.x = render.v[Render::X];
    w.y = render.v[Render::Y];
    // The box grows with the hover scale, so the area that answers the pointer matches the picture
    // on screen. The caller checks hasIcon first, because the silhouette is used here without a
    // null test.
    w.sx = render.v[Render::SX] * hoverScale;
    w.sy = render.v[Render::SY] * hoverScale;
    w.w = silhouette->baseWidth * w.sx;
    w.h = silhouette->baseHeight * w.sy;
    w.cx = render.v[Render::PX];
    w.cy = render.v[Render::PY];
    w.angle = render.v[Render::ANGLE];
    KVector2 at = c->pointer;
    if (VoScene* hud = c->hudScene)
        hud->screenToScene(&at);
    const bool over = silhouette->hitTestScenePoint(at.x, at.y);
    silhouette->world = keep;
    return over;
}

void VoInventoryIhoItem::hover(VoContent* c)
{
    c->hoveredItem = this;
    c->clickableItem = this;
    // Hovering alone only names the item as hovered and clickable. It takes a click with nothing
    // held to pick it up, so one object cannot replace another in the hand.
    if (!c->clicked || c->heldItem)
        return;
    c->heldItem = this;
    held = true;
    NValue me{};
    me.setPointer(NVALUE_ITEM, this);
    c->callBarFunction(VoContent::kOnTakeInventoryItem, &me);
}

void VoInventoryIhoItem::updateInBar(float cellX, float cellY)
{
    if (isUsed() || !scene)
        return;
    if (shrinkCounter >= 0) {
        if (shrinkCounter >= shrinkTime) {
            used.setNumber(1);
            // Dating the use one tick back gives the next item in this same updateItemBar pass a
            // first step into the gap, as its shift is counted in ticks since usedTick.
            usedTick = scene->tick - 1;
            return;
        }
        // The size falls linearly: with a shrinkTime of 20, a counter of 5 leaves 0.75 of the
        // icon. The counter is compared before this, so the factor stays above zero.
        const float left = 1 - shrinkCounter / shrinkTime;
        render.put(Render::W, iconW * left);
        render.put(Render::H, iconH * left);
        shrinkCounter += 1;
        return;
    }
    const float step = 0.01f * scene->upscaleSpeed;
    VoContent* c = content;
    const int index = roundToInt(numberOr(indexValue, 0));
    bool hovered = false;
    // Only a completed object within the visible cells reacts. hasIcon guards the silhouette that
    // pointerOver reads, and a held item is left out, so its icon eases back to scale 1.
    if (c && isPicked() && index < scene->visibleCount && hasIcon && !held) {
        // The bar answers while the search or one of its zoom zones is up.
        const bool sceneActive = c->activeScene == scene || (c->activeScene && c->activeScene->parent);
        hovered = sceneActive && pointerOver(c);
    }
    if (hovered) {
        // The scale moves by a fixed step and stops at its limits. An upscaleSpeed of 3 gives 0.03
        // per tick, so growing to 1.11 takes four ticks.
        hoverScale = std::min(hoverScale + step, fitScale);
        hover(c);
    } else {
        hoverScale = std::max(hoverScale - step, 1.0f);
    }
    render.put(Render::W, iconW * hoverScale);
    render.put(Render::H, iconH * hoverScale);
    render.put(Render::X, cellX + scene->cellWidth * 0.5f);
    render.put(Render::Y, cellY + scene->cellHeight * 0.5f);
    followHoverEffect(hovered);
    // These centre values are more than a record: updateItemBar reads x to place the next item
    // along the bar.
    x.setNumber(render.v[Render::X]);
    y.setNumber(render.v[Render::Y]);
    rect[0] = render.v[Render::X] - render.v[Render::W] * 0.5f;
    rect[1] = render.v[Render::Y] - render.v[Render::H] * 0.5f;
    rect[2] = render.v[Render::W];
    rect[3] = render.v[Render::H];
    // The slot a flight aims at: its top-left, as the bar's items keep it.
    homeRect[0] = rect[0];
    homeRect[1] = rect[1];
}

void VoInventoryIhoItem::followHoverEffect(bool hovered)
{
    VoContent* c = content;
    if (!hoverStarted && c) {
        // Once, with the item's first tick in the bar; none without the
        // particles scene's "iho_hover".
        hoverStarted = true;
        NSceneElement* source = c->particlesScene ? c->particlesScene->findElement("iho_hover") : nullptr;
        if (source && source->particleSystem) {
            hoverEffect = c->newParticleInstance();
            hoverEffect->start(source, true, c->hudScene, nullptr, 0, 0);
        }
    }
    if (!hoverEffect)
        return;
    // The emitter is moved on every tick, hovered or not, so the effect stays on the item while
    // the bar slides.
    hoverEffect->emitterOffsetX = render.v[Render::X];
    hoverEffect->emitterOffsetY = render.v[Render::Y];
    hoverEffect->update(hovered ? 2 : 0);
}

// ---- the scene ----

VoSceneIho::VoSceneIho(VoContent* owner) : VoScene(owner)
{
    interactiveHo = 1;
}

VoSceneIho::~VoSceneIho()
{
    // The content may still point at an item in up to three roles. Each is cleared before the
    // deletes below, and pointers to other items are kept.
    if (content)
        for (VoInventoryIhoItem* item : ihoItems)
            if (content->heldItem == item || content->hoveredItem == item || content->clickableItem == item) {
                content->heldItem = content->heldItem == item ? nullptr : content->heldItem;
                content->hoveredItem = content->hoveredItem == item ? nullptr : content->hoveredItem;
                content->clickableItem = content->clickableItem == item ? nullptr : content->clickableItem;
            }
    for (VoInventoryIhoItem* item : ihoItems)
        delete item;
}

VoSceneIho* VoSceneIho::of(VoScene* scene)
{
    return dynamic_cast<VoSceneIho*>(scene);
}

void VoSceneIho::readSettings()
{
    VoConfiguration* cfg = gameConfig();
    const float fullWidth = screenWidth + 2 * screenOffsetX;
    barWidth = cfg ? cfg->getFloat("hud.inventory_iho.w", fullWidth * 0.5f) : fullWidth * 0.5f;
    barHeight = cfg ? cfg->getFloat("hud.inventory_iho.h", 0.2f * screenHeight) : 0.2f * screenHeight;
    // The configured y is the gap below the bar. With a screen 768 high, no gap and the default
    // height of 153.6, the top lies at 614.4.
    barY = screenHeight - (cfg ? cfg->getFloat("hud.inventory_iho.y", 0) : 0) - barHeight;
    barX = cfg ? cfg->getFloat("hud.inventory_iho.x", -1) : -1;
    // Exactly -1, also the default, asks for centring: a full width of 1366 and a bar of 683 put
    // it at 341.5.
    if (barX == -1)
        barX = (fullWidth - barWidth) * 0.5f;
    cellPadding = cfg ? cfg->getFloat("hud.inventory_iho.padding", 10) : 10;
    // Zero cells would divide the cell width by zero; zero ticks the slide.
    visibleCount = std::max(1, cfg ? cfg->getInt("hud.inventory_iho.visible_items", 5) : 5);
    scrollTime = std::max(1.0f, cfg ? cfg->getFloat("hud.inventory_iho.scroll_time", 20) : 20);
    shrinkTime = std::max(1.0f, cfg ? cfg->getFloat("hud.inventory_iho.shrink_time", 20) : 20);
    upscaleSpeed = cfg ? cfg->getFloat("hud.inventory_iho.upscale_speed", 3) : 3;
    hoverPointerValue = cfg ? cfg->getFloat("hud.inventory.item_iho.hover_pointer", -1) : -1;
    counterX = cfg ? cfg->getFloat("hud.inventory.iho.num.counter.x", 0) : 0;
    counterY = cfg ? cfg->getFloat("hud.inventory.iho.num.counter.y", 0) : 0;
    fontIndex = cfg ? cfg->getInt("hud.inventory.font", 0) : 0;
    shownCount = visibleCount;
    cellHeight = barHeight;
    cellWidth = barWidth / static_cast<float>(visibleCount);
    slideStep = 1;
    slideOffset = 0;
}

void VoSceneIho::init()
{
    VoScene::init();
    finishedFunction = script ? script->findFunction("iho_finished") : nullptr;
    // The order matters: the item constructor copies values read here, linkPieces needs the items
    // to exist, and arrange needs the cell sizes and the complete list.
    readSettings();
    for (NSceneElement* e : mainGroup.members) {
        if (!e || !startsWith(e->name, "sil_"))
            continue;
        e->visible = 0;
        // The prefix test has proved an underscore is there, so strchr cannot return null;
        // "sil_key" names the object "key".
        const char* itemName = std::strchr(e->name, '_') + 1;
        if (!itemName[0]) {
            if (theEngine)
            theEngine->log("The silhouette \"%s\" names no object; skipped", e->name);
            continue;
        }
        ihoItems.append(new VoInventoryIhoItem(this, e, itemName));
    }
    linkPieces(this);
    if (content)
        for (VoScene* s : content->scenes)
            if (s && s->parent == this)
                linkPieces(s);
    arrange();
}

void VoSceneIho::linkPieces(VoScene* s)
{
    if (!s || !theEngine)
        return;
    for (NSceneElement* e : s->mainGroup.members) {
        if (!e || !startsWith(e->name, "iho_"))
            continue;
        char objectName[128];
        objectNameOf(e->name, objectName, sizeof objectName);
        if (!objectName[0])
            continue;
        VoInventoryIhoItem* item = ihoItems.find(theEngine->intern(objectName));
        if (!item)
            continue;
        // Asked before addPiece, which would itself make the answer true. It limits the script
        // task below to the first piece of an object in a scene.
        const bool earlier = item->hasPieceIn(s);
        item->addPiece(e);
        e->inventory.setPointer(NVALUE_ITEM, item);
        if (earlier || !s->script)
            continue;
        char text[320];
        // For object "key" and first piece "iho_key_01" this gives "task iho_key $iho_key_01 {
        // include task_iho_inventory }", parsed into the script of the scene that holds the piece.
        std::snprintf(text, sizeof text, "task iho_%s $%s { include task_iho_inventory }", item->name, e->name);
        s->script->parseText(text, &s->script->topBlock, "inline task_inventory", true);
    }
}

void VoSceneIho::arrange()
{
    sortItems();
    for (VoInventoryIhoItem* item : ihoItems)
        item->setupIcons();
}

// Visits the direct children that are zoom zones or not gameplay scenes, so their resources open
// and close along with this scene's. init is broader and links pieces in every direct child.
template <typename F>
void VoSceneIho::forChildren(F f)
{
    if (!content)
        return;
    for (VoScene* s : content->scenes)
        if (s && s != this && s->parent == this && (s->zoomZone || !s->gameplay))
            f(s);
}

void VoSceneIho::openResources()
{
    VoScene::openResources();
    forChildren([](VoScene* s) { s->openResources(); });
}

void VoSceneIho::releaseResources()
{
    VoScene::releaseResources();
    forChildren([](VoScene* s) { s->releaseResources(); });
}

void VoSceneIho::markHintTargets()
{
    for (VoInventoryIhoItem* item : ihoItems) {
        if (!item || item->isUsed())
            continue;
        for (NSceneElement* e : item->linkedElements) {
            if (!e)
                continue;
            e->useTargetMark = 1;
            // Elements linked to an unused item get the target mark in any case, but the match
            // only once all its pieces have been found.
            if (item->isPicked())
                e->useMatch = 1;
        }
    }
}

VoInventoryItem* VoSceneIho::findInventoryItem(const char* itemName)
{
    VoStringTable::VoStringTableEntry* entry = theEngine && itemName ? theEngine->findString(itemName) : nullptr;
    // The scene's own items win over whatever the base class would find under the same name.
    if (VoInventoryIhoItem* own = entry ? ihoItems.find(entry->string) : nullptr)
        return own;
    return VoScene::findInventoryItem(itemName);
}

void VoSceneIho::sortItems()
{
    // Stable: an item moves only past strictly larger indexes.
    for (int i = 1; i < ihoItems.count; i++) {
        VoInventoryIhoItem* item = ihoItems[i];
        const float key = numberOr(item->indexValue, 0);
        int j = i - 1;
        while (j >= 0 && numberOr(ihoItems[j]->indexValue, 0) > key) {
            ihoItems[j + 1] = ihoItems[j];
            j--;
        }
        ihoItems[j + 1] = item;
    }
    // Used items keep their old index. With A0, B1, C2 and B used, C becomes 1 as well, and the
    // stable sort still leaves B ahead of C, so the closing gap stays where B was.
    int next = 0;
    for (VoInventoryIhoItem* item : ihoItems)
        if (!item->isUsed())
            item->indexValue.setNumber(static_cast<float>(next++));
}

int VoSceneIho::unusedCount() const
{
    int n = 0;
    for (const VoInventoryIhoItem* item : ihoItems)
        n += item->isUsed() ? 0 : 1;
    return n;
}

void VoSceneIho::updateItemBar()
{
    if (finished)
        return;
    tick++;
    sortItems();
    const int n = unusedCount();
    if (n < shownCount) {
        // Half the freed width keeps the rest centred. Going from 5 to 4 with cells 100 wide gives
        // 50, or 2.5 per tick over 20 ticks. With more unused items than cells nothing slides.
        slideRemaining = static_cast<float>(shownCount - n) * 0.5f * cellWidth;
        shownCount = n;
        slideStep = slideRemaining / scrollTime;
    }
    if (slideRemaining > 0) {
        slideRemaining -= slideStep;
        slideOffset += slideStep;
    } else if (n < visibleCount) {
        // Once the slide is over the offset is set outright, which clears any rounding error: 3 of
        // 5 cells, each 100 wide, rest at 100.
        slideOffset = static_cast<float>(visibleCount - n) * 0.5f * cellWidth;
    }
    int j = 1;
    VoInventoryIhoItem* p = nullptr;
    for (VoInventoryIhoItem* item : ihoItems) {
        if (item->isUsed()) {
            // Used without a shrink here (a script, a loaded save): gone.
            if (item->usedTick < 0 || static_cast<float>(item->usedTick) + scrollTime < static_cast<float>(tick)) {
                item->inBar = false;
                continue;
            }
            const float ux = p ? numberOr(p->x, 0) + cellWidth : slideOffset + barX + cellWidth * 0.5f;
            item->x.setNumber(ux);
            p = item;
            // A used item takes up a position while its gap closes, so the item beyond the last
            // cell enters only after that.
            j++;
            continue;
        }
        if (j <= visibleCount) {
            float cx = slideOffset + barX;
            if (p) {
                cx = numberOr(p->x, 0) + cellWidth * 0.5f;
                // The gap closes over scrollTime ticks: with cells 100 wide and a time of 20, five
                // ticks after use the next item stands 25 further left. At 20 it has moved a whole
                // cell, so dropping the used item then causes no jump.
                if (p->isUsed() && p->usedTick >= 0)
                    cx -= static_cast<float>(tick - p->usedTick) * cellWidth / scrollTime;
            }
            item->updateInBar(cx, barY);
            item->inBar = true;
        } else {
            item->inBar = false;
        }
        p = item;
        j++;
    }
    // n was counted before this pass, so an item that finishes shrinking now ends the scene on the
    // next tick. finished is set before the call and stops later updates at the top.
    if (n == 0) {
        finished = true;
        if (finishedFunction)
            finishedFunction->callWithArgument(nullptr);
    }
}

void VoSceneIho::drawItems()
{
    // Used items and those outside the bar get the call as well; nothing is filtered at this
    // level.
    for (VoInventoryIhoItem* item : ihoItems)
        item->draw(1);
    if (content && content->engine)
        content->engine->endBatch();
}
