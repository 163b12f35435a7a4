// The scene camera's view and its inverse, and the corners of a quad
// transform. The view is what the window applies:
//     drawn = c + scale * R(angle) * (p - c) + (viewX, viewY)
// with c the centre of the game area, so clicks are mapped back through the
// exact inverse of what drawing used.

#include "VoSceneCamera.h"

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cmath>

void NQuadTransform::getCorners(float c[8]) const
{
    const int i = angleToIndex(angle);
    const float s = sinTable[i];
    const float k = cosTable[i];
    const float x0 = x - cx * w * k - cy * h * s;
    const float y0 = y - cy * h * k + cx * w * s;
    c[0] = x0;
    c[1] = y0;
    c[2] = x0 + w * k;
    c[3] = y0 - w * s;
    c[4] = x0 + w * k + h * s;
    c[5] = y0 + h * k - w * s;
    c[6] = x0 + h * s;
    c[7] = y0 + h * k;
}

VoSceneCamera::VoSceneCamera(VoScene* owner) : scene(owner)
{
    zoomCentreX = screenOffsetX + screenHalfWidth;
    zoomCentreY = screenOffsetY + screenHalfHeight;
    scratchScale.setNumber(0);
    scratchX.setNumber(0);
    scratchY.setNumber(0);
}

void VoSceneCamera::bindVariables()
{
    if (!scene || !scene->script)
        return;
    struct Row {
        const char* name;
        float value;
        NValue* VoSceneCamera::*cell;
    };
    static const Row kRows[] = {
        {"#CAMERA_X", 0.0f, &VoSceneCamera::cameraX},
        {"#CAMERA_Y", 0.0f, &VoSceneCamera::cameraY},
        {"#CAMERA_SCALE", 1.0f, &VoSceneCamera::cameraScale},
    };
    for (const Row& r : kRows) {
        VoScriptVariable* v = scene->script->findVariable(r.name);
        this->*r.cell = v ? v->value : nullptr;
        if (v && v->value)
            v->value->setNumber(r.value);
    }
    cameraElement = scene->findElement("CAMERA");
}

namespace {
float numberOf(const NValue* v)
{
    return v && v->isNumber() ? v->number : 0.0f;
}
}  // namespace

void VoSceneCamera::update()
{
    const float hw = screenHalfWidth;
    const float hh = screenHalfHeight;
    viewX = 0;
    viewY = 0;
    viewScale = 1;
    viewAngle = 0;
    float c = 0;
    if (cameraElement && cameraElement->visible) {
        const float d = cameraElement->world.sx;
        const float ex = numberOf(&cameraElement->cx);
        const float ey = numberOf(&cameraElement->cy);
        // A camera element scaled to 0 would divide by zero: it leaves the
        // view as it is.
        if (d != 0) {
            viewX = -(ex - hw) / d;
            viewY = -(ey - hh) / d;
            viewScale = 1 / d;
            viewAngle = numberOf(&cameraElement->angle);
            c = screenOffsetX;
        }
    }
    const float cs = numberOf(cameraScale);
    const float px = numberOf(cameraX);
    const float py = numberOf(cameraY);
    viewX = hw - zoomCentreX + (cs * viewX - px) * zoom + c;
    viewScale = cs * viewScale * zoom;
    viewY = hh - zoomCentreY + (cs * viewY - py) * zoom;
}

void VoSceneCamera::sceneToView(float* x, float* y) const
{
    const float hw = screenHalfWidth;
    const float hh = screenHalfHeight;
    const int i = angleToIndex(viewAngle);
    const float s = sinTable[i];
    const float k = cosTable[i];
    const float dx = *x - hw;
    const float dy = *y - hh;
    *x = hw + viewScale * (k * dx + s * dy) + viewX;
    *y = hh + viewScale * (-s * dx + k * dy) + viewY;
}

void VoSceneCamera::viewToScene(float* x, float* y) const
{
    // A view of scale 0 shows nothing; no point maps back.
    if (viewScale == 0)
        return;
    const float hw = screenHalfWidth;
    const float hh = screenHalfHeight;
    const int i = angleToIndex(viewAngle);
    const float s = sinTable[i];
    const float k = cosTable[i];
    const float dx = (*x - hw - viewX) / viewScale;
    const float dy = (*y - hh - viewY) / viewScale;
    *x = hw + k * dx - s * dy;
    *y = hh + s * dx + k * dy;
}
