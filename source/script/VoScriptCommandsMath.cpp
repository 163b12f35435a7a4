// Value arithmetic: the two-operand commands, the one-operand functions
// (each with the default its command gives a non-number), "set_random" and
// the small expressions of "math". Nothing is written when the target slot
// does not resolve for writing.

#include "VoScriptCommands.h"

#include "KRandomSource.h"
#include "NTextParse.h"
#include "VoScript.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
// "math": slots 1, 3, ... hold numbers, 2, 4, ... operator words.
constexpr int kMathNumbersMax = 10;

const NValue* readParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    return script->resolve(statement->param(slot), false);
}

float numberOr(const NValue* v, float fallback)
{
    return v && v->isNumber() ? v->number : fallback;
}

NValue* targetOf(VoScript* script, VoScriptCommand* statement)
{
    return script->resolve(statement->param(0), true);
}

// p0 = f(p1), with fallback for a p1 that is not a number.
template <float (*F)(float)>
void applyUnary(VoScript* script, VoScriptCommand* statement, float fallback)
{
    NValue* target = targetOf(script, statement);
    if (!target)
        return;
    target->setNumber(F(numberOr(readParam(script, statement, 1), fallback)));
}

float absolute(float v) { return std::fabs(v); }
float squareRoot(float v) { return std::sqrt(v); }
float sineDegrees(float v) { return std::sin(v * (1.0f / 180.0f) * kPi); }
float cosineDegrees(float v) { return std::cos(v * (1.0f / 180.0f) * kPi); }
float floorOf(float v) { return std::floor(v); }
float roundHalfAway(float v) { return std::round(v); }
}  // namespace

void commandSub(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (target)
        target->setNumber(numberOr(target, 0) - numberOr(readParam(script, statement, 1), 0));
}

void commandMul(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (target)
        target->setNumber(numberOr(target, 0) * numberOr(readParam(script, statement, 1), 0));
}

// A missing divisor counts as 1; a divisor of 0 makes the result 0 rather
// than an infinity that would spread into positions and saved games.
void commandDiv(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (!target)
        return;
    const float divisor = numberOr(readParam(script, statement, 1), 1);
    target->setNumber(divisor == 0 ? 0.0f : numberOr(target, 0) / divisor);
}

void commandAbs(VoScript* script, VoScriptCommand* statement) { applyUnary<absolute>(script, statement, 0); }
void commandSqrt(VoScript* script, VoScriptCommand* statement) { applyUnary<squareRoot>(script, statement, 0); }
void commandSin(VoScript* script, VoScriptCommand* statement) { applyUnary<sineDegrees>(script, statement, 0); }
void commandCos(VoScript* script, VoScriptCommand* statement) { applyUnary<cosineDegrees>(script, statement, 1); }
void commandFloor(VoScript* script, VoScriptCommand* statement) { applyUnary<floorOf>(script, statement, 1); }
void commandSetInt(VoScript* script, VoScriptCommand* statement) { applyUnary<roundHalfAway>(script, statement, 0); }

// atan y x, in degrees.
void commandAtan(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (!target)
        return;
    const float y = numberOr(readParam(script, statement, 1), 0);
    const float x = numberOr(readParam(script, statement, 2), 1);
    target->setNumber(std::atan2(y, x) * (1.0f / kPi) * 180.0f);
}

// An integer from low to high. The floor (not truncation toward zero) keeps
// a range below 0 inside itself: -3 to -1 gives -3, -2 and -1.
void commandSetRandom(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (!target)
        return;
    const double low = roundToInt(numberOr(readParam(script, statement, 1), 0));
    const double high = roundToInt(numberOr(readParam(script, statement, 2), 0));
    const double u = static_cast<double>(KRandomSource::next32()) * (1.0 / 4294967296.0);
    target->setNumber(static_cast<float>(std::floor(u * (high - low + 0.95) + low)));
}

// math v n1 op1 n2 op2 ... : "*", "/" and "%" bind tighter than "+" and "-",
// each level from left to right. A division or remainder by 0 gives 0.
void commandMath(VoScript* script, VoScriptCommand* statement)
{
    NValue* target = targetOf(script, statement);
    if (!target)
        return;
    float numbers[kMathNumbersMax];
    char operators[kMathNumbersMax - 1];
    int numberCount = 0;
    int operatorCount = 0;
    const int slots = statement->parameterCount();
    for (int slot = 1; slot < slots && numberCount < kMathNumbersMax; slot += 2) {
        const NValue* n = readParam(script, statement, slot);
        if (!n || !n->isNumber())
            break;
        numbers[numberCount++] = n->number;
        const NValue* op = slot + 1 < slots ? readParam(script, statement, slot + 1) : nullptr;
        if (!op || !op->isString() || !op->string || operatorCount >= kMathNumbersMax - 1)
            break;
        operators[operatorCount++] = op->string[0];
    }
    if (operatorCount == 0 || numberCount != operatorCount + 1)
        return;

    // First pass: each product, quotient or remainder replaces the number
    // after it, leaves 0 before it, and takes the additive operator last seen.
    char additive = '+';
    for (int i = 0; i < operatorCount; i++) {
        const float a = numbers[i];
        const float b = numbers[i + 1];
        switch (operators[i]) {
        case '+':
        case '-':
            additive = operators[i];
            continue;
        case '*':
            numbers[i + 1] = a * b;
            break;
        case '/':
            numbers[i + 1] = b == 0 ? 0.0f : a / b;
            break;
        case '%':
            numbers[i + 1] = b == 0 ? 0.0f : std::fmod(a, b);
            break;
        default:
            VoScript::reportTo(script->content, "Invalid math operand \"%c\"", operators[i]);
            return;
        }
        numbers[i] = 0;
        operators[i] = additive;
    }
    float result = numbers[0];
    for (int i = 0; i < operatorCount; i++)
        result = operators[i] == '-' ? result - numbers[i + 1] : result + numbers[i + 1];
    target->setNumber(result);
}
