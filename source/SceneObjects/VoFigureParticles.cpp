// The particle steps of figures whose template is a ".particles" emitter:
// the definition held, the figure's own looping instance started at the
// bind, moved, restarted and stepped each tick, drawn, and given back.
// Particle instances are not part of the engine yet: until they are, an
// emitter figure holds no instance and draws nothing.

#include "VoFigure.h"

#include "NSceneElement.h"

void VoFigure::holdDefinition()
{
}

void VoFigure::startParticles()
{
}

void VoFigure::updateParticles()
{
    element->visible = 1;
}

void VoFigure::drawParticles(float)
{
}

void VoFigure::giveBackParticles()
{
    particleInstance = nullptr;
    ownParticles = 0;
}
