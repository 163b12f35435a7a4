// Timed element effects: the base every kind derives from (stepping, finish
// and step callbacks, supersede, clipping to an element) and the helpers the
// kinds share (seconds to steps, the element quad, the Bezier evaluator).
// Main thread only, except the id counter and the Bezier scratch.
#pragma once

#include <cstdint>

class NSceneElement;
class VoScript;
struct VoScriptBlock;
class VoScriptClosure;
class VoScriptFunction;
class VoEffect;

enum VoEffectKind : int32_t {
    EFFECT_GRADIENT = 0,
    EFFECT_MOVE = 1,
    EFFECT_SAND = 4,
    EFFECT_ROTATE = 5,
    EFFECT_PAGE_TURN = 6,
    EFFECT_WOBBLE = 7,
    EFFECT_ROPE = 8,
    EFFECT_BLACK_HOLE = 9,
    EFFECT_ROTATE_AROUND = 10,
    EFFECT_BRUSH = 11,
    EFFECT_TICK = 13,
    EFFECT_STRETCH = 14,
};

enum VoEffectCallbackType : int32_t {
    EFFECT_CALLBACK_NONE = 0,
    EFFECT_CALLBACK_BLOCK = 1,
    EFFECT_CALLBACK_FUNCTION = 2,
    EFFECT_CALLBACK_NATIVE = 3,
};

struct VoEffectCallback {
    int32_t type = EFFECT_CALLBACK_NONE;
    VoScriptBlock* block = nullptr;
    VoScriptFunction* function = nullptr;
    void (*native)(VoEffect* effect) = nullptr;
    VoScriptClosure* closure = nullptr;  // owned; only for a block
};

// Endless: the step count never reaches it.
constexpr uint32_t kEffectEndless = 0xFFFFFFFFu;

class VoEffect {
public:
    VoEffect(NSceneElement* element, int kind);
    virtual ~VoEffect();
    // One step: the count moves on, the step callback runs before the end,
    // the end marks the effect finished.
    virtual void update();
    virtual void draw(float alpha);
    // Clips drawing to the element's box (the effect element's crop element
    // when none); false when there is neither.
    virtual bool beginClip(NSceneElement* clipTo);
    virtual void endClip();
    virtual void finish();
    // An older effect of the same kind on the same element ends.
    virtual void supersede(VoEffect* other);

    int32_t kind;
    VoScript* script = nullptr;
    NSceneElement* element;
    VoEffectCallback finishCallback;
    VoEffectCallback stepCallback;
    uint32_t id;
    uint32_t step = 0;
    uint32_t total = 0;
    uint8_t active = 1;
    uint8_t drawsElement = 0;
    uint8_t finished = 0;
    // Taken out by "effect_remove" (or a scene release) while the scene's
    // effect walk runs: the walk deletes it without its finish callback.
    uint8_t removed = 0;
    uint8_t savedClipOn = 0;
    float savedClip[4] = {0, 0, 0, 0};

    // Set by the script layer: runs a callback record (nothing when unset).
    static void (*runCallback)(VoEffectCallback* record, VoEffect* effect);
    // The next id (tests start from a known value).
    static uint32_t nextId();
    static void resetIds(uint32_t first);
};

// Seconds of a script number to effect steps (100 a second, truncated in
// single precision); NaN and negatives give 0, beyond range the largest
// finite count (below endless).
uint32_t effectStepsFromSeconds(float seconds);

// The element's rotated world rectangle (same corners as the quad transform).
void effectElementQuad(const NSceneElement* element, float corners[8]);

// The source rectangle of the element's picture for the frame it shows
// ("animate_frames" below 0: the first; above 0: by the content's clock).
// False, and a zero rectangle, without a picture.
bool elementFrameRect(NSceneElement* element, float rect[4]);

// De Casteljau over count points (x, y pairs); the result points into a
// per-thread scratch valid until the thread's next call.
const float* evaluateBezier(const float* points, int count, float t);

// The pixels (0xAARRGGBB, rows top first) of a drawable image's current
// texture, read from its file: a new buffer the caller deletes with
// delete[]. False, and no buffer, when there is nothing to read.
class VoRenderable;
bool readImagePixels(VoRenderable* image, int* width, int* height, uint32_t** pixels);
// The same for a texture resource itself (a paintable image reloading).
class VoTexture;
bool readTexturePixels(VoTexture* texture, int* width, int* height, uint32_t** pixels);
