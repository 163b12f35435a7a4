// VoInventoryItem: one thing the player can collect. This holds its name,
// its script-visible values and named properties; the bar, icon and hover
// behaviour build on it.
#pragma once

#include "NArray.h"
#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>

class NSceneElement;
class VoContent;
class VoParticleSystemInstance;
class VoSaveArchive;
class VoTexture;

class VoInventoryItem {
public:
    VoInventoryItem() = default;
    VoInventoryItem(VoContent* owner, const char* itemName, int32_t itemKind);
    // Gives its hover particles back.
    virtual ~VoInventoryItem();
    VoInventoryItem(const VoInventoryItem&) = delete;
    VoInventoryItem& operator=(const VoInventoryItem&) = delete;

    // The icon's texture is named (not loaded); the item counts as set up.
    virtual void setupIcons();
    // Once: the icon is acquired (loaded on its first user). Released again
    // by unlockTextures.
    virtual void lockTextures();
    virtual void unlockTextures();
    // Every tick in the bar: slot, fades at the bar's ends, grow on hover.
    virtual void layoutInBar();
    // The icon over its slot, grown by upscale x factor.
    virtual void draw(float factor);
    // A script property by name ("name", "picked", "count" ...); null for
    // any other name (the caller then looks in `properties`).
    virtual NValue* getProperty(const char* propertyName);
    // Picked n more (part: the piece of an item made of parts, 0 for none):
    // counted up to "max_count" and in the bar.
    virtual void take(int n, int part);
    // Out of the bar without being used up; no longer held.
    virtual void untake();
    // Used up: out of the bar and no longer held.
    virtual void use();
    // The item block of a saved game (VoInventoryItemSave.cpp).
    virtual bool serialize(VoSaveArchive* archive);

    // "picked" / "used" not 0; "total_count" rounded half away from zero.
    bool isPicked() const;
    bool isUsed() const;
    int32_t getTotalCount() const;
    // Adds the icon's path to names unless it is there already.
    virtual void listResources(NArray<const char*>& names);
    // The hover functions of the tick: "on_hover" once, "on_hovering" after,
    // "on_mouse_out" on leaving.
    void updateHover();
    // "data/%s/%s%s.png" of the icon, in out.
    void iconPath(char* out, int size) const;
    // The "inventory_hover" particles (VoInventoryItemHover.cpp): started
    // once (nothing while one runs), kept at the slot's centre and emitting
    // only while the item glows, drawn over the icon, given back when the
    // item is used or goes away.
    void startHoverEffect();
    void updateHoverEffect();
    void drawHoverEffect();
    void endHoverEffect();

    VoContent* content = nullptr;
    int32_t kind = 0;
    const char* name = nullptr;  // interned
    NValue nameValue{};
    NValue indexValue{};
    NValue x{}, y{};
    NValue picked{}, used{}, count{}, maxCount{}, totalCount{};
    NValue onHover{}, onHovering{}, onMouseOut{};
    NValue hoverPointer{};
    // Collected in numbered parts ("key_01:inventory", "key_02:inventory").
    uint8_t madeOfParts = 0;
    // Elements the item can be used on, registered again every input tick
    // by the scenes' "on_use" handlers (and read by the hint search).
    NArray<NSceneElement*> linkedElements;
    NPropertiesArray properties;

    float barPosition = -1;  // the animated slot position
    int32_t barIndex = -1;   // the slot it moves to; -1 out of the bar
    float rect[4] = {};      // x, y, w, h of the icon in the bar
    float homeRect[2] = {};  // where a flight to the bar lands
    float upscale = 0;       // 0..1; -1 once a taken item's grow is done
    bool glow = false;
    float alphaFactor = 0;  // fade at the ends of the bar
    float alpha = 1;        // fade in and out of the bar
    float colour[4] = {1, 1, 1, 1};
    VoParticleSystemInstance* hoverEffect = nullptr;  // "inventory_hover", the item's own
    VoTexture* icon = nullptr;
    uint8_t partFlags[16] = {};  // kept in saves only
    bool setUp = false, texturesLocked = false, hovering = false;
    int32_t flightCount = 0;  // picking flights on their way to the bar
};
