// The commands that start something lasting and run a block when it ends:
// delayed blocks ("after"), key-frame segments of elements and groups, fades,
// moves along a Bezier curve, and the HUD message box. Each "_fx" twin does
// the same without counting as busy or binding its closure to the task.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "NSceneElementProperty.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

// A path of more keys than an hour's worth (100 a second) is refused: a
// mistyped duration would otherwise ask for billions of keys.
constexpr float kPathSecondsMax = 3600.0f;

NValue* p(VoScript* s, VoScriptCommand* st, int slot)
{
    return s->resolve(st->param(slot), false);
}

NSceneElement* elementOf(const NValue* v)
{
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

NSceneGroup* groupOf(const NValue* v)
{
    return v && v->kind == NVALUE_GROUP ? v->as<NSceneGroup>() : nullptr;
}

float numberOr(const NValue* v, float fallback)
{
    return v && v->isNumber() ? v->number : fallback;
}

void addBusy(VoScript* script)
{
    if (script->content)
        script->content->busyCount++;
}

// An int product that stays in range (scene-file numbers are unchecked).
int clampedProduct(int32_t value, int factor)
{
    const long long r = static_cast<long long>(value) * factor;
    return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
}

// ---- after ----

void after(VoScript* script, VoScriptCommand* statement, bool fx)
{
    const float seconds = numberOr(p(script, statement, 0), 0);
    VoScriptClosure* closure = statement->makeClosure(script, 1, fx);
    if (!fx)
        addBusy(script);
    if (!closure)
        return;
    closure->countdown = secondsToTicks(seconds);
    script->afterClosures.append(closure);
}

// ---- animate and after_animate ----

void animateElement(VoScript* script, VoScriptCommand* statement, NSceneElement* e, bool fx)
{
    const float from = numberOr(p(script, statement, 1), 0);
    const float to = numberOr(p(script, statement, 2), from);
    float speed = numberOr(p(script, statement, 3), 1.0f);
    // A speed of infinity or NaN (a script's division by zero) would never
    // reach the end: the element would play, and the game stay busy, for ever.
    if (!std::isfinite(speed))
        speed = 1.0f;
    const int start = roundToInt(from * -100.0f);
    const int end = roundToInt(to * -100.0f);
    e->startAnimation(speed, start, end, fx, statement->makeClosure(script, 4, fx));
    e->saveFlag = 1;
    if (start < 0 && !fx)
        addBusy(script);
}

// Each member plays the group's own range (tenths of a second in the scene
// file) at speed 1, whatever the command gives.
void animateGroup(VoScript* script, VoScriptCommand* statement, NSceneGroup* group, bool fx)
{
    const int start = clampedProduct(group->animationStart, -10);
    const int end = clampedProduct(group->animationEnd, -10);
    for (NSceneElement* e : group->members) {
        if (!e)
            continue;
        e->startAnimation(1.0f, start, end, fx, statement->makeClosure(script, 4, fx));
        e->saveFlag = 1;
    }
}

void animate(VoScript* script, VoScriptCommand* statement, bool fx)
{
    const NValue* target = p(script, statement, 0);
    if (NSceneElement* e = elementOf(target)) {
        animateElement(script, statement, e, fx);
        return;
    }
    if (NSceneGroup* g = groupOf(target)) {
        animateGroup(script, statement, g, fx);
        return;
    }
    statement->runBlockParam(script, 4, false);
}

void afterAnimate(VoScript* script, VoScriptCommand* statement, bool fx)
{
    if (!fx)
        addBusy(script);
    NSceneElement* e = elementOf(p(script, statement, 0));
    if (!e)
        return;
    VoScriptClosure* closure = statement->makeClosure(script, 1, fx);
    // The replaced closure never runs; deleting it takes it off its task's
    // pending list, so the task can still complete.
    if (e->afterAnimateClosure != closure)
        delete e->afterAnimateClosure;
    e->afterAnimateClosure = closure;
    e->afterAnimatePending = 1;
    e->afterAnimateNonBlocking = fx;
    e->saveFlag = 1;
}

// ---- fades ----

// Seconds to fade ticks. A duration past the int range, or not a number,
// ends the fade at once (as a negative one does) rather than clamping it to
// a fade of months.
int fadeTicks(const NValue* seconds)
{
    const double t = static_cast<double>(numberOr(seconds, 0)) * 100.0;
    if (!(t > 0.0 && t < static_cast<double>(INT_MAX)))
        return 0;
    return static_cast<int>(t + 0.5);
}

void fade(VoScript* script, VoScriptCommand* statement, bool in, bool fx)
{
    NSceneElement* e = elementOf(p(script, statement, 0));
    if (!e) {
        statement->runBlockParam(script, 2, false);
        return;
    }
    const int ticks = fadeTicks(p(script, statement, 1));
    e->startFade(in, ticks, fx, statement->makeClosure(script, 2, fx));
    e->saveFlag = 1;
    if (!fx)
        addBusy(script);
}

// ---- beizer_animate ----

// The element's track of a "beizer_animate" path for one value, with room
// for keys: its previous one when there is one (its keys reused when they
// are enough), else a new track appended to the scene's list. One pair per
// element keeps a path flown again and again from growing the list.
NSceneElementProperty* pathTrack(VoScene* scene, NSceneElement* e, NValue* target, int keys)
{
    NSceneElementProperty* track = nullptr;
    for (NSceneElementProperty* t : scene->tracks) {
        if (t && t->bezierPath && t->element == e && t->target == target) {
            track = t;
            break;
        }
    }
    if (!track) {
        track = scene->trackPool.produce();
        track->bezierPath = 1;
        scene->tracks.append(track);
        track->init(scene, e, keys, target);
    } else if (track->capacity < keys) {
        track->init(scene, e, keys, target);
    }
    track->count = 0;
    return track;
}

// De Casteljau's scheme on points (x, y pairs, overwritten): each level moves
// every point toward its successor by t, until one point is left.
void bezierPoint(std::vector<float>& points, int pointCount, double t, float* x, float* y)
{
    for (int level = pointCount - 1; level > 0; level--) {
        for (int i = 0; i < level; i++) {
            points[2 * i] += static_cast<float>(t * (points[2 * i + 2] - points[2 * i]));
            points[2 * i + 1] += static_cast<float>(t * (points[2 * i + 3] - points[2 * i + 1]));
        }
    }
    *x = points[0];
    *y = points[1];
}

// The path's control points from the array (a hole or a word reads as 0).
std::vector<float> controlPoints(const NValueArray* array)
{
    std::vector<float> out(static_cast<size_t>(array->count));
    for (int i = 0; i < array->count; i++)
        out[static_cast<size_t>(i)] = numberOr((*array)[i], 0);
    return out;
}

void bezierAnimate(VoScript* script, VoScriptCommand* statement, bool fx)
{
    NSceneElement* e = elementOf(p(script, statement, 0));
    if (!e) {
        script->reportError("Prvi parametar mora biti element koji ce se animirat", nullptr, 0);
        return;
    }
    const NValue* list = p(script, statement, 1);
    if (!list || list->kind != NVALUE_ARRAY || !list->pointer) {
        script->reportError("Drugi parametar mora biti niz sa x i y koordinatama!", nullptr, 0);
        return;
    }
    const NValueArray* array = list->as<NValueArray>();
    if (array->count < 4 || array->count % 2 != 0) {
        script->reportError("Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]", nullptr, 0);
        return;
    }
    const NValue* duration = p(script, statement, 2);
    if (!duration || !duration->isNumber() || !(duration->number >= 0.01f)) {
        script->reportError("Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke", nullptr,
                            0);
        return;
    }
    const float seconds = duration->number;
    if (seconds > kPathSecondsMax) {
        VoScript::reportTo(script->content, "beizer_animate: a path of %g seconds is longer than an hour", seconds);
        return;
    }
    VoScene* scene = e->scene;
    if (!scene)
        return;

    const int n = static_cast<int>(seconds * 100.0f);
    const int first = static_cast<int>(seconds * -100.0f);
    const double step = 1.0 / (static_cast<double>(seconds) * 100.0);
    NSceneElementProperty* xs = pathTrack(scene, e, &e->x, n + 1);
    NSceneElementProperty* ys = pathTrack(scene, e, &e->y, n + 1);
    const std::vector<float> points = controlPoints(array);
    std::vector<float> scratch(points.size());
    const int pointCount = array->count / 2;
    // The first key (earliest time) is the last control point: the playhead
    // runs from 0 down to -n, so the path starts at key n with t = 0.
    double t = 1.0;
    for (int j = 0; j <= n; j++) {
        if (j == n)
            t = 0.0;
        scratch = points;
        float x, y;
        bezierPoint(scratch, pointCount, t < 0 ? 0 : t, &x, &y);
        xs->addKey(first + j, x);
        ys->addKey(first + j, y);
        t -= step;
    }
    e->startAnimation(1.0f, 0, first, fx, statement->makeClosure(script, 3, fx));
    e->saveFlag = 1;
}

// ---- messages ----

// The duration a message stays, in ticks: the parameter's seconds, else the
// game's "hud.msg.default_time", else 6 seconds.
int messageTicks(const NValue* seconds)
{
    float value = 6.0f;
    const char* text = nullptr;
    float number = 0;
    if (seconds && seconds->isNumber())
        value = seconds->number;
    else if (VoScript::gameConfigLookup && VoScript::gameConfigLookup("hud.msg.default_time", &text, &number))
        value = number;
    return secondsToTicks(value);
}

// A function of the root script when it is defined; never creates one.
VoScriptFunction* rootFunction(VoScript* script, const char* name)
{
    VoStringTable::VoStringTableEntry* entry = theEngine ? theEngine->findString(name) : nullptr;
    VoScriptFunction* f = entry ? script->rootScript()->functions.find(entry->string) : nullptr;
    return f && (f->body() || f->nativeCallback) ? f : nullptr;
}

// The root's "msg_show" hears of a message that will be seen.
void announceMessage(VoScript* script, int ticks, const NValue* argument)
{
    if (ticks <= 0)
        return;
    if (VoScriptFunction* f = rootFunction(script, "msg_show"))
        f->callWithArgument(argument);
}

const char* messageText(const NValue* key)
{
    return key && key->isString() && key->string ? key->string : "";
}

void message(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content || content->uniqueDummy)
        return;
    const int ticks = messageTicks(p(script, statement, 1));
    announceMessage(script, ticks, p(script, statement, 2));
    if (VoScriptFunction* f = rootFunction(script, "on_show_bbt"))
        f->call(true, nullptr);
    content->showMessage(messageText(p(script, statement, 0)), ticks, false);
}

void topMessage(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content)
        return;
    const int ticks = messageTicks(p(script, statement, 3));
    NValue* image = p(script, statement, 2);
    announceMessage(script, ticks, image);
    showImageOf(script, elementOf(p(script, statement, 1)), elementOf(image));
    content->showMessage(messageText(p(script, statement, 0)), ticks, true);
}

}  // namespace

void commandAfter(VoScript* script, VoScriptCommand* statement) { after(script, statement, false); }
void commandAfterFx(VoScript* script, VoScriptCommand* statement) { after(script, statement, true); }
void commandAnimate(VoScript* script, VoScriptCommand* statement) { animate(script, statement, false); }
void commandAnimateFx(VoScript* script, VoScriptCommand* statement) { animate(script, statement, true); }
void commandAfterAnimate(VoScript* script, VoScriptCommand* statement) { afterAnimate(script, statement, false); }
void commandAfterAnimateFx(VoScript* script, VoScriptCommand* statement) { afterAnimate(script, statement, true); }
void commandFadein(VoScript* script, VoScriptCommand* statement) { fade(script, statement, true, false); }
void commandFadeinFx(VoScript* script, VoScriptCommand* statement) { fade(script, statement, true, true); }
void commandFadeout(VoScript* script, VoScriptCommand* statement) { fade(script, statement, false, false); }
void commandFadeoutFx(VoScript* script, VoScriptCommand* statement) { fade(script, statement, false, true); }
void commandBeizerAnimate(VoScript* script, VoScriptCommand* statement) { bezierAnimate(script, statement, false); }
void commandBeizerAnimateFx(VoScript* script, VoScriptCommand* statement) { bezierAnimate(script, statement, true); }
void commandMsg(VoScript* script, VoScriptCommand* statement) { message(script, statement); }
void commandMsgTop(VoScript* script, VoScriptCommand* statement) { topMessage(script, statement); }
