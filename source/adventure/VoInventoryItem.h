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

class VoInventoryItem {
public:
    VoInventoryItem() = default;
    VoInventoryItem(VoContent* owner, const char* itemName, int32_t itemKind);
    virtual ~VoInventoryItem() = default;
    VoInventoryItem(const VoInventoryItem&) = delete;
    VoInventoryItem& operator=(const VoInventoryItem&) = delete;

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

    // "picked" / "used" not 0; "total_count" rounded half away from zero.
    bool isPicked() const;
    bool isUsed() const;
    int32_t getTotalCount() const;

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
};
