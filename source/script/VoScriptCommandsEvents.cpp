// The event-handler statements. "on": the signal handler, whose block runs
// in every tick its signal is raised (busy or not, registration pass too,
// never in the hint pass).

#include "VoScriptCommands.h"

#include "NTextParse.h"
#include "VoContent.h"
#include "VoScript.h"

void commandOn(VoScript* script, VoScriptCommand* statement)
{
    if (script->content && script->content->hintPass)
        return;
    NValue* v = script->resolve(statement->param(0), false);
    if (!v || v->kind != NVALUE_SIGNAL || !v->pointer)
        return;
    VoScriptSignal* signal = v->as<VoScriptSignal>();
    if (!signal->raised)
        return;
    const NValue& active = signal->activeValue;
    if (!active.isNumber() || roundToInt(active.number) <= 0)
        return;
    // No task state changes: the block runs as a plain local frame.
    statement->runBlockParam(script, 1, true);
}
