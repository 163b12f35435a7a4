// Figures: binding a template element and its children, the setters that
// carry a subtree along, the tick (time by the template's play range, fade,
// particles) and the drawing of the tree through the element's drawQuad, so
// cloth and every content kind look as they do in the scene.

#include "VoFigure.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoScene.h"

#include <algorithm>

namespace {
float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

float atLeastZero(float v)
{
    return v < 0 ? 0.0f : v;
}
}  // namespace

VoFigure::VoFigure(VoScene* owner, NSceneElement* template_, VoFigure* parentFigure)
    : parent(parentFigure), scene(owner)
{
    children.setGrowBy(4);
    if (template_)
        bindElement(template_);
}

VoFigure::~VoFigure()
{
    unbind();
}

void VoFigure::unbind()
{
    giveBackParticles();
    releaseResources();
    children.deleteAll();
}

void VoFigure::holdResources()
{
    if (element->content) {
        heldContent = element->content;
        heldContent->lock();
    }
    holdDefinition();
}

void VoFigure::releaseResources()
{
    // Exactly what this figure took, even when the element has since been
    // given another picture.
    if (heldContent)
        heldContent->unlock();
    heldContent = nullptr;
    if (heldDefinition && theEngine && theEngine->resources)
        theEngine->resources->release(heldDefinition);
    heldDefinition = nullptr;
}

bool VoFigure::onPath(const NSceneElement* candidate) const
{
    for (const VoFigure* f = this; f; f = f->parent)
        if (f->element == candidate)
            return true;
    return false;
}

bool VoFigure::isEmitter() const
{
    return element && element->content && element->particleSystem;
}

void VoFigure::bindElement(NSceneElement* bound)
{
    // A second bind would otherwise keep the first hold and append a second
    // set of children.
    unbind();
    element = bound;
    if (!element)
        return;
    holdResources();
    if (isEmitter())
        startParticles();
    width = element->baseWidth;
    height = element->baseHeight;
    setAngle(num(element->angle));
    elementDepth = element->worldDepth;
    pivotX = element->world.cx;
    pivotY = element->world.cy;
    setScaleX(element->world.sx);
    setScaleY(element->world.sy);
    bindChildren();
    sortChildren();
}

void VoFigure::bindChildren()
{
    VoScene* s = element->scene ? element->scene : scene;
    if (!s)
        return;
    for (NSceneElement* e : s->mainGroup.members) {
        // The scene reader accepts parent cycles; an element already bound
        // on the way down would recurse until the stack overflows.
        if (!e || e->parent != element || onPath(e))
            continue;
        VoFigure* child = new VoFigure(scene, e, this);
        child->setX(num(e->x) + x);
        child->setY(num(e->y) + y);
        child->setDepth(child->elementDepth - elementDepth);
        addChild(child);
    }
}

void VoFigure::sortChildren()
{
    // Insertion sort: equal depths keep their order.
    for (int i = 1; i < children.count; i++) {
        VoFigure* f = children[i];
        int j = i - 1;
        while (j >= 0 && children[j]->depth > f->depth) {
            children[j + 1] = children[j];
            j--;
        }
        children[j + 1] = f;
    }
}

// ---- setters that carry the subtree ----

// Sets one field and moves each child's by the same amount, so the subtree
// keeps its shape; the scales never go below 0 at any level.
void VoFigure::carry(float VoFigure::*field, float value, bool clampAtZero)
{
    if (clampAtZero)
        value = atLeastZero(value);
    const float d = value - this->*field;
    this->*field = value;
    for (VoFigure* c : children)
        c->carry(field, c->*field + d, clampAtZero);
}

void VoFigure::setAngle(float value) { carry(&VoFigure::angle, value, false); }
void VoFigure::setScaleX(float value) { carry(&VoFigure::scaleX, value, true); }
void VoFigure::setScaleY(float value) { carry(&VoFigure::scaleY, value, true); }
void VoFigure::setX(float value) { carry(&VoFigure::x, value, false); }
void VoFigure::setY(float value) { carry(&VoFigure::y, value, false); }
void VoFigure::setDepth(float value) { carry(&VoFigure::depth, value, false); }

void VoFigure::setWidth(float value)
{
    const float old = width;
    scaleX = 1;
    width = value;
    // A width of 0 shrinks the children to 0 as well, not to infinity.
    const float ratio = value != 0 ? old / value : 0.0f;
    for (VoFigure* c : children)
        c->setWidth(c->width * c->scaleX * ratio);
}

void VoFigure::setHeight(float value)
{
    const float old = height;
    scaleY = 1;
    height = value;
    const float ratio = value != 0 ? old / value : 0.0f;
    for (VoFigure* c : children)
        c->setHeight(c->height * c->scaleY * ratio);
}

void VoFigure::setAnimating(bool on)
{
    animating = on;
    for (VoFigure* c : children)
        c->setAnimating(on);
}

void VoFigure::addChild(VoFigure* figure)
{
    if (!figure || figure == this)
        return;
    figure->parent = this;
    children.append(figure);
}

// ---- the tick ----

void VoFigure::advanceTime()
{
    // The element's own playhead rule; the playing flag is the template's,
    // shared by every figure made from it.
    NSceneElement* e = element;
    if (e->end < e->start) {
        time -= e->speed;
        if (time <= float(e->end)) {
            time = float(e->end);
            e->playing = 0;
        }
        return;
    }
    time += e->speed;
    if (e->start >= 0) {
        e->playing = 0;
        return;
    }
    if (time >= float(e->end)) {
        time = float(e->end);
        e->playing = 0;
    }
}

void VoFigure::update()
{
    if (animating && element)
        advanceTime();
    if (fadeCounter > 0) {
        fadeCounter--;
        alpha += fadeStep;
    }
    if (isEmitter())
        updateParticles();
    for (VoFigure* c : children)
        c->update();
}

// ---- drawing ----

void VoFigure::drawQuad(float alphaFactor)
{
    const float a = alpha * alphaFactor;
    if (a < 0.001f)
        return;
    const float w = width * scaleX, h = height * scaleY;
    const int i = angleToIndex(angle);
    const float s = sinTable[i], c = cosTable[i];
    const float left = x - pivotX * w * c - pivotY * h * s;
    const float top = y + pivotX * w * s - pivotY * h * c;
    // Top-left, top-right, bottom-right, bottom-left, as drawQuad takes them.
    const float corners[8] = {left,
                              top,
                              left + w * c,
                              top - w * s,
                              left + w * c + h * s,
                              top - w * s + h * c,
                              left + h * s,
                              top + h * c};
    const float minX = std::min({corners[0], corners[2], corners[4], corners[6]});
    const float maxX = std::max({corners[0], corners[2], corners[4], corners[6]});
    const float minY = std::min({corners[1], corners[3], corners[5], corners[7]});
    const float maxY = std::max({corners[1], corners[3], corners[5], corners[7]});
    if (!(minX < screenFullWidth && minY < screenHeight && maxX >= 0 && maxY >= 0))
        return;
    float rect[4];
    element->content->getSourceRect(roundToInt(time), rect, false);
    element->drawQuad(element->content, a, corners, rect);
}

void VoFigure::draw(float alphaFactor)
{
    if (!visible)
        return;
    for (VoFigure* c : children)
        if (c->depth > depth)
            c->draw(alphaFactor);
    if (element && element->content) {
        // An emitter's picture is its particles' picture: without an
        // instance the figure shows nothing of it.
        if (isEmitter())
            drawParticles(alphaFactor);
        else
            drawQuad(alphaFactor);
    }
    for (VoFigure* c : children)
        if (!(c->depth > depth))
            c->draw(alphaFactor);
}
