// KRenderer: the one OpenGL 3.3 drawing path under KGraphic and KBatch: the
// shader program, the streamed vertex buffer, the projection of the bound
// target, the view transform, blend factors, samplers, the clip rectangle
// (scissor) and the stack of render targets. Main thread only, after the
// window's context exists; loading threads never draw.
#pragma once

#include <cstdint>

class KBatch;
class KPixelShader;

// One vertex: position in game units, texture coordinates (0..1), colour.
struct KVertex {
    float x, y, u, v, r, g, b, a;
};

// The view transform as KWindow::setViewTransform stores it.
//
// A point p of the game area is drawn at
//     c + zoom * R(angle) * (p - c) + (x, -y)
// where c is the centre of the game area (game width / 2, game height / 2)
// and R(a) = [cos a, sin a; -sin a, cos a], so that on the y-down screen a
// positive angle (degrees) turns the picture counter-clockwise. Zoom and
// rotation are about the screen centre; the offset comes after them, in
// screen units, x to the right and y upwards (the scene hands its camera's
// view as (viewX, -viewY), and the minus here undoes it, so a scene's viewY
// moves the picture down). (0, 0, 0, 1) is the identity. The same transform
// applies inside render targets.
struct KView {
    float x = 0, y = 0, angle = 0, zoom = 1;
    bool operator==(const KView& o) const { return x == o.x && y == o.y && angle == o.angle && zoom == o.zoom; }
    bool operator!=(const KView& o) const { return !(*this == o); }
};

class KRenderer {
public:
    // The renderer of the calling thread's (main) context, built on first
    // use; null when no context is current or on a loading thread.
    static KRenderer* get();

    // The view the window holds now (identity without a window).
    static KView currentView();

    // Blend factor codes: 0 zero, 1 one, 2 destination colour, 3 inverse
    // destination colour, 4 source alpha, 5 inverse source alpha. Any other
    // code counts as the nearest valid one (0 below, 5 above).
    static unsigned blendFactor(int code);

    // Draws quads (4 vertices each: top-left, top-right, bottom-right,
    // bottom-left) or a triangle list, with one texture, blend pair, sampler
    // and view. `smooth`: linear filtering; `address`: 0 clamp, 1 wrap.
    // Whatever batch holds quads is flushed first, so the drawing order is
    // the order of the calls.
    void drawQuads(unsigned texture, int blendSrc, int blendDst, bool smooth, int address,
                   const KVertex* vertices, int quads, const KView& view);
    void drawTriangles(unsigned texture, int blendSrc, int blendDst, bool smooth, int address,
                       const KVertex* vertices, int count, const KView& view);
    // A 1x1 white texture for fills.
    unsigned whiteTexture() const { return white; }

    // Render targets: drawing goes into the framebuffer `fbo` of w x h
    // until the matching pop; the window's frame is the bottom of the stack.
    void pushTarget(unsigned fbo, int width, int height);
    void popTarget();
    // Binds the top target again (after GL work that bound another).
    void rebindTarget();
    int targetWidth() const;
    int targetHeight() const;
    // Clears the bound target (ignores the clip rectangle).
    void clearTarget(float r, float g, float b, float a);

    // The clip rectangle in target pixels (after the view): only pixels
    // inside (x1, y1)-(x2, y2) are drawn until cleared.
    void setClipRect(float x1, float y1, float x2, float y2);
    void clearClipRect();
    bool clipEnabled() const { return clipOn; }
    // The clip rectangle in force as (x1, y1, x2, y2), for saving and
    // restoring it around a temporary clip.
    void clipRect(float out[4]) const
    {
        out[0] = float(clip[0]);
        out[1] = float(clip[1]);
        out[2] = float(clip[0] + clip[2]);
        out[3] = float(clip[1] + clip[3]);
    }

    // Projection: mode 0 maps the bound target's own size (game units 1:1);
    // any other mode maps the rectangle (x, y, width, height) of game units
    // onto the whole target.
    void setProjection2D(int mode, float x, float y, float width, float height);

    // The batch that holds quads not yet drawn (one at a time): a batch
    // registers when it gets its first quad, so that any other drawing
    // flushes it first.
    void setPendingBatch(KBatch* batch);
    void forgetBatch(KBatch* batch);
    void flushPendingBatch();

    // GL names freed from any thread: deleted at once where a context is
    // current, else on the main thread at its next draw. Framebuffers belong
    // to the main context and always wait for it.
    static void releaseTexture(unsigned texture);
    static void releaseFramebuffer(unsigned fbo);

    // The pixel shader later draws go through (null: the built-in one).
    // The pending batch is drawn first, with the shader it was made under;
    // a shader that did not compile counts as none.
    void bindPixelShader(KPixelShader* shader);
    KPixelShader* boundPixelShader() const { return shader; }
    // The built-in vertex stage (outputs vTexCoord and vColour, reads the
    // uniform uTransform) that every pixel shader is linked with.
    static const char* vertexStageSource();
    // A program freed from any thread, like releaseTexture.
    static void releaseProgram(unsigned program);

    // Waits until the GPU has done everything issued (benchmarks time with it).
    void finish();

    // Draw calls issued since start-up (tests and the benchmark read it).
    long long drawCalls = 0;

private:
    KRenderer() = default;
    bool build();
    void prepareDraw(unsigned texture, int blendSrc, int blendDst, bool smooth, int address, const KView& view);
    void upload(const KVertex* vertices, int count);
    void drainReleased();

    void* context = nullptr;  // the GL context the objects below belong to
    unsigned windowId = 0;    // and the window it was made for
    unsigned program = 0;
    unsigned vao = 0;
    unsigned vbo = 0;
    unsigned ibo = 0;
    unsigned white = 0;
    unsigned samplers[2][2] = {};  // [smooth][wrap]
    int transformLocation = -1;
    int vboBytes = 0;

    struct Target {
        unsigned fbo;
        int width;
        int height;
    };
    static constexpr int kMaxTargets = 8;
    Target targets[kMaxTargets] = {};
    int targetDepth = 0;

    bool clipOn = false;
    int clip[4] = {};
    int projectionMode = 0;
    float projection[4] = {};
    KBatch* pending = nullptr;
    KPixelShader* shader = nullptr;
};
