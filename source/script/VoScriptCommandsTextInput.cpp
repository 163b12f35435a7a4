// "set_input_text": a text box's text set by the script (a remembered name
// shown again), with the focus given to the box and its "#<name>" variable
// set at once rather than waiting for the box's next tick.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptRecords.h"
#include "VoTextInput.h"

#include <cstdio>

void commandSetInputText(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = script->resolve(statement->param(0), false);
    NSceneElement* element = v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
    if (!element)
        return;
    element->saveFlag = 1;
    VoTextInput* box = element->textInput;
    if (!box)
        return;
    box->setText(joinParamValues(script, statement, 1, 8, false));
    box->focus();
    VoScript* owner = element->scene && element->scene->script ? element->scene->script : script;
    char name[300];
    std::snprintf(name, sizeof name, "#%s", element->name ? element->name : "");
    VoScriptVariable* variable = owner->findVariable(name);
    if (variable && variable->value && theEngine)
        variable->value->setString(theEngine->intern(box->text));
}
