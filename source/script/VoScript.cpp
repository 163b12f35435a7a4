// The script context: construction, the record finders (which create on a
// miss) and error reports. Words and references are in VoScriptReferences.cpp.

#include "VoScript.h"

#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds and tears down one script context and answers requests for its named records. A finder
// turns the text into an interned pointer, searches its table, and on a miss takes a record from a
// pool and appends it, so a later request for that name reaches the same record. Values come from
// the scene's pool when there is a scene, otherwise from the script's own. Without an engine no
// text can be interned: variables and objects then come back null, while functions, tasks and
// signals come out nameless. Error reports flag the content and go to the engine's log.
VoScript::GameConfigLookup VoScript::gameConfigLookup = &VoScript::engineGameConfig;
VoScript::CommandNameCheck VoScript::commandNameCheck = nullptr;
VoScript::SoundLookup VoScript::soundLookup = nullptr;
VoScript::ResourceName VoScript::resourceName = nullptr;

// Both outputs are written only on success; on false the caller's variables keep what they held.
bool VoScript::engineGameConfig(const char* key, const char** text, float* number)
{
    if (!theEngine || !theEngine->gameConfig)
        return false;
    const VoConfigurationValue* v = theEngine->gameConfig->find(key);
    if (!v)
        return false;
    *text = v->getText();
    *number = v->number;
    return true;
}

VoScript::VoScript(VoContent* owner, VoScene* ownerScene) : content(owner), scene(ownerScene)
{
    variables.setGrowBy(50);
    functions.setGrowBy(50);
    tasks.setGrowBy(50);
    signals.setGrowBy(10);
    objects.setGrowBy(10);
    selfValue.setPointer(NVALUE_SCENE, scene);
    if (!theEngine)
        return;
    // The variable takes selfValue itself as its storage, so the two cannot drift apart and no
    // pool value is used.
    findVariable("#scene", &selfValue);
    // A miss creates the record, so with an engine both pointers are set from here on, and a later
    // findFunction of the same name returns this very record.
    escapeFunction = findFunction("on_escape");
    dummyClickFunction = findFunction("on_dummy_click");
}

// Records and compound values die with their pools; the closures are owned
// by the two lists.
VoScript::~VoScript()
{
    // Closures held elsewhere (another script's lists, an element's
    // animation) must not reach tasks that die with these pools.
    for (VoScriptTask* task : tasks) {
        if (!task)
            continue;
        for (VoScriptTask* sub : task->subTasks) {
            if (!sub)
                continue;
            for (VoScriptClosure* c : sub->pendingClosures)
                if (c)
                    c->task = nullptr;
            // Only the references are dropped here; deleting closures is left to the lists that
            // own them.
            sub->pendingClosures.count = 0;
        }
        for (VoScriptClosure* c : task->pendingClosures)
            if (c)
                c->task = nullptr;
        task->pendingClosures.count = 0;
    }
    afterClosures.deleteAll();
    waitClosures.deleteAll();
    // The held sounds are released with the scene's resources, not here.
    heldSounds.count = 0;
}

NValue* VoScript::newValue()
{
    NValue* v = scene ? scene->valuePool.produce() : ownValues.produce();
    v->clear();
    return v;
}

NProducer<NValueArray>& VoScript::arrays()
{
    return content ? content->arrays : arrayPool;
}

VoScript* VoScript::rootScript()
{
    if (content && content->rootScene && content->rootScene->script)
        return content->rootScene->script;
    return this;
}

// The storage argument counts only when the variable is created; on a hit the existing value stays
// in place.
VoScriptVariable* VoScript::findVariable(const char* text, NValue* storage)
{
    if (!text || !theEngine)
        return nullptr;
    const char* name = theEngine->intern(text);
    VoScriptVariableTable* table = &variables;
    // A leading '%' selects the locals of the content's current frame. With no frame or no locals
    // the answer is null, with no fallback to the scene's variables.
    if (name[0] == '%') {
        VoScriptBlock* frame = content ? content->currentFrame : nullptr;
        if (!frame || !frame->locals)
            return nullptr;
        table = frame->locals;
    }
    if (VoScriptVariable* v = table->find(name))
        return v;

    VoScriptVariable* v = variablePool.produce();
    v->name = name;
    v->value = storage ? storage : newValue();
    v->saved = 1;
    table->append(v);

    int baseLength = 0;
    const int index = arrayMirrorIndex(name, &baseLength);
    if (index < 0)
        return v;
    // The variable is already in its table at this point, so a base name over the limit costs only
    // the array mirror.
    if (baseLength > kMirrorBaseMax) {
        reportTo(content, "Variable name too long for an array - %s", name);
        return v;
    }
    char base[kMirrorBaseMax + 1];
    std::memcpy(base, name, static_cast<size_t>(baseLength));
    base[baseLength] = 0;
    // The recursive call creates the base variable if needed, in the same table, because the
    // copied base keeps any leading '%'. The value pool passed here is the one newValue draws
    // from.
    mirrorIntoArray(findVariable(base), index, v->value, arrays(), scene ? scene->valuePool : ownValues);
    return v;
}

namespace {
// Find-or-create over one table of named records; a null name makes a new
// nameless record every time.
template <typename R>
R* findOrCreate(VoScript* script, NNamedArray<R*>& table, NProducer<R>& pool, const char* text)
{
    const char* name = text && theEngine ? theEngine->intern(text) : nullptr;
    if (name)
        if (R* r = table.find(name))
            return r;
    R* r = pool.produce();
    r->init(script, name);
    table.append(r);
    return r;
}
}  // namespace

VoScriptFunction* VoScript::findFunction(const char* name)
{
    return findOrCreate(this, functions, functionPool, name);
}

void VoScript::bindNative(const char* name, VoScriptFunction::NativeCallback callback)
{
    VoScriptFunction* f = findFunction(name);
    if (!f)
        return;
    f->nativeCallback = callback;
    f->nativeScript = this;
}

VoScriptTask* VoScript::findTask(const char* name)
{
    return findOrCreate(this, tasks, taskPool, name);
}

VoScriptSignal* VoScript::findSignal(const char* name)
{
    return findOrCreate(this, signals, signalPool, name);
}

VoScriptObject* VoScript::createObject(const char* text)
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    char generated[11];
    // The buffer holds 2 prefix characters, 8 random ones out of 62 (10 digits and 2 times 26
    // letters) and the ending zero, 11 in all.
    if ((!text || !*text) && theEngine) {
        // A generated name that happens to name an object already is drawn
        // again: an empty name always makes a new object.
        for (int attempt = 0; attempt < 16; attempt++) {
            generated[0] = 'o';
            generated[1] = '_';
            for (int i = 0; i < 8; i++)
                generated[2 + i] = kAlphabet[std::rand() % 62];
            generated[10] = 0;
            VoStringTable::VoStringTableEntry* e = theEngine->findString(generated);
            // Object names are interned, so a text the engine does not hold yet cannot belong to
            // an object.
            if (!e || !objects.find(e->string))
                break;
        }
        text = generated;
    }
    const char* name = theEngine ? theEngine->intern(text) : nullptr;
    if (!name) {
        reportTo(content, "Cannot create name for script object");
        return nullptr;
    }
    if (VoScriptObject* o = objects.find(name))
        return o;
    VoScriptObject* o = objectPool.produce();
    o->name = name;
    o->ownerScript = this;
    o->selfValue = newValue();
    o->selfValue->setPointer(NVALUE_OBJECT, o);
    objects.append(o);
    return o;
}

void VoScript::reportError(const char* message, const char* name, int line)
{
    // The flag is set before the engine test, so an error is recorded even when there is no log to
    // write to.
    if (content)
        content->errorFlag = true;
    if (!theEngine)
        return;
    if (line >= 1)
        theEngine->log("Error in script %s, line %d: %s", name ? name : "<console>", line, message ? message : "");
    else
        theEngine->log("Error: %s", message ? message : "");
}

void VoScript::reportTo(VoContent* owner, const char* format, ...)
{
    char message[1200];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 1199 characters and still ends in a zero.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (owner)
        owner->errorFlag = true;
    if (theEngine)
        theEngine->log("Error: %s", message);
}
