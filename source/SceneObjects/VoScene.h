// VoScene: one scene of a content (location, zoom zone, hidden-object or
// mini-game scene, system layer) with its elements, groups, tracks, effects,
// camera, named properties, pools and its own script context. Scene kinds
// derive from it and override its 29 virtual operations.
#pragma once

#include "KVector2.h"
#include "NArray.h"
#include "NProducer.h"
#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>

class NSceneElement;
class NSceneElementProperty;
class VoAnimatedImage;
class VoContent;
class VoCustomImage;
class VoDrawableImage;
class VoEffect;
class VoInventoryItem;
class VoSaveArchive;
class VoScene;
class VoSceneCamera;
class VoSceneImage;
class VoScript;
class VoScriptFunction;
struct NSceneElementHotspot;
struct VoSceneElementHoInfo;

// A named set of elements of a scene; the scene's own element list is its
// main group "*".
class NSceneGroup {
public:
    NSceneGroup() = default;
    virtual ~NSceneGroup() = default;
    NSceneGroup(const NSceneGroup&) = delete;
    NSceneGroup& operator=(const NSceneGroup&) = delete;

    void init(VoScene* owner, const char* groupName);

    const char* name = nullptr;  // interned
    VoScene* scene = nullptr;
    NValue selfValue{};
    NArray<NSceneElement*> members;
    uint8_t changed = 0;
    int32_t animationStart = 0;
    int32_t animationEnd = 0;
};

class VoScene {
public:
    explicit VoScene(VoContent* owner);
    virtual ~VoScene();
    VoScene(const VoScene&) = delete;
    VoScene& operator=(const VoScene&) = delete;

    // ---- the virtual operations, in slot order ----
    // Published properties ("name", "local_name", "parent_scene",
    // "main_group", and the camera's "scale", "x", "y"); null otherwise.
    virtual NValue* getProperty(const char* name);
    virtual void load();
    virtual void onStartup() {}
    virtual void init();
    virtual void onStarted() {}
    virtual void arrange() {}
    virtual void openResources();
    virtual void releaseResources();
    virtual void acquireOnOpen();
    virtual void releaseOnClose();
    virtual void reservedHook(int) {}
    virtual void update();
    virtual void sortByDepth();
    virtual void sortByArea();
    // The input pass of this tick; true when the scene found something under
    // the pointer or took the click (VoSceneInput.cpp).
    virtual bool runScripts();
    virtual void markHintTargets();
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onLeave();
    virtual void onOpen();
    virtual void onOpened();
    virtual void onClose();
    virtual void onClosed();
    virtual void drawHud();
    // The item of that name: a scene with a parent asks it, a top scene the
    // content.
    virtual VoInventoryItem* findInventoryItem(const char* name);
    // Draws the group's members (null: the main group), last first.
    virtual void draw(float alpha, NSceneGroup* group, bool setView);
    // The scene block of a saved game (VoSceneSave.cpp).
    virtual bool serialize(VoSaveArchive* archive);

    // ---- lookups ----
    // Names are looked up in the string table without interning: a text
    // never interned finds nothing.
    NSceneElement* findElement(const char* name);
    NSceneGroup* findGroup(const char* name);
    // The same by an interned pointer, without the table lookup.
    NSceneElement* findElementInterned(const char* name);
    NSceneGroup* findGroupInterned(const char* name);

    // Sets the interned name and its published value.
    void setName(const char* text);
    // A new element of the element pool, appended to the element list.
    NSceneElement* addElement(const char* elementName);
    // A new group of the group pool, appended to the groups.
    NSceneGroup* addGroup(const char* groupName);

    // A copy of source named name, appended to the element list and the
    // update order.
    NSceneElement* cloneElement(NSceneElement* source, const char* name);
    // A pointer position to scene units, through the inverse of the view
    // drawing uses.
    void screenToScene(KVector2* point);
    // Completes the pending timed actions before a save; the count done.
    int flushPendingActions();
    void pauseVideos();
    void resumeVideos();
    NSceneElement* findFocusedTextInput();

    void updatePlayheads();
    void updateEffects();
    // By id among this scene's effects: "effect_finish" marks it finished
    // (its finish callback runs in the next pass), "effect_remove" takes it
    // out without. False when no effect has that id.
    bool finishEffect(uint32_t id);
    bool removeEffect(uint32_t id);
    // Every effect goes without its finish callback (leaving, saving).
    void dropEffects();
    void evaluateTracks();

    // Reads the scene file folder/name (or data/templates/name) into the
    // scene; see VoSceneFile.cpp.
    void readSceneFile(const char* folder, const char* name);

    // Replaces a group's members from a saved group record (names as saved;
    // unknown names are skipped, an unknown group drops them).
    void applyGroupRecord(const char* groupName, const char* const* memberNames, int count);

    // The scene block's parts (VoSceneSave.cpp): the writer, the reader
    // and one reader per record; reportSave logs a dropped record.
    bool writeBlock(VoSaveArchive* archive);
    bool readBlock(VoSaveArchive* archive);
    bool readElement(VoSaveArchive* archive, const char* elementName, NPropertiesArray** properties);
    bool readProperty(VoSaveArchive* archive, NPropertiesArray* properties, const char* propertyName);
    bool readVariable(VoSaveArchive* archive, const char* variableName);
    bool readTask(VoSaveArchive* archive, const char* taskName, NPropertiesArray** properties);
    bool readSignal(VoSaveArchive* archive, const char* signalName);
    bool readGroup(VoSaveArchive* archive, const char* groupName);
    void reportSave(const char* what, const char* name);

    // "#runtime_loading" / "#lock_on_open" are on only when exactly 1.
    bool runtimeLoading();
    bool lockOnOpen();
    bool isPointersScene();

    // Raises the scene script's signal of that name.
    void raiseSignal(const char* name);
    // Empties the elements, groups, tracks and effects and deletes the
    // script, so that load, init and the script passes can build the scene
    // again; the cells found in the old script are forgotten with it.
    void clearForRebuild();

    // The steps of runScripts, in its order.
    void resetHotspotMarks();
    void runRegistrationPass();
    bool heldObjectPass();
    void hitTestPass(bool consumed);
    void resetOverclick();

    VoContent* content = nullptr;
    const char* fileName = nullptr;
    NValue localNameValue{};
    const char* name = nullptr;
    NValue nameValue{};
    VoScene* parent = nullptr;
    NValue parentValue{};
    VoScene* fadeToScene = nullptr;
    const char* folder = nullptr;
    NSceneGroup mainGroup;
    NValue mainGroupValue{};
    NNamedArray<NSceneGroup*> groups;
    NArray<NSceneElementProperty*> tracks;
    NArray<NSceneElement*> updateOrder;
    VoScript* script = nullptr;  // owned
    NPropertiesArray properties;
    NValue* backgroundMusic = nullptr;
    NValue* backgroundMusicRandomSeek = nullptr;
    NValue* musicFactor = nullptr;       // "#e_music_factor"
    NValue* voiceAffectsMusic = nullptr; // "#voice_affect_music"

    // Kind flags, set by the content when it creates the scene.
    uint8_t gameplay = 0, system = 0, zoomZone = 0, miniGame = 0, cutscene = 0, location = 0, inventory = 0,
            customSystem = 0, customSystemOpened = 0, leaving = 0, hiddenObject = 0, interactiveHo = 0, kho = 0;

    NValue* openTime = nullptr;
    NValue* closeTime = nullptr;
    NValue* backgroundFade = nullptr;
    NValue* nonBlocking = nullptr;
    NValue* inventoryHoWidth = nullptr;
    bool initialising = false;
    int32_t tick = 0;
    NValue* zoomScale = nullptr;
    NValue* zoomAlpha = nullptr;
    VoSceneCamera* camera = nullptr;  // owned
    bool parallaxEnabled = false;
    float parallaxX = 0, parallaxY = 0;
    NValue* noHud = nullptr;
    NValue* noPointer = nullptr;
    NValue* noInventory = nullptr;
    NValue* layer = nullptr;
    NValue* noHudInput = nullptr;    // "#no_hud_input"
    NValue* singleplay = nullptr;    // "#singleplay"
    NValue* hasOverclick = nullptr;  // "#has_overclick"
    float drawAlpha = 1;
    VoScriptFunction* punishmentFunction = nullptr;
    NArray<VoEffect*> effects;  // owned
    // While updateEffects walks the list, removals only mark the effect:
    // a callback may remove effects or leave the scene under the walk.
    int effectWalkDepth = 0;
    bool resourcesOpen = false;

    NProducer<int32_t> intPool;
    NProducer<float> floatPool;
    NProducer<KVector2> pointPool;
    NProducer<NSceneElement> elementPool;
    NProducer<VoSceneImage> imagePool;
    NProducer<VoAnimatedImage> animatedImagePool;
    NProducer<VoDrawableImage>* drawableImagePool = nullptr;  // with its kind
    NProducer<VoCustomImage>* customImagePool = nullptr;      // made by the first "render"
    NProducer<NSceneElementProperty> trackPool;
    NProducer<VoSceneElementHoInfo>* hoInfoPool = nullptr;    // with its kind
    NProducer<NSceneElementHotspot> hotspotPool;
    NProducer<NSceneGroup> groupPool;
    NProducer<NValue> valuePool;

    bool initialised = false;
    // Inits completed; a clean rebuild keeps it, so what only the first
    // init may do (raising item totals) is not done twice.
    int32_t initCount = 0;

private:
    NValue* runtimeLoadingCell = nullptr;
    NValue* lockOnOpenCell = nullptr;
    int8_t pointersScene = -1;

public:

    // A layer a scene kind draws among its elements (the untangle puzzle's
    // strings), asked before each element renders; unset for most kinds.
    void (*beforeElementRender)(VoScene* scene, NSceneElement* element) = nullptr;

    // Particle instances of the content that belong to this scene.
    static void (*drawParticles)(VoScene* scene);
    // Loads a script file into a script (the parser's), for frame scenes.
    static void (*loadScriptFile)(VoScript* script, const char* path);

private:
    // Reads one file (no search); depth guards the include chain.
    void readSceneFileAt(const char* folder, const char* name, int depth);
    // The scene-file records (VoSceneFile.cpp); the reader state is the
    // file's own.
    using ReaderStateRef = void*;
    void carryOutRecord(char code, const char* value, const char* fileFolder, ReaderStateRef state, int depth);
    void carryOutKey(const char* value, ReaderStateRef state);
    void attachExtras(NSceneElement* element, const char* fileFolder);
    // Extra 3: the shader file named after the element, kept when it loads.
    void attachShader(NSceneElement* element);
    void attachVideo(NSceneElement* element, const char* fileFolder);
    void orderElements();
    int flushRound(NArray<const void*>& keys);
    NValue* cell(const char* variable);
};
