// The script-object commands: "dump" to the log, "obj_to_store" and
// "store_to_obj" between an object and its XML store (the state folder, or
// the scene's folder when the third parameter is 1), and "reset_obj".

#include "VoScriptCommands.h"

#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptObject.h"

namespace {
VoScriptObject* objectParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_OBJECT ? v->as<VoScriptObject>() : nullptr;
}

const char* textParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_STRING ? v->string : nullptr;
}

// The folder a store command names: the scene's folder for the number 1,
// else empty (the state folder).
const char* storeFolder(VoScript* script, VoScriptCommand* statement)
{
    NValue* v = script->resolve(statement->param(2), false);
    const bool sceneFolder = v && v->isNumber() && v->number == 1.0f;
    if (!sceneFolder || !script->scene || !script->scene->folder)
        return "";
    return script->scene->folder;
}
}  // namespace

void commandDump(VoScript* script, VoScriptCommand* statement)
{
    if (VoScriptObject* o = objectParam(script, statement, 0))
        o->dump();
}

void commandObjToStore(VoScript* script, VoScriptCommand* statement)
{
    VoScriptObject* o = objectParam(script, statement, 0);
    const char* store = textParam(script, statement, 1);
    if (o && store)
        o->saveToStore(store, storeFolder(script, statement));
}

void commandStoreToObj(VoScript* script, VoScriptCommand* statement)
{
    VoScriptObject* o = objectParam(script, statement, 0);
    const char* store = textParam(script, statement, 1);
    if (o && store)
        o->loadFromStore(store, storeFolder(script, statement));
}

void commandResetObj(VoScript* script, VoScriptCommand* statement)
{
    if (VoScriptObject* o = objectParam(script, statement, 0))
        o->reset();
}
