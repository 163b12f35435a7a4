// Scene elements: identity set-up and the built-in property table that
// script words such as $door.x and $door.alpha reach.

#include "NSceneElement.h"

#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScriptRecords.h"

#include <cstring>

namespace {
enum RowKind : uint8_t { ROW_MEMBER, ROW_X1, ROW_X2, ROW_Y1, ROW_Y2, ROW_HO_TEXT };

struct PropertyRow {
    const char* name;
    NValue NSceneElement::*member;
    RowKind kind;
};

// Every entry gives the element's own value, so scripts read and write it.
const PropertyRow kPropertyRows[] = {
    {"x", &NSceneElement::x, ROW_MEMBER},
    {"y", &NSceneElement::y, ROW_MEMBER},
    {"z", &NSceneElement::z, ROW_MEMBER},
    {"offset_z", &NSceneElement::offsetZ, ROW_MEMBER},
    {"sx", &NSceneElement::sx, ROW_MEMBER},
    {"sy", &NSceneElement::sy, ROW_MEMBER},
    {"angle", &NSceneElement::angle, ROW_MEMBER},
    {"alpha", &NSceneElement::alpha, ROW_MEMBER},
    {"active", &NSceneElement::active, ROW_MEMBER},
    {"pro_active", &NSceneElement::proActive, ROW_MEMBER},
    {"no_hint", &NSceneElement::noHint, ROW_MEMBER},
    {"tooltip_active", &NSceneElement::tooltipActive, ROW_MEMBER},
    {"cx", &NSceneElement::cx, ROW_MEMBER},
    {"cy", &NSceneElement::cy, ROW_MEMBER},
    {"abs_x", &NSceneElement::absX, ROW_MEMBER},
    {"abs_y", &NSceneElement::absY, ROW_MEMBER},
    {"w", &NSceneElement::worldW, ROW_MEMBER},
    {"h", &NSceneElement::worldH, ROW_MEMBER},
    {"index", &NSceneElement::index, ROW_MEMBER},
    {"text_key", &NSceneElement::textKey, ROW_MEMBER},
    {"text", &NSceneElement::text, ROW_MEMBER},
    {"chars_count", &NSceneElement::charsCount, ROW_MEMBER},
    {"chars_speed", &NSceneElement::charsSpeed, ROW_MEMBER},
    {"text_offset_x", &NSceneElement::textOffsetX, ROW_MEMBER},
    {"text_offset_y", &NSceneElement::textOffsetY, ROW_MEMBER},
    {"text_hover_force", &NSceneElement::textHoverForce, ROW_MEMBER},
    {"vspace", &NSceneElement::vspace, ROW_MEMBER},
    {"text_color_r", &NSceneElement::textColourR, ROW_MEMBER},
    {"text_color_g", &NSceneElement::textColourG, ROW_MEMBER},
    {"text_color_b", &NSceneElement::textColourB, ROW_MEMBER},
    {"inventory", &NSceneElement::inventory, ROW_MEMBER},
    {"scene", &NSceneElement::sceneValue, ROW_MEMBER},
    {"name", &NSceneElement::nameValue, ROW_MEMBER},
    {"current_frame", &NSceneElement::currentFrame, ROW_MEMBER},
    {"flip_x", &NSceneElement::flipX, ROW_MEMBER},
    {"flip_y", &NSceneElement::flipY, ROW_MEMBER},
    {"no_serialize", &NSceneElement::noSerialize, ROW_MEMBER},
    {"x1", nullptr, ROW_X1},
    {"x2", nullptr, ROW_X2},
    {"y1", nullptr, ROW_Y1},
    {"y2", nullptr, ROW_Y2},
    // The HUD cell of the element's hidden-object item; none while the
    // element has no hidden-object record.
    {"ho_text_x", nullptr, ROW_HO_TEXT},
    {"ho_text_y", nullptr, ROW_HO_TEXT},
};
constexpr int kPropertyRowCount = static_cast<int>(sizeof(kPropertyRows) / sizeof(kPropertyRows[0]));

// A crop pair: the first value empty (reads as 0), the second the number 1.
NValue* makeRange(VoScene* scene)
{
    if (!scene)
        return nullptr;
    NValue* pair = scene->valuePool.produce(2);
    pair[0].clear();
    pair[1].setNumber(1);
    return pair;
}
}  // namespace

void NSceneElement::setup(VoScene* owner, const char* elementName)
{
    scene = owner;
    sceneValue.setPointer(NVALUE_SCENE, owner);
    selfValue.setPointer(NVALUE_ELEMENT, this);
    name = elementName && theEngine ? theEngine->intern(elementName) : nullptr;
    nameValue.setString(name);
    x.setNumber(screenHalfWidth);
    y.setNumber(screenHalfHeight);
    z.setNumber(0);
    offsetZ.setNumber(0);
    sx.setNumber(0);
    sy.setNumber(0);
    angle.setNumber(0);
    baseAlpha.setNumber(1);
    alpha.setNumber(1);
    emission.setNumber(0);
    red.setNumber(1);
    green.setNumber(1);
    blue.setNumber(1);
    flipX.setNumber(0);
    flipY.setNumber(0);
    noSerialize.setNumber(0);
    textColourR.setNumber(1);
    textColourG.setNumber(1);
    textColourB.setNumber(1);
    textHoverForce.setNumber(0);
    text.setNumber(0);
    charsCount.setNumber(-1);
    charsSpeed.setNumber(0);
    textOffsetX.setNumber(0);
    textOffsetY.setNumber(0);
    tooltipActive.setNumber(1);
    active.setNumber(1);
    proActive.setNumber(0);
    noHint.setNumber(0);
    const int nn = arrayMirrorIndex(name, nullptr);
    index.setNumber(nn < 0 ? 0.0f : static_cast<float>(nn));
}

int16_t NSceneElement::findNamedPropertyRow(const char* propertyName)
{
    if (!propertyName)
        return -1;
    for (int16_t i = 0; i < kPropertyRowCount; i++)
        if (std::strcmp(propertyName, kPropertyRows[i].name) == 0)
            return i;
    return -1;
}

NValue* NSceneElement::namedPropertyAt(int row)
{
    if (row < 0 || row >= kPropertyRowCount)
        return nullptr;
    const PropertyRow& r = kPropertyRows[row];
    switch (r.kind) {
    case ROW_MEMBER:
        return &(this->*r.member);
    case ROW_X1:
    case ROW_X2:
        if (!xRange)
            xRange = makeRange(scene);
        return xRange ? xRange + (r.kind == ROW_X2) : nullptr;
    case ROW_Y1:
    case ROW_Y2:
        if (!yRange)
            yRange = makeRange(scene);
        return yRange ? yRange + (r.kind == ROW_Y2) : nullptr;
    case ROW_HO_TEXT:
        return nullptr;
    }
    return nullptr;
}

NValue* NSceneElement::getProperty(const char* propertyName, bool create)
{
    if (!propertyName || !theEngine)
        return nullptr;
    NNamedValue* p = properties.find(theEngine->intern(propertyName), create);
    return p ? &p->value : nullptr;
}
