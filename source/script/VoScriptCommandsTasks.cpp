// The task-state commands "enable", "disable" and "complete": the task named
// (else the current one), or its sub-task bound to the element named, takes
// the new state with its "is_enabled" / "is_completed" values.

#include "VoScriptCommands.h"

#include "VoContent.h"
#include "VoScript.h"

namespace {
void setTaskState(VoScript* script, VoScriptCommand* statement, int32_t state)
{
    NValue* v = script->resolve(statement->param(0), false);
    VoScriptTask* task = v && v->kind == NVALUE_TASK && v->pointer ? v->as<VoScriptTask>()
                         : script->content                          ? script->content->currentTask
                                                                    : nullptr;
    if (!task)
        return;
    NValue* e = script->resolve(statement->param(1), false);
    if (e && e->kind == NVALUE_ELEMENT && e->pointer) {
        for (VoScriptTask* sub : task->subTasks) {
            if (sub && sub->element == e->pointer) {
                task = sub;
                break;
            }
        }
    }
    task->state = state;
    if (state == 4)
        task->completedValue.setNumber(1);
    task->enabledValue.setNumber(state == 2 ? 1 : 0);
}
}  // namespace

void commandDisable(VoScript* script, VoScriptCommand* statement)
{
    setTaskState(script, statement, 1);
}

void commandEnable(VoScript* script, VoScriptCommand* statement)
{
    setTaskState(script, statement, 2);
}

void commandComplete(VoScript* script, VoScriptCommand* statement)
{
    setTaskState(script, statement, 4);
}
