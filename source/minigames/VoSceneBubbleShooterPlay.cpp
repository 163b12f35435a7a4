// The bubble shooter's rules of play: aiming, the shot, loading the gun,
// the bullet's flight, sticking, groups, bombs, drops, the removal
// animation and new rows.

#include "VoSceneBubbleShooter.h"

#include <initializer_list>

void VoSceneBubbleShooter::aim() {}
void VoSceneBubbleShooter::exchange() {}
void VoSceneBubbleShooter::moveBullet() {}
void VoSceneBubbleShooter::moveFalling() {}
void VoSceneBubbleShooter::animateRemoval() {}
void VoSceneBubbleShooter::keepMinimumRows() {}
void VoSceneBubbleShooter::shoot() {}
void VoSceneBubbleShooter::newRow() {}

void VoSceneBubbleShooter::updateFigures()
{
    if (bullet)
        bullet->update();
    for (NArray<Figure*>* list : {&board, &removal, &falling})
        for (Figure* f : *list)
            f->update();
}
