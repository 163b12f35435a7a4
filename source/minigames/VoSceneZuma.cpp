// The ball-chain scene's life: construction, set-up with its variables and
// natives, reset, destruction, the events it raises and the per-tick order
// of its update.

#include "VoSceneZuma.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>

namespace {
// Marks a row without a fallback: setup() compares with this exact value and then leaves the
// script's variable as it found it.
constexpr float kNoDefault = -1.0e30f;

// The variables in the order of VoSceneZuma::Config; a default is written
// only over a value that is not a number, so a script's 0 stays.
const struct {
    const char* name;
    float fallback;
} kConfigTable[VoSceneZuma::kConfigCount] = {
    {"#zuma_enable", 0},
    {"#zuma_special_chance", 3},
    {"#zuma_bomb_radius", 10},
    {"#zuma_slow_duration", 200},
    {"#zuma_bomb_chanse", 3},
    {"#zuma_slow_chanse", 3},
    {"#zuma_start_speed", 40},
    {"#zuma_normal_speed_after", 50},
    {"#zuma_normal_speed", 1},
    {"#zuma_backward_speed", 5},
    {"#zuma_bullet_speed", 40},
    {"#zuma_balls_rotate", 1},
    {"#zuma_special_particle", kNoDefault},
    {"#zuma_destroying_particle", kNoDefault},
    {"#zuma_bomb_particle", kNoDefault},
    {"#zuma_barrier_particle", kNoDefault},
    {"#zuma_slow_particle", kNoDefault},
    {"#click_ignore_region", kNoDefault},
};

// Indexed by VoSceneZuma::Event in setup(), so the names must stay in that enum's order; a swapped
// pair would send one event to the other's function.
const char* const kEventNames[VoSceneZuma::kEventCount] = {
    "onBallReachedEnd", "onGunFired", "onHit", "onDestroyed", "have_special", "first_ball_position",
};

NValue gNone{};

void nativeReset(VoScript* script, VoScriptCommand*)
{
    if (VoSceneZuma* z = VoSceneZuma::of(script))
        z->reset(true);
}

void nativeSwapBullets(VoScript* script, VoScriptCommand*)
{
    if (VoSceneZuma* z = VoSceneZuma::of(script))
        z->swapBullets();
}

float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}
}  // namespace

VoSceneZuma::Figure::Figure(VoSceneZuma* owner, NSceneElement* templ) : VoFigure(owner, templ), zuma(owner)
{
    baseAngle = templ && templ->angle.isNumber() ? templ->angle.number : 0;
    colour = 0;
}

// The element's source and destination corners are ignored: drawBoard() gets just the alpha, and
// the element contributes its place in the drawing order.
void VoRenderImage::draw(NSceneElement*, float alpha, const float*, const float*)
{
    if (zuma)
        zuma->drawBoard(alpha);
}

VoSceneZuma::VoSceneZuma(VoContent* owner) : VoScene(owner)
{
    setup();
}

VoSceneZuma::~VoSceneZuma()
{
    if (boardImage) {
        // The element gets its own picture back, with the hold the board
        // image had while the element's resources were loaded.
        if (boardHolder && boardHolder->content == boardImage) {
            // Reached only while the holder still shows the board image; a content set since then
            // stays. The pointer moves before the image is deleted below, so the element is not
            // left with a freed picture.
            boardHolder->content = savedContent;
            if (boardHolder->resourcesLoaded) {
                if (savedContent)
                    savedContent->lock();
                boardImage->unlock();
            }
        }
        delete boardImage;
        boardImage = nullptr;
    }
    // With false the board is freed and setup() is not run, which would allocate a new gap figure
    // that nothing deletes.
    reset(false);
    placeImages.releaseAll();
}

// Gives null for a null script or one whose scene is of another type, so the natives bound to a
// script do nothing there.
VoSceneZuma* VoSceneZuma::of(VoScript* script)
{
    return script ? dynamic_cast<VoSceneZuma*>(script->scene) : nullptr;
}

// Puts the fields at their starting values and looks up the script's variables and functions. It
// frees nothing: on a board already in use, reset() must have deleted the figures and path arrays
// first, or the pointers overwritten here would leak. Clearing prepared makes the next update()
// call prepare().
void VoSceneZuma::setup()
{
    prepared = 0;
    pathPoints = pathAngles = nullptr;
    pathPointCount = 0;
    pathLength = 0;
    pointList = normalTemplates = specialTemplates = nullptr;
    chain.count = dying.count = markers.count = 0;
    gun = nullptr;
    bullet = nullptr;
    hitInProgress = 0;
    renderElement = bombTemplate = slowTemplate = nullptr;
    currentPlace = nextPlace = nullptr;
    entryIndex = 100;
    ballsSpawned = 0;
    bulletVelocityX = bulletVelocityY = 1;
    gapIndex = -1;
    currentColour = 0;
    nextColour = 1;
    slowCountdown = 0;
    speedFraction = 0;
    hitX = hitY = 0;
    insertFrames = insertRemaining = 0;
    gapGrowth = 0;
    // The gap figure has no template, so its base angle is 0, and its colour -1 is no template
    // index.
    gapFigure = new Figure(this, nullptr);
    gapFigure->colour = -1;
    barriers = nullptr;
    destroyedThisTick = specialDestroyedThisTick = 0;
    limitsReported = 0;
    bindNatives();
    if (script) {
        script->bindNative("swap_bullets", &nativeSwapBullets);
        for (int c = 0; c < kConfigCount; c++) {
            VoScriptVariable* v = script->findVariable(kConfigTable[c].name);
            configValues[c] = v;
            // A variable the script lacks gets no fallback: its entry stays null and
            // configNumber() reads 0. So "#zuma_start_speed" is 40 when declared without a number,
            // but 0 when not declared at all.
            if (v && v->value && kConfigTable[c].fallback != kNoDefault && !v->value->isNumber())
                v->value->setNumber(kConfigTable[c].fallback);
        }
        for (int e = 0; e < kEventCount; e++)
            events[e] = script->findFunction(kEventNames[e]);
    }
    clickIgnoreRegion = config(kClickIgnoreRegion);
}

void VoSceneZuma::reset(bool again)
{
    // Callers up the stack compare this number before and after running script code; the change
    // tells them that the figures they hold are gone.
    generation++;
    // hitInProgress decides whether the gap figure is deleted here, so it has to be tested before
    // it is cleared further down.
    if (!hitInProgress)
        delete gapFigure;
    gapFigure = nullptr;
    VoMiniGameFigures::deleteFigures(chain);
    VoMiniGameFigures::deleteFigures(dying);
    VoMiniGameFigures::deleteFigures(markers);
    delete bullet;
    bullet = nullptr;
    delete[] pathPoints;
    delete[] pathAngles;
    pathPoints = pathAngles = nullptr;
    pathPointCount = 0;
    pathLength = 0;
    hitInProgress = 0;
    gapIndex = -1;
    if (again)
        setup();
}

void VoSceneZuma::bindNatives()
{
    if (script)
        script->bindNative("zuma_reset", &nativeReset);
}

NValue* VoSceneZuma::config(Config c)
{
    VoScriptVariable* v = configValues[c];
    return v && v->value ? v->value : &gNone;
}

float VoSceneZuma::configNumber(Config c)
{
    const NValue* v = config(c);
    // NaN and infinity read as 0 too, which keeps them out of the game's arithmetic.
    return v->isNumber() && std::isfinite(v->number) ? v->number : 0;
}

NSceneElement* VoSceneZuma::configElement(Config c)
{
    const NValue* v = config(c);
    return v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

void VoSceneZuma::swapBullets()
{
    // No swap while a bullet exists or before the board is prepared.
    if (bullet || !prepared || !normalTemplates)
        return;
    const int count = normalTemplates->count;
    // With a single template the starting nextColour of 1 is already outside the list, so nothing
    // is swapped.
    if (currentColour < 0 || nextColour < 0 || currentColour >= count || nextColour >= count)
        return;
    const NValue* current = (*normalTemplates)[currentColour];
    const NValue* next = (*normalTemplates)[nextColour];
    if (!current || !next || current->kind != NVALUE_ELEMENT || next->kind != NVALUE_ELEMENT)
        return;
    // Each place takes the other's picture, then the indexes follow. With colours 0 and 1, the
    // current place shows template 1 and currentColour becomes 1, so picture and colour agree.
    placeImages.setElementImageFrom(currentPlace, next->as<NSceneElement>());
    placeImages.setElementImageFrom(nextPlace, current->as<NSceneElement>());
    const int c = currentColour;
    currentColour = nextColour;
    nextColour = c;
}

// ---- events ----

bool VoSceneZuma::fireBallEvent(VoScriptFunction* fn, Figure* ball)
{
    // A missing or empty function counts as success, because nothing ran that could have reset the
    // board.
    if (!fn || !fn->body())
        return true;
    const uint32_t before = generation;
    if (ball) {
        const float values[4] = {static_cast<float>(ball->kind), static_cast<float>(ball->colour), ball->x, ball->y};
        fn->setNumberArguments(values, 4);
    }
    fn->call(false, nullptr);
    // On false the ball passed in may already be deleted, so the caller must return without
    // touching it or the chain.
    return generation == before;
}

bool VoSceneZuma::firePosition(Figure* lead)
{
    VoScriptFunction* fn = events[kFirstBallPosition];
    if (!fn || !fn->body())
        return true;
    const float count = static_cast<float>(pathPointCount);
    // The first value is the lead ball's progress in percent: index 250 on a path of 1000 points
    // gives 250 / 10 = 25. These three are set before fireBallEvent() adds the ball's own four and
    // makes the call.
    const float values[3] = {static_cast<float>(lead->pathIndex) / (count * 0.01f), count,
                             static_cast<float>(lead->pathIndex)};
    fn->setNumberArguments(values, 3, 5);
    return fireBallEvent(fn, lead);
}

bool VoSceneZuma::fireHaveSpecial(bool special)
{
    VoScriptFunction* fn = events[kHaveSpecial];
    if (!fn || !fn->body())
        return true;
    const float value = special ? 1.0f : 0.0f;
    fn->setNumberArguments(&value, 1);
    const uint32_t before = generation;
    fn->call(false, nullptr);
    return generation == before;
}

// ---- the tick ----

void VoSceneZuma::update()
{
    VoScene::update();
    // Bound again on each tick, not just in setup(), so a script attached after construction still
    // gets the native.
    bindNatives();
    // The tick that prepares does nothing else; play starts with a later one.
    if (!prepared) {
        prepare();
        return;
    }
    if (destroyedThisTick) {
        const bool special = specialDestroyedThisTick;
        // Cleared before the script is called, so the same destruction is not reported again on
        // the next tick, even when the event resets the board and this one ends early.
        destroyedThisTick = specialDestroyedThisTick = 0;
        if (!fireHaveSpecial(special))
            return;
    }
    for (Figure* f : chain)
        f->update();
    // The last ball in the chain leads. The event may reset the board, so the rest of the tick
    // runs only if it did not.
    if (chain.count > 0 && !firePosition(chain[chain.count - 1]))
        return;
    for (Figure* f : dying)
        f->update();
    if (gun && content) {
        // With x before y the angle is measured from the y axis: a pointer 10 units along x from
        // the gun and level with it gives 90 degrees, one straight along positive y gives 0.
        const float a = std::atan2(content->pointer.x - num(gun->x), content->pointer.y - num(gun->y));
        gun->angle.setNumber(a * 57.29578f);
    }
    // With "#zuma_enable" at 0 the chain, shots and matches stand still, while the figures' own
    // updates and the gun's aim go on.
    if (configNumber(kEnable) != 0 && !playTick())
        return;
    if (bullet)
        bullet->update();
}

bool VoSceneZuma::playTick()
{
    // Each step below can run script events that reset the board. Comparing generations after it
    // stops the tick before the next step works on a rebuilt, unprepared board.
    const uint32_t before = generation;
    moveChain();
    if (generation != before)
        return false;
    updateBullet();
    if (generation != before)
        return false;
    updateDying();
    if (content && content->clicked && !clickIgnored())
        fire();
    if (generation != before)
        return false;
    if (theEngine && theEngine->buttonPressed[1] && !bullet && prepared)
        swapBullets();
    return true;
}

bool VoSceneZuma::clickIgnored()
{
    const NValue* region = clickIgnoreRegion;
    // Anything but an array means no click is ignored; inside the array, null entries and values
    // that are not elements are passed over.
    if (!region || region->kind != NVALUE_ARRAY || !content)
        return false;
    const NValueArray* list = region->as<NValueArray>();
    for (int i = 0; i < list->count; i++) {
        const NValue* v = (*list)[i];
        if (v && v->kind == NVALUE_ELEMENT && v->as<NSceneElement>()->hitTest(content->pointer))
            return true;
    }
    return false;
}
