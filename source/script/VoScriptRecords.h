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
class VoScriptClosure;
struct VoScriptCommandInfo;

struct VoScriptVariable {
    const char* name;  // interned
    NValue* value;     // the storage
    uint8_t saved;     // written into saved games

    // The value (from version 10); VoScriptRecordsSave.cpp.
    bool serialize(class VoSaveArchive* archive);
};

using VoScriptVariableTable = NNamedArray<VoScriptVariable*>;

struct VoScriptParameter {
    NValue value;
};

// One statement: its command-table row and one slot per signature letter.
class VoSound;

struct VoScriptCommand {
    const VoScriptCommandInfo* row;
    VoScriptParameter* parameters;
    int32_t line;  // of its file, for run-time reports (0: not known)

    // Link pass: every unresolved word of the statement becomes a value.
    void link(VoScript* script);
    // A "fun" formal parameter becomes a reference to the body's local.
    void linkFormalParameter(VoScript* script, int slot);
    // Runs the block of a slot; a "B" slot is the local frame for the run
    // (its locals set to none first when clearLocals), a "b" slot runs in
    // the current frame.
    void runBlockParam(VoScript* script, int slot, bool clearLocals);
    // A closure of the block of a slot with the locals of this moment; null
    // for an empty block outside any task. The caller lists it.
    VoScriptClosure* makeClosure(VoScript* script, int slot, bool fx);
    // The slot's value, or null past the statement's slots.
    NValue* param(int slot);
    // The sound a sound slot plays: one of its variants at random (never
    // the last one chosen, when there are two or more), the sound itself
    // without variants, null for anything else.
    VoSound* pickSoundVariant(VoScript* script, int slot);
    // The signature letter of a slot (0 past the end).
    char letter(int slot) const;
    int parameterCount() const;
};

struct VoScriptBlock {
    NArray<VoScriptCommand*> statements;
    VoScriptVariableTable* locals = nullptr;  // only for a local frame
    // blockHasNoSoundCommand's answer, found once (-1: not asked yet).
    int8_t noSoundCommand = -1;

    // Load-time passes (the parser's file).
    void link(VoScript* script);
    void declare(VoScript* script, class VoScriptTask* task);
    void runInit(VoScript* script);
    // Run time: every statement once through its handler.
    void run(VoScript* script);
    // The per-tick sweep with its gating by kind, busy flag and passes.
    void runTick(VoScript* script);
    void clearLocals();
    // Holds every sound named anywhere in the block (nested blocks too).
    void preloadSounds(VoScript* script);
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

    // Runs the body as a local frame with the owning task current, or the
    // native callback of an undeclared function.
    void call(bool clearLocals, VoScriptCommand* statement);
    // Calls with value in the first formal parameter (restored afterwards).
    void callWithArgument(const NValue* value);
    // The body block of the "fun" statement, or null.
    VoScriptBlock* body() const;
    // The storage of formal parameter k (1 is the first), or null past the
    // ones the "fun" statement declares.
    NValue* formalValue(int k) const;
    // Formal parameters first, first + 1, ... take the numbers, as far as
    // they are declared (an event's type, place and the like).
    void setNumberArguments(const float* values, int count, int first = 1);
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

    // Settles the state after one of the task's event handlers ran.
    void endHandler();
    // The task block. A read block whose state or a sub-task state lies
    // outside the task machine's range is consumed, changes nothing and
    // sets damaged; false only when a record fails.
    bool serialize(class VoSaveArchive* archive, bool* damaged = nullptr);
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

// A deferred run of a block with the task of its moment and a copy of the
// locals of its frame. Owned by whoever lists it (a script's after- or
// wait-list, an animation, an effect); a non-fx closure holds its task
// open until it has run or is deleted.
class VoScriptClosure {
public:
    VoScriptClosure() = default;
    // Leaves the task's pending list, so that a closure dropped without
    // running (a replaced animation, an emptied queue) does not keep its
    // task from completing.
    virtual ~VoScriptClosure();
    VoScriptClosure(const VoScriptClosure&) = delete;
    VoScriptClosure& operator=(const VoScriptClosure&) = delete;

    void run();
    // Exchanges the captured values with the frame's current locals.
    void swapCapturedValues();
    // Leaves the task's pending list (kept idempotent).
    void detachFromTask();

    VoScript* script = nullptr;
    VoScriptCommand* statement = nullptr;
    VoScriptBlock* block = nullptr;
    class VoScriptTask* task = nullptr;
    VoScriptBlock* frame = nullptr;
    NArray<NValue> capturedValues;
    int32_t countdown = 0;
    class VoScriptSignal* waitedSignal = nullptr;
    uint8_t fx = 0;
};

// Ticks of a number of seconds (or any number to an integer), halves away
// from zero; NaN gives 0 and the int range clamps.
int32_t secondsToTicks(float seconds);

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
    // The profile block of the profile list (VoContentProfiles.cpp).
    bool serialize(class VoSaveArchive* archive);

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
// points its element index at value. A base bound to a record's own value
// (the variable of an element named like the array) gets fresh storage from
// values instead, so the record keeps its identity.
void mirrorIntoArray(VoScriptVariable* base, int index, NValue* value, NProducer<NValueArray>& arrays,
                     NProducer<NValue>& values);
// True when v is the self value of the record it refers to (an element's,
// a group's, a script's scene value ...): such storage is never retyped.
bool isRecordIdentity(const NValue* v);
