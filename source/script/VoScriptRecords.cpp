// Script records: construction of functions, tasks and signals, their member
// table, the per-profile variable tables and the "_NN" array mirror.

#include "VoScriptRecords.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstring>

namespace {
// One table for the members of all three record kinds; each kind answers
// the rows it has.
const char* const kMemberNames[MEMBER_ROWS] = {
    "name", "scene", "is_defined", "element", "is_enabled", "is_completed", "active",
};

// Hands out the script's own selfValue by address, the same storage isRecordIdentity compares a
// scene value with. A record without a script has no scene value.
NValue* sceneValueOf(VoScript* script)
{
    return script ? &script->selfValue : nullptr;
}
}  // namespace

// The position in kMemberNames is the row, so that table and VoScriptMemberRow must keep the same
// order: "element" is found at 3, which is MEMBER_ELEMENT.
int16_t recordMemberRow(const char* name)
{
    if (!name)
        return -1;
    for (int16_t i = 0; i < MEMBER_ROWS; i++)
        if (std::strcmp(name, kMemberNames[i]) == 0)
            return i;
    return -1;
}

// The name is kept as a pointer, not copied, so it must outlive the record. selfValue points back
// at this object, so the record must not move in memory after init.
void VoScriptFunction::init(VoScript* owner, const char* internedName)
{
    script = owner;
    name = internedName;
    nameValue.setString(internedName);
    selfValue.setPointer(NVALUE_FUNCTION, this);
}

// Gives the storage itself, so a write through the result lands in the record. Null, for -1 or a
// row that functions lack, sends resolveProperty on to the named properties.
NValue* VoScriptFunction::memberAt(int row)
{
    switch (row) {
    case MEMBER_NAME: return &nameValue;
    case MEMBER_SCENE: return sceneValueOf(script);
    case MEMBER_IS_DEFINED: return &definedValue;
    default: return nullptr;
    }
}

void VoScriptTask::init(VoScript* owner, const char* internedName)
{
    script = owner;
    name = internedName;
    nameValue.setString(internedName);
    selfValue.setPointer(NVALUE_TASK, this);
}

NValue* VoScriptTask::memberAt(int row)
{
    switch (row) {
    case MEMBER_NAME: return &nameValue;
    case MEMBER_SCENE: return sceneValueOf(script);
    case MEMBER_ELEMENT: return &elementValue;
    case MEMBER_IS_ENABLED: return &enabledValue;
    case MEMBER_IS_COMPLETED: return &completedValue;
    default: return nullptr;
    }
}

void VoScriptSignal::init(VoScript* owner, const char* internedName)
{
    script = owner;
    name = internedName;
    nameValue.setString(internedName);
    selfValue.setPointer(NVALUE_SIGNAL, this);
    // Signals start out active. The flag is an ordinary value that scripts reach through the
    // "active" member.
    activeValue.setNumber(1);
}

NValue* VoScriptSignal::memberAt(int row)
{
    switch (row) {
    case MEMBER_NAME: return &nameValue;
    case MEMBER_SCENE: return sceneValueOf(script);
    case MEMBER_ACTIVE: return &activeValue;
    default: return nullptr;
    }
}

int arrayMirrorIndex(const char* name, int* baseLength)
{
    if (!name)
        return -1;
    const size_t n = std::strlen(name);
    // At least one character must remain as the base, so "_07" alone is a plain name.
    if (n <= 3)
        return -1;
    // For "#door_07", 8 characters long, s points at "_07", the base length is 5 and the result is
    // 7.
    const char* s = name + n - 3;
    if (s[0] != '_' || s[1] < '0' || s[1] > '9' || s[2] < '0' || s[2] > '9')
        return -1;
    if (baseLength)
        *baseLength = static_cast<int>(n - 3);
    return (s[1] - '0') * 10 + (s[2] - '0');
}

// Compares addresses, not contents: a copy of a self value kept in other storage has the same kind
// and pointer, yet gives false and may be retyped.
bool isRecordIdentity(const NValue* v)
{
    if (!v || !v->pointer)
        return false;
    switch (v->kind) {
    case NVALUE_ELEMENT: return &v->as<NSceneElement>()->selfValue == v;
    case NVALUE_GROUP: return &v->as<NSceneGroup>()->selfValue == v;
    case NVALUE_SCENE: {
        const VoScene* s = v->as<VoScene>();
        return s->script && &s->script->selfValue == v;
    }
    case NVALUE_FUNCTION: return &v->as<VoScriptFunction>()->selfValue == v;
    case NVALUE_TASK: return &v->as<VoScriptTask>()->selfValue == v;
    case NVALUE_SIGNAL: return &v->as<VoScriptSignal>()->selfValue == v;
    case NVALUE_OBJECT: return v->as<VoScriptObject>()->selfValue == v;
    default: return false;
    }
}

void mirrorIntoArray(VoScriptVariable* base, int index, NValue* value, NProducer<NValueArray>& arrays,
                     NProducer<NValue>& values)
{
    if (!base || !base->value || index < 0)
        return;
    if (isRecordIdentity(base->value)) {
        base->value = values.produce();
        base->value->clear();
    }
    // An array already there is kept with the elements mirrored earlier; any other content, such
    // as a number, is replaced.
    if (base->value->kind != NVALUE_ARRAY || !base->value->pointer)
        base->value->setPointer(NVALUE_ARRAY, arrays.produce());
    base->value->as<NValueArray>()->setAt(index, value);
}

VoScriptVariable* VoProfileVariables::findVariable(const char* text)
{
    if (!text || !theEngine || !content)
        return nullptr;
    const char* interned = theEngine->intern(text);
    if (VoScriptVariable* v = variables.find(interned))
        return v;
    VoScriptVariable* v = content->variablePool.produce();
    v->name = interned;
    v->value = values.produce();
    v->saved = 1;
    variables.append(v);

    int baseLength = 0;
    const int index = arrayMirrorIndex(interned, &baseLength);
    if (index < 0)
        return v;
    // Only the mirror is refused; the variable itself exists by now and is returned.
    if (baseLength > kMirrorBaseMax) {
        VoScript::reportTo(content, "Variable name too long for an array - %s", interned);
        return v;
    }
    char base[kMirrorBaseMax + 1];
    std::memcpy(base, interned, static_cast<size_t>(baseLength));
    base[baseLength] = 0;
    // The recursion ends because each base is three characters shorter. "#a_01_02" creates
    // "#a_01", which creates "#a": element 1 of "#a" is then the value of "#a_01", whose element 2
    // is this variable's value.
    mirrorIntoArray(findVariable(base), index, v->value, content->arrays, values);
    return v;
}

void VoProfileVariables::reset()
{
    if (name)
        name->clear();
    // Values are cleared in place and the records stay in the table, so slots already bound to
    // them keep pointing at live storage.
    for (VoScriptVariable* v : variables)
        if (v && v->value)
            v->value->clear();
}
