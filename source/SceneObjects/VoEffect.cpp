// The effect base: stepping, callbacks through the script layer's runner,
// supersede, the clip to an element's box, and the shared helpers.

#include "VoEffect.h"

#include "KRenderer.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "VoRenderable.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoSceneServices.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace {
// Init blocks on the loader thread make effects too.
std::atomic<uint32_t> gNextId{0};
}  // namespace

void (*VoEffect::runCallback)(VoEffectCallback*, VoEffect*) = nullptr;

uint32_t VoEffect::nextId()
{
    return gNextId.load();
}

void VoEffect::resetIds(uint32_t first)
{
    gNextId.store(first);
}

// fetch_add hands out distinct ids even when two threads create effects at once. The element is
// not told of the effect here; update does that.
VoEffect::VoEffect(NSceneElement* target, int effectKind)
    : kind(effectKind), element(target), id(gNextId.fetch_add(1))
{
    script = target && target->scene ? target->scene->script : nullptr;
}

VoEffect::~VoEffect()
{
    // A later effect may have taken the element's pointer, so it is cleared only while it still
    // points here.
    if (element && element->effect == this)
        element->effect = nullptr;
    VoSceneServices::destroy(finishCallback.closure);
    VoSceneServices::destroy(stepCallback.closure);
}

// With total 3 the first two calls run the step callback and the third only sets finished; total 0
// ends on the first call. The finish callback is not run here but by finish.
void VoEffect::update()
{
    step += 1;
    if (step < total) {
        if (runCallback)
            runCallback(&stepCallback, this);
    } else {
        finished = 1;
    }
    // Tested again because the step callback may have ended this effect itself.
    if (!finished && drawsElement && element)
        element->effect = this;
}

void VoEffect::draw(float)
{
}

void VoEffect::finish()
{
    // Engine code's own callbacks need no script layer.
    if (finishCallback.type == EFFECT_CALLBACK_NATIVE) {
        if (finishCallback.native)
            finishCallback.native(this);
        return;
    }
    if (runCallback)
        runCallback(&finishCallback, this);
}

// Only marks the other effect as finished; nothing is deleted here.
void VoEffect::supersede(VoEffect* other)
{
    if (other && other != this && other->kind == kind && other->element == element)
        other->finished = 1;
}

// The clip is the upright box around the element's four corners, so a rotated element clips to
// more than its own shape. After true, call endClip before the next beginClip, as there is one
// slot for the saved clip.
bool VoEffect::beginClip(NSceneElement* clipTo)
{
    NSceneElement* e = clipTo ? clipTo : (element ? element->clipElement : nullptr);
    if (!e)
        return false;
    float c[8];
    effectElementQuad(e, c);
    const VoSceneCamera* cam = e->scene ? e->scene->camera : nullptr;
    const float s = cam ? cam->viewScale : 1, vx = cam ? cam->viewX : 0, vy = cam ? cam->viewY : 0;
    // Quads queued before the clip must be drawn without it.
    if (theEngine)
        theEngine->endBatch();
    float box[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        // The camera scales about the screen centre and then shifts: with half width 400, scale 2
        // and viewX 10, x 500 becomes 100 * 2 + 400 + 10 = 610.
        const float px = (c[i * 2] - screenHalfWidth) * s + screenHalfWidth + vx;
        const float py = (c[i * 2 + 1] - screenHalfHeight) * s + screenHalfHeight + vy;
        // The first corner seeds all four sides; otherwise the starting zeros would pull the box
        // to the origin.
        if (i == 0 || px < box[0]) box[0] = px;
        if (i == 0 || py < box[1]) box[1] = py;
        if (i == 0 || px > box[2]) box[2] = px;
        if (i == 0 || py > box[3]) box[3] = py;
    }
    KRenderer* r = KRenderer::get();
    if (!r)
        return true;
    savedClipOn = r->clipEnabled() ? 1 : 0;
    r->clipRect(savedClip);
    r->setClipRect(box[0], box[1], box[2], box[3]);
    return true;
}

void VoEffect::endClip()
{
    // Flushed while the clip is still set, so the quads queued under it are cut by it.
    if (theEngine)
        theEngine->endBatch();
    KRenderer* r = KRenderer::get();
    if (!r)
        return;
    if (savedClipOn)
        r->setClipRect(savedClip[0], savedClip[1], savedClip[2], savedClip[3]);
    else
        r->clearClipRect();
}

uint32_t effectStepsFromSeconds(float seconds)
{
    // A negative time once wrapped to an effect that never ended, and a
    // time past the range was undefined.
    const float steps = seconds * 100.0f;
    // Written as a negated test so that NaN also gives 0.
    if (!(steps > 0))
        return 0;
    // Converting a float of 2^32 or more is undefined, so such times stop one below endless. An
    // ordinary 2.5 seconds gives 250.
    if (steps >= 4294967040.0f)  // the largest float below 2^32
        return kEffectEndless - 1;
    return static_cast<uint32_t>(steps);
}

void effectElementQuad(const NSceneElement* e, float c[8])
{
    const NQuadTransform& q = e->world;
    // Turns degrees into an index of 65536 steps per circle: 90 gives 16384, and -90 gives -16384,
    // which wraps to 49152.
    int i = static_cast<int>(q.angle * 182.04445f) % 65536;
    if (i < 0)
        i += 65536;
    const float k = cosTable[i], s = sinTable[i];
    // cx and cy are the pivot's share of the size: unrotated, x 200 with width 100 and cx 0.5 puts
    // the first corner at 150. The corners then run top left, top right, bottom right, bottom
    // left.
    const float x0 = q.x - k * q.w * q.cx - s * q.h * q.cy;
    const float y0 = q.y - k * q.h * q.cy + s * q.w * q.cx;
    c[0] = x0;
    c[1] = y0;
    c[2] = x0 + k * q.w;
    c[3] = y0 - s * q.w;
    c[4] = x0 + k * q.w + s * q.h;
    c[5] = y0 + k * q.h - s * q.w;
    c[6] = x0 + s * q.h;
    c[7] = y0 + k * q.h;
}

const float* evaluateBezier(const float* points, int count, float t)
{
    // Per thread: init blocks on the loader thread evaluate curves too.
    thread_local std::vector<float> scratch;
    if (count < 1)
        return nullptr;
    if (scratch.size() < size_t(count) * 2)
        scratch.resize(size_t(count) * 2);
    float* p = scratch.data();
    for (int i = 0; i < count * 2; i++)
        p[i] = points[i];
    // Each round blends neighbours and leaves one point fewer: x values 0, 10, 20 at t 0.5 become
    // 5, 15 and then 10. Going left to right allows this in place, as each right neighbour is read
    // before it is overwritten.
    for (int n = count - 1; n > 0; n--)
        for (int i = 0; i < n; i++) {
            p[i * 2] += (p[i * 2 + 2] - p[i * 2]) * t;
            p[i * 2 + 1] += (p[i * 2 + 3] - p[i * 2 + 1]) * t;
        }
    return p;
}

bool elementFrameRect(NSceneElement* e, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    if (!e || !e->content)
        return false;
    // Interned once per engine: the hot path compares pointers.
    static const char* animateFramesName = nullptr;
    static uint32_t internedBy = 0;
    // An interned pointer belongs to the engine that made it, so a new serial forces a new lookup.
    if (theEngine && internedBy != theEngine->serial) {
        animateFramesName = theEngine->intern("animate_frames");
        internedBy = theEngine->serial;
    }
    const NValue* animate = animateFramesName ? e->findPropertyInterned(animateFramesName) : nullptr;
    const bool number = animate && animate->isNumber();
    e->content->getSourceRect(number && animate->number < 0 ? 0 : roundToInt(e->time), rect, false);
    // The second call overwrites the first result, and for a frame animation it also picks the
    // frame again by the engine's clock.
    if (number && animate->number > 0 && theEngine)
        e->content->getSourceRect(static_cast<int32_t>(theEngine->tickCount), rect, false);
    // True means there is content, not that the rectangle has a size: a picture not yet loaded can
    // leave it zero.
    return true;
}
