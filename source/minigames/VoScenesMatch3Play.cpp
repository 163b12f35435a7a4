// The match-3 rules of play: the per-tick order (button edges, tutorial,
// hover, pointer, press, drag and click), swaps, the move-pattern table and
// matches, removals, the board tick (effects, falls, landings, spawns) and
// hints. Every visible change is an effect queued on a figure.

#include "VoScenesMatch3Effects.h"

#include "KInput.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <initializer_list>
#include <cstdlib>

namespace {
constexpr float kDegrees = 57.29577951308232f;
constexpr int kBucketSize = 100;
// Below the bucket size, so the scan for hints ends before a bucket has to turn many entries away.
constexpr int kBucketStop = 98;
// Change of scale per tick, used both for shrinking a destroyed figure and for growing its
// replacement.
constexpr float kRemovalSpeed = 0.05f;

// The spawn sequence of tutorial mode, as drop-table positions.
constexpr int32_t kTutorialSequence[] = {120, 5, 230, 501, 501, 1, 340, 120, 5};
constexpr int kTutorialSequenceLength = sizeof kTutorialSequence / sizeof kTutorialSequence[0];

// The four neighbours a hint tries, in order: up, down, left, right.
constexpr int kNeighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
}  // namespace

// Largest matches first: the first pattern that passes is the one used.
const VoScenesMatch3::MovePattern VoScenesMatch3::kMovePatterns[kPatternCount] = {
    {{{0, 1}, {0, 1}, {0, -3}, {0, -1}, {1, 2}, {1, 0}}, 6, 16},
    {{{-1, 0}, {-1, 0}, {2, -2}, {0, 1}, {1, 1}, {1, 0}}, 6, 16},
    {{{0, -1}, {0, -1}, {-1, 2}, {-1, 0}, {2, 1}, {0, 1}}, 6, 16},
    {{{-1, 0}, {-1, 0}, {2, 1}, {0, 1}, {1, -2}, {1, 0}}, 6, 16},
    {{{0, -1}, {1, 1}, {1, 0}, {-2, 1}, {0, 1}, {0, 0}}, 5, 16},
    {{{0, 1}, {0, -2}, {0, -1}, {1, 2}, {1, 0}, {0, 0}}, 5, 16},
    {{{-1, 0}, {2, 0}, {1, 0}, {-2, 1}, {0, 1}, {0, 0}}, 5, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}, {-1, 1}, {0, 1}, {0, 0}}, 5, 16},
    {{{-1, 0}, {2, 0}, {1, 0}, {-2, -1}, {0, -1}, {0, 0}}, 5, 16},
    {{{1, 0}, {-2, 0}, {-1, 0}, {2, -1}, {0, -1}, {0, 0}}, 5, 16},
    {{{0, -1}, {0, 2}, {0, 1}, {-1, -2}, {-1, 0}, {0, 0}}, 5, 16},
    {{{-1, 0}, {-1, 0}, {2, -1}, {0, -1}, {0, 3}, {0, 0}}, 5, 16},
    {{{1, 0}, {1, 0}, {-2, 1}, {0, 1}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {2, 1}, {0, 1}, {0, 0}, {0, 0}}, 4, 16},
    {{{0, -1}, {0, -1}, {1, 2}, {1, 0}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {2, -1}, {0, -1}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {2, 0}, {-1, 1}, {0, 1}, {0, 0}, {0, 0}}, 4, 16},
    {{{0, -1}, {0, 2}, {1, -1}, {1, 0}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {2, 0}, {-1, -1}, {0, -1}, {0, 0}, {0, 0}}, 4, 16},
    {{{0, -1}, {0, 2}, {-1, -1}, {-1, 0}, {0, 0}, {0, 0}}, 4, 16},
    {{{0, -1}, {0, -1}, {0, 3}, {0, 1}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}, {1, 0}, {0, 0}, {0, 0}}, 4, 16},
    {{{-1, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}}, 3, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}, {0, 0}, {0, 0}, {0, 0}}, 3, 16},
    {{{0, -1}, {0, 2}, {0, 1}, {0, 0}, {0, 0}, {0, 0}}, 3, 16},
    {{{0, -1}, {0, -1}, {0, 3}, {0, 0}, {0, 0}, {0, 0}}, 3, 16},
    {{{1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
    {{{-1, 0}, {2, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
    {{{-1, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
    {{{0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
    {{{0, -1}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
    {{{0, -1}, {0, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 0},
};

// The order of one tick; each step stops when an event's script reset the
// board (the new board starts with the next update).
void VoScenesMatch3::update()
{
    // The button is read and the tick counted even before the board exists, and the first updates
    // go to configure until created is set. Later ticks handle input first, then the board, then
    // the hint, so a swap made in this tick is already stepped by boardTick.
    VoScene::update();
    readButton();
    tickCounter++;
    if (!created) {
        configure();
        return;
    }
    const uint32_t generation = boardGeneration;
    updateTutorial();
    // trySwap sets the lock. readButton has already run, so a press made during the lock is used
    // up and not saved for later.
    if (inputLock < tickCounter) {
        hover();
        mapPointer();
        if (pressed)
            pressRule();
        // The press rule can raise an event, so the generation is compared again before the drag
        // and the click use any figure.
        if (boardGeneration == generation && buttonDown && pointerMoved && dragFigure)
            dragRule(false);
        if (boardGeneration == generation && released)
            clickRule();
    }
    if (boardGeneration != generation)
        return;
    boardTick();
    if (boardGeneration != generation)
        return;
    idleHint();
}

// ---- input ----

void VoScenesMatch3::readButton()
{
    // pressed and released hold for the single tick in which the button changes; while it stays
    // down or up both are false.
    const bool down = KInput::pointerEmulation() ? KInput::emulatedButtonDown() : KInput::isLeftButtonDown();
    pressed = released = false;
    if (down != buttonDown) {
        pressed = down;
        released = !down;
    }
    buttonDown = down;
}

// Finds the pointer's place on the board, in scaled units from its top left corner, by undoing the
// board's rotation about its centre. With no rotation, a centre at 400, a width of 320 and the
// pointer at 300, x is 160 - 100 = 60, which is column 1 of eight.
void VoScenesMatch3::mapPointer()
{
    if (!board)
        return;
    // The platform pointer with the screen offset added once.
    const float dx = board->x - (KInput::mouseX() + screenOffsetX);
    const float dy = board->y - KInput::mouseY();
    const float d = std::sqrt(dx * dx + dy * dy);
    // The arguments are swapped, so the angle is measured from the vertical axis; that is why x
    // uses the sine and y the cosine below.
    float l = std::atan2(dx, dy) * kDegrees;
    if (l < 0)
        l += 360;
    const float m = std::fmod(board->angle, 360.0f);
    const float a = (l - m) / kDegrees;
    const float w = board->scaleX * board->width, h = board->scaleY * board->height;
    const float x = w / 2 - std::sin(a) * d;
    const float y = h / 2 - std::cos(a) * d;
    pointerMoved = x != lastPointerX || y != lastPointerY;
    lastPointerX = pointerX = x;
    lastPointerY = pointerY = y;
    // Outside the board both stay -1 and figureAtPointer finds nothing. A pointer exactly on the
    // right or bottom edge passes the range test and is turned away by cellAt.
    pointerColumn = pointerRow = -1;
    if (x < 0 || y < 0 || x > w || y > h || w <= 0 || h <= 0)
        return;
    const int c = static_cast<int>(x / (w / static_cast<float>(columns)));
    const int r = static_cast<int>(y / (h / static_cast<float>(rows)));
    if (!cellAt(c, r))
        return;
    pointerColumn = c;
    pointerRow = r;
}

VoScenesMatch3::Figure* VoScenesMatch3::figureAtPointer()
{
    Cell* c = cellAt(pointerColumn, pointerRow);
    return c && c->inputEnabled && c->occupied && c->figure ? c->figure : nullptr;
}

// One figure at a time is grown. It has to be idle when the pointer comes, since the growth would
// otherwise end a move or a shrink already in its queue. The next figure can grow only after this
// one has been let go.
void VoScenesMatch3::hover()
{
    Figure* under = figureAtPointer();
    if (under && !hoveredFigure) {
        if (!under->moving && !(under->flags & kNotSelectable) && under->effects.count == 0) {
            hoveredFigure = under;
            queue(new EffectExpand(this, under, 1.2f, 0.01f), under);
        }
        return;
    }
    if (!hoveredFigure || hoveredFigure == under)
        return;
    Figure* h = hoveredFigure;
    hoveredFigure = nullptr;
    // A figure that was freed, or that something else has already shrunk, is left alone.
    if (!h->free && h->scaleX > 1 && h->scaleY > 1)
        queue(new EffectExpand(this, h, 1.0f, -0.01f), h);
}

// Highlights a figure as the chosen one (draw pass 2) or as its swap partner (draw pass 1). The
// event is raised only when the figure was not yet in pass 2, so marking it twice reports it once.
void VoScenesMatch3::mark(Figure* f, bool selected)
{
    if (!f)
        return;
    f->main.animated = true;
    if (selectionType >= 0) {
        bindLayer(&f->overlay, f, selectionType, 1);
        // Set after bindLayer, which turns animation off for mode 1.
        f->overlay.animated = true;
    }
    if (!selected) {
        f->drawPass = 1;
        return;
    }
    const bool wasSelected = f->drawPass == 2;
    f->drawPass = 2;
    if (!wasSelected)
        raise(kOnSelected, f);
}

void VoScenesMatch3::clearSelection()
{
    for (Figure* f : {selectedFigure, secondFigure}) {
        // A freed figure may no longer be touched, but both pointers are dropped below in any
        // case.
        if (!f || f->free)
            continue;
        f->main.animated = false;
        f->main.frame = 0;
        f->overlay.visible = false;
        f->drawPass = 0;
    }
    selectedFigure = secondFigure = nullptr;
}

// Decides what a press means. Empty space, a fixed figure or the chosen figure itself ends the
// selection; a neighbour of the chosen figure asks for a swap; another selectable figure becomes
// the new choice and the start of a drag.
void VoScenesMatch3::pressRule()
{
    Figure* f = figureAtPointer();
    if (!f) {
        clearSelection();
        return;
    }
    if (f->moving)
        return;
    if (f->flags & kFixed) {
        clearSelection();
        return;
    }
    // Both set means a swap is already under way or over, so this press starts afresh.
    if (selectedFigure && secondFigure)
        clearSelection();
    Figure* s = selectedFigure;
    if (s && (s->free || f == s)) {
        clearSelection();
        return;
    }
    if (f->flags & kNotSelectable) {
        clearSelection();
        // The refusal is shown as a small sideways shake.
        queue(new EffectShake(this, f, 10, 2), f);
        return;
    }
    // The sum of both distances is 1 only for the four direct neighbours; a diagonal one gives 2
    // and is treated as a new choice.
    if (s && f->cell && s->cell &&
        std::abs(f->cell->column - s->cell->column) + std::abs(f->cell->row - s->cell->row) == 1) {
        dragRule(true);
        return;
    }
    clearSelection();
    dragFigure = selectedFigure = f;
    // Kept as the origin for dragRule, which measures the travel from here, also when the swap
    // comes from a second press.
    pressX = pointerX;
    pressY = pointerY;
    mark(f, true);
}

// Turns pointer travel into a swap with the neighbour in that direction. A swap in progress, seen
// from secondFigure, blocks another one.
void VoScenesMatch3::dragRule(bool fromPress)
{
    Figure* s = selectedFigure;
    if (!s || secondFigure || !s->cell || !board)
        return;
    const float dx = pointerX - pressX, dy = pointerY - pressY;
    const float cw = cellWidth * board->scaleX, ch = cellHeight * board->scaleY;
    // A drag counts from a fifth of the cell's scaled diagonal: cells of 60 by 80 have a diagonal
    // of 100, so 20 units are not enough and 21 are. A second press skips the test, since two
    // presses can lie close together across a cell border.
    if (!fromPress && std::sqrt(dx * dx + dy * dy) <= 0.2f * std::sqrt(cw * cw + ch * ch))
        return;
    int c = s->cell->column, r = s->cell->row;
    // The longer axis wins, and equal lengths count as vertical.
    if (std::fabs(dx) > std::fabs(dy))
        c += dx > 0 ? 1 : -1;
    else
        r += dy > 0 ? 1 : -1;
    if (Cell* target = cellAt(c, r))
        trySwap(s, target);
}

// The figure under the pointer at release gets the event, wherever the press began.
void VoScenesMatch3::clickRule()
{
    if (Figure* f = figureAtPointer())
        raise(kOnClick, f);
}

// ---- swaps ----

namespace {
// Runs when the chosen figure has reached its new cell. The selection goes first, because tickCell
// does not match a selected figure and the match may free it. The move is reported last, and not
// at all if the match reset the board.
void swapEndsWithMatch(VoScenesMatch3* s, VoScenesMatch3::Figure* f)
{
    const uint32_t generation = s->boardGeneration;
    s->clearSelection();
    s->checkMatchAt(f);
    if (s->boardGeneration == generation)
        s->raise(VoScenesMatch3::kOnMove, nullptr);
}

// The partner alone has a match, yet the swap still counts as a move.
void swapEndsWithoutOwnMatch(VoScenesMatch3* s, VoScenesMatch3::Figure*)
{
    s->clearSelection();
    s->raise(VoScenesMatch3::kOnMove, nullptr);
}

// Raises no move event, since the chosen figure's callback already reports this swap.
void partnerEndsWithMatch(VoScenesMatch3* s, VoScenesMatch3::Figure* f)
{
    s->checkMatchAt(f);
}

// A refused swap keeps its selection until the figures are back, and raises no move event.
void swapEndsBack(VoScenesMatch3* s, VoScenesMatch3::Figure*)
{
    s->clearSelection();
}
}  // namespace

// Sends both figures towards each other's cell, then decides whether they stay. If either would
// match, the cells are exchanged at once while the pictures still travel; otherwise the cells stay
// as they are and both figures get a second move home.
void VoScenesMatch3::trySwap(Figure* a, Cell* target)
{
    if (!a || !a->cell || !target || !target->occupied || !target->figure || !target->inputEnabled ||
        (target->kindFlags & (kClosed | kLocked)))
        return;
    Figure* b = target->figure;
    if (b == a || (b->flags & (kFixed | kNotSelectable)))
        return;
    Cell* home = a->cell;
    const float speed = movingSpeed();
    EffectMove* moveA = new EffectMove(this, a, target->centreX, target->centreY, speed);
    EffectMove* moveB = new EffectMove(this, b, home->centreX, home->centreY, speed);
    queue(moveA, a);
    queue(moveB, b);
    // Tested before the exchange, so each figure still stands in its old cell; findHintPattern
    // passes over the figure itself and does not count it towards its own match.
    const bool matchB = findHintPattern(b, home->column, home->row) != kNoPattern;
    const bool matchA = findHintPattern(a, target->column, target->row) != kNoPattern;
    if (matchA || matchB) {
        home->figure = b;
        b->cell = home;
        target->figure = a;
        a->cell = target;
        moveA->addCallback(matchA ? &swapEndsWithMatch : &swapEndsWithoutOwnMatch);
        if (matchB)
            moveB->addCallback(&partnerEndsWithMatch);
    } else {
        moveA->then(new EffectMove(this, a, home->centreX, home->centreY, speed));
        // then returns the move home, so the callback belongs to the end of the way back and not
        // to the first leg.
        moveB->then(new EffectMove(this, b, target->centreX, target->centreY, speed))->addCallback(&swapEndsBack);
    }
    secondFigure = b;
    mark(b, false);
    const float dx = target->centreX - home->centreX, dy = target->centreY - home->centreY;
    // Input waits for three times the ticks of one way: 80 units at speed 4 lock it for 60 ticks,
    // and going there and back takes 40. An infinite result from a zero speed falls to the fixed
    // maximum.
    const float lock = std::sqrt(dx * dx + dy * dy) / speed * 3;
    inputLock = tickCounter + (lock < 1.0e6f ? static_cast<int32_t>(lock) : 1000000);
    dragFigure = nullptr;
}

// ---- matches ----

int VoScenesMatch3::findHintPattern(Figure* f, int column, int row)
{
    if (!f || !cells || column < 0 || row < 0 || column >= columns || row >= rows)
        return kNoPattern;
    for (int p = 0; p < kPatternCount; p++) {
        int c = column, r = row, k = 0;
        for (; k < kPatternSteps; k++) {
            // Steps add up from the cell before. Pattern 0 from column 4, row 4 visits (4,5),
            // (4,6), (4,3), (4,2), (5,4) and (6,4). Padding steps of 0, 0 look at the last cell
            // again, so short patterns need no length test here.
            c += kMovePatterns[p].steps[k][0];
            r += kMovePatterns[p].steps[k][1];
            const Cell* cell = cellAt(c, r);
            const Figure* g = cell && cell->occupied ? cell->figure : nullptr;
            if (!g || g == f || g->colour != f->colour || g->moving)
                break;
        }
        // Pattern 0 is the largest match and a real answer: none is its own value.
        if (k == kPatternSteps)
            return p;
    }
    return kNoPattern;
}

// Destroys the first pattern found around the figure's own cell. Unlike findHintPattern it also
// accepts moving figures, so tickCell asks that one first.
void VoScenesMatch3::checkMatchAt(Figure* f)
{
    if (!f || !f->cell)
        return;
    const int column = f->cell->column, row = f->cell->row;
    for (int p = 0; p < kPatternCount; p++) {
        int c = column, r = row, k = 0;
        for (; k < kPatternSteps; k++) {
            c += kMovePatterns[p].steps[k][0];
            r += kMovePatterns[p].steps[k][1];
            const Cell* cell = cellAt(c, r);
            const Figure* g = cell && cell->occupied ? cell->figure : nullptr;
            if (!g || g->colour != f->colour)
                break;
        }
        if (k < kPatternSteps)
            continue;
        const MovePattern& m = kMovePatterns[p];
        const uint32_t generation = boardGeneration;
        // The figure at the centre goes first and is the one that may turn into a special. The
        // marker is the flag value looked for: patterns of three or more steps carry 16, while
        // plain rows of three carry 0 and ask for none.
        destroyFigure(f, m.marker > 0, static_cast<uint32_t>(m.marker));
        // The walk is repeated from the saved cell, this time only over the pattern's real steps,
        // and ends if an event resets the board.
        c = column;
        r = row;
        for (int s = 0; s < m.size && boardGeneration == generation; s++) {
            c += m.steps[s][0];
            r += m.steps[s][1];
            Cell* cell = cellAt(c, r);
            if (cell && cell->occupied && cell->figure)
                destroyFigure(cell->figure, false, 0);
        }
        return;
    }
}

namespace {
// Called when the shrinking ends, just before the change of type. The limit follows bindLayer,
// which would clear it.
void showHintSpecial(VoScenesMatch3* s, VoScenesMatch3::Figure* f)
{
    if (!f || f->free || s->hintSpecialType < 0)
        return;
    s->bindLayer(&f->overlay, f, s->hintSpecialType, 1);
    f->overlay.stepLimit = 20;
}

// A spent bomb lingers 100 ticks before it goes. The timer is made when the
// shrinking ends, so the wait counts from then rather than from the bomb's
// start, which its own 100 steps would use up.
void waitThenRemove(VoScenesMatch3* s, VoScenesMatch3::Figure* f)
{
    if (!f || f->free)
        return;
    VoScenesMatch3::Effect* timer = new VoScenesMatch3::EffectTimer(s, f);
    timer->then(new VoScenesMatch3::EffectRemoveFigure(s, f));
    s->queue(timer, f);
}
}  // namespace

// Starts a destruction; the figure stays in its cell until its last effect removes or changes it.
// The destroying flag makes repeated calls harmless to the count, which matters because a bomb
// calls this for its neighbours at each of its steps.
void VoScenesMatch3::destroyFigure(Figure* f, bool specialWanted, uint32_t key)
{
    if (!f || f->free || f->destroying)
        return;
    // advanceTutorial reads this count.
    destroyedCount++;
    if (!raise(kOnStartDestroying, f) || f->free)
        return;
    f->destroying = true;
    int special = -1;
    // The special is the first type whose flags equal the key exactly and whose colour matches. If
    // there is none, the figure is simply removed.
    for (int t = 0; specialWanted && t < typeCount && special < 0; t++)
        if (figureTypes[t].flags == key && figureTypes[t].colour == f->colour)
            special = t;
    // A bomb or bolt needs a cell to start from, and a figure flagged special shrinks like an
    // ordinary one whatever else it carries.
    const bool plain = (f->flags & kSpecial) || !(f->flags & (kBomb | kThunderbolt)) || !f->cell;
    if (plain) {
        EffectImplode* implode = new EffectImplode(this, f, kRemovalSpeed);
        if (special >= 0) {
            implode->addCallback(&showHintSpecial);
            // The calls chain, so the order is shrink, change, grow; the callback shows its
            // overlay between the shrink and the change.
            implode->then(new EffectChangeFigure(this, f, special))->then(new EffectExpand(this, f, 1.0f, kRemovalSpeed));
        } else {
            implode->then(new EffectRemoveFigure(this, f));
        }
        queue(implode, f);
        return;
    }
    const int32_t column = f->cell->column, row = f->cell->row;
    Effect* first;
    if (f->flags & kBomb) {
        first = new EffectBomb(this, f, column, row);
    } else {
        // The arms clear their figures now; an event on the way may reset
        // the board, and the bolt then belongs to nothing.
        const uint32_t generation = boardGeneration;
        first = new EffectThunderbolt(this, column, row);
        if (boardGeneration != generation) {
            delete first;
            return;
        }
    }
    // The shrink waits for the explosion or the bolt. What follows it differs: a bomb gets a timer
    // before its removal, a bolt is removed directly.
    Effect* implode = first->then(new EffectImplode(this, f, kRemovalSpeed));
    if (special >= 0)
        implode->then(new EffectChangeFigure(this, f, special))->then(new EffectExpand(this, f, 1.0f, kRemovalSpeed));
    else if (first->kind == Effect::kBomb)
        implode->addCallback(&waitThenRemove);
    else
        implode->then(new EffectRemoveFigure(this, f));
    // A bomb belongs to its figure and is stepped by the board tick. A bolt has no target until it
    // ends and is drawn as it steps, so it goes with the effects stepped per frame.
    if (first->kind == Effect::kBomb)
        queue(first, f);
    else
        boardEffects.append(first);
}

// ---- events ----

bool VoScenesMatch3::raise(Event event, Figure* f)
{
    VoScriptFunction* fn = events[event];
    if (!fn || !fn->body())
        return true;
    const uint32_t generation = boardGeneration;
    if (f && event != kOnMove && event != kOnResetFigures) {
        const float offset = event == kOnDestroyed ? screenOffsetX : 0;
        // The order is flags, type, screen x, screen y, column, row, with -1 for both column and
        // row when the figure has no cell.
        const float values[6] = {static_cast<float>(f->flags),
                                 static_cast<float>(f->typeIndex),
                                 f->screenX + offset,
                                 f->screenY,
                                 f->cell ? static_cast<float>(f->cell->column) : -1.0f,
                                 f->cell ? static_cast<float>(f->cell->row) : -1.0f};
        fn->setNumberArguments(values, 6);
    }
    fn->call(false, nullptr);
    return boardGeneration == generation;
}

// ---- the board tick ----

void VoScenesMatch3::boardTick()
{
    const uint32_t generation = boardGeneration;
    for (int c = columns - 1; c >= 0; c--)
        for (int r = rows - 1; r >= 0; r--)
            if (!tickCell(cellAt(c, r)) || boardGeneration != generation)
                return;
}

// One cell of the board tick; false when the board was reset under it.
bool VoScenesMatch3::tickCell(Cell* c)
{
    if (!c)
        return false;
    const uint32_t generation = boardGeneration;
    if (!c->occupied || !c->figure) {
        // A figure left in a cell that is no longer occupied goes back to the pool before a
        // generator may fill the cell.
        if (c->figure)
            freeFigure(c->figure);
        if (c->kindFlags & kGenerator)
            spawn(c);
        return true;
    }
    Figure* f = c->figure;
    updateFigureRect(f);
    for (FigureLayer* layer : {&f->overlay, &f->main, &f->foreground})
        stepParticleLayer(layer, f);
    // False can mean just that this figure was freed, in which case the tick goes on with the next
    // cell; only a changed generation stops it.
    if (!stepFigureEffects(f))
        return boardGeneration == generation;
    // An idle figure away from its centre is sent there, so a displaced one finds its way back
    // without further help.
    if (f->effects.count == 0 && (f->x != c->centreX || f->y != c->centreY))
        queue(new EffectMove(this, f, c->centreX, c->centreY, movingSpeed()), f);
    if (f->destroying || f->moving || (f->flags & kFixed))
        return true;
    // Falling comes first, so a match is looked for only once the figure can fall no further.
    // arrived limits that to the tick of a landing.
    if (!tryFall(f) && f->arrived) {
        if (!f->destroying && findHintPattern(f, c->column, c->row) != kNoPattern && f != selectedFigure) {
            checkMatchAt(f);
            if (boardGeneration != generation)
                return false;
        }
        // A match has just queued effects on the figure, so only one that stays idle reports its
        // landing and bounces.
        if (f->effects.count == 0) {
            if (!raise(kOnDroped, f))
                return false;
            queue(new EffectPingPong(this, f), f);
        }
    }
    // Cleared even when the figure fell on, as the next move's finish sets it again.
    f->arrived = false;
    return true;
}

// Steps f's queue once; false when f left its cell or the board went.
bool VoScenesMatch3::stepFigureEffects(Figure* f)
{
    const uint32_t generation = boardGeneration;
    Cell* const cell = f->cell;
    Effect* const savedActive = activeEffect;
    for (PointerList::Node* n = f->effects.first; n;) {
        Effect* e = n->item;
        activeEffect = e;
        if (!e->done)
            e->step();
        const bool gone = boardGeneration != generation || f->free || f->cell != cell;
        if (!gone && !e->done) {
            n = n->next;
            continue;
        }
        // Also reached by an effect that queue marked done before its time, so its callbacks are
        // not lost.
        if (!gone)
            e->finish();
        activeEffect = savedActive;
        // Freeing the figure (a removal) or a reset unlinked every node but
        // left this effect to be deleted here, once.
        if (gone || boardGeneration != generation || f->free || f->cell != cell) {
            delete e;
            return false;
        }
        // Read after finish, so a follow-up it has just appended takes its first step in this same
        // walk.
        PointerList::Node* next = n->next;
        f->effects.unlink(n);
        delete e;
        n = next;
    }
    activeEffect = savedActive;
    return true;
}

// Tells whether no figure can reach a cell from straight above. A closed cell or fixed figure met
// first blocks it; a generator or another figure met first will supply it. With row 2 empty and
// row 1 closed, a cell in row 3 is blocked. An open way to the top counts as not blocked.
bool VoScenesMatch3::blockedFromAbove(const Cell* c)
{
    if (c->kindFlags & kGenerator)
        return false;
    for (int r = c->row - 1; r >= 0; r--) {
        const Cell* above = cellAt(c->column, r);
        if ((above->kindFlags & kClosed) || (above->occupied && above->figure && (above->figure->flags & kFixed)))
            return true;
        if ((above->kindFlags & kGenerator) || above->occupied)
            return false;
    }
    return false;
}

namespace {
// An open cell that is empty or holds a yielding figure, which moveInto then frees.
bool takesAFall(const VoScenesMatch3::Cell* c)
{
    return c && !(c->kindFlags & VoScenesMatch3::kClosed) &&
           (!c->occupied || !c->figure || (c->figure->flags & VoScenesMatch3::kYielding));
}
}  // namespace

bool VoScenesMatch3::tryFall(Figure* f)
{
    Cell* from = f->cell;
    if (!from || from->row + 1 >= rows)
        return false;
    Cell* below = cellAt(from->column, from->row + 1);
    // Straight down is preferred to a diagonal.
    if (takesAFall(below)) {
        moveInto(f, below, movingSpeed());
        return true;
    }
    // Left is tried before right, and only cells that cannot be filled from above qualify, so a
    // diagonal fall never takes a place that its own column will fill.
    for (int dc : {-1, 1}) {
        Cell* side = cellAt(from->column + dc, from->row + 1);
        if (side && takesAFall(side) && blockedFromAbove(side)) {
            moveInto(f, side, movingSpeed() * diagonalFactor);
            return true;
        }
    }
    return false;
}

// Hands over the cells at once while the figure is still gliding, so the cell left behind can be
// filled in the same tick and no other figure claims the new one.
void VoScenesMatch3::moveInto(Figure* f, Cell* to, float speed)
{
    queue(new EffectMove(this, f, to->centreX, to->centreY, speed), f);
    Cell* from = f->cell;
    from->figure = nullptr;
    from->occupied = false;
    // A yielding figure that is overrun would stand in no cell, drawn and
    // never ticked again: it goes back to the pool.
    if (to->figure && to->figure != f)
        freeFigure(to->figure);
    to->figure = f;
    to->occupied = true;
    f->cell = to;
}

// Swaps one tutorial figure for the next as the count of destroyed figures grows, at most one
// stage per call. It is called from spawn, so the change shows when a generator refills a cell.
void VoScenesMatch3::advanceTutorial()
{
    if (destroyedCount >= 3 && destroyedCount < 6 && tutorialFigures[0]) {
        freeFigure(tutorialFigures[0]);
        if (tutorialFigures[1])
            tutorialFigures[1]->main.visible = true;
    } else if (destroyedCount >= 7 && tutorialFigures[1]) {
        freeFigure(tutorialFigures[1]);
        if (tutorialFigures[2])
            tutorialFigures[2]->main.visible = true;
    } else if (destroyedCount >= 12 && tutorialFigures[2]) {
        freeFigure(tutorialFigures[2]);
    }
}

void VoScenesMatch3::spawn(Cell* c)
{
    if (tutorialMode)
        advanceTutorial();
    // Without drop chances there is nothing to draw from.
    if (dropTableSize <= 0 || !dropTable)
        return;
    int position;
    if (tutorialMode) {
        // The fixed sequence wraps, and each entry wraps into the table.
        position = kTutorialSequence[tutorialSpawnIndex % kTutorialSequenceLength] % dropTableSize;
        tutorialSpawnIndex = (tutorialSpawnIndex + 1) % kTutorialSequenceLength;
    } else {
        position = std::rand() % dropTableSize;
        tutorialSpawnIndex = 0;
    }
    Figure* f = createFigure(dropTable[position], c->column, c->row);
    if (!f)
        return;
    // The new figure belongs to the cell but starts one cell higher, so it slides in from above.
    f->y -= cellHeight;
    queue(new EffectMove(this, f, c->centreX, c->centreY, movingSpeed()), f);
}

// ---- hints ----

VoScenesMatch3::Figure* VoScenesMatch3::findHint()
{
    if (!cells)
        return nullptr;
    int buckets[5][kBucketSize];
    int counts[5] = {};
    bool stop = false;
    for (int c = 0; c < columns && !stop; c++) {
        for (int r = 0; r < rows && !stop; r++) {
            Cell* cell = cellAt(c, r);
            Figure* f = cell->occupied ? cell->figure : nullptr;
            if (!f || (f->flags & (kFixed | kNotSelectable)))
                continue;
            // The figure's own cell reads as empty while its moves are tried. It must be set back
            // before the next cell is looked at, or the figure would seem gone.
            cell->occupied = false;
            for (const auto& d : kNeighbours) {
                const Cell* n = cellAt(c + d[0], r + d[1]);
                if (!n || !n->occupied || !n->figure || (n->figure->flags & kNotSelectable) ||
                    (n->kindFlags & (kClosed | kLocked)))
                    continue;
                const int p = findHintPattern(f, n->column, n->row);
                if (p == kNoPattern)
                    continue;
                // Pattern sizes 2 to 6 become buckets 0 to 4.
                const int b = kMovePatterns[p].size - 2;
                // A full bucket takes no more (one cell adds up to four).
                if (b >= 0 && b < 5 && counts[b] < kBucketSize)
                    buckets[b][counts[b]++] = c + r * columns;
            }
            cell->occupied = true;
            for (int b = 0; b < 5; b++)
                stop = stop || counts[b] >= kBucketStop;
        }
    }
    // Starts at the largest size and draws at random among its entries. A figure with two such
    // moves is listed twice and so is twice as likely.
    for (int b = 4; b >= 0; b--)
        if (counts[b] > 0)
            return cells[buckets[b][std::rand() % counts[b]]].figure;
    // No move left: everything goes and the generators refill the board.
    const uint32_t generation = boardGeneration;
    for (int i = 0; i < cellCount; i++) {
        Figure* f = cells[i].occupied ? cells[i].figure : nullptr;
        if (!f)
            continue;
        // Without flags the figure counts as plain from here on, neither fixed nor special.
        f->flags = 0;
        EffectImplode* implode = new EffectImplode(this, f, 0.01f);
        implode->then(new EffectRemoveFigure(this, f));
        queue(implode, f);
        if (!raise(kOnResetFigures, nullptr) || boardGeneration != generation)
            return nullptr;
    }
    return nullptr;
}

// Looks for a hint once the idle counter reaches the hint time, then counts afresh. A hint time of
// 0 turns this off, and with it the clearing of a board without moves, which findHint does.
void VoScenesMatch3::idleHint()
{
    const float h = hintTime();
    if (h != 0 && idleCounter >= h) {
        Figure* f = findHint();
        // findHint may return a figure that is still busy; it then gets no shake and the wait
        // begins again.
        if (f && !f->free && f->effects.count == 0 && !(f->flags & kNotSelectable))
            queue(new EffectShake(this, f, 30, 5), f);
        idleCounter = 0;
    } else if (h == 0 && idleCounter > 500) {
        idleCounter = 0;
    }
    idleCounter += 1;
}
