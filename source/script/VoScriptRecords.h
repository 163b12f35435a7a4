// The named records of a script context: variables, statements and blocks,
// functions, tasks, signals, and the per-profile variable tables. They come
// from their script's (or content's) pools and die with them.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>

class NSceneElement;
class VoContent;
class VoScript;
struct VoScriptClosure;
struct VoScriptCommandInfo;

struct VoScriptVariable {
    const char* name;  // interned
    NValue* value;     // the storage
    uint8_t saved;     // written into saved games
};

using VoScriptVariableTable = NNamedArray<VoScriptVariable*>;

struct VoScriptParameter {
    NValue value;
};

// One statement: its command-table row and one slot per signature letter.
struct VoScriptCommand {
    const VoScriptCommandInfo* row;
    VoScriptParameter* parameters;
};

struct VoScriptBlock {
    NArray<VoScriptCommand*> statements;
    VoScriptVariableTable* locals = nullptr;  // only for a local frame
};

// The members that a property word reaches on a function, task or signal
// before their named properties, as rows of one shared table.
enum VoScriptMemberRow : int16_t {
    MEMBER_NAME,
    MEMBER_SCENE,
    MEMBER_IS_DEFINED,
    MEMBER_ELEMENT,
    MEMBER_IS_ENABLED,
    MEMBER_IS_COMPLETED,
    MEMBER_ACTIVE,
    MEMBER_ROWS
};
// The row of a member name (compared as text, done once per linked word);
// -1 when it is no member name.
int16_t recordMemberRow(const char* name);

class VoScriptFunction {
public:
    using NativeCallback = void (*)(VoScript* script, VoScriptCommand* statement);

    VoScriptFunction() = default;
    virtual ~VoScriptFunction() = default;

    void init(VoScript* owner, const char* internedName);
    NValue* findMember(const char* name) { return memberAt(recordMemberRow(name)); }
    NValue* memberAt(int row);

    const char* name = nullptr;
    VoScript* script = nullptr;
    NValue nameValue{};
    NValue selfValue{};
    class VoScriptTask* owningTask = nullptr;
    VoScriptCommand* definingStatement = nullptr;
    NValue definedValue{};
    NativeCallback nativeCallback = nullptr;
    VoScript* nativeScript = nullptr;
    NPropertiesArray properties;
};

class VoScriptTask {
public:
    VoScriptTask() = default;
    virtual ~VoScriptTask() = default;

    void init(VoScript* owner, const char* internedName);
    NValue* findMember(const char* name) { return memberAt(recordMemberRow(name)); }
    NValue* memberAt(int row);

    const char* name = nullptr;
    VoScript* script = nullptr;
    NValue nameValue{};
    NValue selfValue{};
    NSceneElement* element = nullptr;
    NValue elementValue{};
    int32_t isTask = 0;
    int32_t state = 0;
    NValue enabledValue{};
    NValue completedValue{};
    uint8_t temporarilyDisabled = 0;
    NArray<VoScriptTask*> subTasks;
    VoScriptCommand* definingStatement = nullptr;
    NArray<VoScriptClosure*> pendingClosures;
    NPropertiesArray properties;
};

class VoScriptSignal {
public:
    VoScriptSignal() = default;
    virtual ~VoScriptSignal() = default;

    void init(VoScript* owner, const char* internedName);
    NValue* findMember(const char* name) { return memberAt(recordMemberRow(name)); }
    NValue* memberAt(int row);

    const char* name = nullptr;
    VoScript* script = nullptr;
    NValue nameValue{};
    NValue selfValue{};
    uint8_t raised = 0;
    uint8_t raisePending = 0;
    uint8_t waited = 0;
    int32_t countdown = 0;
    NValue activeValue{};
    NPropertiesArray properties;
};

// The "#&" variables of one player profile. Records and mirror arrays come
// from the owning content's pools, values from the table's own pool.
class VoProfileVariables {
public:
    VoProfileVariables() = default;
    virtual ~VoProfileVariables() = default;
    VoProfileVariables(const VoProfileVariables&) = delete;
    VoProfileVariables& operator=(const VoProfileVariables&) = delete;

    VoScriptVariable* findVariable(const char* name);
    void reset();

    VoContent* content = nullptr;
    NProducer<NValue> values;
    NValue* name = nullptr;
    VoScriptVariableTable variables;
};

// The "_NN" array mirror: a name longer than three characters ending in "_"
// and two digits names element NN of the array variable without the suffix.
// Returns NN and the base length, or -1.
int arrayMirrorIndex(const char* name, int* baseLength);
// The longest base a mirror is made for; longer names are refused a mirror.
constexpr int kMirrorBaseMax = 63;
// Makes base's value an array (a new one from arrays when it holds none) and
// points its element index at value.
void mirrorIntoArray(VoScriptVariable* base, int index, NValue* value, NProducer<NValueArray>& arrays);
