// VoScenesMatch3: the match-3 mini-game scene. Its scripts describe the board
// in the object "#mg_match3Properties" (board element, size, figure types,
// cells); the scene reads it once its "created" is 1, keeps a pool of
// figures and draws them over the board in four passes. Main thread only.
#pragma once

#include "NArray.h"
#include "VoScene.h"

#include <cstdint>

class VoParticleSystemInstance;
class VoRenderable;
struct VoScriptVariable;
class VoScriptObject;
class VoScriptFunction;
class VoTexture;

class VoScenesMatch3 : public VoScene {
public:
    struct Figure;

    class Effect;
    class EffectMove;
    class EffectShake;
    class EffectImplode;
    class EffectExpand;
    class EffectRemoveFigure;
    class EffectPingPong;
    class EffectChangeFigure;
    class EffectThunderbolt;
    class EffectBomb;
    class EffectTimer;
    class EffectShakeTable;

    // A doubly linked list of effect pointers: append at the end, unlink
    // any node. The list owns its nodes; the effects are deleted only by
    // deleteAll (a figure freed, the board reset).
    class PointerList {
    public:
        struct Node {
            Effect* item = nullptr;
            Node* prev = nullptr;
            Node* next = nullptr;
        };
        PointerList() = default;
        PointerList(const PointerList&) = delete;
        PointerList& operator=(const PointerList&) = delete;
        ~PointerList() { clearNodes(); }

        Node* append(Effect* e);
        void unlink(Node* n);
        Node* find(const Effect* e) const;
        // Deletes every effect but keep (one being stepped or finished,
        // which its walker deletes) and every node.
        void deleteAll(const Effect* keep = nullptr);
        void clearNodes();

        Node* first = nullptr;
        Node* last = nullptr;
        int32_t count = 0;
    };

    // Called with (scene, target) when an effect finishes.
    using EffectCallback = void (*)(VoScenesMatch3* scene, Figure* target);

    // An animated change on the board, queued on a figure or on the board
    // list: stepped until done, then finished, which runs its callbacks and
    // hands its chained follow-up to the target figure.
    class Effect {
    public:
        enum Kind : int32_t {
            kMove = 1,
            kShake = 3,
            kImplode = 5,
            kExpand = 6,
            kRemoveFigure = 7,
            kPingPong = 8,
            kChangeFigure = 9,
            kThunderbolt = 10,
            kBomb = 11,
            kTimer = 12,
            kShakeTable = 13,
        };
        static constexpr int kMaxCallbacks = 4;

        Effect(VoScenesMatch3* owner, Figure* figure, int32_t effectKind)
            : target(figure), scene(owner), kind(effectKind)
        {
        }
        Effect(const Effect&) = delete;
        Effect& operator=(const Effect&) = delete;
        virtual ~Effect();
        virtual void step() { done = true; }
        virtual void finish();

        void addCallback(EffectCallback c);
        // Chains e to start on the target when this one finishes; returns e.
        Effect* then(Effect* e);
        // Move, implode, expand and ping-pong take over a figure: queuing one
        // ends every effect queued before it.
        static bool takesOver(int32_t kind);

        bool done = false;
        Effect* next = nullptr;  // owned until handed over
        EffectCallback callbacks[kMaxCallbacks] = {};
        int32_t callbackCount = 0;
        bool handedOver = false;
        Figure* target = nullptr;
        VoScenesMatch3* scene = nullptr;
        uint32_t stepCount = 0;
        int32_t totalSteps = 0;
        bool firstStep = true;
        int32_t kind = 0;
    };

    struct Cell {
        bool occupied = false;
        Figure* figure = nullptr;
        int32_t column = 0, row = 0;
        float left = 0, top = 0;
        float centreX = 0, centreY = 0;
        int32_t kindFlags = 0;  // 1 generator, 2 closed, 4 locked
        bool inputEnabled = true;
    };

    struct FigureType {
        NSceneElement* background = nullptr;
        NSceneElement* foreground = nullptr;
        uint32_t colour = 0;
        uint32_t flags = 0;
        int8_t dropChance = 0;
    };

    // One drawn part of a figure: the main picture, its foreground, or an
    // overlay (selection, explosion, a new special's flourish).
    struct FigureLayer {
        VoScenesMatch3* owner = nullptr;
        double lastFrameTime = 0;  // content clock, ms; 0 = not started
        NSceneElement* element = nullptr;
        VoRenderable* content = nullptr;
        bool visible = false, animated = false, emitting = false;
        VoTexture* region = nullptr;  // an atlas region or a whole picture
        int32_t frame = 0;
        float stepCount = 0;
        float stepLimit = 0;  // 0: none
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float widthFactor = 1, heightFactor = 1;
        // The layer's own flow when its element is a particle emitter;
        // taken at the bind, given back once it has stopped.
        VoParticleSystemInstance* particles = nullptr;
    };

    enum FigureFlag : uint32_t {
        kFixed = 1,
        kImmune = 2,
        kYielding = 4,
        kSpecial = 0x10,
        kBomb = 0x20,
        kThunderbolt = 0x40,
        kNotSelectable = 0x100,
    };
    enum CellFlag : int32_t { kGenerator = 1, kClosed = 2, kLocked = 4 };

    struct Figure {
        bool free = true;
        bool moving = false, arrived = false, destroying = false;
        Cell* cell = nullptr;
        float x = 0, y = 0;
        float width = 0, height = 0;
        float scaleX = 1, scaleY = 1;
        float angle = 0;
        int32_t drawPass = 0;  // 0 normal, 1 second of a swap, 2 selected, 3 bolt
        uint32_t colour = 0, flags = 0;
        FigureLayer overlay, main, foreground;
        PointerList effects;  // queued, owned
        float drawWidth = 0, drawHeight = 0;
        float left = 0, right = 0, top = 0, bottom = 0;
        float screenX = 0, screenY = 0;
        int32_t typeIndex = 0;
    };

    struct Board {
        NSceneElement* element = nullptr;
        float width = 0, height = 0;
        float originX = 0, originY = 0;
        float scaleX = 1, scaleY = 1;
        float angle = 0;
        float x = 0, y = 0;
    };

    explicit VoScenesMatch3(VoContent* owner);
    ~VoScenesMatch3() override;

    void update() override;
    void draw(float alpha, NSceneGroup* group, bool setView) override;

    // Reads "#mg_match3Properties" when its "created" is 1; true once the
    // board is set up.
    bool configure();
    // Reads one configuration object; false (and the board left unset) on
    // any wrong value.
    bool configureFrom(VoScriptObject* properties);
    // Frees everything configure made and restores the defaults.
    void resetBoard();

    Figure* createFigure(int type, int column, int row);
    void freeFigure(Figure* f);
    // mode 1: main or overlay layer, mode 2: foreground.
    void bindLayer(FigureLayer* layer, Figure* f, int type, int mode);
    void updateLayerFrame(FigureLayer* layer);
    // A particle layer's tick: the step limit, the restart, the "active"
    // reset and the emission, at the figure's screen centre.
    void stepParticleLayer(FigureLayer* layer, Figure* f);
    void dropLayerParticles(FigureLayer* layer);
    void updateFigureRect(Figure* f);
    void updateTutorial();

    // ---- play ----
    // One move pattern: six steps in cells from a start cell, the number of
    // other figures its match removes, and 16 when it asks for a special.
    struct MovePattern {
        int8_t steps[6][2];
        int32_t size;
        int32_t marker;
    };
    static constexpr int kPatternCount = 32;
    static constexpr int kPatternSteps = 6;
    static constexpr int kNoPattern = -1;
    static const MovePattern kMovePatterns[kPatternCount];

    // The events raised on the scene's script, in the order of their table.
    enum Event : int32_t {
        kOnDroped,
        kOnClick,
        kOnSelected,
        kOnMove,
        kOnStartDestroying,
        kOnDestroyed,
        kOnResetFigures,
        kEventCount,
    };

    // Appends e to f's queue (or deletes it when f is none or free).
    void queue(Effect* e, Figure* f);
    // The first pattern (0 to 31) that would match if f stood at (column,
    // row), or kNoPattern.
    int findHintPattern(Figure* f, int column, int row);
    void checkMatchAt(Figure* f);
    void destroyFigure(Figure* f, bool specialWanted, uint32_t key);
    // The figure to hint at; none after a reshuffle.
    Figure* findHint();
    void trySwap(Figure* a, Cell* target);
    void boardTick();
    void idleHint();
    void clearSelection();
    void mark(Figure* f, bool selected);
    // Raises an event for f (none for the events without parameters); false
    // when the script reset the board meanwhile, so the caller stops.
    bool raise(Event event, Figure* f);
    // Rises on every reset: walkers compare it to stop when a script freed
    // the board under them.
    uint32_t boardGeneration = 0;
    // The effect being stepped or finished: freeing its figure leaves it to
    // its walker, which deletes it once.
    Effect* activeEffect = nullptr;
    int32_t pointerColumn = -1, pointerRow = -1;
    float pointerBoardX = 0, pointerBoardY = 0;

    // The configuration's "movingSpeed" and "hintTime" read by name at each
    // use (a script may change or reset them), else the defaults.
    float movingSpeed();
    float hintTime();

    Cell* cellAt(int column, int row);
    // The natives' view of a script's scene; null for other scene kinds.
    static VoScenesMatch3* of(VoScript* script);

    bool created = false;
    Board* board = nullptr;  // owned
    int32_t columns = 10, rows = 10;
    Cell* cells = nullptr;  // owned, columns x rows, row by row
    int32_t cellCount = 0;
    Figure* figures = nullptr;  // owned pool of columns x rows + 4
    int32_t figureCount = 0;
    float cellWidth = 0, cellHeight = 0, cellDiagonal = 0, diagonalFactor = 0;
    FigureType* figureTypes = nullptr;  // owned
    int32_t typeCount = 0;
    Figure* dragFigure = nullptr;
    Figure* selectedFigure = nullptr;
    Figure* secondFigure = nullptr;
    Figure* hoveredFigure = nullptr;
    Figure* tutorialFigures[3] = {};
    bool tutorialNamed = false;  // all three tutorial pictures configured
    bool tutorialMode = false;
    int32_t tutorialSpawnIndex = 0;
    float pressX = 0, pressY = 0;
    int32_t tickCounter = 0;
    float lastPointerX = 0, lastPointerY = 0, pointerX = 0, pointerY = 0;
    bool pressed = false, released = false, buttonDown = false, pointerMoved = false;
    int32_t lastDrawPass = 3;
    PointerList boardEffects;  // owned
    Figure* thunderboltFigure = nullptr;
    int32_t selectionType = -1, explosionType = -1, hintSpecialType = -1;
    int32_t inputLock = 0;
    int32_t* dropTable = nullptr;  // owned
    int32_t dropTableSize = 0;
    bool gravity = true;
    float idleCounter = 0;
    int32_t destroyedCount = 0;
    Effect* currentTableShake = nullptr;

    // The configuration object read last (kept: its values are read by name).
    VoScriptObject* properties = nullptr;
    // The object whose configuration error was reported, so that a wrong
    // configuration tried every tick reports once.
    VoScriptObject* reportedProperties = nullptr;

private:
    // Found once, so the per-tick checks look nothing up by text.
    VoScriptVariable* configVariable = nullptr;
    const char* createdKey = nullptr;
    const char* movingSpeedKey = nullptr;
    const char* hintTimeKey = nullptr;

    bool configureTypes(VoScriptObject* p);
    bool configureFields(VoScriptObject* p);
    bool configureSpecials(VoScriptObject* p);
    void configureTutorial(VoScriptObject* p);
    void buildDropTable();
    void reportConfigError(VoScriptObject* p, const char* message);
    VoScriptFunction* events[kEventCount] = {};
    bool speedReported = false;

    void readButton();
    void mapPointer();
    Figure* figureAtPointer();
    void hover();
    void pressRule();
    void dragRule(bool fromPress);
    void clickRule();
    bool stepFigureEffects(Figure* f);
    bool tickCell(Cell* c);
    bool tryFall(Figure* f);
    bool blockedFromAbove(const Cell* c);
    void moveInto(Figure* f, Cell* to, float speed);
    void spawn(Cell* c);
    void advanceTutorial();
    // A change into a special shakes the board, or lengthens the shake
    // that runs.
    void startTableShake();
    // Puts the board element back where a running shake found it.
    void settleTableShakes();
    void drawLayer(Figure* f, FigureLayer* layer, bool grown);
    void stepBoardEffects();
    void bindNatives();
    void setCellInput(int column, int row, bool enabled);
};
