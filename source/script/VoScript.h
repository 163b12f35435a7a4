// VoScript: the script context of one scene. It owns the scene's variables,
// functions, tasks, signals and script objects (found by interned name and
// created on a miss), turns script words into values at link time
// (parseReference, parseValue) and follows references at run time (resolve).
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NValue.h"
#include "VoScriptObject.h"
#include "VoScriptRecords.h"

class NBraceTokenizer;
class NSceneElement;
class VoContent;
class VoScene;
class VoSound;
struct VoScriptCommandInfo;

class VoScript {
public:
    // Services of other subsystems that the link pass asks; each may be left
    // unset, and then answers "absent".
    // game.cfg: the text of key and its number reading; false when absent.
    using GameConfigLookup = bool (*)(const char* key, const char** text, float* number);
    // True when the interned name is a command of the command table.
    using CommandNameCheck = bool (*)(const char* internedName);
    // The sound resource of a path, found or created, not acquired.
    using SoundLookup = VoSound* (*)(const char* path);
    // The name a resource prints with ("s'" + name).
    using ResourceName = const char* (*)(const VoSound* sound);
    static GameConfigLookup gameConfigLookup;  // engineGameConfig unless replaced
    static CommandNameCheck commandNameCheck;
    static SoundLookup soundLookup;
    static ResourceName resourceName;

    // The engine's "data/game.cfg".
    static bool engineGameConfig(const char* key, const char** text, float* number);

    // The sound side of held sounds, set by the sound resources; unset
    // hooks only keep the list.
    struct SoundHooks {
        // Acquired for playing and still locked (runtime loading leaves it).
        bool (*heldForPlaying)(VoSound* sound);
        // Acquires through the resource manager; forPlaying sets the
        // acquired-for-playing flag.
        void (*acquire)(VoSound* sound, bool forPlaying);
        // One lock less; unloads at 0 and clears the play state.
        void (*unlock)(VoSound* sound);
        // Releases through the resource manager (runtime: the
        // acquired-for-playing flag is cleared first).
        void (*release)(VoSound* sound, bool runtime);
    };
    static SoundHooks soundHooks;
    // The game's runtime-sound-loading setting; unset reads as off.
    static bool (*runtimeSoundLoading)();

    VoScript(VoContent* content, VoScene* scene);
    virtual ~VoScript();
    VoScript(const VoScript&) = delete;
    VoScript& operator=(const VoScript&) = delete;

    // Finders: the record of that name, created when missing.
    VoScriptVariable* findVariable(const char* name, NValue* storage = nullptr);
    VoScriptFunction* findFunction(const char* name);
    // The function of that name (made when missing) runs callback, with this
    // script, in place of a block.
    void bindNative(const char* name, VoScriptFunction::NativeCallback callback);
    VoScriptTask* findTask(const char* name);
    VoScriptSignal* findSignal(const char* name);
    VoScriptObject* createObject(const char* name);

    // Link time: one word of a parameter with signature letter, into out.
    void parseReference(char letter, const char* word, NValue* out);
    void parseValue(char letter, const char* word, NValue* out);
    // Run time: the storage the value stands for, or null.
    NValue* resolve(NValue* value, bool forWrite);

    // "Error in script %s, line %d: " or "Error: " and the message, to the
    // engine's message hook; sets the content's error flag.
    void reportError(const char* message, const char* name, int line);
    static void reportTo(VoContent* content, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- files and the parser ----
    // The scene's files into the top block: common_pre, the common scripts
    // of its kinds, its own "%s/%s.script", common_post.
    void loadSceneScripts();
    // One of the common files every scene loads (a constant path); a file
    // missing once is not looked for again in this content.
    void loadSharedFile(const char* constantPath, const char* name);
    // A whole file parsed into block; false (and no report) when unreadable.
    bool loadFile(const char* path, VoScriptBlock* block, const char* name);
    // With front set each top-level statement goes to the block's front.
    void parseText(const char* text, VoScriptBlock* block, const char* name, bool front);
    // The statement loop; returns how it ended (closed, end of text, stopped).
    int parseBlock(NBraceTokenizer& tokens, VoScriptBlock* block, const char* name, bool nested, bool front);
    // Load-time passes, once per scene script after every scene is loaded.
    void linkAndDeclare();
    void runInitBlocks();
    VoScriptCommand* newStatement(const VoScriptCommandInfo* row);
    VoScriptBlock* newBlock(bool withLocals);
    // Declaration of one "fun" (in task, or at the top level with null) and
    // of one top-level "task" or "action" statement.
    void declareFunction(VoScriptCommand* statement, VoScriptTask* task);
    void declareTask(VoScriptCommand* statement);
    // Copies parsed statements (nested blocks too) into block.
    void cloneStatements(const VoScriptBlock* source, VoScriptBlock* block, bool front);

    // ---- the per-tick passes, in this order ----
    void tickAfterClosures();
    void tickSignals();
    void tickWaitClosures();
    void runTopBlock();
    void resetSignals();
    // Runs every pending after-closure, shortest countdown first (the scene
    // is left).
    void flushAfterClosures();
    // The content's current task and the root variables "#@" and "#$".
    void setCurrentTask(VoScriptTask* task);
    // A task or action statement of a sweep.
    void sweepTask(VoScriptCommand* statement);
    // "##show_hint" of this (root) script.
    NValue* showHintValue();

    // ---- held sounds ----
    void holdSound(VoSound* sound);
    void releaseSound(VoSound* sound);
    void releaseSounds();
    // The game's setting, or "#runtime_loading" exactly 1.
    bool runtimeLoading();

    // A new value (none) from the scene's value pool.
    NValue* newValue();
    // Arrays: the content's pool (it outlives every script of the content and
    // is used by one thread at a time), this script's own without a content.
    NProducer<NValueArray>& arrays();
    // The script of the content's root scene ("game"); this one without.
    VoScript* rootScript();

    VoContent* content = nullptr;
    VoScene* scene = nullptr;
    NValue selfValue{};
    VoScriptCommand* currentStatement = nullptr;
    VoScriptBlock topBlock;
    NArray<VoScriptClosure*> afterClosures;
    NArray<VoScriptClosure*> waitClosures;
    VoScriptVariableTable variables;
    NNamedArray<VoScriptFunction*> functions;
    NNamedArray<VoScriptTask*> tasks;
    NNamedArray<VoScriptSignal*> signals;
    NNamedArray<VoScriptObject*> objects;
    VoScriptFunction* escapeFunction = nullptr;
    VoScriptFunction* dummyClickFunction = nullptr;

    NProducer<VoScriptObject> objectPool;
    NProducer<VoScriptCommand> statementPool;
    NProducer<VoScriptParameter> parameterPool;
    NProducer<VoScriptBlock> blockPool;
    NProducer<VoScriptVariableTable> localTablePool;
    NProducer<VoScriptVariable> variablePool;
    NProducer<VoScriptFunction> functionPool;
    NProducer<VoScriptTask> taskPool;
    NProducer<VoScriptSignal> signalPool;
    NProducer<NValueIndexing> indexingPool;
    NProducer<NValueProperty> propertyPool;
    NProducer<NValueSceneObject> sceneObjectPool;
    NProducer<NValueArray> arrayPool;

    NArray<VoSound*> heldSounds;

private:
    class RunList;
    void placeStatement(VoScriptBlock* block, VoScriptCommand* statement, bool front);
    VoScriptBlock* cloneBlock(const VoScriptBlock* source);
    bool loadFileInto(const char* path, VoScriptBlock* block, const char* name, bool front);
    int parseParameters(NBraceTokenizer& tokens, VoScriptCommand* statement, const char* name);
    void includeFile(VoScriptCommand* statement, VoScriptBlock* block, const char* name, bool front, int line);
    void setLoadScene(VoScene* loading);
    void defineFunction(VoScriptFunction* function, VoScriptCommand* statement, VoScriptTask* task);
    void addSubTask(VoScriptTask* task, NSceneElement* element, VoScriptBlock* body);
    NValue* rootVariableValue(NValue** cache, const char* name);

    int includeDepth = 0;
    // Blocks open around the one being parsed (includes inside them count on).
    int blockDepth = 0;
    // Above 0 while the block of a dropped line is parsed: that line has had
    // its report (or is silent), its contents give none.
    int droppedDepth = 0;
    void parseError(const char* message, const char* name, int line);
    // The closures one pass runs (kept, so the passes allocate nothing).
    NArray<VoScriptClosure*> runList;
    bool runListInUse = false;
    // Cells of root variables the passes write, found once.
    NValue* currentTaskCell = nullptr;
    NValue* currentElementCell = nullptr;
    NValue* showHintCell = nullptr;

    void parseSpan(char letter, const char* word, int length, NValue* out);
    void parseLeaf(char letter, const char* word, int length, NValue* out);
    bool parseProperty(char letter, const char* word, int length, int dot, NValue* out);
    bool parseIndexing(char letter, const char* word, int length, int close, NValue* out);
    bool parseSceneObject(char letter, const char* word, int length, int colons, NValue* out);
    void parseVariable(const char* word, NValue* out);
    void parseGameConfig(const char* key, NValue* out);
    void parseProfileVariable(const char* name, NValue* out);
    VoScript* qualifiedScript(const char* word, const char** name, bool* missing);
    VoScene* qualifiedScene(const char* word, const char** name, bool* missing);

    NValue* resolveIndexing(NValueIndexing* indexing, bool forWrite);
    NValue* resolveProperty(NValueProperty* property, bool forWrite);
    NValue* resolveSceneObject(NValueSceneObject* object, bool forWrite);

    // Values when the script has no scene.
    NProducer<NValue> ownValues;
};
