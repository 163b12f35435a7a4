// The bubble shooter's drawing: the board content of "render" draws every
// board, removal and falling bubble and the bullet with the element's
// alpha, then flushes the shared batch.

#include "VoSceneBubbleShooter.h"

#include <initializer_list>

#include "VoEngine.h"

void VoRenderBubbleShuter::draw(NSceneElement*, float alpha, const float*, const float*)
{
    if (scene)
        scene->drawBoard(alpha);
}

void VoSceneBubbleShooter::drawBoard(float alpha)
{
    for (NArray<Figure*>* list : {&board, &removal, &falling})
        for (Figure* f : *list)
            f->draw(alpha);
    if (bullet)
        bullet->draw(alpha);
    if (theEngine)
        theEngine->endBatch();
}
