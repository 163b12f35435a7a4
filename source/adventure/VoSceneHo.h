// VoSceneHo: a hidden-object scene. Its script starts a search with
// "ho_do_init"; the scene chooses items among its "ho_" elements, plays the
// disappearance of what the player finds, counts the finds and signals the
// end. Its list of names and its silhouette bar live in VoSceneHoList.cpp and
// VoSceneHoSilhouettes.cpp.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NValue.h"
#include "VoScene.h"
#include "VoSceneElementHoInfo.h"

#include <cstdint>

class VoEffect;
class VoScriptFunction;
class VoParticleSystemInstance;

class VoSceneHo : public VoScene {
public:
    // The class is the kind: a top-level "ho_" scene is one too, and joins
    // the hidden-object scripts.
    explicit VoSceneHo(VoContent* owner);
    ~VoSceneHo() override;

    // "total_items" (a copy: the property is read-only), else the base's.
    NValue* getProperty(const char* name) override;
    void init() override;
    void update() override;
    // The base block, then the search's part (VoSceneHoSave.cpp).
    bool serialize(VoSaveArchive* archive) override;

    // The scene as a hidden-object scene, or null for any other kind.
    static VoSceneHo* of(VoScene* scene);

    // ---- the search ----
    void beginSearch(bool debug, int numObjects, int iterations);
    void selectItems(bool debug, int numObjects);
    void collectItems(bool debug);
    void trimItems(bool debug, int numObjects);
    void filterIteration();
    void countTotalItems(bool first);
    void resetItems();
    VoSceneHOItem* findItem(const char* itemName);
    void clearParticleEffects();
    // The "ho_do_init" / "ho_reset" bodies; a start asked for while another
    // runs waits until that one has ended.
    void requestSearch(bool reset, bool debug, int numObjects, int iterations);

    // ---- the tick ----
    void updateFoundAnimations();
    void updateStrikeOuts();
    void checkCompletion();
    // ---- the list and the silhouette bar ----
    // A zoom-zone search draws its list from "inventory_mho_background".
    void attachListDrawer();
    void updateSilhouetteSwitch();
    void layoutItemList();
    void updateSilhouetteBar();
    void refillSilhouettes();
    // Names, counts and strike-outs, or the silhouettes in silhouette mode.
    void drawItemList();
    void drawSilhouettes();
    // End callback of a silhouette's sand effect: the item leaves the bar.
    static void onSandEffectEnd(VoEffect* effect);
    // The HUD's list while a hidden-object scene is the content's main
    // scene; false when it is none.
    static bool drawMainSceneList(VoContent* content);
    // A strike-out waits for the drawer only while the list is drawn: a
    // search whose list is never drawn (no HUD) still completes.
    bool listDrawerLive() const;
    // The zoom-zone background, found once it exists (a missing one is
    // reported once per scene); null in a full-screen search.
    NSceneElement* listBackground();

    // ---- what other parts call ----
    // The clean rebuild: items, counters, flags and iterations back to their
    // start, and every handle into the old script and elements forgotten.
    void clearSearch();
    // The element's record (one from the pool, reset, when it has none),
    // walked by the tick from now on; "pick" gives its element one this way.
    VoSceneElementHoInfo* recordFor(NSceneElement* element);
    // The element binding's step: an object's list name is checked, and
    // objects, partners and targets get their record.
    void bindElementRecord(NSceneElement* element);

    bool active = false;
    NArray<VoSceneHOItem*> items;  // owned
    NArray<VoSceneHOItem*> visibleSilhouettes;
    NArray<VoParticleSystemInstance*> particleEffects;
    int32_t totalIterations = 0, currentIteration = 0, iterationTimer = 0;
    bool finished = false;

    VoScriptFunction *finishedFunction = nullptr, *takeFunction = nullptr, *untakeFunction = nullptr,
                     *foundFunction = nullptr, *enableItemFunction = nullptr, *placedFunction = nullptr,
                     *doInitFunction = nullptr;
    NValue *iterationsDelay = nullptr, *foundObject = nullptr, *nextSlotDelay = nullptr, *isSilhouette = nullptr,
           *silhouetteRefreshAfter = nullptr;

    bool silhouetteMode = false;
    int32_t silhouetteTimer = 0;
    NValue totalItems{};
    int32_t iterationsCounted = 0;
    bool countPending = true;

    float disappearSpeed = 1.0f, disappearPhase = 1.0f, disappearScale = 0.2f, disappearMinX = 0.0f,
          disappearClampStart = 23.0f, disappearClampFactor = 2.0f;
    int32_t disappearType = 1;
    float silhouetteCellWidth = 300.0f, silhouetteCellHeight = 300.0f;

    // The game.cfg keys of the list and the bar, read at init (the
    // configuration does not change while a game runs).
    struct ListSettings {
        float x = 512, y = 711, w = 168, h = 23, dx = 300, dy = 30;
        int namesFont = 0, riddleFont = 0, counterFont = 0;
        float foundGrey = 0.5f, strikeOffsetY = 0;
        int visible = 5, zoneVisible = 5, refreshAfter = 0;
        float barY = 0, gap = 0, zoneGap = 0, cellW = 300, cellH = 300;
        float scrollSpeed = 1.0f, zoneScrollSpeed = 10.0f;
        float counterX = 0, counterY = 0;
    };
    ListSettings list;
    // Scene variables that replace keys of the list and the bar.
    NValue *listDx = nullptr, *listDy = nullptr, *silhouetteVisibleCount = nullptr, *silhouetteDistance = nullptr;
    // The scene tick of the list's last drawing, 0 before the first.
    int32_t listDrawnTick = 0;

    // The elements that carry records, in element order: the tick walks
    // these instead of the whole scene.
    NArray<NSceneElement*> recordElements;

private:
    bool writeSearch(VoSaveArchive* archive);
    bool readSearch(VoSaveArchive* archive);
    bool readElementRecord(VoSaveArchive* archive);
    void bindScriptNames();
    void readListSettings();
    // "#e_ho_siluete_visible_items_count" or the key of the search's kind,
    // at least 1.
    int visibleSilhouetteCount();
    // The bar's last step each tick: "ho_siluete_found" effects whose silhouette left
    // the bar are told to end; ended or reused entries are dropped.
    void endSilhouetteEffects();
    // True while in is an effect this scene started on one of its
    // silhouettes (a finished one goes back and may run for someone else).
    bool ownsSilhouetteEffect(const VoParticleSystemInstance* in) const;
    void drawItemName(NSceneElement* e, VoSceneElementHoInfo* r, bool riddleSingle);
    void enterBar(VoSceneHOItem* item, int k, float left, float cellW, float gap, float barY, float speed);
    void pulseWhileFlying(VoSceneHOItem* item);
    NSceneElement* background = nullptr;
    bool backgroundReported = false;
    // An object's list name needs a text; a missing one is only logged.
    void checkLocalisedName(NSceneElement* e);
    void readDisappearSettings();
    void deleteItems();
    void removeItem(int index);
    VoSceneHOItem* newItem(const char* itemName);
    void flyType1(NSceneElement* e, VoSceneElementHoInfo* r, NSceneElement* partner, VoSceneElementHoInfo* flight);
    void flyType2(NSceneElement* e, NSceneElement* partner, VoSceneElementHoInfo* flight);
    void landFlight(NSceneElement* e, NSceneElement* partner, VoSceneElementHoInfo* flight);
    // The disappearance's particles (VoSceneHoParticles.cpp): the five
    // dissolve systems, attached to an element or not; their following of
    // the dissolve edge; the end of a record's effects.
    void startDissolveEffects(VoSceneElementHoInfo* r, NSceneElement* attachedTo);
    static void followDissolveEdge(VoSceneElementHoInfo* r, const VoSceneElementHoInfo* flight);
    static void endParticleEffects(VoSceneElementHoInfo* r);
    bool activateReward();
    void runPendingSearches();

    // Cells the tick reads, found once at init.
    NValue *riddleCell = nullptr, *rewardCell = nullptr, *disappearSpeedCell = nullptr,
           *strikeSpeedCell = nullptr;
    NValue totalItemsRead{};
    // A search start waiting for the running one to end.
    struct PendingSearch {
        bool reset, debug;
        int numObjects, iterations;
    };
    NArray<PendingSearch> pendingSearches;
    int searchDepth = 0;
    bool drainingSearches = false;
    NProducer<VoSceneElementHoInfo> records;
};
