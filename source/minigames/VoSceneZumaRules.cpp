// The ball-chain scene's shots and matches: firing, the bullet's flight to a
// barrier or the chain, its insertion, runs of one colour, and what
// special, slow and bomb balls do when destroyed.

#include "VoSceneZuma.h"

void VoSceneZuma::fire() {}

void VoSceneZuma::updateBullet() {}

void VoSceneZuma::updateDying() {}

void VoSceneZuma::loadNextBullets() {}

int VoSceneZuma::matchAt(int)
{
    return 0;
}

void VoSceneZuma::destroyAt(int) {}

int VoSceneZuma::completeInsertion()
{
    return 0;
}
