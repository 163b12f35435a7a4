// The match-3 effects that reach beyond one figure: the thunderbolt's cross,
// the bomb's neighbourhood, the timer that delays a bomb's removal, and the
// board shake that a new special figure starts or lengthens.

#include "VoScenesMatch3Effects.h"

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"

#include <cmath>
#include <cstdlib>

namespace {
float num(const NValue& v, float fallback = 0)
{
    return v.isNumber() ? v.number : fallback;
}

// The arms in order up, right, down, left: the step in cells and whether
// the arm lies along a column (measured in cell heights, drawn upright).
const struct {
    int dc, dr;
    bool vertical;
} kArms[VoScenesMatch3::EffectThunderbolt::kArmCount] = {
    {0, -1, true},
    {1, 0, false},
    {0, 1, true},
    {-1, 0, false},
};

// The bomb's neighbours, in the order they are cleared.
constexpr int kBombNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}};

// A shake moves the board by this share of its scaled width.
constexpr float kShakeShare = 0.006666667f;
}  // namespace

// ---- thunderbolt ----

VoScenesMatch3::EffectThunderbolt::EffectThunderbolt(VoScenesMatch3* owner, int32_t c, int32_t r)
    : Effect(owner, nullptr, Effect::kThunderbolt), column(c), row(r)
{
    Figure* bolt = owner->thunderboltFigure;
    if (!bolt) {
        // Nothing to draw: the cell's figure still takes the follow-up, or a
        // bolt figure would stand destroying on the board for good.
        done = true;
        target = originFigure();
        return;
    }
    bolt->main.visible = true;
    const uint32_t generation = owner->boardGeneration;
    for (int a = 0; a < kArmCount; a++) {
        int walked = 0;
        for (Cell* cell = owner->cellAt(column + kArms[a].dc, row + kArms[a].dr); cell;
             cell = owner->cellAt(cell->column + kArms[a].dc, cell->row + kArms[a].dr)) {
            if (cell->kindFlags & kClosed)
                break;
            walked++;
            Figure* f = cell->occupied ? cell->figure : nullptr;
            if (f && !(f->flags & kImmune))
                owner->destroyFigure(f, false, 0);
            // An event's script reset the board: the caller deletes us.
            if (owner->boardGeneration != generation) {
                done = true;
                return;
            }
        }
        if (walked == 0)
            continue;
        const float length = static_cast<float>(walked) * (kArms[a].vertical ? owner->cellHeight : owner->cellWidth);
        drawn[a] = true;
        armScale[a] = bolt->height != 0 ? length / bolt->height : 0;
    }
}

VoScenesMatch3::Figure* VoScenesMatch3::EffectThunderbolt::originFigure() const
{
    Cell* cell = scene->cellAt(column, row);
    return cell && cell->occupied ? cell->figure : nullptr;
}

void VoScenesMatch3::EffectThunderbolt::step()
{
    VoScenesMatch3* s = scene;
    const double now = s->content ? s->content->clockMs : 0;
    if (firstStep) {
        firstStep = false;
        endTime = now + kDurationMs;
    }
    Figure* bolt = s->thunderboltFigure;
    const Cell* origin = s->cellAt(column, row);
    if (bolt && origin && s->board) {
        // Another bolt that ended hid the shared figure; this one still runs.
        bolt->main.visible = true;
        for (int a = 0; a < kArmCount; a++) {
            if (!drawn[a])
                continue;
            bolt->scaleX = 1;
            bolt->scaleY = armScale[a];
            bolt->angle = kArms[a].vertical ? 0.0f : 90.0f;
            const float half = bolt->height * bolt->scaleY / 2;
            bolt->x = origin->centreX + static_cast<float>(kArms[a].dc) * half;
            bolt->y = origin->centreY + static_cast<float>(kArms[a].dr) * half;
            s->updateFigureRect(bolt);
            s->drawLayer(bolt, &bolt->main, false);
        }
    }
    if (now < endTime)
        return;
    done = true;
    if (bolt)
        bolt->main.visible = false;
    target = originFigure();
}

// ---- bomb ----

void VoScenesMatch3::EffectBomb::step()
{
    VoScenesMatch3* s = scene;
    if (firstStep) {
        firstStep = false;
        Cell* centre = s->cellAt(column, row);
        if (Figure* f = centre && centre->occupied ? centre->figure : nullptr) {
            s->bindLayer(&f->overlay, f, s->explosionType, 1);
            f->overlay.stepLimit = kExplosionSteps;
            f->drawPass = 2;
        }
    }
    const uint32_t generation = s->boardGeneration;
    for (const auto& n : kBombNeighbours) {
        Cell* cell = s->cellAt(column + n[0], row + n[1]);
        Figure* f = cell && cell->occupied ? cell->figure : nullptr;
        if (!f || (f->flags & kImmune))
            continue;
        s->destroyFigure(f, false, 0);
        // A reset frees the board; the walker sees it and deletes us.
        if (s->boardGeneration != generation)
            return;
    }
    stepCount++;
    if (stepCount >= kSteps)
        done = true;
}

// ---- timer ----

VoScenesMatch3::EffectTimer::EffectTimer(VoScenesMatch3* owner, Figure* figure)
    : Effect(owner, figure, Effect::kTimer), createdAt(owner->tickCounter)
{
}

void VoScenesMatch3::EffectTimer::step()
{
    if (scene->tickCounter - createdAt >= kTicks)
        done = true;
}

// ---- board shake ----

VoScenesMatch3::EffectShakeTable::EffectShakeTable(VoScenesMatch3* owner)
    : Effect(owner, nullptr, Effect::kShakeTable)
{
    if (!owner->board || !owner->board->element)
        return;
    element = owner->board->element;
    savedX = num(element->x);
    savedY = num(element->y);
    amount = std::trunc(owner->board->scaleX * owner->board->width * kShakeShare);
    lastTick = owner->tickCounter;
}

void VoScenesMatch3::EffectShakeTable::restore()
{
    if (!element)
        return;
    element->x.setNumber(savedX);
    element->y.setNumber(savedY);
}

void VoScenesMatch3::EffectShakeTable::step()
{
    // Drawn frames come faster than ticks: one step per tick.
    if (!firstStep && scene->tickCounter == lastTick)
        return;
    firstStep = false;
    lastTick = scene->tickCounter;
    if (!element) {
        done = true;
        return;
    }
    stepCount++;
    if (static_cast<int64_t>(stepCount) >= limit) {
        restore();
        done = true;
        return;
    }
    if (stepCount % 2 == 0) {
        restore();
        return;
    }
    const int i = angleToIndex(static_cast<float>(std::rand() % 360));
    element->x.setNumber(savedX + sinTable[i] * amount);
    element->y.setNumber(savedY + cosTable[i] * amount);
}

void VoScenesMatch3::EffectShakeTable::finish()
{
    if (scene->currentTableShake == this)
        scene->currentTableShake = nullptr;
    Effect::finish();
}

void VoScenesMatch3::startTableShake()
{
    if (currentTableShake) {
        static_cast<EffectShakeTable*>(currentTableShake)->extend();
        return;
    }
    if (!board || !board->element)
        return;
    EffectShakeTable* shake = new EffectShakeTable(this);
    boardEffects.append(shake);
    currentTableShake = shake;
}

void VoScenesMatch3::settleTableShakes()
{
    for (PointerList::Node* n = boardEffects.first; n; n = n->next)
        if (n->item->kind == Effect::kShakeTable)
            static_cast<EffectShakeTable*>(n->item)->restore();
    currentTableShake = nullptr;
}
