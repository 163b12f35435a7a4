// The core statements: "if" and its logic chains "if2" to "if4" with the
// comparison every condition shares, "set", "add", "call" with its argument
// binding, and "print" with the joining of parameters into script text.

#include "VoScriptCommands.h"

#include "VoContent.h"
#include "VoEngine.h"
#include "VoScript.h"

#include <cmath>
#include <cstring>

namespace {
// Runs the core statements by resolving their parameter slots through the script and then
// comparing, storing, joining or calling. A condition reduces a left value, an operator and a
// right value to a bool through compareValues, then gives the chosen slot to runChosenBlock, which
// may switch the content's current frame while the block runs. The logic chains repeat that
// comparison every four slots. A call binds argument copies to the function's formals and puts the
// saved values back afterwards.
constexpr int kJoinBufferSize = 4096;
constexpr int kCallArguments = 8;

NValue* readParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    return script->resolve(statement->param(slot), false);
}

float numberOr(const NValue* v, float fallback)
{
    return v && v->isNumber() ? v->number : fallback;
}

// The chosen block of a condition: a "B" slot is the local frame for the
// run, without clearing.
void runChosenBlock(VoScript* script, VoScriptCommand* statement, int slot)
{
    // The slot is read unresolved, so only a block written directly in the statement runs. A
    // condition whose "else" block is absent ends here without effect.
    NValue* v = statement->param(slot);
    if (!v || v->kind != NVALUE_BLOCK || !v->pointer)
        return;
    VoScriptBlock* block = v->as<VoScriptBlock>();
    VoContent* content = script->content;
    if (statement->letter(slot) != 'B' || !content) {
        block->run(script);
        return;
    }
    // The enclosing frame is kept and put back, so the statements after a nested condition find
    // their own frame again.
    VoScriptBlock* saved = content->currentFrame;
    content->currentFrame = block;
    block->run(script);
    content->currentFrame = saved;
}

bool compareNumbers(float a, float b, const char* op)
{
    // Equality has an absolute tolerance, and the strict operators exclude it: 1.00005 against 1
    // is "=" and "<=" but neither "<" nor ">".
    const bool equal = std::fabs(a - b) <= 0.0001f;
    switch (op[0]) {
    case '=':
        return equal;
    case '<':
        if (op[1] == 0)
            return !equal && a < b;
        if (op[1] == '=')
            return equal || a < b;
        if (op[1] == '>')
            return !equal;
        return false;
    case '>':
        if (op[1] == 0)
            return !equal && a > b;
        if (op[1] == '=')
            return equal || a > b;
        return false;
    default:
        return false;
    }
}
}  // namespace

// The order of the tests decides mixed kinds: a number on either side makes it a numeric
// comparison, then text on either side a text one. A number 0 equals none because none counts as
// 0, while the text "5" against the number 5 compares 0 with 5 and differs.
bool compareValues(const NValue* left, const NValue* right, const char* op)
{
    static const NValue kNone{};
    const NValue* a = left ? left : &kNone;
    const NValue* b = right ? right : &kNone;
    if (!op)
        return false;
    if (a->isNumber() || b->isNumber())
        return compareNumbers(numberOr(a, 0), numberOr(b, 0), op);
    if (a->isString() || b->isString()) {
        const char* ta = a->isString() && a->string ? a->string : "";
        const char* tb = b->isString() && b->string ? b->string : "";
        const bool same = std::strcmp(ta, tb) == 0;
        // Text has no ordering here: an operator that does not begin with "=" tests for
        // difference. None counts as empty text.
        return op[0] == '=' ? same : !same;
    }
    if (a->isNone() || b->isNone()) {
        const bool bothNone = a->isNone() && b->isNone();
        if (std::strcmp(op, "<>") == 0)
            return !bothNone;
        if (std::strcmp(op, "=") == 0)
            return bothNone;
    }
    const bool same = a->u64 == b->u64;
    return op[0] == '=' ? same : !same;
}

namespace {
// The comparison of slots first, first + 1 (the operator) and first + 2.
bool comparisonAt(VoScript* script, VoScriptCommand* statement, int first)
{
    // Without a text operator the condition is false, so a plain "if" goes on to its "else" slot.
    const NValue* op = readParam(script, statement, first + 1);
    if (!op || !op->isString())
        return false;
    return compareValues(readParam(script, statement, first), readParam(script, statement, first + 2), op->string);
}

// n comparisons joined by logic words, strictly left to right: "&..." ands
// the next one in, "|..." ends the chain once the result is true.
void runLogicChain(VoScript* script, VoScriptCommand* statement, int n)
{
    // Comparison k starts at slot 4 * k and the word before it sits at 4 * k - 1. With n = 2 the
    // comparisons take slots 0 to 2 and 4 to 6, and the word slot 3.
    bool result = comparisonAt(script, statement, 0);
    for (int k = 1; k < n; k++) {
        const bool next = comparisonAt(script, statement, 4 * k);
        const NValue* word = readParam(script, statement, 4 * k - 1);
        if (!word || !word->isString() || !word->string) {
            // Without a word neither block runs, unlike a false result, which picks the "else"
            // slot.
            script->reportError("Missing logic operand", nullptr, 0);
            return;
        }
        if (word->string[0] == '&') {
            result = result && next;
        } else if (word->string[0] == '|') {
            // Leaving here skips the later words too: "true | x & false" is true, though joining
            // every term from left to right would give false.
            if (result)
                break;
            result = next;
        } else {
            // An unknown word is reported and its comparison dropped; the chain goes on with the
            // result it had.
            VoScript::reportTo(script->content, "Unknown logic operand \"%s\"", word->string);
        }
    }
    // With n = 2 this picks slot 7 or 9, with n = 4 slot 15 or 17; the slot between the two blocks
    // is passed over, as in commandIf.
    runChosenBlock(script, statement, result ? 4 * n - 1 : 4 * n + 1);
}
}  // namespace

bool evaluateComparison(VoScript* script, VoScriptCommand* statement)
{
    return comparisonAt(script, statement, 0);
}

// Returns the thread's buffer, empty when no slot has a value. The text holds only until the next
// join on the same thread, so a caller that needs it longer must copy it.
const char* joinParamValues(VoScript* script, VoScriptCommand* statement, int first, int last, bool withBlanks)
{
    // One buffer per thread: the loader thread runs init blocks too.
    static thread_local char buffer[kJoinBufferSize];
    buffer[0] = 0;
    for (int slot = first; slot <= last; slot++) {
        NValue* v = statement->param(slot);
        if (!v || v->isNone())
            continue;
        const NValue* value = script->resolve(v, false);
        if (!value)
            continue;
        const size_t used = std::strlen(buffer);
        // The blank depends on the slot number, not on earlier text: an empty first slot followed
        // by "a" gives " a". The bound leaves room for the blank and the terminator.
        if (withBlanks && slot != first && used + 1 < sizeof(buffer)) {
            buffer[used] = ' ';
            buffer[used + 1] = 0;
        }
        formatValue(value, buffer, sizeof(buffer));
    }
    return buffer;
}

// if p0 op p2 { then } else { otherwise }
void commandIf(VoScript* script, VoScriptCommand* statement)
{
    runChosenBlock(script, statement, evaluateComparison(script, statement) ? 3 : 5);
}

void commandIf2(VoScript* script, VoScriptCommand* statement)
{
    runLogicChain(script, statement, 2);
}

void commandIf3(VoScript* script, VoScriptCommand* statement)
{
    runLogicChain(script, statement, 3);
}

void commandIf4(VoScript* script, VoScriptCommand* statement)
{
    runLogicChain(script, statement, 4);
}

void commandSet(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    const NValue* source = readParam(script, statement, 1);
    if (source)
        *target = *source;
    else
        target->clear();
}

// A target or operand that is not a number counts as 0, so adding 5 to a text leaves the number 5.
void commandAdd(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    const float sum = numberOr(target, 0) + numberOr(readParam(script, statement, 1), 0);
    target->setNumber(sum);
}

void commandCall(VoScript* script, VoScriptCommand* statement)
{
    NValue* f = readParam(script, statement, 0);
    if (!f || f->kind != NVALUE_FUNCTION || !f->pointer)
        return;
    VoScriptFunction* function = f->as<VoScriptFunction>();
    // A native function gets the statement itself and reads its own arguments; the binding below
    // is only for functions with a script body.
    if (function->nativeCallback) {
        function->nativeCallback(function->nativeScript ? function->nativeScript : function->script, statement);
        return;
    }
    VoScriptBlock* body = function->body();
    if (!body)
        return;

    // Arguments are copied before the body's locals are cleared: one of
    // them may be a local of this very function.
    NValue arguments[kCallArguments + 1] = {};
    // Slot 0 is the function, so arguments start at 1, and the arrays have one extra entry to let
    // the index equal the slot number.
    for (int k = 1; k <= kCallArguments; k++) {
        NValue* slot = statement->param(k);
        if (!slot || slot->isNone())
            continue;
        const NValue* value = script->resolve(slot, false);
        if (value)
            arguments[k] = *value;
    }
    body->clearLocals();
    VoScriptVariable* bound[kCallArguments + 1] = {};
    NValue previous[kCallArguments + 1] = {};
    for (int k = 1; k <= kCallArguments; k++) {
        NValue* formal = function->definingStatement->param(k);
        if (!formal || formal->kind != NVALUE_VARIABLE || !formal->pointer || arguments[k].isNone())
            continue;
        VoScriptVariable* local = formal->as<VoScriptVariable>();
        if (!local->value)
            continue;
        // What is saved is the value left after clearLocals, not the one from before the call.
        // Only formals recorded in bound are put back, so a formal without an argument is not
        // touched.
        previous[k] = *local->value;
        *local->value = arguments[k];
        bound[k] = local;
    }
    function->call(false, statement);
    for (int k = 1; k <= kCallArguments; k++)
        if (bound[k])
            *bound[k]->value = previous[k];
}

// The text goes through "%s" so that a percent sign in it is printed and not taken as a format.
void commandPrint(VoScript* script, VoScriptCommand* statement)
{
    const char* text = joinParamValues(script, statement, 0, 7, true);
    if (theEngine)
        theEngine->log("%s", text);
}
