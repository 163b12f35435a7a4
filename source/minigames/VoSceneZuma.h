// VoSceneZuma: the ball-chain shooter mini-game scene. Its script configures
// everything: variables give the rules, "#zuma_main_points" the path, "$ball"
// the ball looks, named elements the gun, the two bullet places and the
// element whose picture the board replaces; script functions receive the
// game's events. Nothing of the game is saved. Main thread only.
#pragma once

#include "NArray.h"
#include "VoFigure.h"
#include "VoMiniGameFigures.h"
#include "VoScene.h"
#include "VoSceneImage.h"

#include <cstdint>

struct NValue;
struct VoScriptVariable;
class VoScriptFunction;
class VoSceneZuma;

// The render element's content while the ball-chain scene lives: its drawing
// is the whole board, in the element's place of the drawing order.
class VoRenderImage : public virtual VoSceneImage {
public:
    explicit VoRenderImage(VoSceneZuma* owner) : zuma(owner) {}
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    VoSceneZuma* zuma = nullptr;
};

class VoSceneZuma : public VoScene {
public:
    enum BallKind : int32_t { kNone = 0, kColour = 1, kSpecial = 2, kSlow = 3, kBomb = 4 };

    // One ball on the path, the bullet, a path marker or an effect figure.
    struct Figure : VoFigure {
        Figure(VoSceneZuma* owner, NSceneElement* templ);
        // To path point index (read within the path's ends), children along,
        // turned with the path when "#zuma_balls_rotate" is not 0.
        void placeAt(int index);
        float diameter() const { return width * scaleX; }
        float radius() const { return width * scaleX * 0.5f; }

        float previousX = 0, previousY = 0;
        VoSceneZuma* zuma = nullptr;
        int32_t pathIndex = -1;  // -1: not on the path
        int32_t kind = kNone;
        int32_t colour = 0;  // template index; -1 for slow and bomb balls
        uint8_t dying = 0;
        int32_t removalCountdown = 0;
        int32_t animationCountdown = 0;
        int32_t indexBefore = 0;  // path index before this tick's push
        float baseAngle = 0;      // the template's "angle"
        uint8_t pulledBack = 0;
    };

    // Script variables; the order is the table's in VoSceneZuma.cpp.
    enum Config : int {
        kEnable,
        kSpecialChance,
        kBombRadius,
        kSlowDuration,
        kBombChance,
        kSlowChance,
        kStartSpeed,
        kNormalSpeedAfter,
        kNormalSpeed,
        kBackwardSpeed,
        kBulletSpeed,
        kBallsRotate,
        kSpecialParticle,
        kDestroyingParticle,
        kBombParticle,
        kBarrierParticle,
        kSlowParticle,
        kClickIgnoreRegion,
        kConfigCount
    };
    enum Event : int {
        kOnBallReachedEnd,
        kOnGunFired,
        kOnHit,
        kOnDestroyed,
        kHaveSpecial,
        kFirstBallPosition,
        kEventCount
    };

    explicit VoSceneZuma(VoContent* owner);
    ~VoSceneZuma() override;

    void update() override;

    // Set up (VoSceneZuma.cpp)
    static VoSceneZuma* of(VoScript* script);
    void setup();
    void reset(bool again);
    void bindNatives();
    // The script value of a configuration variable (never null once set up).
    NValue* config(Config c);
    float configNumber(Config c);
    NSceneElement* configElement(Config c);
    void swapBullets();
    // The ball's kind, colour, x and y into the function's first four formal
    // parameters, then the call with its locals kept; false when the call
    // reset the board under the caller.
    bool fireBallEvent(VoScriptFunction* function, Figure* ball);
    bool fireEvent(Event e, Figure* ball) { return fireBallEvent(events[e], ball); }
    bool firePosition(Figure* lead);
    bool fireHaveSpecial(bool special);
    // The enabled part of the tick; false when an event reset the board.
    bool playTick();
    bool clickIgnored();

    // Preparation and the path (VoSceneZumaPath.cpp)
    void prepare();
    bool prepareRender();
    bool checkLimits();
    void buildPath();
    // Catmull-Rom samples through n points given with both ends repeated
    // (n + 2 x, y pairs); the count made, the curve's length into length.
    static int sampleCurve(const float* control, int n, float* samples, int capacity, float* length);
    void resamplePath(const float* samples, int sampleCount, NSceneElement* const* points, int pointCount);
    void addMarker(NSceneElement* point, int pathIndex);
    // The element at index of a script array, or null.
    static NSceneElement* elementAt(const NValueArray* list, int index);
    // A path point read within the path's ends.
    const float* pathPoint(int index) const;
    float pathAngle(int index) const;

    // The chain (VoSceneZumaChain.cpp)
    void moveChain();
    int chainAdvance();
    bool spawnBall();
    Figure* newBall();
    // The push of every ball; what it left behind (VoSceneZumaChain.cpp).
    int pushChain(int advance);
    static int touching(const Figure* a, const Figure* b);
    bool chance(Config c);

    // Shots and matches (VoSceneZumaRules.cpp)
    void fire();
    void updateBullet();
    void updateDying();
    void loadNextBullets();
    // The run of one colour through chain index, destroyed when three or
    // more; the number of balls that left the chain.
    int matchAt(int index);
    void destroyAt(int index);
    // The bullet takes the gap figure's place; the balls the match removed.
    int completeInsertion();
    // The flight's three ends, each true when it took the bullet.
    bool bulletLeft();
    bool bulletStopped();
    bool bulletHit();
    void stepInsertion();
    void dropBullet();
    bool touchesInRun(const Figure* a, const Figure* b);
    int removeDying();
    void trackGap();
    void markDying(Figure* f, int removal, int animation);
    void explode(int chainIndex);

    // Drawing (VoSceneZumaDraw.cpp)
    void drawBoard(float alpha);

    uint8_t prepared = 0;
    float* pathPoints = nullptr;  // x, y pairs, one unit apart
    int32_t pathPointCount = 0;
    float pathLength = 0;
    float* pathAngles = nullptr;  // degrees, from each point to the next
    NValueArray* pointList = nullptr;
    NValueArray* normalTemplates = nullptr;
    NValueArray* specialTemplates = nullptr;
    NArray<Figure*> chain;  // 0 nearest the start, the last leads
    NArray<Figure*> dying;
    NSceneElement* gun = nullptr;
    Figure* bullet = nullptr;
    Figure* gapFigure = nullptr;
    uint8_t hitInProgress = 0;
    NSceneElement* renderElement = nullptr;
    NSceneElement* bombTemplate = nullptr;
    NSceneElement* slowTemplate = nullptr;
    int32_t entryIndex = 100;
    float ballsSpawned = 0;
    float bulletVelocityX = 1, bulletVelocityY = 1;
    int32_t gapIndex = -1;
    NSceneElement* currentPlace = nullptr;
    NSceneElement* nextPlace = nullptr;
    int32_t currentColour = 0, nextColour = 1;
    VoScriptVariable* configValues[kConfigCount] = {};
    float slowCountdown = 0;
    NArray<Figure*> markers;
    NSceneGroup* barriers = nullptr;
    uint8_t destroyedThisTick = 0, specialDestroyedThisTick = 0;
    NValue* clickIgnoreRegion = nullptr;
    VoRenderImage* boardImage = nullptr;
    VoRenderable* savedContent = nullptr;

    // The chain's crawl below one unit a tick: this scene's alone.
    float speedFraction = 0;
    // The insertion of a bullet, this scene's alone.
    float hitX = 0, hitY = 0;
    int32_t insertFrames = 0, insertRemaining = 0;
    float gapGrowth = 0;

    VoScriptFunction* events[kEventCount] = {};
    VoMiniGameFigures placeImages;
    // The element whose content the board image replaced.
    NSceneElement* boardHolder = nullptr;
    // Moves on at every reset: a walker whose event reset the board stops.
    uint32_t generation = 0;
    // A configuration the scene cannot play is reported once.
    uint8_t limitsReported = 0;
};
