// The bubble shooter's life: construction with its natives and variables,
// the reset of the state and the clearing of the level, the events, the
// update in its order, and the losing sequence that ends in a reset.

#include "VoSceneBubbleShooter.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoMiniGameFigures.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

namespace {
// The position in this list is the Event value: the constructor stores the function found for name
// e in events[e]. A new event must take the same place here and in the enum.
const char* const kEventNames[VoSceneBubbleShooter::kEventCount] = {
    "onGunFired",   "onGunAddFigure", "onGunChangeFigure", "onBulletWallHit", "onBulletHit",  "onBubbleDrop",
    "onBubbleDroped", "onNewRow",     "onDestroyed",       "onStartReset",    "onReset",
};

// These follow the order of TemplateProperty in the same way: "gunshot_disable" at index 5 is
// kGunshotDisable.
const char* const kPropertyNames[VoSceneBubbleShooter::kTemplatePropertyCount] = {
    "god", "nodrop", "nosticky", "square", "chance", "gunshot_disable", "cannonball", "bomb",
};

// The number variables and what a variable holding none or 0 receives.
const struct {
    const char* name;
    // A pointer to the scene's member, so that one loop in bindVariables() can fill each of the
    // cells.
    NValue* VoSceneBubbleShooter::*cell;
    float fallback;  // 0: no default
} kVariables[] = {
    {"#_bullet_speed", &VoSceneBubbleShooter::bulletSpeed, 20},
    {"#_drop_speed", &VoSceneBubbleShooter::dropSpeed, 20},
    {"#_sticky_ceiling", &VoSceneBubbleShooter::stickyCeiling, 0},
    {"#_new_bubbles_after", &VoSceneBubbleShooter::newBubblesAfter, 5},
    {"#_combination", &VoSceneBubbleShooter::combination, 0},
    {"#_table", &VoSceneBubbleShooter::table, 0},
    {"#_destroying_element", &VoSceneBubbleShooter::destroyingElement, 0},
    {"#_minimum_rows", &VoSceneBubbleShooter::minimumRows, 0},
    {"#bubbleshooter_enable", &VoSceneBubbleShooter::enable, 0},
    {"#bubbleshooter_gun_enable", &VoSceneBubbleShooter::gunEnable, 0},
    {"$bubble", &VoSceneBubbleShooter::bubbles, 0},
};

// Only a number equal to 0 counts. A missing variable or a value of another kind is not zero, so a
// script without "#bubbleshooter_enable" leaves the game running.
bool holdsZero(const NValue* v)
{
    return v && v->isNumber() && v->number == 0;
}

NSceneElement* elementOf(const NValue* v)
{
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

void nativeReset(VoScript* script, VoScriptCommand*)
{
    if (VoSceneBubbleShooter* s = VoSceneBubbleShooter::of(script))
        s->resetGame();
}

void nativeEffectReset(VoScript* script, VoScriptCommand*)
{
    VoSceneBubbleShooter* s = VoSceneBubbleShooter::of(script);
    // A loss already under way is not started twice.
    if (s && s->configured && s->resetTime == 0)
        s->startLosing();
}

void nativeSwitchBubble(VoScript* script, VoScriptCommand*)
{
    if (VoSceneBubbleShooter* s = VoSceneBubbleShooter::of(script))
        s->exchange();
}

void nativeNewRow(VoScript* script, VoScriptCommand*)
{
    if (VoSceneBubbleShooter* s = VoSceneBubbleShooter::of(script))
        s->newRow();
}

const struct {
    const char* name;
    VoScriptFunction::NativeCallback callback;
} kNatives[] = {
    {"bubbleshooter_reset", &nativeReset},
    {"bubbleshooter_effect_reset", &nativeEffectReset},
    {"e_switch_bubble", &nativeSwitchBubble},
    {"e_new_row", &nativeNewRow},
};
}  // namespace

VoSceneBubbleShooter::Figure::Figure(VoSceneBubbleShooter* scene, int32_t templateIndex)
    : VoFigure(scene, scene->templates[templateIndex]), owner(scene), type(templateIndex)
{
    // The template's properties are read once into flags, so the index must name an entry of the
    // scene's templates when the figure is made.
    god = scene->templateProperty(templateIndex, kGod) != 0;
    nodrop = scene->templateProperty(templateIndex, kNoDrop) != 0;
    nosticky = scene->templateProperty(templateIndex, kNoSticky) != 0;
    square = scene->templateProperty(templateIndex, kSquare) != 0;
}

VoSceneBubbleShooter::VoSceneBubbleShooter(VoContent* owner) : VoScene(owner)
{
    board.setGrowBy(64);
    removal.setGrowBy(64);
    falling.setGrowBy(32);
    fields.setGrowBy(128);
    // The names are interned once here, so later property lookups can use the table's pointers.
    if (theEngine)
        for (int p = 0; p < kTemplatePropertyCount; p++)
            propertyNames[p] = theEngine->intern(kPropertyNames[p]);
    if (script)
        for (int e = 0; e < kEventCount; e++)
            events[e] = script->findFunction(kEventNames[e]);
    // Before the init blocks run: an init's value, 0 included, stays until
    // the next reset.
    resetState();
}

VoSceneBubbleShooter::~VoSceneBubbleShooter()
{
    clearLevel();
    // "render" gets its own content back; the board content goes with us.
    if (boardElement && boardElement->content == boardContent)
        boardElement->content = renderOwnContent;
    // The board content is deleted only after "render" has stopped pointing at it, and its lock is
    // given up first.
    if (boardContent) {
        boardContent->unlock();
        delete boardContent;
    }
    placeImages.releaseAll();
}

VoSceneBubbleShooter* VoSceneBubbleShooter::of(VoScript* script)
{
    // The cast yields null for another scene kind and for a script without a scene, so the natives
    // do nothing there.
    return script ? dynamic_cast<VoSceneBubbleShooter*>(script->scene) : nullptr;
}

void VoSceneBubbleShooter::bindVariables()
{
    if (!script)
        return;
    // A variable the script lacks leaves its cell null, which readers must expect. A fallback is
    // written only over none or 0: "#_bullet_speed" holding 0 becomes 20, holding 12 it stays 12,
    // and "#_sticky_ceiling" at 0 stays 0.
    for (const auto& v : kVariables) {
        VoScriptVariable* variable = script->findVariable(v.name);
        NValue* cell = variable ? variable->value : nullptr;
        this->*v.cell = cell;
        if (cell && v.fallback != 0 && (cell->isNone() || holdsZero(cell)))
            cell->setNumber(v.fallback);
    }
}

void VoSceneBubbleShooter::bindNatives()
{
    if (!script)
        return;
    for (const auto& n : kNatives)
        script->bindNative(n.name, n.callback);
}

void VoSceneBubbleShooter::resetState()
{
    // Pointers and counts are dropped here without freeing anything, so clearLevel() must have run
    // before if a level exists. In the constructor there is nothing to free yet.
    configured = false;
    levelsRead = false;
    busy = 0;
    templates.count = 0;
    bullet = nullptr;
    dx = dy = aimAngle = aimDistance = 0;
    r = d = h = 0;
    gun = render = nullptr;
    places[0] = places[1] = nullptr;
    current = next = -1;
    columns = rows = 0;
    left = top = right = bottom = 0;
    aimX = aimY = hitX = hitY = 0;
    // With shift true, rowShifted() holds for the odd rows: row 0 is not shifted, row 1 is.
    shift = true;
    shots = 0;
    cannonball = false;
    patternRow = 0;
    dangerField = 0;
    contactDistance = 0;
    resetTime = 0;
    pausePending = false;
    lastBounce = -1000;
    diameterReported = false;
    bindVariables();
    bindNatives();
}

void VoSceneBubbleShooter::clearLevel()
{
    // Each list owns its figures, so a figure may stand in only one of them; in two it would be
    // deleted twice.
    VoMiniGameFigures::deleteFigures(board);
    VoMiniGameFigures::deleteFigures(removal);
    VoMiniGameFigures::deleteFigures(falling);
    delete bullet;
    bullet = nullptr;
    fields.deleteAll();
    for (Level*& level : levels) {
        delete level;
        level = nullptr;
    }
    // The new number tells raise() and update() further up the call stack that the figures and
    // fields they worked with are gone.
    generation++;
}

void VoSceneBubbleShooter::resetGame()
{
    // The event comes last, so its handler already sees the cleared state. The scene is then
    // unconfigured, and a later update() configures it again.
    clearLevel();
    resetState();
    raise(kOnReset);
}

bool VoSceneBubbleShooter::raise(Event event, VoFigure* bubble, int32_t type)
{
    // An event the script does not define, or defines without a body, counts as handled, and the
    // caller goes on.
    VoScriptFunction* fn = events[event];
    if (!fn || !fn->body())
        return true;
    const uint32_t before = generation;
    if (bubble) {
        // The handler's arguments are type, x and y in this order: a bubble of template 3 at (120,
        // 80) passes 3, 120, 80.
        const float values[3] = {static_cast<float>(type), bubble->x, bubble->y};
        fn->setNumberArguments(values, 3);
    }
    fn->call(false, nullptr);
    // If the handler called "bubbleshooter_reset", the generation went from, say, 4 to 5 and the
    // result is false. The caller must then return without touching any bubble it held.
    return generation == before;
}

// The update's order: the base scene, the configuration, then play, each
// step stopping when an event reset the game under it.
void VoSceneBubbleShooter::update()
{
    VoScene::update();
    // While configure() returns false it is tried again on each update, and no step of play runs
    // before it succeeds.
    if (tick < 2 || (!configured && !configure()))
        return;
    if (holdsZero(enable))
        return;
    const uint32_t before = generation;
    void (VoSceneBubbleShooter::*const steps[])() = {
        &VoSceneBubbleShooter::aim,           &VoSceneBubbleShooter::moveBullet,
        &VoSceneBubbleShooter::moveFalling,   &VoSceneBubbleShooter::animateRemoval,
        &VoSceneBubbleShooter::keepMinimumRows, &VoSceneBubbleShooter::updateFigures,
        &VoSceneBubbleShooter::checkLost,
    };
    for (auto step : steps) {
        (this->*step)();
        if (generation != before || !configured)
            return;
        // The secondary press exchanges right after aiming.
        if (step == &VoSceneBubbleShooter::aim && theEngine && theEngine->buttonPressed[1])
            exchange();
    }
    // The loss ends only when the waiting time is over and the board is empty. The return matters
    // because the reset has just cleared what a shot would need.
    if (resetTime != 0 && board.count == 0 && tick >= resetTime) {
        finishLosing();
        return;
    }
    // A click fires only with no bullet in flight and nothing busy, so clicks during a running
    // loss are ignored.
    if (holdsZero(gunEnable) || !content || !content->clicked || bullet || busy > 0)
        return;
    shoot();
}

// ---- losing ----

void VoSceneBubbleShooter::checkLost()
{
    if (resetTime != 0)
        return;
    // Fields are stored row by row, so the indices from dangerField on are the lowest part of the
    // grid, and one bubble there is enough to lose.
    for (int i = dangerField; i < fields.count; i++)
        if (fields[i]->bubble) {
            startLosing();
            return;
        }
}

void VoSceneBubbleShooter::startLosing()
{
    // The script hears of the loss before anything moves. If it resets the game in the handler,
    // the bubbles are already deleted and the method must stop.
    if (!raise(kOnStartReset))
        return;
    NSceneElement* burst = elementOf(destroyingElement);
    auto giveUp = [&](Figure* b) {
        // Counted as started: the removal animation raises no "onDestroyed".
        b->resetFlag = true;
        // Only the figure's side of the link is cut here; the loop over the fields clears the
        // field's side.
        b->field = nullptr;
        if (burst) {
            VoFigure* child = new VoFigure(this, burst, b);
            child->setX(b->x);
            child->setY(b->y);
            b->addChild(child);
        }
        b->mark = tick + 1000;
        removal.append(b);
        busy++;
    };
    for (int i = fields.count - 1; i >= 0; i--) {
        Field* f = fields[i];
        if (!f->bubble)
            continue;
        giveUp(f->bubble);
        f->bubble = nullptr;
    }
    // A board bubble outside every field would otherwise be lost, and a
    // bullet still flying would stick to the emptied board and keep the
    // reset from ever completing.
    for (Figure* b : board)
        if (!b->resetFlag)
            giveUp(b);
    if (bullet) {
        giveUp(bullet);
        bullet = nullptr;
    }
    // This extra count belongs to no figure and goes away with resetState(). With 30 bubbles and a
    // flying bullet, busy rises by 32.
    busy++;
    // The figures now belong to the removal list, so the board only forgets them. Kept here too,
    // they would be deleted twice in clearLevel().
    board.count = 0;
    // A loss at tick 1500 can end from tick 1700 on. Being nonzero, the value also keeps
    // checkLost() and "bubbleshooter_effect_reset" from starting a second loss.
    resetTime = tick + 200;
}

void VoSceneBubbleShooter::finishLosing()
{
    // Figures still in the removal list at this point are deleted by the reset.
    resetGame();
}
