// VoSceneBubbleShooter: the bubble shooter mini-game. A gun under a table
// shoots bubbles (figures of template elements) into a hexagonal grid read
// from ";###" lines of the scene's own script; the board is drawn in place
// of the element "render". Natives and scene variables drive it; events go
// to the scene script's functions. Main thread only.
#pragma once

#include "NArray.h"
#include "VoFigure.h"
#include "VoMiniGameFigures.h"
#include "VoScene.h"
#include "VoSceneImage.h"

#include <cstdint>

class VoRenderBubbleShuter;
class VoScriptFunction;
struct NValue;

class VoSceneBubbleShooter : public VoScene {
public:
    struct Figure;

    // One grid place.
    struct Field {
        float x = 0, y = 0;  // centre
        Figure* bubble = nullptr;
        int32_t row = 0, column = 0;
        bool outside = false;  // the last place of a shifted row: never holds a bubble
    };

    // One bubble: a figure of a template element.
    struct Figure : public VoFigure {
        Figure(VoSceneBubbleShooter* scene, int32_t templateIndex);
        VoSceneBubbleShooter* owner = nullptr;
        int32_t type = 0;  // template index
        int32_t mark = 0;  // scene tick: visit number and timer
        bool resetFlag = false;  // its removal animation has started
        Field* field = nullptr;
        float distance = 0;  // from a bomb's centre
        bool god = false, nodrop = false, nosticky = false, square = false;
        float previousX = 0, previousY = 0;
    };

    // What the gun's draw knows of one template.
    struct GunChoice {
        float chance = 0;
        bool present = false;   // some field holds a bubble of it
        bool disabled = false;  // "gunshot_disable"
    };

    // One level pattern: width x height template indices, 255 = empty.
    struct Level {
        int32_t width = 0, height = 0;
        int32_t firstRow = 0, lastRow = 0;
        int32_t size = 0;
        uint8_t* cells = nullptr;  // owned
        ~Level() { delete[] cells; }
        uint8_t at(int column, int row) const { return cells[row * width + column]; }
    };
    static constexpr int kLevelSlots = 100;
    static constexpr int kMaxLevelSide = 1000;
    static constexpr uint8_t kEmpty = 255;

    enum Event : int32_t {
        kOnGunFired,
        kOnGunAddFigure,
        kOnGunChangeFigure,
        kOnBulletWallHit,
        kOnBulletHit,
        kOnBubbleDrop,
        kOnBubbleDroped,
        kOnNewRow,
        kOnDestroyed,
        kOnStartReset,
        kOnReset,
        kEventCount,
    };

    explicit VoSceneBubbleShooter(VoContent* owner);
    ~VoSceneBubbleShooter() override;

    void update() override;

    // ---- state (VoSceneBubbleShooter.cpp) ----
    // Not configured, counters cleared, variables bound with their
    // defaults, natives bound, empty level slots.
    void resetState();
    // Deletes every bubble, the fields, the bullet and the level slots.
    void clearLevel();
    // Clear, reset and "onReset" ("bubbleshooter_reset", end of a loss).
    void resetGame();
    // Runs the event when the script defines it; with a bubble its type, x
    // and y go into the declared formal parameters. False when the script
    // reset the game meanwhile, so the caller stops.
    bool raise(Event event, VoFigure* bubble = nullptr, int32_t type = 0);
    // The natives' view of a script's scene; null for other scene kinds.
    static VoSceneBubbleShooter* of(VoScript* script);

    // ---- levels and configuration (VoSceneBubbleShooterLevels.cpp) ----
    // One ";###" line from p (just after the marker) to its end; false
    // (slot unchanged) on any malformed part, with why in *error.
    static bool parseLevelLine(const char* p, int* index, Level** out, const char** error);
    // Every ";###" line of text into the slots; malformed ones logged once each.
    void readLevelText(const char* text);
    void readLevels();
    // The steps that make the scene playable; true once configured.
    bool configure();
    void buildFields();
    void setUpLevel();
    // Draws a template the gun may hold (never a "gunshot_disable" one);
    // -1 when none can be loaded.
    int drawLoadable();
    // A bubble of template t in field f (none for an outside field or a
    // value naming no template).
    Figure* placeBubble(int t, Field* f);
    float templateProperty(int t, int which);
    Field* fieldAt(int row, int column);

    // ---- drawing (VoSceneBubbleShooterDraw.cpp) ----
    void drawBoard(float alpha);

    // ---- losing (VoSceneBubbleShooter.cpp) ----
    void checkLost();
    void startLosing();
    void finishLosing();

    // ---- play (VoSceneBubbleShooterPlay.cpp) ----
    void aim();
    void exchange();
    void moveBullet();
    void moveFalling();
    void animateRemoval();
    void keepMinimumRows();
    void updateFigures();
    void shoot();
    // A new row from the top, when nothing is busy and no reset is pending.
    void newRow();
    void newRowCheck();
    // Loads the gun when "place_00" is hidden: the next template moves up
    // and a weighted draw becomes the next.
    void loadGun();
    // Each template's share of 100 for the draw (disabled ones weigh 0).
    static void chanceWeights(const GunChoice* choices, int count, int next, float* weights);
    // The template at which the running total of weights passes roll (0 to
    // 99); else the first loadable one; -1 when none is.
    static int pickWeighted(const GunChoice* choices, const float* weights, int count, int roll);

    // ---- the bullet's rules (VoSceneBubbleShooterFlight.cpp) ----
    // One unit step's outcome.
    enum StepResult : int32_t { kStepOn, kStepStop };
    StepResult flightStep();
    StepResult atTop(Figure* b, float x, float y);
    StepResult atSide(Figure* b, float x, float y);
    // The normal bullet against the board; true when it stuck.
    bool hitTest();
    // b joins the board in field f.
    void stick(Figure* b, Field* f);
    void groupRule(Figure* x);
    void bombRule(Figure* bomb);
    void dropCutOff();
    // The bullet goes to the removal list (busy counter + 1), the gun loads.
    void giveUpBullet();
    Field* nearestFree(float px, float py);
    // The up to six neighbours of f into out; their number.
    int neighbours(const Field* f, Field* out[6]);
    bool rowShifted(int row) const { return ((row % 2) == 1) == shift; }
    // Takes b out of its field and the board list (the caller owns it then).
    void takeOffBoard(Figure* b);
    // Many at once: each leaves its field, then one pass over the board
    // list drops them.
    void leaveField(Figure* b);
    void compactBoard();

    // Template property rows, read by name once per template.
    enum TemplateProperty : int32_t {
        kGod,
        kNoDrop,
        kNoSticky,
        kSquare,
        kChance,
        kGunshotDisable,
        kCannonball,
        kBomb,
        kTemplatePropertyCount,
    };

    bool configured = false;
    bool levelsRead = false;
    NArray<Figure*> board, removal, falling;  // owning their bubbles
    Level* levels[kLevelSlots] = {};           // owned
    int32_t busy = 0;
    NArray<NSceneElement*> templates;
    Figure* bullet = nullptr;
    float dx = 0, dy = 0, aimAngle = 0, aimDistance = 0;
    NValue* bulletSpeed = nullptr;
    NValue* dropSpeed = nullptr;
    NValue* stickyCeiling = nullptr;
    NValue* newBubblesAfter = nullptr;
    NValue* combination = nullptr;
    NValue* table = nullptr;
    NValue* destroyingElement = nullptr;
    NValue* minimumRows = nullptr;
    NValue* enable = nullptr;
    NValue* gunEnable = nullptr;
    NValue* bubbles = nullptr;  // "$bubble"
    float r = 0, d = 0, h = 0;
    NSceneElement* gun = nullptr;
    NSceneElement* places[2] = {};  // loaded, next
    NSceneElement* render = nullptr;
    int32_t current = -1, next = -1;
    NArray<Field*> fields;  // owned, row by row
    int32_t columns = 0, rows = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float aimX = 0, aimY = 0, hitX = 0, hitY = 0;
    bool shift = true;
    float shots = 0;
    bool cannonball = false;
    int32_t patternRow = 0;
    int32_t dangerField = 0;
    float contactDistance = 0;
    int32_t resetTime = 0;
    // Rises on every clearing: walkers stop when a script reset the game
    // under them.
    uint32_t generation = 0;
    // Pause tick of the removal animation.
    bool pausePending = false;
    // Tick of the last bounce off a "nosticky" bubble.
    int32_t lastBounce = -1000;
    // Visit numbers of the drop walk: negative, so they never meet the
    // tick marks the group rule and the timers use.
    int32_t dropVisit = 0;
    // The walks' explicit stack (a large board never exhausts the call
    // stack); kept between walks.
    NArray<Figure*> walk;

    // The board content made for "render" once per scene, and what that
    // element showed before; given back at destruction.
    VoRenderBubbleShuter* boardContent = nullptr;
    NSceneElement* boardElement = nullptr;
    VoRenderable* renderOwnContent = nullptr;
    // The places' own locks under run-time loading.
    VoMiniGameFigures placeImages;
    // A configuration fault already told.
    bool diameterReported = false;

private:
    void bindVariables();
    void bindNatives();
    VoScriptFunction* events[kEventCount] = {};
    const char* propertyNames[kTemplatePropertyCount] = {};
};

// The render element's content while the scene lives: drawing it draws the
// board with the element's alpha.
class VoRenderBubbleShuter : public VoSceneImage {
public:
    explicit VoRenderBubbleShuter(VoSceneBubbleShooter* owner) : scene(owner) {}
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    VoSceneBubbleShooter* scene = nullptr;
};
