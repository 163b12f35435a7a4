// The loops of the language: "do", "while", "for" and "for_each". Every
// loop counts its rounds so that a condition that never turns false ends
// with a report instead of hanging the game.

#include "VoScriptCommands.h"

#include "NTextParse.h"
#include "VoContent.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstdint>

namespace {
// Rounds of one run of a loop statement before it is stopped.
constexpr int64_t kLoopRoundsMax = 10000000;

// Loops open on this thread (the loader runs init blocks too), and whether
// one of them hit the cap: then every enclosing loop ends as well, or an
// endless outer loop would run the capped inner one for ever.
thread_local int tLoopDepth = 0;
thread_local bool tLoopStopped = false;

class LoopRun {
public:
    LoopRun(VoScript* script, VoScriptCommand* statement) : script(script), statement(statement) { tLoopDepth++; }
    ~LoopRun()
    {
        if (--tLoopDepth == 0)
            tLoopStopped = false;
    }
    LoopRun(const LoopRun&) = delete;
    LoopRun& operator=(const LoopRun&) = delete;

    // Called before each round; false when the loop must end.
    bool nextRound()
    {
        if (tLoopStopped)
            return false;
        if (++rounds <= kLoopRoundsMax)
            return true;
        tLoopStopped = true;
        VoScene* scene = script->scene;
        VoScript::reportTo(script->content, "Loop \"%s\" at line %d of script %s stopped after %lld rounds",
                           statement->row && statement->row->word ? statement->row->word : "", statement->line,
                           scene && scene->name ? scene->name : "", static_cast<long long>(kLoopRoundsMax));
        return false;
    }

private:
    VoScript* script;
    VoScriptCommand* statement;
    int64_t rounds = 0;
};

// A bound of "for": rounded half away from zero, the default for anything
// that is not a number.
int64_t loopBound(VoScript* script, VoScriptCommand* statement, int slot, int fallback)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->isNumber() ? roundToInt(v->number) : fallback;
}

// The loop variable is resolved again for every write: the block may move
// the storage it stands for (a dynamic property added next to it).
void writeLoopVariable(VoScript* script, VoScriptCommand* statement, const NValue& value)
{
    if (NValue* target = script->resolve(statement->param(0), true))
        *target = value;
}
}  // namespace

void commandDo(VoScript* script, VoScriptCommand* statement)
{
    statement->runBlockParam(script, 0, true);
}

// while p0 op p2 { block }: the comparison is evaluated before each round.
void commandWhile(VoScript* script, VoScriptCommand* statement)
{
    LoopRun run(script, statement);
    while (evaluateComparison(script, statement)) {
        if (!run.nextRound())
            return;
        statement->runBlockParam(script, 3, false);
    }
}

// for v start end step { block }: counted in 64 bits, so a bound near the
// int limit cannot overflow the counter; v gets its value back afterwards.
void commandFor(VoScript* script, VoScriptCommand* statement)
{
    const NValue* target = script->resolve(statement->param(0), true);
    if (!target)
        return;
    const NValue saved = *target;
    const int64_t start = loopBound(script, statement, 1, 1);
    const int64_t end = loopBound(script, statement, 2, 0);
    const int64_t step = loopBound(script, statement, 3, 1);
    if (step == 0)
        return;
    LoopRun run(script, statement);
    NValue current{};
    for (int64_t i = start; step > 0 ? i <= end : i >= end; i += step) {
        if (!run.nextRound())
            break;
        current.setNumber(static_cast<float>(i));
        writeLoopVariable(script, statement, current);
        statement->runBlockParam(script, 4, false);
    }
    writeLoopVariable(script, statement, saved);
}

// for_each v group-or-array { block }: members in member order, entries in
// index order (a hole gives none); v gets its value back afterwards.
void commandForEach(VoScript* script, VoScriptCommand* statement)
{
    if (!script->scene)
        return;
    const NValue* target = script->resolve(statement->param(0), true);
    const NValue* source = script->resolve(statement->param(1), false);
    if (!target || !source || !source->pointer)
        return;
    const NValue saved = *target;
    LoopRun run(script, statement);
    NValue current{};
    if (source->kind == NVALUE_GROUP) {
        NSceneGroup* group = source->as<NSceneGroup>();
        // The count is read again each round: a block that removes members
        // (the last moves into the gap) must not read past the end.
        for (int k = 0; k < group->members.count; k++) {
            if (!run.nextRound())
                break;
            current.setPointer(NVALUE_ELEMENT, group->members[k]);
            writeLoopVariable(script, statement, current);
            statement->runBlockParam(script, 2, false);
        }
    } else if (source->kind == NVALUE_ARRAY) {
        NValueArray* array = source->as<NValueArray>();
        for (int k = 0; k < array->count; k++) {
            if (!run.nextRound())
                break;
            const NValue* entry = (*array)[k];
            if (entry)
                current = *entry;
            else
                current.clear();
            writeLoopVariable(script, statement, current);
            statement->runBlockParam(script, 2, false);
        }
    }
    writeLoopVariable(script, statement, saved);
}
