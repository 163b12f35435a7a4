// The save forms of a script's records: a kept variable's value and a task's
// block (state, "is_completed", "is_enabled", sub-task states by element).
// The scene block around them is VoScene::serialize (VoSceneSave.cpp).

#include "NSceneElement.h"
#include "VoSaveArchive.h"
#include "VoScriptRecords.h"

namespace {

// The task machine's states run 0 to 5; any other value drives it out of
// its table.
constexpr int32_t kStateFirst = 0;
constexpr int32_t kStateLast = 5;
// Sub-task counts above this are a damaged file, not a scene.
constexpr int32_t kSubTaskCountMax = 100000;

bool validState(int32_t state)
{
    return state >= kStateFirst && state <= kStateLast;
}

// A temporarily disabled task sits in state 1 while it waits; it is saved
// as the enabled state 2 it returns to.
int32_t savedState(const VoScriptTask* t)
{
    return t->temporarilyDisabled && t->state == 1 ? 2 : t->state;
}

}  // namespace

bool VoScriptVariable::serialize(VoSaveArchive* archive)
{
    if (!archive || !value)
        return false;
    return archive->version < 10 || archive->serializeValue(value);
}

bool VoScriptTask::serialize(VoSaveArchive* archive, bool* damaged)
{
    if (!archive)
        return false;
    if (archive->version < 10)
        return true;
    if (archive->writing) {
        int32_t s = savedState(this);
        if (!archive->serializeInt(&s))
            return false;
        if (archive->version > 17 && !archive->serializeValue(&completedValue))
            return false;
        if (archive->version > 36 && !archive->serializeValue(&enabledValue))
            return false;
        int32_t count = subTasks.count;
        if (!archive->serializeInt(&count))
            return false;
        for (VoScriptTask* sub : subTasks) {
            NSceneElement* bound = sub ? sub->element : nullptr;
            int32_t subState = sub ? savedState(sub) : 0;
            if (!archive->serializeElementRef(&bound) || !archive->serializeInt(&subState))
                return false;
        }
        return true;
    }
    // Read whole before anything changes: a block with a state out of range
    // is consumed and left unapplied, so the records after it still load.
    int32_t s = 0;
    NValue completed = completedValue, enabled = enabledValue;
    if (!archive->serializeInt(&s))
        return false;
    if (archive->version > 17 && !archive->serializeValue(&completed))
        return false;
    if (archive->version > 36 && !archive->serializeValue(&enabled))
        return false;
    int32_t count = 0;
    if (!archive->serializeInt(&count) || count < 0 || count > kSubTaskCountMax)
        return false;
    bool bad = !validState(s);
    NArray<NSceneElement*> boundElements;
    NArray<int32_t> states;
    for (int32_t i = 0; i < count; i++) {
        NSceneElement* bound = nullptr;
        int32_t subState = 0;
        if (!archive->serializeElementRef(&bound) || !archive->serializeInt(&subState))
            return false;
        bad = bad || !validState(subState);
        boundElements.append(bound);
        states.append(subState);
    }
    if (damaged)
        *damaged = bad;
    if (bad)
        return true;
    state = s;
    temporarilyDisabled = 0;
    completedValue = completed;
    enabledValue = enabled;
    for (int32_t i = 0; i < boundElements.count; i++) {
        if (!boundElements[i])
            continue;
        for (VoScriptTask* sub : subTasks) {
            if (sub && sub->element == boundElements[i]) {
                sub->state = states[i];
                sub->temporarilyDisabled = 0;
                break;
            }
        }
    }
    return true;
}
