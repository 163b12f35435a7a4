// The commands that ask about elements or make small values: joined texts
// and tooltips, elements gathered by name, point and rectangle tests, the
// "hash" dictionaries, calendar time stamps, and the untangle puzzle's rows.

#include "VoScriptCommands.h"

#include "KVector2.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoSceneUntangle.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr const char kHashPrefix[] = "__hash__";
constexpr size_t kHashPrefixLength = sizeof(kHashPrefix) - 1;

NSceneElement* elementAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

void runBlockAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* v = statement->param(slot);
    if (v && v->kind == NVALUE_BLOCK && v->pointer)
        v->as<VoScriptBlock>()->run(script);
}

const char* internOrNull(const char* text)
{
    if (!text || !text[0] || !theEngine)
        return nullptr;
    return theEngine->intern(text);
}

// "elements_by_name" without a count: the name itself, or the name with
// "_" and exactly two digits after it.
bool matchesNumbered(const char* name, const char* pattern, size_t patternLength)
{
    if (std::strncmp(name, pattern, patternLength) != 0)
        return false;
    const char* rest = name + patternLength;
    if (!rest[0])
        return true;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return rest[0] == '_' && digit(rest[1]) && digit(rest[2]) && !rest[3];
}

// With a count the first count characters must be equal; strncmp stops
// at the end of the shorter text, so a count longer than either compares
// them whole and never reads past them.
bool matchesPrefix(const char* name, const char* pattern, size_t count)
{
    return std::strncmp(name, pattern, count) == 0;
}

// ---- rotated rectangles ----

struct Corners {
    float x[4], y[4];
    float w, h, angle;
};

Corners cornersOf(const NSceneElement* e)
{
    Corners r{};
    const NQuadTransform& t = e->world;
    const float w = t.w, h = t.h;
    const int i = angleToIndex(t.angle);
    const float c = cosTable[i], s = sinTable[i];
    r.x[0] = t.x - c * w * t.cx - s * h * t.cy;
    r.y[0] = t.y - c * h * t.cy + s * w * t.cx;
    r.x[1] = r.x[0] + c * w;
    r.y[1] = r.y[0] - s * w;
    r.x[3] = r.x[0] + s * h;
    r.y[3] = r.y[0] + c * h;
    r.x[2] = r.x[1] + s * h;
    r.y[2] = r.y[1] + c * h;
    r.w = w;
    r.h = h;
    r.angle = t.angle;
    return r;
}

// Is any corner of b inside a: each is taken into a's own frame.
bool cornerInside(const Corners& a, const Corners& b)
{
    const float turn = a.angle * float(M_PI) / 180.0f;
    for (int k = 0; k < 4; k++) {
        const float dx = b.x[k] - a.x[0], dy = b.y[k] - a.y[0];
        const float d = std::sqrt(dx * dx + dy * dy);
        const float phi = std::atan2(dy, dx) + turn;
        const float lx = d * std::cos(phi), ly = d * std::sin(phi);
        if (lx >= 0 && lx <= a.w && ly >= 0 && ly <= a.h)
            return true;
    }
    return false;
}

bool within(float v, float a, float b)
{
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    // A hair of slack: an intersection computed on an axis-aligned edge may
    // land a rounding step outside its own segment.
    return v >= lo - 1e-3f && v <= hi + 1e-3f;
}

bool edgesCross(const Corners& a, const Corners& b)
{
    for (int i = 0; i < 4; i++) {
        const int i2 = (i + 1) & 3;
        const float ax = a.x[i], ay = a.y[i], adx = a.x[i2] - ax, ady = a.y[i2] - ay;
        for (int j = 0; j < 4; j++) {
            const int j2 = (j + 1) & 3;
            const float bx = b.x[j], by = b.y[j], bdx = b.x[j2] - bx, bdy = b.y[j2] - by;
            const float cross = adx * bdy - ady * bdx;
            if (std::fabs(cross) < 1e-8f)
                continue;
            const float t = ((bx - ax) * bdy - (by - ay) * bdx) / cross;
            const float px = ax + t * adx, py = ay + t * ady;
            if (within(px, ax, a.x[i2]) && within(py, ay, a.y[i2]) && within(px, bx, b.x[j2]) &&
                within(py, by, b.y[j2]))
                return true;
        }
    }
    return false;
}

float halfDiagonal(const Corners& r)
{
    return 0.5f * std::sqrt(r.w * r.w + r.h * r.h);
}

uint32_t nowLow32()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}
}  // namespace

bool rectanglesCollide(const NSceneElement* first, const NSceneElement* second)
{
    if (!first || !second)
        return false;
    const Corners a = cornersOf(first), b = cornersOf(second);
    const float mx = 0.5f * (a.x[0] + a.x[2]) - 0.5f * (b.x[0] + b.x[2]);
    const float my = 0.5f * (a.y[0] + a.y[2]) - 0.5f * (b.y[0] + b.y[2]);
    if (halfDiagonal(a) + halfDiagonal(b) < std::sqrt(mx * mx + my * my))
        return false;
    // Both ways round: a small rectangle wholly inside a large one has no
    // corner of the large one inside it, and the answer must not depend on
    // which of the two is named first.
    return cornerInside(a, b) || cornerInside(b, a) || edgesCross(a, b);
}

bool isHashDictionary(const NValue* value)
{
    if (!value || value->kind != NVALUE_FUNCTION || !value->pointer)
        return false;
    const char* name = value->as<VoScriptFunction>()->name;
    return name && std::strncmp(name, kHashPrefix, kHashPrefixLength) == 0;
}

// ---- texts ----

void commandSetText(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    target->setString(internOrNull(joinParamValues(script, statement, 1, 8, false)));
}

void commandSetTooltip(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = elementAt(script, statement, 0);
    if (!e)
        return;
    e->saveFlag = 1;
    const NValue* key = script->resolve(statement->param(1), false);
    e->tooltipKey = key && key->isString() ? internOrNull(key->string) : nullptr;
}

// ---- queries ----

void commandElementsByName(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    const NValue* pattern = script->resolve(statement->param(1), false);
    if (!target || !script->scene || !pattern || !pattern->isString() || !pattern->string)
        return;
    const NValue* countValue = script->resolve(statement->param(2), false);
    const float countNumber = countValue && countValue->isNumber() ? countValue->number : 0;
    const long count = countNumber >= 1 ? static_cast<long>(countNumber > 1e9f ? 1e9f : countNumber) : 0;
    if (target->kind != NVALUE_ARRAY || !target->pointer) {
        NValueArray* fresh = script->arrays().produce();
        fresh->count = 0;
        target->setPointer(NVALUE_ARRAY, fresh);
    }
    NValueArray* array = target->as<NValueArray>();
    const char* text = pattern->string;
    const size_t length = std::strlen(text);
    for (NSceneElement* e : script->scene->mainGroup.members) {
        if (!e || !e->name)
            continue;
        const bool match = count > 0 ? matchesPrefix(e->name, text, static_cast<size_t>(count))
                                     : matchesNumbered(e->name, text, length);
        if (!match)
            continue;
        NValue* cell = script->newValue();
        cell->setPointer(NVALUE_ELEMENT, e);
        array->append(cell);
    }
}

void commandInElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = elementAt(script, statement, 0);
    const NValue* x = script->resolve(statement->param(1), false);
    const NValue* y = script->resolve(statement->param(2), false);
    if (!e || !x || !y || !x->isNumber() || !y->isNumber())
        return;
    runBlockAt(script, statement, e->hitTest(KVector2{x->number, y->number}) ? 3 : 5);
}

void commandIsCollided(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* a = elementAt(script, statement, 0);
    NSceneElement* b = elementAt(script, statement, 1);
    if (!a || !b)
        return;
    runBlockAt(script, statement, rectanglesCollide(a, b) ? 2 : 4);
}

void commandHash(VoScript* script, VoScriptCommand* statement)
{
    // Init blocks run on the loader thread too: one counter, atomic, so
    // two threads never hand out one name.
    static std::atomic<uint32_t> counter{0};
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "%s%u", kHashPrefix, counter.fetch_add(1));
    VoScriptFunction* dictionary = script->findFunction(name);
    if (dictionary)
        target->setPointer(NVALUE_FUNCTION, dictionary);
}

void commandGetTimestamp(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    char text[16];
    std::snprintf(text, sizeof(text), "%u", nowLow32());
    target->setString(internOrNull(text));
}

void commandGetTimeSec(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    const NValue* stamp = script->resolve(statement->param(1), false);
    if (!target || !stamp || !stamp->isString() || !stamp->string)
        return;
    const double read = std::strtod(stamp->string, nullptr);
    if (!(read >= 1 && read < 18446744073709551616.0))
        return;
    const uint32_t then = static_cast<uint32_t>(static_cast<uint64_t>(read));
    if (then == 0)
        return;
    // Within the same 32 bits as the stamp; a clock set back reads as a
    // small negative count, not four billion seconds.
    target->setNumber(float(static_cast<int32_t>(nowLow32() - then)));
}

// ---- the untangle puzzle ----

void commandNewUntangleString(VoScript* script, VoScriptCommand* statement)
{
    VoSceneUntangle* puzzle = dynamic_cast<VoSceneUntangle*>(script->scene);
    if (!puzzle)
        return;
    NSceneElement* a = elementAt(script, statement, 0);
    NSceneElement* b = elementAt(script, statement, 1);
    if (!a || !b) {
        if (VoEngine* engine = script->content && script->content->engine ? script->content->engine : theEngine)
            engine->log("new_untangle_string() called with invalid params.");
        return;
    }
    puzzle->addString(a, b);
}

void commandClearUntangleStrings(VoScript* script, VoScriptCommand*)
{
    VoSceneUntangle* puzzle = dynamic_cast<VoSceneUntangle*>(script->scene);
    if (!puzzle)
        return;
    puzzle->clearStrings();
    // The pins are collected and the settings read again: a solved puzzle
    // plays once more with the strings the script makes next.
    puzzle->pins.count = 0;
    puzzle->onStartup();
}
