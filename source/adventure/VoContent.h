// VoContent: one loaded game content, the hub of its scenes, inventory items
// and script state. This holds the scene and item registry, the script
// execution state that references read, and the per-profile variables.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NValue.h"
#include "VoScriptIncludeCache.h"
#include "VoScriptRecords.h"

class VoConfiguration;
class VoEngine;
class VoInventoryItem;
class VoScene;
class VoScript;
class VoScriptFunction;
struct KCursor;

// One parameter slot that names a "#&" variable, re-pointed when another
// profile is selected.
struct VoProfileBinding {
    const char* name;  // interned
    NValue* slot;
};

class VoContent {
public:
    static constexpr int kProfileTables = 11;  // 0: no profile, 1 to 10

    VoContent(VoEngine* owner, const char* contentFolder, const char* contentName);
    ~VoContent();
    VoContent(const VoContent&) = delete;
    VoContent& operator=(const VoContent&) = delete;

    // Lookups by interned pointer; the text is not interned for the lookup,
    // so a name never interned finds nothing.
    VoScene* findScene(const char* sceneName);
    VoInventoryItem* findInventoryItem(const char* itemName);

    // Takes ownership; the first scene named "game" becomes the root scene.
    VoScene* addScene(VoScene* scene);
    VoInventoryItem* addItem(VoInventoryItem* item);

    // ---- start, scene list and system scenes ----
    // Builds and starts the content; the loading percentage ends at 100.
    void start();
    void loadSceneList();
    // A scene made by the factory, named, given its kind and appended.
    VoScene* createScene(const char* folderPath, VoScene* parentScene, const char* sceneName, int systemFlag);
    void findSystemScenes();
    void initScenes();
    void bindScriptVariables();
    void bindTextVariables();
    void checkDuplicateNames();
    void openSystemScenes();
    void closeSystemScenes();

    // ---- scenes ----
    // Makes scene the main scene at once (entering it); a null scene takes
    // game.cfg "startup".
    void gotoScene(VoScene* scene);
    void setCurrentScene(VoScene* scene);

    // ---- the tick and drawing ----
    void update();
    void updateOneTick();
    void tick();
    void updateActiveScene();
    using ScriptPass = void (VoScript::*)();
    void runScriptPass(ScriptPass pass);
    void updateScenes();
    void draw();
    bool isPaused() const;

    // Points every recorded "#&" slot at the variable of its name in the
    // table of profile (table 0 when none is selected; a number outside
    // 0 to 10 leaves them none).
    void bindProfileVariables(int profile);

    const char* name = nullptr;
    const char* folder = nullptr;
    VoEngine* engine = nullptr;
    VoScene* rootScene = nullptr;
    NNamedArray<VoScene*> scenes;
    NNamedArray<VoInventoryItem*> items;

    // Script execution state.
    VoScene* currentScene = nullptr;
    VoScriptTask* currentTask = nullptr;
    VoScriptBlock* currentFrame = nullptr;  // the current local frame
    bool errorFlag = false;
    // ---- script run-time state (script execution; added with it) ----
    int32_t busyCount = 0;       // gathered during a tick
    int32_t holdCount = 0;       // work a scene switch waits for
    int32_t completedTasks = 0;  // tasks in state 4 at the signal reset
    bool busy = false;           // busyCount of the tick before was above 0
    bool registrationPass = false;
    bool hintPass = false;
    VoScriptIncludeCache includeCache;  // included files, parsed once
    // ---- end of script run-time state ----

    // ---- scenes and state of the running content ----
    VoScene* mainScene = nullptr;
    VoScene* activeScene = nullptr;
    VoScene* hudScene = nullptr;
    VoScene* overHudScene = nullptr;
    VoScene* systemMessagesScene = nullptr;
    VoScene* journalScene = nullptr;
    VoScene* particlesScene = nullptr;
    VoScene* inventoryScene = nullptr;
    VoScene* imagesScene = nullptr;
    VoScene* pointersScene = nullptr;
    bool systemScenesOpen = false;
    VoConfiguration* sceneList = nullptr;
    // Transition state: 2 is the switch point of a fade.
    int transitionState = 0;
    float fadeAlpha = 1;
    bool blocked = false;
    int32_t transitionBusy = 0;
    bool singleTick = false;
    long long tickCounter = 0;
    double clockMs = 0;
    // Cursors "cursors\pointer_%.2d.cur" (null when missing).
    KCursor* cursors[16] = {};
    // Value cells of the root script.
    NValue* activeSceneCell = nullptr;
    NValue* mainSceneCell = nullptr;
    NValue* rootSceneCell = nullptr;
    NValue* pausedCell = nullptr;
    NValue* inventorySceneCell = nullptr;
    NValue* profileIndexCell = nullptr;
    VoScriptFunction* forcedFullscreenFunction = nullptr;

    // Script storage.
    NProducer<NValue> values;
    VoProfileVariables profileTables[kProfileTables];
    NArray<VoProfileBinding> profileBindings;
    // Pools that the whole content shares: arrays (indexed writes and the
    // "_NN" mirror) and the records of the profile tables. One per content,
    // so the loader thread building the next content never shares them with
    // the main thread running this one.
    NProducer<NValueArray> arrays;
    NProducer<VoScriptVariable> variablePool;
};
