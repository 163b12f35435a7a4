// Number words and the script text form of values (what "dump", stores and
// text commands print).

#include "NValue.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Looks only at the first one or two characters, so "12abc" passes while ".5" fails, although
// parseNumberWord would read the latter as 0.5.
bool isNumberToken(const char* text)
{
    if (!text)
        return false;
    if (text[0] >= '0' && text[0] <= '9')
        return true;
    // The "-" test must come first: it proves the text is not empty, so text[1] is at worst the
    // terminator.
    return text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// Gathers sign and scale in one factor and the digits in another, so the place of "-", "f" or "t"
// in the word does not matter. "-25t" gives sum 25 and sign -0.01, hence -0.25.
float parseNumberWord(const char* word, size_t length)
{
    float sign = 1;
    float sum = 0;
    float divisor = 0;
    for (size_t i = 0; i < length && word[i]; i++) {
        const char c = word[i];
        if (c >= '0' && c <= '9') {
            const float d = static_cast<float>(c - '0');
            // Zero means no "." has been met yet. In "12.5" the digits 1 and 2 build 12, then "."
            // sets the divisor to 10 and the 5 adds 0.5.
            if (divisor != 0) {
                sum += d / divisor;
                divisor *= 10;
            } else {
                sum = sum * 10 + d;
            }
        } else if (c == '.') {
            divisor = 10;
        } else if (c == '-') {
            sign *= -1;
        } else if (c == 'f') {
            sign *= 0.1f;
        } else if (c == 't') {
            sign *= 0.01f;
        }
    }
    return sign * sum;
}

float parseNumberWord(const char* word)
{
    return word ? parseNumberWord(word, std::strlen(word)) : 0;
}

namespace {
// Appends into a fixed buffer, cutting what does not fit.
struct TextAppender {
    // While capacity is not zero, used stays at or below capacity - 1, which keeps a byte for the
    // terminator. The buffer belongs to the caller.
    char* text;
    size_t capacity;
    size_t used;

    TextAppender(char* t, size_t c) : text(t), capacity(c), used(0)
    {
        // Appending starts at the end of the text already there, so a fresh buffer needs a leading
        // NUL. The search is bounded in case no terminator is found.
        if (capacity)
            used = strnlen(text, capacity - 1);
    }
    void add(const char* s)
    {
        if (!s || !capacity)
            return;
        while (*s && used + 1 < capacity)
            text[used++] = *s++;
        text[used] = 0;
    }
    // The attribute counts the implicit this as argument 1, so the format is 2 and the variadic
    // arguments start at 3.
    void addf(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!capacity)
            return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text + used, capacity - used, format, args);
        va_end(args);
        // On a cut, vsnprintf returns the length it wanted, not what it wrote. With capacity 8,
        // used 5 and n 6, the sum 11 is clamped to 7, the terminator's place.
        if (n > 0)
            used = used + static_cast<size_t>(n) < capacity ? used + static_cast<size_t>(n) : capacity - 1;
    }
};

const char* sceneNameOf(const VoScript* script)
{
    return script && script->scene && script->scene->name ? script->scene->name : "";
}

// Rounding to hundredths picks the form: 12.5 gives 1250 and prints "12.50", while 3.001 gives 300
// and prints "3".
void formatNumber(TextAppender& out, float v)
{
    // Whole hundredths print as integers. Beyond the range a 64-bit integer
    // holds (and for NaN and infinities) the plain "%.2f" form is used.
    const double hundredfold = static_cast<double>(v) * 100.0;
    if (std::isfinite(hundredfold) && std::fabs(hundredfold) < 9.0e15) {
        const long long h = std::llround(hundredfold);
        if (h % 100 == 0) {
            // 2.0e9 lies below the 32-bit limit of 2147483647; larger whole values take the 64-bit
            // path.
            if (std::fabs(v) < 2.0e9f)
                out.addf("%d", roundToInt(v));
            else
                out.addf("%lld", std::llround(static_cast<double>(v)));
            return;
        }
    }
    out.addf("%.2f", static_cast<double>(v));
}

// Variable references print their value, and an object its own value, so a
// value that ends up holding itself is cut off instead of recursing forever.
constexpr int kFormatDepth = 8;

// Prefixes are written before the payload is checked, so a null reference still shows its kind,
// such as "$" or "@". Null variables and objects add nothing.
void formatInto(TextAppender& out, const NValue* v, int depth)
{
    if (!v || depth > kFormatDepth)
        return;
    switch (v->kind) {
    case NVALUE_NONE:
        out.add("?");
        return;
    case NVALUE_NUMBER:
        formatNumber(out, v->number);
        return;
    case NVALUE_STRING:
        out.add(v->string);
        return;
    case NVALUE_ELEMENT: {
        out.add("$");
        const NSceneElement* e = v->as<NSceneElement>();
        if (!e)
            return;
        out.add(e->scene && e->scene->name ? e->scene->name : "");
        out.add(":");
        out.add(e->name);
        return;
    }
    case NVALUE_GROUP:
        out.add("$$");
        if (const NSceneGroup* g = v->as<NSceneGroup>())
            out.add(g->name);
        return;
    case NVALUE_SCENE:
        out.add("c'");
        if (const VoScene* s = v->as<VoScene>())
            out.add(s->name);
        return;
    case NVALUE_ITEM:
        out.add("^");
        if (const VoInventoryItem* i = v->as<VoInventoryItem>())
            out.add(i->name);
        return;
    case NVALUE_RESOURCE:
        out.add("s'");
        if (v->pointer && VoScript::resourceName)
            out.add(VoScript::resourceName(v->as<VoSound>()));
        return;
    case NVALUE_FUNCTION:
        out.add("&");
        if (const VoScriptFunction* f = v->as<VoScriptFunction>()) {
            out.add(sceneNameOf(f->script));
            out.add(":");
            out.add(f->name);
        }
        return;
    case NVALUE_TASK:
        out.add("@");
        if (const VoScriptTask* t = v->as<VoScriptTask>()) {
            out.add(sceneNameOf(t->script));
            out.add(":");
            out.add(t->name);
        }
        return;
    case NVALUE_SIGNAL:
        out.add("!");
        if (const VoScriptSignal* s = v->as<VoScriptSignal>()) {
            out.add(sceneNameOf(s->script));
            out.add(":");
            out.add(s->name);
        }
        return;
    case NVALUE_VARIABLE:
        // The nested value may be null, since the entry check handles that. A variable that refers
        // to itself ends at the depth limit with no text.
        if (const VoScriptVariable* var = v->as<VoScriptVariable>())
            formatInto(out, var->value, depth + 1);
        return;
    case NVALUE_OBJECT: {
        const VoScriptObject* o = v->as<VoScriptObject>();
        if (!o)
            return;
        out.add("Object: ");
        out.add(o->name);
        // An object whose own value is itself (set by a write through the
        // bare reference) prints once.
        const bool selfHeld = o->ownValue.kind == NVALUE_OBJECT && o->ownValue.pointer == o;
        if (!o->ownValue.isNone() && !selfHeld) {
            out.add(" Value: ");
            formatInto(out, &o->ownValue, depth + 1);
        }
        return;
    }
    case NVALUE_INT64:
        out.addf("%" PRIu64, v->u64);
        return;
    default:
        return;  // blocks, arrays, compound references, unresolved words
    }
}
}  // namespace

void formatValue(const NValue* value, char* text, size_t capacity)
{
    if (!text || !capacity)
        return;
    TextAppender out(text, capacity);
    formatInto(out, value, 0);
}
