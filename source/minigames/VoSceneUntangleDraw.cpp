// The untangle puzzle's drawing: the scene through its camera, and the
// strings laid among the elements (asked by each element before it renders)
// as tiles along each string or one picture stretched from pin to pin.

#include "VoSceneUntangle.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoFigure.h"
#include "VoRenderable.h"

#include <cmath>

namespace {
constexpr float kDegrees = 180.0f / 3.14159265358979f;
}  // namespace

void VoSceneUntangle::draw(float alpha, NSceneGroup* group, bool)
{
    stringsDrawn = false;
    VoScene::draw(alpha, group, true);
}

void VoSceneUntangle::beforeElement(VoScene* scene, NSceneElement* element)
{
    VoSceneUntangle* self = static_cast<VoSceneUntangle*>(scene);
    // Both templates usually sit at the strings' depth: drawing before each
    // of them would lay every string twice.
    if (self->stringsDrawn || self->strings.count == 0 || !element->z.isNumber() ||
        element->z.number != self->stringZ)
        return;
    self->stringsDrawn = true;
    self->drawStrings();
}

void VoSceneUntangle::drawStrings()
{
    if (!active && !keepStrings)
        return;
    for (UntangleString* s : strings)
        if (s->firstPin && s->secondPin && s->normalFigure && s->tangledFigure)
            drawString(s);
}

void VoSceneUntangle::drawString(UntangleString* s)
{
    VoFigure* figure = s->tangled ? s->tangledFigure : s->normalFigure;
    const float ax = s->firstPin->world.x, ay = s->firstPin->world.y;
    const float bx = s->secondPin->world.x, by = s->secondPin->world.y;
    const float theta = std::atan2(ay - by, ax - bx);
    const Segment seg = shortenedSegment(ax, ay, bx, by);
    const float dx = seg.x2 - seg.x1, dy = seg.y2 - seg.y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Consecutive tiles overlap by one unit. A template one unit wide or
    // less would never advance the loop: it draws one tile.
    const float step = std::round(figure->scaleX * figure->width) - 1;
    const bool once = s->stretch || !(step >= 1);
    KGraphic* picture = figure->element && figure->element->content ? figure->element->content->getGraphic() : nullptr;
    for (float at = 0; at <= length; at += step) {
        if (picture)
            picture->setAddressMode(1);
        const float t = length > 0 ? at / length : 0;
        figure->setX(std::round(seg.x1 + dx * t));
        figure->setY(std::round(seg.y1 + dy * t));
        // The figure's x axis along the string, from the first pin's end.
        figure->setAngle(-theta * kDegrees);
        if (s->stretch)
            figure->setWidth(length);
        figure->draw(drawAlpha);
        if (once)
            break;
    }
}
