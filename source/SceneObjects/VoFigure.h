// VoFigure: a free sprite drawn with the look of a scene element but with its
// own position, angle, scale, alpha and time; a template element's children
// become child figures, so a composed template moves, turns and scales as
// one tree. Mini-games and inventory items own them. Main thread only.
#pragma once

#include "NArray.h"

#include <cstdint>

class NSceneElement;
class VoParticleSystemInstance;
class VoRenderable;
class VoResource;
class VoScene;

class VoFigure {
public:
    // With an element the figure binds it at once; a parent only links the
    // figure to it (its user still appends it with addChild).
    explicit VoFigure(VoScene* scene, NSceneElement* element = nullptr, VoFigure* parent = nullptr);
    // Gives back the figure's own hold on the element's pictures, its
    // particle instance, and deletes the children.
    ~VoFigure();
    VoFigure(const VoFigure&) = delete;
    VoFigure& operator=(const VoFigure&) = delete;

    // Takes the element's pictures, size, angle, depth, pivot and scale,
    // and one child figure for every element whose parent it is. What an
    // earlier bind held is given back first.
    void bindElement(NSceneElement* element);

    // Each sets the value on this node and changes every descendant's by
    // the same difference (new - old). Scales never go below 0.
    void setAngle(float value);
    void setScaleX(float value);
    void setScaleY(float value);
    void setX(float value);
    void setY(float value);
    void setDepth(float value);
    // Scale 1 and the new size on this node; each child's width (height)
    // becomes its drawn size times old / new.
    void setWidth(float value);
    void setHeight(float value);
    void setAnimating(bool on);
    // Links figure to this one and appends it (no sorting); owned from now.
    void addChild(VoFigure* figure);

    // One tick: time, fade, particles, then the children.
    void update();
    // Deeper children, this node, then the others; only while visible.
    void draw(float alphaFactor);

    // The template's element is a particle emitter: the figure shows only
    // particles, never the emitter's picture.
    bool isEmitter() const;

    NSceneElement* element = nullptr;  // the template, not owned
    NArray<VoFigure*> children;        // owned, sorted by depth after binding
    uint8_t visible = 1;
    uint8_t animating = 1;
    uint8_t ownParticles = 0;  // set while particleInstance is this figure's
    float alpha = 1;
    float angle = 0;  // degrees
    float scaleX = 1, scaleY = 1;
    float x = 0, y = 0;  // screen position of the pivot
    float depth = 0;     // drawing order relative to the parent
    float width = 0, height = 0;
    float elementDepth = 0;  // the template's world depth at binding
    float pivotX = 0.5f, pivotY = 0.5f;
    float time = 0;  // ticks
    VoParticleSystemInstance* particleInstance = nullptr;
    VoFigure* parent = nullptr;
    VoScene* scene = nullptr;
    int32_t fadeCounter = 0;  // ticks left of a fade
    float fadeStep = 0;       // alpha change per tick of the fade

private:
    // Everything a bind took: the instance, the hold and the children.
    void unbind();
    // The figure's own hold on what it draws. The element's loaded flag is
    // the scene's: a figure never reads or changes it, so the first figure
    // to die cannot unload the scene's template.
    void holdResources();
    void releaseResources();
    // True when element is bound by this figure or one of its ancestors.
    bool onPath(const NSceneElement* candidate) const;
    void bindChildren();
    void sortChildren();
    void advanceTime();
    void drawQuad(float alphaFactor);
    void carry(float VoFigure::*field, float value, bool clampAtZero);

    // The particle steps (VoFigureParticles.cpp).
    void holdDefinition();
    void startParticles();
    void updateParticles();
    void drawParticles(float alphaFactor);
    void giveBackParticles();

    VoRenderable* heldContent = nullptr;  // locked by this figure
    VoResource* heldDefinition = nullptr;  // acquired by this figure
};
