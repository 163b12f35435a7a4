// NSceneElement: one placed thing of a scene (picture, animation, text,
// hotspot ...). This holds its identity, its script-visible values and the
// built-in property table through which script words reach them.
#pragma once

#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>

class VoScene;

class NSceneElement {
public:
    NSceneElement() = default;
    virtual ~NSceneElement() = default;
    NSceneElement(const NSceneElement&) = delete;
    NSceneElement& operator=(const NSceneElement&) = delete;

    // Identity and the values' defaults; name is interned here.
    void setup(VoScene* owner, const char* elementName);

    // The row of a built-in property name (text compare, done once per
    // linked word), -1 when there is none.
    static int16_t findNamedPropertyRow(const char* name);
    // The element's value of a row; null for -1 and for rows it cannot serve.
    NValue* namedPropertyAt(int row);
    // Built-in property by name, or null (the dynamic ones are `properties`).
    NValue* getNamedProperty(const char* name) { return namedPropertyAt(findNamedPropertyRow(name)); }
    // A dynamic property: the name is interned, then found or created.
    NValue* getProperty(const char* name, bool create);

    // Identity
    VoScene* scene = nullptr;
    NValue sceneValue{};
    NValue selfValue{};
    const char* name = nullptr;
    const char* spec = nullptr;
    NValue nameValue{};
    const char* parentName = nullptr;
    NSceneElement* parent = nullptr;

    uint8_t visible = 1;
    uint8_t saveFlag = 0;  // written into saved games

    // Values published as properties.
    NValue flipX{}, flipY{};
    NValue noSerialize{};
    NValue x{}, y{}, z{}, offsetZ{};
    NValue hoTextX{}, hoTextY{};
    NValue sx{}, sy{};
    NValue angle{};
    NValue baseAlpha{}, alpha{};
    NValue emission{};
    NValue red{}, green{}, blue{};
    NValue currentFrame{};
    NValue* xRange = nullptr;  // "x1", "x2": a pair made on first use
    NValue* yRange = nullptr;  // "y1", "y2"
    NValue absX{}, absY{}, worldW{}, worldH{};  // world placement (recomputed)
    NValue cx{}, cy{};
    NValue textKey{};
    NValue textColourR{}, textColourG{}, textColourB{};
    NValue textHoverForce{}, vspace{}, text{}, charsCount{}, charsSpeed{}, textOffsetX{}, textOffsetY{};
    NValue tooltipActive{}, active{}, proActive{}, noHint{};
    NValue inventory{}, index{};

    NPropertiesArray properties;
};
