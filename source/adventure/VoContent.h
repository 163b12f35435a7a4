// VoContent: one loaded game content, the hub of its scenes, inventory items
// and script state. This holds the scene and item registry, the script
// execution state that references read, and the per-profile variables.
#pragma once

#include "KVector2.h"
#include "NArray.h"
#include "NProducer.h"
#include "NValue.h"
#include "VoParticleSystemInstance.h"
#include "VoScriptIncludeCache.h"
#include "VoScriptRecords.h"

#include <string>

class KGraphic;
class NSceneElement;
struct NGeneratedContentInfo;
class VoConfiguration;
class VoEngine;
class VoInventoryItem;
struct VoPickingAnimation;
class VoRenderable;
class VoScene;
class VoScript;
class VoScriptFunction;
class VoTexture;
class VoSound;
class VoSaveArchive;
struct KCursor;

// One open zoom zone: an overlay scene with its open or close animation.
// Owned by the content's lower or upper list.
struct NMiniSceneInfo {
    VoScene* scene = nullptr;  // null once closed; removed in the next update
    NSceneElement* portal = nullptr;
    int32_t state = 0;  // 0 still (open), 1 closing, 3 opening
    int32_t tick = 0, length = 0;
    float progress = 0;  // 1 = fully open
    float alpha = 0;
    // Found once at the open: the scene's "#scene_transition", its frame
    // element ("WINDOW_ZONE", else "BACKDROP") and the portal's
    // "scene_offset_x" and "scene_offset_y".
    NValue* sceneTransition = nullptr;
    NSceneElement* frame = nullptr;
    NValue* offsetX = nullptr;
    NValue* offsetY = nullptr;
    // The zone opened its scene's resources (a plus item's scene, which no
    // location opens) and gives them back when it has closed.
    bool opensResources = false;
};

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
    // The element's generated scripts and links, from its name and spec
    // (VoContentElementScripts.cpp); the scene's init calls it per element.
    void bindElementScripts(NSceneElement* element);

    // ---- start, scene list and system scenes ----
    // Builds and starts the content; the loading percentage ends at 100.
    void start();
    // The list's scenes in order, or only a generated content's scene trees
    // and the common ones (VoContentSceneList.cpp).
    void loadListedScenes();
    void loadGeneratedSceneList(NGeneratedContentInfo* generated);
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

    // ---- scenes, transitions and zoom zones (VoContentTransition.cpp,
    // VoContentZoomZones.cpp) ----
    // Starts a transition to scene (null: game.cfg "startup"); the camera
    // zooms toward portal while the main scene fades out.
    void gotoScene(VoScene* scene, NSceneElement* portal = nullptr);
    // Only the main scene and "##main_scene", "##root_scene".
    void setCurrentScene(VoScene* scene);
    // The switch at the bottom of a fade (transition state 2).
    void switchScenes();
    void updateTransitionCamera();
    bool isLinkedTransition() const;
    // 0 when refused (no scene, or while fading out).
    int openZoomZone(VoScene* scene, NSceneElement* portal);
    // Null scene: the top one; ticks below 0: the scene's own close time.
    void closeZoomZone(VoScene* scene, int ticks);
    void animateZoomZone(NMiniSceneInfo* zone);
    // Rebuilds the scripts of a scene and its zoom zones ("goto_clean"),
    // queued until the tick's script passes have run.
    void requestCleanRebuild(VoScene* scene);
    void runCleanRebuilds();
    void rebuildScene(VoScene* scene);
    // The content's pointers into a scene whose elements are rebuilt.
    void forgetElementsOf(VoScene* scene);
    // Scene time values in ticks: 100 a second, rounded; 0 when not a
    // number, 50 without the cell, at least 1.
    static int32_t durationTicks(const NValue* cell);
    // The zone scale at progress p: the bounce curve or the linear one.
    static float bounceScale(const float t[5], float p);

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
    // The steps of one tick (VoContentTick.cpp, VoContentInput.cpp); those
    // of transitions, zoom zones, the HUD and music keep their names and do
    // what their parts have built so far.
    void updateTransition();
    void updateZoomZones();
    void updateElements();
    void updateElementsLate();
    void handleInput();
    void handleDrag();
    void handleEscape();
    bool handleHudInput();
    void handleOverclick();
    void handleMissClick();
    void updateHudTimers();
    void updateInventoryScroll();
    void updatePointerLights();
    void updateSound();
    // A scene entered: its "#background_music" becomes the next track when
    // it differs (VoContentSound.cpp).
    void checkMusicChange(VoScene* scene);
    // Stops and releases the playing music (the content's end).
    void releaseMusic();
    // The sound hooks of scripts and the resource manager, once.
    static void installSoundServices();
    // The top zoom zone (last upper, else last lower); null without one.
    VoScene* topZoomZone() const;
    // A blocking zoom zone whose open progress has reached 1.
    bool isBlockingZoomZoneOpen() const;
    // The first of look, pick, item, use target and hovered element, else
    // the goto target.
    NSceneElement* getPointerTarget() const;
    // The taken element's picture (or, in a hidden-object scene, its
    // "picked_" partner's) held while it is on the pointer; an unlock
    // releases exactly what the lock took, so a second one does nothing.
    void lockTakenElementImage();
    void unlockTakenElementImage();
    // A click that nothing under the pointer accepted, with an element
    // taken: one of scene's goes back. True when the scene stops its input.
    bool dropTakenElement(VoScene* scene);
    // The taken element back to its place, and none on the pointer.
    void putBackTakenElement();
    // A picked object flies into the bar (type 1), the journal (3), or a
    // held item back into the bar (4); signal is raised on arrival.
    void startPickingAnimation(int type, NSceneElement* element, VoInventoryItem* item, VoScriptSignal* signal);
    // The inventory bar: 0 hidden, 1 sliding in, 2 shown, 3 sliding out.
    int32_t inventorySlideState = 0;
    // Drawing (VoContentDraw.cpp): the pointer layer and the tooltip.
    void drawPointer();
    void drawCachedMainScene();
    void drawZoomZones(const NArray<NMiniSceneInfo*>& list);
    // Empties every item's use-target list (the scenes register them again).
    void clearItemUseTargets();
    // The HUD's scroll arrows, made clickable or not when the hud scene runs
    // its input; the inventory bar fills it in.
    void updateInventoryArrows();

    // ---- inventory list, bar, picking flights and message box
    // (VoContentInventory.cpp, VoContentPicking.cpp, VoContentMessage.cpp) ----
    // The inventory list "data/%s/%sinventory.cfg" at start: one item a line.
    void loadInventoryItems();
    // Icons, the inventory scene's hover functions and the bar's game.cfg
    // values, once at start.
    void initInventoryBar();
    void addToInventoryBar(VoInventoryItem* item);
    void removeFromInventoryBar(VoInventoryItem* item);
    // A scene entered: the HUD's visibility, the bar shown or hidden at once.
    void resetInventoryBar();
    // The bar's slide state, every input tick.
    void updateInventorySlide();
    // The two background elements play toward shown (in) or hidden.
    void slideInventoryBar(bool in);
    bool isPointerInInventoryZone() const;
    void updateItemFades();
    void updatePickingAnimations();
    void deliverPickingAnimation(VoPickingAnimation* record);
    // The flight's sparkles follow it and advance; ended ones go back.
    void stepFlightEffects(VoPickingAnimation* record);
    void releaseFlightEffects(VoPickingAnimation* record);
    void finishPickingAnimation(VoPickingAnimation* record);
    void drawPickingAnimations();
    // Flights still running toward the bar for an item (not type 4).
    bool hasFlightTo(const VoInventoryItem* item, bool* backToBar) const;
    // Every flight ends (delivered), every running content particle effect
    // goes back and every looping sound stops, as a scene switch or the end
    // asks.
    void clearTransientEffects();
    // The bar's items with their counters, then the flights (the hud
    // scene's HUD layer).
    void drawInventoryBar(VoScene* hud);
    // The message box: text for ticks (a second one keeps the brightness).
    void showMessage(const char* text, int ticks, bool top);
    void updateMessage();
    // Calls a root function of the bar with one argument (none: no
    // argument); nothing when it has no body.
    enum BarFunction {
        kOnTakeInventoryItem, kOnPickInventoryItem, kOnPickedInventoryItem, kOnDiaryPicked,
        kOnInventoryScrolling, kOnUseInventory, kOnScrollInventory, kOnScrollInventoryBegin,
        kOnScrollInventoryEnd, kOnInventorySlidein, kOnInventorySlideout, kBarFunctionCount
    };
    void callBarFunction(BarFunction which, const NValue* argument);
    void callBarFunction(BarFunction which, float number);
    // The bar's part of the HUD input: the item under the pointer, a click
    // that takes or drops it, and the scroll arrows.
    void handleBarItemInput();
    void handleBarArrows();
    VoScriptFunction* barFunctions[kBarFunctionCount] = {};

    NArray<VoInventoryItem*> barItems;
    int32_t visibleItems = 8;
    int32_t scrollIndex = 0;
    float scrollPosition = 0, scrollStep = 0;
    VoInventoryItem* lastPickedItem = nullptr;
    int32_t hideDelay = 0, keepVisible = 0, slideOutCountdown = 0;
    NSceneElement* barBackground = nullptr;     // "inventory_background"
    NSceneElement* hudBarBackground = nullptr;  // "_hud_inventory_background"
    NSceneElement* arrowLeft = nullptr;         // "_hud_inventory_left"
    NSceneElement* arrowRight = nullptr;        // "_hud_inventory_right"
    NSceneElement* pickupBack = nullptr;
    NSceneElement* pickupFront = nullptr;
    float barOriginX = 0, barOriginY = 0;
    NValue* inventoryIndexCell = nullptr;   // "##inventory_index"
    NValue* inventoryItemsCell = nullptr;   // "##inventory_items"
    NValue* pickedInventoryCell = nullptr;  // "##picked_inventory"
    NValue* forceInventoryCell = nullptr;   // "#force_inventory"
    // A scene variable of the active (or main) scene, found again only when
    // that scene changes: the tick looks nothing up by text.
    struct SceneCell {
        const char* name = nullptr;
        VoScene* scene = nullptr;
        NValue* cell = nullptr;
        NValue* of(VoScene* s);
    };
    SceneCell disableInventoryCell{"#disable_inventory"};
    SceneCell blockItemInputCell{"#block_inventory_item_input"};
    // game.cfg values of the bar and the items, read once at start.
    struct InventorySettings {
        float cellW = 76, cellH = 76, dx = 76, bound1 = 10, bound2 = 11;
        float upscaleSpeed = 3, upscalePsFactor = 0.5f, takenUpscaleSpeed = 1;
        float scrollSpeed = 0.04f, slideoutTimeout = 1;
        int32_t animateFrom = 70, animateTo = 0;
        float xRange = 150, xRangeIn = 0, xRangeOut = 0, yRangeIn = 40, yRangeOut = 140;
        int32_t pickingTicks = 150;
        float journalX = 60, journalY = 673;
        int32_t counterX = 0, counterY = 0, font = 0;
        int32_t messageFade = 50;
        const char* iconPath = "data/interface/inventory/";
        const char* listPath = "data/inventory/";
    };
    InventorySettings inventorySettings;
    void readInventorySettings();
    // Picking flights: records from the pool through the free list.
    NProducer<VoPickingAnimation>* pickingPool = nullptr;  // owned
    NArray<VoPickingAnimation*> freePickings;
    NArray<VoPickingAnimation*> pickings;
    struct MessageBox {
        NSceneElement* back = nullptr;  // "msg_back"
        NSceneElement* text = nullptr;  // "msg_text"
        NSceneElement* face = nullptr;  // "face_icon"
        VoRenderable* faceDefault = nullptr;  // its picture at start
        bool shown = false, top = false;
        int32_t elapsed = 0, total = 0;
        float alpha = 0;
    };
    MessageBox message;

    // ---- hint search (VoContentHints.cpp) ----
    // A way to a scene: the element that leads there (or none) and the scene.
    struct ScenePortal {
        NSceneElement* portal = nullptr;
        VoScene* scene = nullptr;
    };
    // What the event handlers report while a scene's top block runs in the
    // hint pass: 0 nothing (no element), 1 a candidate (or skipped), 2 a
    // portal towards it.
    int addHintCandidate(NSceneElement* element, VoInventoryItem* item);
    // Appends a new record {portal, scene} to a queue (which owns it).
    void queueHintPortal(NArray<ScenePortal*>& queue, NSceneElement* portal, VoScene* scene);
    // Deletes every queued and visited record; the current one goes too.
    void clearHintQueues();
    struct HintSearch {
        bool force = false;    // second mode: "no_hint" counts, no portals
        bool glitter = false;  // a glitter request runs
        ScenePortal* current = nullptr;  // the record being searched
        NArray<ScenePortal*> zoomZones, locations, visited;
        NArray<NSceneElement*> elements;   // candidates ...
        NArray<VoInventoryItem*> items;    // ... and their items (or null)
        NArray<VoScriptTask*> tasks;       // tasks that asked for a hint
        NArray<NSceneElement*> portals;    // portal elements ...
        NArray<VoScene*> portalLocations;  // ... where their targets lie
        NArray<VoScene*> portalTargets;    // ... and the scenes they lead to
        int32_t directPortals = 0;
        NSceneElement* lastGlitter = nullptr;
    };
    HintSearch hints;
    // One scene searched for hints; glitter asks for places to sparkle.
    void collectSceneHints(VoScene* scene, bool glitter);
    // The full search behind a hint request.
    void collectHints();
    // The three searches' results published to the hud and journal scripts.
    void requestHint();
    void requestGlitterHint();
    void checkLocationTasks();
    // Searches one queued record unless its scene was searched already
    // (the record is then deleted); the skip rule looks at mini-games and,
    // with skipZoomZones, zoom zones.
    bool searchHintRecord(ScenePortal* record, bool glitter, bool skipZoomZones);
    void drainHintZoomZones();
    void clearHintResults();
    void publishHint(NSceneElement* r, VoInventoryItem* item, VoScriptTask* task, bool elsewhere,
                     VoScene* targetLocation, VoScene* targetScene);
    // The hud cells the hint scripts read, found or created once at start.
    struct HintCells {
        NValue *shown = nullptr, *forGlitter = nullptr, *element = nullptr, *elementItem = nullptr,
               *element2 = nullptr, *x = nullptr, *y = nullptr, *scene = nullptr, *scene2 = nullptr,
               *glitterElement = nullptr, *glitterX = nullptr, *glitterY = nullptr;
    };
    HintCells hintCells;
    // The option, scroll and hint natives (VoContentNatives.cpp).
    void bindContentNatives();

    // The pointer, light and tooltip elements, the root signals and
    // functions the tick raises and calls, and the game.cfg values the tick
    // and drawing read, found once at start.
    void bindContentElements();

    // Points every recorded "#&" slot at the variable of its name in the
    // table of profile (table 0 when none is selected; a number outside
    // 0 to 10 leaves them none).
    void bindProfileVariables(int profile);

    // ---- profiles and saved games (VoContentProfiles.cpp, VoContentSave.cpp) ----
    // The profile list: loadProfiles binds the ten name values first (at
    // start); reloadProfiles reads it again (after a load, at a content load).
    void loadProfiles();
    void reloadProfiles();
    bool saveProfiles();
    // The profile list's body (current profile, count, profile blocks).
    bool serializeProfiles(VoSaveArchive* archive);
    // The current profile's game; false when refused or not written (the
    // old file then stays as it was).
    bool saveGame();
    // A saved game's file; true when read, or when there is none (a new game).
    // A file that fails is moved aside as ".bad" unless kept in place.
    bool loadGame(const char* path, bool keepInPlace = false);
    bool deleteProfile(int profile);
    bool deleteProfileAndShift(int profile);
    // The saved-game body; its tagged records, written and read.
    bool serialize(VoSaveArchive* archive);
    bool writeRecords(VoSaveArchive* archive);
    bool readRecords(VoSaveArchive* archive);
    // "##profile_index" rounded (0 when it is not a number).
    int currentProfile() const;
    // The state folder ("GE" within it for the premium edition), the profile
    // list, and a profile's saved game of a content ("" when the profile's
    // name is not a text).
    static std::string stateFolder();
    static std::string profilesPath();
    std::string savePath(int profile, const char* contentName) const;
    // The autosave of a switch that lands on a gameplay scene.
    void autosave();
    // Puts transient play down before a save (the taken element back, the
    // press ended, pending actions completed).
    void settleForSave(VoScene* scene);
    // The profile natives on the root script.
    void bindProfileNatives();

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
    // Made by "generate_content": its landings save only the profile list.
    bool generated = false;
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
    // Transition state: 0 idle, 1 fading out, 2 switching (the switch point
    // of a fade), 3 fading in.
    int transitionState = 0;
    VoScene* targetScene = nullptr;  // where the transition is heading
    NSceneElement* transitionPortal = nullptr;
    int32_t transitionTick = 0, transitionLength = 0;
    float fadeAlpha = 0;  // 1 fully visible; the start scene fades in from black
    VoScene* reopenZoomZone = nullptr;
    NSceneElement* reopenPortal = nullptr;
    // Shared by all contents (a transition scene's wait, a linked fade that
    // already changed the music); an engine's construction resets them.
    static int32_t transitionSceneDelay;
    static bool musicHandled;
    NArray<NMiniSceneInfo*> lowerZoomZones;  // owned; last on top
    NArray<NMiniSceneInfo*> upperZoomZones;  // owned; "#layer" 2 or more
    bool zoneBounce = false;
    float zoneBounceT[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
    NArray<VoScene*> pendingRebuilds;
    // The game.cfg values of the zone animation, read at each open.
    struct ZoneSettings {
        static constexpr float kBounceDefaults[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
        float cameraScale = 1, cameraZoom = 1, zoomScale = 0.75f, zoomAlpha = 0;
        int32_t transition = 0;
        float marginBar = 100, marginInventory = 310;
    };
    ZoneSettings zoneSettings;
    void readZoneSettings();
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

    // ---- input, pointer, tooltip and drawing state ----
    // Per-tick input slots, cleared by handleInput (the pressed element and
    // its press data are kept across ticks).
    struct InputSlots {
        NSceneElement* lookTarget = nullptr;
        NSceneElement* lookClick = nullptr;
        NSceneElement* pickTarget = nullptr;
        NSceneElement* pickClick = nullptr;
        NSceneElement* itemTarget = nullptr;
        NSceneElement* itemClick = nullptr;
        VoInventoryItem* itemUsed = nullptr;
        NSceneElement* useTarget = nullptr;
        NSceneElement* useClick = nullptr;
        bool useHandled = false;
        NSceneElement* gotoTarget = nullptr;
        NSceneElement* gotoClick = nullptr;
        NSceneElement* dragElement = nullptr;
        NSceneElement* dragStartElement = nullptr;
        NSceneElement* releasedElement = nullptr;
        NSceneElement* shortPressElement = nullptr;
        NSceneElement* hoveredElement = nullptr;
        NSceneElement* clickedElement = nullptr;
        NSceneElement* enteredElement = nullptr;
        NSceneElement* leftElement = nullptr;
        // Where the taken element can be used (its "on_use" task's element,
        // registered again each tick) and the item that fits the use target
        // under the pointer.
        NSceneElement* takenUseTarget = nullptr;
        VoInventoryItem* hoveredUseItem = nullptr;
    };
    InputSlots slots;
    NSceneElement* lastHoveredElement = nullptr;
    NSceneElement* pressedElement = nullptr;
    float pressX = 0, pressY = 0, grabX = 0, grabY = 0;
    int32_t pressTicks = 0;
    bool pressMoved = false, dragStarted = false;
    KVector2 pointer{};
    NValue* pointerXCell = nullptr;
    NValue* pointerYCell = nullptr;
    bool clicked = false;
    bool missClickPending = false;
    // The element whose "on_pressed" ran, until its "on_released" runs.
    NSceneElement* scriptPressedElement = nullptr;
    // Set while an "on_dummy_use" block runs in unique-dummy mode: "msg"
    // shows nothing then.
    bool uniqueDummy = false;
    VoInventoryItem* heldItem = nullptr;
    VoInventoryItem* clickableItem = nullptr;
    VoInventoryItem* hoveredItem = nullptr;
    NSceneElement* takenElement = nullptr;
    VoTexture* takenLock = nullptr;  // the picture lockTakenElementImage holds
    int32_t overclickWindow = 0, overclickCount = 0, overclickPause = 0;
    NValue* overclickLimitCell = nullptr;
    int32_t overclickSettings[2] = {20, 2000};  // window and pause, in ticks
    float overclickLimitY = 1300;
    // Root signals raised every tick and root functions of the input.
    VoScriptSignal* waitingSignal = nullptr;
    VoScriptSignal* idleSignal = nullptr;
    VoScriptSignal* alwaysSignal = nullptr;
    const char* dummyClickName = nullptr;  // interned "dummy_click"
    VoScriptFunction* genericClickFunction = nullptr;
    VoScriptFunction* invalidUseFunction = nullptr;
    VoScriptFunction* hoverItemFunction = nullptr;
    // Pointer: the "pointers" sheet, "pointer_%.2d", "pointer_light_%.2d".
    NSceneElement* pointerSheet = nullptr;
    NSceneElement* pointerElements[16] = {};
    NSceneElement* pointerLights[16] = {};
    int32_t currentPointer = 0;
    int32_t lightIndex = -1;
    int32_t lightCounter = 0;
    int32_t lightTimeout = 0;
    NValue* pointersDisabledCell = nullptr;
    // Tooltip: the "images" plane pieces and the text shown.
    NSceneElement* tooltipBack = nullptr;
    NSceneElement* tooltipLeft = nullptr;
    NSceneElement* tooltipRight = nullptr;
    char tooltipText[259] = {};
    bool tooltipShown = false;
    int32_t tooltipAge = 0;
    int32_t tooltipFade = 0;
    // Drawing: the dimming picture, the main scene cached under a fully
    // open blocking zoom zone, and the game.cfg values drawing reads.
    KGraphic* dimmingPicture = nullptr;
    NSceneElement* dimmingElement = nullptr;  // "white", whose picture loads after binding
    KGraphic* renderTarget = nullptr;  // owned
    VoScene* cachedScene = nullptr;
    VoScene* transitionScene() const;
    NValue* transitionSceneCell = nullptr;
    struct DrawSettings {
        float elementOffsetX = 5, elementOffsetY = 5, upscale = 0.3f;
        float tooltipOffsetX = 40, tooltipOffsetY = 20, planeHeight = 22;
        float plane[4] = {1, 1, 1, 1};
        float text[3] = {0.78f, 0.67f, 0.54f};
        int32_t tooltipFont = 0;
    };
    DrawSettings drawSettings;
    // The active hidden-object scene's "#<name>_delta" for the taken
    // element: its name interned once per element and scene, the variable
    // kept once the scene has it.
    struct TakenDelta {
        const NSceneElement* element = nullptr;
        const VoScene* scene = nullptr;
        const char* name = nullptr;
        VoScriptVariable* variable = nullptr;
    };
    TakenDelta takenDelta;
    // d of the taken element's picture offset, or 0 when none applies.
    float takenElementDelta(NSceneElement* taken);

    // Common script files (constant paths) found missing while this content
    // loads its scenes' scripts.
    NArray<const char*> missingSharedScripts;

    // Music: the playing track and its volume (0 to 1), the change waiting
    // for the fade-out, and the factor "music" gives.
    VoSound* music = nullptr;
    float musicVolume = 0;
    bool musicFollowsFade = false;
    bool musicChangePending = false;
    VoSound* nextMusic = nullptr;
    bool musicRandomSeek = false;
    float musicVolumeFactor = 1;
    // The music factor of the last tick, shared by contents in turn.
    static float globalMusicFactor;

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

    // ---- particle effects (VoContentParticles.cpp) ----
    // The free lists of instances and particles, pre-filled at start, and
    // the running effects that belong to the content rather than a scene.
    VoParticlePools particles;
    VoParticleSystemInstance* punishmentEffect = nullptr;
    // An instance from the free list (or the pool), not started.
    VoParticleSystemInstance* newParticleInstance();
    // The particles scene's element of that name started on (loop, scene,
    // owner, offset) among the running effects, which advance it, draw it
    // with its scene and return it once it ends; null without the element.
    VoParticleSystemInstance* startContentEffect(const char* elementName, bool loop, VoScene* scene,
                                                 NSceneElement* owner, float x, float y);
    // The same effect started for a holder that advances, draws and gives
    // it back itself (not among the running effects); null without it.
    VoParticleSystemInstance* startHeldEffect(const char* elementName, bool loop, VoScene* scene,
                                              NSceneElement* owner, float x, float y);
    // One tick of every running content effect; ended ones go back.
    void updateParticleEffects();
    // Start steps: the pre-filled lists, then the over-click punishment
    // effect on the particles scene's "ho_punishment".
    void prefillParticles();
    void startPunishmentEffect();
    // The punishment effect's tick (it follows the pointer and emits while
    // the over-click pause runs) and its drawing in the pointer layer.
    void updatePunishmentEffect();
    void drawPunishmentEffect();
};
