// The hidden-object list: where each item's name sits (the HUD cells, the
// grid about a zoom-zone search's background, the 6 x 2 grid of the small-
// screen edition) and its drawing: colours, remaining counts, strike-outs.
// The silhouette bar that replaces the names is VoSceneHoSilhouettes.cpp.

#include "VoSceneHo.h"

#include "KTextCodec.h"
#include "KTrueText.h"
#include "NSceneElement.h"
#include "NTextConvert.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoParticleSystemInstance.h"
#include "VoRenderable.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kListSlots = 12;
// Ticks a strike-out keeps waiting for the drawer after the list was last
// drawn (frames may come slower than ticks).
constexpr int kDrawerGraceTicks = 25;
enum Colour { kNormal = 0, kComplex = 1, kHidden = 2, kSubzone = 3 };

// The names the list compares by pointer, interned once per engine.
struct ListNames {
    bool made = false;
    uint32_t serial = 0;
    const char *background = nullptr, *hudList = nullptr, *strikeout = nullptr, *subzone = nullptr,
               *concealed = nullptr;
};

const ListNames& listNames()
{
    static ListNames n;
    if (theEngine && (!n.made || n.serial != theEngine->serial)) {
        n.background = theEngine->intern("inventory_mho_background");
        n.hudList = theEngine->intern("_ho_hud_list");
        n.strikeout = theEngine->intern("ho_strikeout");
        n.subzone = theEngine->intern("subzone");
        n.concealed = theEngine->intern("concealed");
        n.serial = theEngine->serial;
        n.made = true;
    }
    return n;
}

float num(const NValue& v, float otherwise = 0)
{
    return v.isNumber() ? v.number : otherwise;
}

float cellOr(const NValue* cell, float otherwise)
{
    return cell && cell->isNumber() ? cell->number : otherwise;
}

bool isOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}

// Columns of a list of m cells: 1, 2, 3, 4 for up to 1, 4, 9, more.
int columnsFor(int m)
{
    return m <= 1 ? 1 : m <= 4 ? 2 : m <= 9 ? 3 : 4;
}

// Bytes of a text in an encoding, without its terminator.
size_t encodedLength(const char* text, int encoding)
{
    const int unit = KTextCodec::unitSize(encoding);
    size_t n = 0;
    for (;;) {
        bool zero = true;
        for (int b = 0; b < unit; b++)
            zero = zero && text[n + static_cast<size_t>(b)] == 0;
        if (zero)
            return n;
        n += static_cast<size_t>(unit);
    }
}

// The partner's record holds the pending strike-out of an element's find.
bool strikePending(NSceneElement* e, const VoSceneElementHoInfo* r)
{
    const NSceneElement* partner = r->partner ? r->partner : e;
    return partner->hoInfo && partner->hoInfo->strikePending;
}

float positiveProperty(NSceneElement* e, const char* internedName)
{
    const NValue* v = e->findPropertyInterned(internedName);
    return v && v->isNumber() ? v->number : 0;
}

// The colour of an element's name: interactive items in the complex colour,
// concealed objects in the hidden one, subzone objects in the subzone one.
int colourOf(const VoSceneHOItem* item, NSceneElement* e)
{
    const ListNames& n = listNames();
    const bool subzone = positiveProperty(e, n.subzone) > 0;
    if (item->interactive)
        return subzone ? kSubzone : kComplex;
    if (positiveProperty(e, n.concealed) > 0)
        return kHidden;
    return subzone ? kSubzone : kNormal;
}

void drawZoneList(VoScene* scene)
{
    if (VoSceneHo* ho = VoSceneHo::of(scene))
        ho->drawItemList();
}

// The item's line, made again only when what it is made from changed: the
// localised text (a new language), the count left, the font, the encoding
// or the text scale.
void refreshLabel(VoSceneHo* scene, VoSceneHOItem* item, KTrueText* font)
{
    VoHoListLabel& l = item->label;
    if (!l.key) {
        std::string key = scene->parent && scene->parent->name
                              ? std::string(scene->parent->name) + "_" + item->name
                              : std::string(item->name);
        l.key = theEngine->intern(key.c_str());
    }
    const VoEngine::VoLocalizationEntry* entry = theEngine->findLocalization(l.key);
    const char* source = entry ? entry->value : nullptr;
    const int count = item->elements.count;
    const int left = count > 1 && item->doneCount < count ? count - item->doneCount : 0;
    const int encoding = KTrueText::getEncoding();
    if (!l.text.empty() && l.font == font && l.source == source && l.left == left && l.encoding == encoding &&
        l.scale == textScale)
        return;

    std::string utf8;
    if (source)
        utf8 = source;
    else
        utf8 = std::strncmp(item->name, "ho_", 3) == 0 ? item->name + 3 : item->name;
    if (left > 0)
        utf8 += " (" + std::to_string(left) + ")";
    const char* converted = convertText(utf8.c_str(), encoding);
    if (!converted)
        converted = "";
    l.text.assign(converted, encodedLength(converted, encoding) + static_cast<size_t>(KTextCodec::unitSize(encoding)));
    l.characters = KTrueText::countCharacters(l.text.c_str(), encoding);
    l.width = font->measure(l.text.c_str(), 0, encoding) / (textScale > 0 ? textScale : 1.0f);
    l.font = font;
    l.source = source;
    l.left = left;
    l.encoding = encoding;
    l.scale = textScale;
}

// The "ho_strikeout" picture from the name's left edge to the line's tip.
void drawStrikeLine(NSceneElement* line, float left, float top, float length)
{
    VoRenderable* what = line ? line->content : nullptr;
    VoTexture* texture = what ? what->getTexture() : nullptr;
    if (!texture)
        return;
    float rect[4];
    what->getSourceRect(0, rect, false);
    const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    const float bottom = top + line->baseHeight;
    const float destination[8] = {left, top, left + length, top, left + length, bottom, left, bottom};
    theEngine->endBatch();
    vo::drawTexturedQuad(texture, VoTexture::kBlendNormal, nullptr, 1.0f, source, destination, true);
    theEngine->endBatch();
}
}  // namespace

// ---- settings ----

void VoSceneHo::readListSettings()
{
    struct FloatRow {
        const char* key;
        float ListSettings::*field;
    };
    static const FloatRow kFloats[] = {
        {"hud.inventory_ho.x", &ListSettings::x},
        {"hud.inventory_ho.y", &ListSettings::y},
        {"hud.inventory_ho.w", &ListSettings::w},
        {"hud.inventory_ho.h", &ListSettings::h},
        {"hud.inventory_ho.dx", &ListSettings::dx},
        {"hud.inventory_ho.dy", &ListSettings::dy},
        {"hud.ho.found_alpha", &ListSettings::foundGrey},
        {"hud.ho.strikeout_offset_y", &ListSettings::strikeOffsetY},
        {"hud.inventory_ho.sil_y", &ListSettings::barY},
        {"hud.inventory_ho.sil_dist", &ListSettings::gap},
        {"hud.inventory_mho.sil_dist", &ListSettings::zoneGap},
        {"hud.inventory_ho.sil_w", &ListSettings::cellW},
        {"hud.inventory_ho.sil_h", &ListSettings::cellH},
        {"hud.inventory_ho.scroll_speed", &ListSettings::scrollSpeed},
        {"hud.inventory_mho.scroll_speed", &ListSettings::zoneScrollSpeed},
        {"hud.sil_inventory.num.counter.x", &ListSettings::counterX},
        {"hud.sil_inventory.num.counter.y", &ListSettings::counterY},
    };
    struct IntRow {
        const char* key;
        int ListSettings::*field;
    };
    static const IntRow kInts[] = {
        {"hud.ho.inventory_font", &ListSettings::namesFont},
        {"hud.inventory.font", &ListSettings::counterFont},
        {"hud.inventory_ho.sil_visible_items", &ListSettings::visible},
        {"hud.inventory_mho.sil_visible_items", &ListSettings::zoneVisible},
        {"hud.inventory_ho.sil_refresh_after", &ListSettings::refreshAfter},
    };
    list = ListSettings();
    const VoConfiguration* game = theEngine ? theEngine->gameConfig : nullptr;
    for (const FloatRow& r : kFloats)
        list.*r.field = game ? game->getFloat(r.key, list.*r.field) : list.*r.field;
    for (const IntRow& r : kInts)
        list.*r.field = game ? game->getInt(r.key, list.*r.field) : list.*r.field;
    // The riddle's font is the names' unless it has its own.
    list.riddleFont = game ? game->getInt("hud.ho_riddle.inventory_font", list.namesFont) : list.namesFont;
}

bool VoSceneHo::listDrawerLive() const
{
    return listDrawnTick > 0 && tick - listDrawnTick <= kDrawerGraceTicks;
}

// ---- placement ----

NSceneElement* VoSceneHo::listBackground()
{
    if (!zoomZone)
        return nullptr;
    const char* name = listNames().background;
    // A rebuilt or emptied element no longer carries the name.
    if (background && background->scene == this && background->name == name)
        return background;
    background = findElementInterned(name);
    if (background) {
        backgroundReported = false;
        return background;
    }
    // Needed every tick: one report until the element exists, so the
    // bounded log keeps what matters.
    if (!backgroundReported && theEngine)
        theEngine->log("Missing element \"inventory_mho_background\" in scene %s", this->name ? this->name : "");
    backgroundReported = true;
    return nullptr;
}

void VoSceneHOItem::assignSlot(int index, int cells)
{
    enabled = true;
    slot = index;
    if (!scene)
        return;
    const int c = columnsFor(cells);
    const int rows = std::min((std::max(cells, 1) + c - 1) / c, 3);
    const VoSceneHo::ListSettings& set = scene->list;
    const float w = cellOr(scene->inventoryHoWidth, set.w);
    const float h = set.h;
    bool place = true;
    float originX = set.x, originY = set.y;
    if (scene->zoomZone) {
        NSceneElement* bg = scene->listBackground();
        place = bg != nullptr;
        if (bg) {
            originX = num(bg->cx);
            originY = num(bg->cy);
        }
    }
    if (place) {
        x = homeX = originX - float(c - 1) * w * 0.5f + float(index % c) * w;
        y = homeY = originY + float(rows - 1) * h * 0.5f - float(index / c) * h;
    }
    char formed[96];
    std::snprintf(formed, sizeof formed, "sil_%s", name);
    silhouette = scene->findElement(formed);
    if (!silhouette) {
        std::snprintf(formed, sizeof formed, "sil_%s", std::strlen(name) > 3 ? name + 3 : "");
        silhouette = scene->findElement(formed);
    }
}

void VoSceneHo::attachListDrawer()
{
    if (NSceneElement* bg = listBackground())
        bg->drawCallback = &drawZoneList;
}

void VoSceneHo::layoutItemList()
{
    if (theGame && theGame->gameInfo.iPhone) {
        VoScene* hud = content ? content->hudScene : nullptr;
        NSceneElement* grid = hud ? hud->findElementInterned(listNames().hudList) : nullptr;
        if (!grid)
            return;
        const float W = num(grid->worldW), H = num(grid->worldH);
        for (VoSceneHOItem* item : items) {
            if (item->slot < 0)
                continue;
            item->cellWidth = W / 6;
            item->cellHeight = H * 0.5f;
            item->x = float(item->slot % 6) * W / 6 + (num(grid->cx) - (W / 6) * 5 * 0.5f);
            item->y = num(grid->cy) + (H * 0.5f) * 0.5f - float(item->slot / 6) * H * 0.5f;
        }
        return;
    }
    NSceneElement* bg = listBackground();
    if (!bg)
        return;
    // Read once per engine and kept, as the engine's other caches are.
    static struct {
        bool made = false;
        uint32_t serial = 0;
        float w = 168, h = 23;
    } cell;
    if (theEngine && (!cell.made || cell.serial != theEngine->serial)) {
        const VoConfiguration* game = theEngine->gameConfig;
        cell.w = game ? game->getFloat("hud.inventory_ho.w", 168) : 168;
        cell.h = game ? game->getFloat("hud.inventory_ho.h", 23) : 23;
        cell.serial = theEngine->serial;
        cell.made = true;
    }
    const int k = items.count;
    const int c = columnsFor(k);
    const int rows = (k + c - 1) / c;
    const float f = float(rows < 4 ? rows - 1 : 2) * cell.h * 0.5f;
    for (int i = 0; i < k; i++) {
        VoSceneHOItem* item = items[i];
        item->x = item->homeX = float(i % c) * cell.w + (num(bg->cx) - float(c - 1) * cell.w * 0.5f);
        item->y = item->homeY = num(bg->cy) + f - float(i / c) * cell.h;
    }
}

// ---- drawing ----

bool VoSceneHo::drawMainSceneList(VoContent* c)
{
    VoSceneHo* ho = c ? of(c->mainScene) : nullptr;
    if (!ho)
        return false;
    ho->drawItemList();
    return true;
}

void VoSceneHo::drawItemList()
{
    if (!theEngine)
        return;
    listDrawnTick = std::max(tick, 1);
    if (silhouetteMode) {
        drawSilhouettes();
        for (NSceneElement* e : recordElements)
            if (e && e->hoInfo && e->hoInfo->item && strikePending(e, e->hoInfo))
                e->hoInfo->strikeProgress = -1;
        return;
    }
    KTrueText* font = theEngine->getFont(list.namesFont);
    for (VoSceneHOItem* item : items)
        item->drawn = false;
    const bool riddleSingle = items.count == 1 && isOne(riddleCell);
    for (NSceneElement* e : recordElements) {
        VoSceneElementHoInfo* r = e ? e->hoInfo : nullptr;
        if (!r || !r->item || r->item->slot < 0 || r->item->slot >= kListSlots)
            continue;
        // Nothing to draw with: the strike-out must not wait for a line
        // that never comes.
        if (!font) {
            if (strikePending(e, r))
                r->strikeProgress = -1;
            continue;
        }
        refreshLabel(this, r->item, font);
        drawItemName(e, r, riddleSingle);
    }
}

void VoSceneHo::drawItemName(NSceneElement* e, VoSceneElementHoInfo* r, bool riddleSingle)
{
    VoSceneHOItem* item = r->item;
    const VoHoListLabel& l = item->label;
    KTrueText* font = l.font;
    const char* text = l.text.c_str();
    const float baseline = item->y - 10;
    const float left = float(roundToInt(item->x - l.width * 0.5f));
    const float* rgb = theEngine->hoColours[colourOf(item, e)];

    if (riddleSingle) {
        if (item->elements.count > 0 && item->elements[0] == e) {
            const float dx = cellOr(listDx, list.dx), dy = cellOr(listDy, list.dy);
            const float fill[4] = {rgb[0], rgb[1], rgb[2], 1};
            theEngine->drawTextBoxCentered(theEngine->getFont(list.riddleFont), text, l.encoding, list.x - dx,
                                           list.x + dx, list.y - dy, nullptr, fill, 0, 0);
        }
    } else if (!item->drawn && (item->doneCount == 0 || r->foundOrder == item->foundCount)) {
        if (item->nameAlpha > 0) {
            // Any "subzone" value at all marks the name here, not only one
            // above 0 as the colour rule has it.
            const float* shown = e->findPropertyInterned(listNames().subzone) ? theEngine->hoColours[kSubzone] : rgb;
            const float fill[4] = {shown[0], shown[1], shown[2], item->nameAlpha};
            theEngine->drawText(font, text, 0, 0, left, baseline, 0, 0, nullptr, fill);
        }
        item->drawn = true;
    }

    // The strike-out: the line runs from 10 units before the name to 10
    // after it; its tip is G.
    const float a = l.width + 20;
    if (a <= r->strikeProgress || silhouetteMode)
        r->strikeProgress = -1;
    const float g = r->strikeProgress < 0 ? a : r->strikeProgress;
    // The "ho_found" sparkle follows the tip, wherever it was started.
    if (VoParticleSystemInstance* fx = r->strikeEffect; fx && fx->inUse) {
        fx->emitterOffsetX = item->x - a * 0.5f + g - fx->startOffsetX;
        fx->emitterOffsetY = item->y - fx->startOffsetY;
    }
    if (r->foundOrder != item->elements.count || !(g > 0))
        return;
    int k = static_cast<int>((g - 10) * float(l.characters) / a);
    // Once the line has passed, the whole name is grey: the coloured name
    // is no longer drawn under it, and the formula leaves the last
    // characters out.
    if (r->strikeProgress < 0)
        k = l.characters;
    k = std::clamp(k, 0, l.characters);
    if (k > 0) {
        const float grey[4] = {list.foundGrey, list.foundGrey, list.foundGrey, 1};
        theEngine->drawText(font, text, 0, 0, left, baseline, 0, 0, nullptr, grey, k);
    }
    VoScene* hud = content ? content->hudScene : nullptr;
    NSceneElement* line = hud ? hud->findElementInterned(listNames().strikeout) : nullptr;
    drawStrikeLine(line, left, baseline + list.strikeOffsetY, g);
}
