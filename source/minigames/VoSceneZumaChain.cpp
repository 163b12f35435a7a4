// The ball-chain scene's chain step: the speed with its crawl below one unit
// a tick, the new balls at the entry, the push that keeps the balls
// touching, pulls a part back across a gap and lets balls leave at the end.

#include "VoSceneZuma.h"

#include "NSceneElement.h"

#include <cstdlib>

namespace {
// What a push left behind: the tick goes on, a closed gap ended it, or an
// event reset the board under it.
enum PushResult { kPushed, kGapClosed, kBoardReset };
}  // namespace

void VoSceneZuma::moveChain()
{
    const int advance = chainAdvance();
    spawnBall();
    if (chain.count == 0)
        return;
    const int result = pushChain(advance);
    if (result == kPushed && slowCountdown > 0)
        slowCountdown -= 1;
}

int VoSceneZuma::chainAdvance()
{
    const float n = ballsSpawned;
    const float after = configNumber(kNormalSpeedAfter);
    const float start = configNumber(kStartSpeed);
    const float normal = configNumber(kNormalSpeed);
    float v = n >= after ? normal : normal + (start - normal) * (after - n) / after;
    if (slowCountdown > 0)
        v = 0.2f;
    if (v >= 1)
        return static_cast<int>(v);
    // Below one unit a tick the chain moves one unit once the fractions add
    // up to one.
    speedFraction += v;
    if (speedFraction < 1)
        return 0;
    speedFraction = 0;
    return 1;
}

bool VoSceneZuma::chance(Config c)
{
    return std::rand() % 100 < static_cast<int>(configNumber(c));
}

VoSceneZuma::Figure* VoSceneZuma::newBall()
{
    const int normalCount = normalTemplates ? normalTemplates->count : 0;
    if (configNumber(kSpecialChance) != 0 && specialTemplates && specialTemplates->count > 0 &&
        chance(kSpecialChance)) {
        const int k = std::rand() % specialTemplates->count;
        if (NSceneElement* t = elementAt(specialTemplates, k)) {
            Figure* f = new Figure(this, t);
            f->kind = kSpecial;
            f->colour = k;
            if (NSceneElement* particle = configElement(kSpecialParticle))
                f->addChild(new VoFigure(this, particle));
            return f;
        }
    }
    if (bombTemplate && configNumber(kBombChance) != 0 && chance(kBombChance)) {
        Figure* f = new Figure(this, bombTemplate);
        f->kind = kBomb;
        f->colour = -1;
        return f;
    }
    if (slowTemplate && chance(kSlowChance)) {
        Figure* f = new Figure(this, slowTemplate);
        f->kind = kSlow;
        f->colour = -1;
        return f;
    }
    const int k = normalCount > 0 ? std::rand() % normalCount : 0;
    Figure* f = new Figure(this, elementAt(normalTemplates, k));
    f->kind = kColour;
    f->colour = k;
    return f;
}

bool VoSceneZuma::spawnBall()
{
    if (!normalTemplates || normalTemplates->count < 1)
        return false;
    Figure* f = nullptr;
    if (chain.count == 0) {
        const int k = std::rand() % normalTemplates->count;
        f = new Figure(this, elementAt(normalTemplates, k));
        f->kind = kColour;
        f->colour = k;
    } else {
        const Figure* first = chain[0];
        if (!(entryIndex + static_cast<int>(first->diameter()) < first->pathIndex))
            return false;
        f = newBall();
        if (gapIndex != -1)
            gapIndex++;
    }
    f->placeAt(entryIndex);
    chain.insertAt(0);
    chain[0] = f;
    ballsSpawned += 1;
    return true;
}

int VoSceneZuma::touching(const Figure* a, const Figure* b)
{
    return static_cast<int>(a->radius() + b->radius());
}

int VoSceneZuma::pushChain(int advance)
{
    Figure* prev = chain[0];
    prev->placeAt(prev->pathIndex + advance);
    prev->indexBefore = prev->pathIndex;
    const uint32_t before = generation;
    bool pulled = false;
    for (int c = 1; c < chain.count; c++) {
        Figure* cur = chain[c];
        const int f = cur->pathIndex;
        cur->indexBefore = f;
        const int g = pulled ? prev->indexBefore : prev->pathIndex;
        const int h = touching(cur, prev);
        if (f - g > h + 5) {
            // A gap: the part after it rolls back while the facing balls
            // match; different colours wait.
            pulled = false;
            if (cur->colour == prev->colour) {
                cur->placeAt(f - static_cast<int>(configNumber(kBackwardSpeed)));
                cur->pulledBack = 1;
                pulled = true;
            }
        } else if (pulled) {
            cur->placeAt(prev->pathIndex + h);
        } else if (g + h + 100 <= pathPointCount) {
            cur->placeAt(g + h);
            if (cur->pulledBack) {
                // The gap just closed: the balls that met may match.
                cur->pulledBack = 0;
                matchAt(c);
                return generation == before ? kGapClosed : kBoardReset;
            }
        } else if (cur != gapFigure || gapIndex == -1) {
            chain.removeAt(c);
            trackGap();
            if (cur != gapFigure) {
                const bool kept = fireEvent(kOnBallReachedEnd, cur);
                delete cur;
                if (!kept)
                    return kBoardReset;
            }
            cur = prev;
            c--;
        } else {
            c += completeInsertion();
            if (generation != before)
                return kBoardReset;
            if (c >= chain.count)
                break;
            cur = chain[c];
        }
        prev = cur;
    }
    return kPushed;
}
