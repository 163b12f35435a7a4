// The ball-chain board's drawing, through the render element's content: the
// chain with the path markers between its balls, the dying figures and the
// bullet.

#include "VoSceneZuma.h"

#include "VoEngine.h"

namespace {
void endBatch()
{
    if (theEngine)
        theEngine->endBatch();
}
}  // namespace

void VoSceneZuma::drawBoard(float alpha)
{
    if (!prepared)
        return;
    // A marker is drawn over the balls behind it and under those that have
    // passed it; the batch ends at each so the order holds across pictures.
    int m = 0;
    if (markers.count > 0)
        markers[0]->draw(alpha);
    for (Figure* ball : chain) {
        while (m + 1 < markers.count && ball->pathIndex >= markers[m + 1]->pathIndex) {
            m++;
            markers[m]->draw(alpha);
            endBatch();
        }
        ball->draw(alpha);
    }
    for (int k = m + 1; k < markers.count; k++)
        markers[k]->draw(alpha);
    bool bombShowing = false;
    for (const Figure* f : dying)
        bombShowing = bombShowing || (f->kind == kBomb && f->animating);
    for (Figure* f : dying)
        f->draw(bombShowing && f->kind != kBomb ? 0.0f : alpha);
    if (bullet)
        bullet->draw(alpha);
}
