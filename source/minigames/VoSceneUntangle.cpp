// The untangle puzzle's rules: start-up (pins and settings), making and
// clearing strings, the geometry of the tangle check and the per-tick check
// that reports a solved puzzle to the scene's script.

#include "VoSceneUntangle.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFigure.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kPinPrefix[] = "untangle_pin_";
constexpr size_t kPinPrefixLength = sizeof kPinPrefix - 1;  // 13
constexpr float kEpsilon = 0.0001f;
constexpr float kNoAngle = 1000;
constexpr float kDegrees = 180.0f / 3.14159265358979f;

const NValue* numberIn(VoScript* script, const char* name)
{
    VoScriptVariable* v = script ? script->findVariable(name) : nullptr;
    return v && v->value && v->value->isNumber() ? v->value : nullptr;
}

float zOf(const NSceneElement* e)
{
    return e->z.isNumber() ? e->z.number : 0.0f;
}

}  // namespace

VoSceneUntangle::UntangleString::~UntangleString()
{
    delete normalFigure;
    delete tangledFigure;
}

VoSceneUntangle::VoSceneUntangle(VoContent* owner) : VoScene(owner)
{
    engine = owner && owner->engine ? owner->engine : theEngine;
    beforeElementRender = &VoSceneUntangle::beforeElement;
    pins.setGrowBy(8);
    strings.setGrowBy(16);
}

VoSceneUntangle::~VoSceneUntangle()
{
    // The figures give back their templates' pictures while the scene's
    // elements still exist.
    clearStrings();
}

// ---- start-up and the strings ----

void VoSceneUntangle::onStartup()
{
    for (NSceneElement* e : mainGroup.members)
        if (e && e->name && std::strncmp(e->name, kPinPrefix, kPinPrefixLength) == 0)
            pins.append(e);
    if (pins.count == 0) {
        if (engine)
            engine->log("This scene is Untangle mini game but has no pins. Player can't play it.");
        return;
    }
    active = true;
    if (const NValue* v = numberIn(script, "#UNTANGLE_LOW_ANGLE"))
        lowAngle = v->number;
    if (const NValue* v = numberIn(script, "#UNTANGLE_KEEP_STRINGS"))
        keepStrings = v->number == 1.0f;
    if (const NValue* v = numberIn(script, "#UNTANGLE_STRETCH_STRINGS"))
        stretchStrings = v->number == 1.0f;
    // The scene's init makes its strings before the settings are read
    // here: they take the setting too, or no string of such a puzzle would
    // ever stretch.
    if (stretchStrings)
        for (UntangleString* s : strings)
            stretch(s);
    // Read every tick: found once here, not by name in the tick.
    blockCheck = script ? script->findVariable("#UNTANGLE_BLOCK_CHECK") : nullptr;
}

void VoSceneUntangle::addString(NSceneElement* first, NSceneElement* second)
{
    NSceneElement* normal = findElement("untangle_string");
    NSceneElement* tangled = findElement("untangle_string_tangled");
    if (!normal || !tangled) {
        if (engine)
            engine->log("new_untangle_string() called but cannot find base elements in scene.");
        return;
    }
    UntangleString* s = new UntangleString();
    s->firstPin = first;
    s->secondPin = second;
    s->scene = this;
    s->normalFigure = new VoFigure(this, normal);
    s->tangledFigure = new VoFigure(this, tangled);
    if (stretchStrings)
        stretch(s);
    stringZ = zOf(normal);
    strings.append(s);
}

// A stretched string is anchored at its right end: the templates and the
// figures made from them take the pivot.
void VoSceneUntangle::stretch(UntangleString* s)
{
    s->stretch = true;
    for (VoFigure* f : {s->normalFigure, s->tangledFigure}) {
        f->pivotX = 1;
        if (f->element)
            f->element->world.cx = 1;
    }
}

void VoSceneUntangle::clearStrings()
{
    strings.deleteAll();
}

// ---- geometry ----

VoSceneUntangle::Segment VoSceneUntangle::shortenedSegment(float ax, float ay, float bx, float by)
{
    const float theta = std::atan2(ay - by, ax - bx);
    const float ux = std::cos(theta), uy = std::sin(theta);
    return Segment{ax - ux, ay - uy, bx + ux, by + uy};
}

VoSceneUntangle::Crossing VoSceneUntangle::crossSegments(const Segment& p, const Segment& q)
{
    const float d = (p.x2 - p.x1) * (q.y2 - q.y1) - (p.y2 - p.y1) * (q.x2 - q.x1);
    const float na = (p.y1 - q.y1) * (q.x2 - q.x1) - (p.x1 - q.x1) * (q.y2 - q.y1);
    const float nb = (p.y1 - q.y1) * (p.x2 - p.x1) - (p.x1 - q.x1) * (p.y2 - p.y1);
    if (std::fabs(na) < kEpsilon && std::fabs(nb) < kEpsilon && std::fabs(d) < kEpsilon)
        return kCollinear;
    if (std::fabs(d) < kEpsilon)
        return kApart;
    const float ua = na / d, ub = nb / d;
    return ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1 ? kCrossing : kApart;
}

float VoSceneUntangle::angleAtSharedPin(const float xy[8], const void* const ids[4])
{
    // S: the last pin that repeats an earlier one.
    int s = -1;
    for (int i = 1; i < 4; i++)
        for (int j = 0; j < i; j++)
            if (ids[i] == ids[j])
                s = i;
    if (s < 0)
        return kNoAngle;
    // F: the first pin that is not S; G: the last that is neither.
    int f = -1, g = -1;
    for (int i = 0; i < 4; i++) {
        if (ids[i] == ids[s])
            continue;
        if (f < 0)
            f = i;
        else if (ids[i] != ids[f])
            g = i;
    }
    // Two strings between the same two pins lie on each other.
    if (f < 0 || g < 0)
        return 0;
    const float sx = xy[2 * s], sy = xy[2 * s + 1];
    const float fx = xy[2 * f], fy = xy[2 * f + 1];
    const float gx = xy[2 * g], gy = xy[2 * g + 1];
    const float a = std::sqrt((sx - fx) * (sx - fx) + (sy - fy) * (sy - fy));
    const float b = std::sqrt((sx - gx) * (sx - gx) + (sy - gy) * (sy - gy));
    const float c2 = (fx - gx) * (fx - gx) + (fy - gy) * (fy - gy);
    if (a <= 0 || b <= 0)
        return kNoAngle;
    // Nearly overlapping strings round the cosine past 1: acos would give
    // NaN, which compares as "not too small".
    float cosine = (a * a + b * b - c2) / (2 * a * b);
    cosine = cosine > 1 ? 1 : cosine < -1 ? -1 : cosine;
    return std::acos(cosine) * kDegrees;
}

bool VoSceneUntangle::pairTangles(const float xy[8], const void* const ids[4], float lowAngle)
{
    const Segment p = shortenedSegment(xy[0], xy[1], xy[2], xy[3]);
    const Segment q = shortenedSegment(xy[4], xy[5], xy[6], xy[7]);
    const bool shared = ids[0] == ids[2] || ids[0] == ids[3] || ids[1] == ids[2] || ids[1] == ids[3];
    const Crossing c = crossSegments(p, q);
    // Strings on one line that meet at a pin are left to the angle: end to
    // end (180 degrees) is fine, folded back (0) is not.
    if (c == kCrossing || (c == kCollinear && !shared))
        return true;
    return lowAngle > angleAtSharedPin(xy, ids);
}

// ---- the tick ----

void VoSceneUntangle::update()
{
    VoScene::update();
    if (!active)
        return;
    const bool anyTangled = markTangled();
    const bool blocked = blockCheck && blockCheck->value && blockCheck->value->isNumber() &&
                         blockCheck->value->number == 1.0f;
    if (!anyTangled && strings.count > 0 && !blocked)
        reportSolved();
}

bool VoSceneUntangle::markTangled()
{
    for (UntangleString* s : strings)
        s->tangled = false;
    bool any = false;
    for (int i = 0; i < strings.count; i++) {
        UntangleString* a = strings[i];
        if (!a->firstPin || !a->secondPin)
            continue;
        for (int j = 0; j < strings.count; j++) {
            UntangleString* b = strings[j];
            if (i == j || !b->firstPin || !b->secondPin)
                continue;
            const float xy[8] = {a->firstPin->world.x,  a->firstPin->world.y,  a->secondPin->world.x,
                                 a->secondPin->world.y, b->firstPin->world.x,  b->firstPin->world.y,
                                 b->secondPin->world.x, b->secondPin->world.y};
            const void* const ids[4] = {a->firstPin, a->secondPin, b->firstPin, b->secondPin};
            if (pairTangles(xy, ids, lowAngle)) {
                a->tangled = b->tangled = true;
                any = true;
            }
        }
    }
    return any;
}

void VoSceneUntangle::reportSolved()
{
    // Inactive before the script hears of it: a function that starts the
    // puzzle again ("clear_untangle_strings") keeps it running.
    active = false;
    if (VoScriptFunction* f = script ? script->findFunction("on_untangle_game_over") : nullptr)
        f->call(true, nullptr);
}
