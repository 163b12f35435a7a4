// "group_add" and "group_remove": membership of an element in a group, the
// changed mark that puts the group into saved games, and the clipping of
// the members of a "crop_" group to the element that bears its name.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstring>

namespace {
NSceneElement* elementParam(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = script->resolve(statement->param(0), false);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

NSceneGroup* groupParam(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = script->resolve(statement->param(1), false);
    return v && v->kind == NVALUE_GROUP ? v->as<NSceneGroup>() : nullptr;
}

bool isCropGroup(const NSceneGroup* group)
{
    return group->name && std::strncmp(group->name, "crop_", 5) == 0;
}

int memberIndex(const NSceneGroup* group, const NSceneElement* element)
{
    for (int i = 0; i < group->members.count; i++)
        if (group->members[i] == element)
            return i;
    return -1;
}
}  // namespace

void commandGroupAdd(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* element = elementParam(script, statement);
    NSceneGroup* group = groupParam(script, statement);
    if (!element || !group)
        return;
    if (memberIndex(group, element) < 0) {
        group->changed = 1;
        group->members.append(element);
    }
    if (!isCropGroup(group) || !group->scene)
        return;
    if (NSceneElement* clip = group->scene->findElementInterned(group->name))
        element->clipElement = clip;
}

void commandGroupRemove(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* element = elementParam(script, statement);
    NSceneGroup* group = groupParam(script, statement);
    if (!element || !group)
        return;
    group->changed = 1;
    const int at = memberIndex(group, element);
    if (at < 0)
        return;
    group->members.swapRemove(at);
    if (isCropGroup(group))
        element->clipElement = nullptr;
}
