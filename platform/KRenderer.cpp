// KRenderer over OpenGL 3.3 core (libepoxy): one program (texture times
// vertex colour), one streamed vertex buffer with a fixed quad index buffer,
// four sampler objects, and the target, clip and projection state.

#include "KRenderer.h"

#include "KBatch.h"
#include "KGLContext.h"
#include "KPixelShader.h"
#include "KSystem.h"
#include "KWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Quads per draw call: the index buffer is 16-bit.
constexpr int kQuadsPerDraw = 16384;

// The locations 0, 1 and 2 must match the attribute pointers that build sets up. The position goes
// through a 3x3 matrix with a third component of 1, so one product covers rotation, zoom and
// offset. z is written as 0: with the depth test off, what lies on top depends on draw order
// alone.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColour;
uniform mat3 uTransform;
out vec2 vTexCoord;
out vec4 vColour;
void main()
{
    vec3 p = uTransform * vec3(aPosition, 1.0);
    gl_Position = vec4(p.xy, 0.0, 1.0);
    vTexCoord = aTexCoord;
    vColour = aColour;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main()
{
    fragColour = texture(uTexture, vTexCoord) * vColour;
}
)";

// Indexed directly by the engine's blend code, so the order is fixed. Code 4 must stay
// GL_SRC_ALPHA, which prepareDraw tests for when it picks the alpha factor.
const GLenum kBlendFactors[6] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
};

// GL names released where no context was current, deleted by the main thread.
std::mutex releasedMutex;
// These three lists are read and written only under releasedMutex; drainReleased empties them.
std::vector<GLuint> releasedTextures;
std::vector<GLuint> releasedFramebuffers;
std::vector<GLuint> releasedPrograms;

// One cached renderer per thread, since a GL context is current on one thread at a time.
// KRenderer::get replaces it when the context or window changes.
thread_local KRenderer* threadRenderer = nullptr;

// Returns 0 on failure, after logging the driver's message (cut to 511 characters) and deleting
// the shader object, so a caller has only the zero to test.
GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        KSystem::log("System: shader compile failed: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

KRenderer* KRenderer::get()
{
    if (KGLContext::onWorkerThread())
        return nullptr;
    void* ctx = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!ctx || !window)
        return nullptr;
    // A new window gets a new renderer: the old one's GL names died with its
    // context. Window ids never repeat in a process; context addresses may.
    const unsigned windowId = SDL_GetWindowID(window);
    // Both must match: a new window's context can land at the address of a dead one, and the
    // window id then tells them apart.
    if (threadRenderer && threadRenderer->context == ctx && threadRenderer->windowId == windowId)
        return threadRenderer;
    KRenderer* r = new KRenderer();
    r->context = ctx;
    r->windowId = windowId;
    // A failed build is not cached and leaves threadRenderer as it was, so the next call tries
    // again.
    if (!r->build()) {
        delete r;
        return nullptr;
    }
    delete threadRenderer;  // plain memory only: its GL names are gone already
    threadRenderer = r;
    return r;
}

// The window keeps its view as x, y, angle, zoom in that order. With no window the defaults of
// KView stay, which is the identity.
KView KRenderer::currentView()
{
    KView v;
    if (KWindow* w = KWindow::current()) {
        v.x = w->view[0];
        v.y = w->view[1];
        v.angle = w->view[2];
        v.zoom = w->view[3];
    }
    return v;
}

unsigned KRenderer::blendFactor(int code)
{
    return kBlendFactors[std::clamp(code, 0, 5)];
}

bool KRenderer::build()
{
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs)
        return false;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so both live on until the program itself is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        KSystem::log("System: shader link failed");
        return false;
    }
    transformLocation = glGetUniformLocation(program, "uTransform");
    glUseProgram(program);
    // glUniform1i writes to the program in use, hence the glUseProgram before it. Unit 0 is the
    // one prepareDraw binds its texture and sampler to.
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Each pointer call records the vertex buffer bound at that moment in the vertex array object.
    // The offsets follow the field order of KVertex: two floats of position, two of texture
    // coordinates, four of colour.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(KVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(KVertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(KVertex), reinterpret_cast<void*>(4 * sizeof(float)));

    // Quad i is the triangles (0, 1, 2) and (0, 2, 3) of its four corners.
    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerDraw) * 6);
    for (int q = 0; q < kQuadsPerDraw; q++) {
        // The first corner of quad q. Quad 1 gives 4, 5, 6, 4, 6, 7; the last quad starts at 65532
        // and ends at 65535, the largest 16-bit index, so kQuadsPerDraw cannot grow without wider
        // indices.
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, &indices[static_cast<size_t>(q) * 6]);
    }
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

    const uint32_t whitePixel = 0xFFFFFFFFu;
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    // The texture has a single level; this tells GL not to expect smaller ones, without which a
    // mipmapping filter would find it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &whitePixel);

    // Fills the 2x2 array in one go, in the order [0][0], [0][1], [1][0], [1][1].
    glGenSamplers(4, &samplers[0][0]);
    for (int smooth = 0; smooth < 2; smooth++) {
        for (int wrap = 0; wrap < 2; wrap++) {
            const GLuint s = samplers[smooth][wrap];
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        }
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // GL holds an error until it is read, so one check at the end covers the calls above.
    return glGetError() == GL_NO_ERROR;
}

// Runs at the start of each prepareDraw, where the main context is current. The lists are cleared
// before the lock is dropped, so a name is deleted once and one added meanwhile by another thread
// waits for the next draw.
void KRenderer::drainReleased()
{
    std::lock_guard<std::mutex> lock(releasedMutex);
    if (!releasedTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(releasedTextures.size()), releasedTextures.data());
    if (!releasedFramebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(releasedFramebuffers.size()), releasedFramebuffers.data());
    for (GLuint p : releasedPrograms)
        glDeleteProgram(p);
    releasedTextures.clear();
    releasedFramebuffers.clear();
    releasedPrograms.clear();
}

void KRenderer::releaseProgram(unsigned program)
{
    if (!program)
        return;
    if (SDL_GL_GetCurrentContext()) {
        glDeleteProgram(program);
        return;
    }
    std::lock_guard<std::mutex> lock(releasedMutex);
    releasedPrograms.push_back(program);
}

const char* KRenderer::vertexStageSource()
{
    return kVertexShader;
}

// Only the pointer changes here; prepareDraw switches the GL program at the next draw. The
// renderer does not own the shader, so it must outlive its binding.
void KRenderer::bindPixelShader(KPixelShader* next)
{
    // Quads already batched were made under the shader bound until now.
    flushPendingBatch();
    shader = next && next->compiled() ? next : nullptr;
}

void KRenderer::releaseTexture(unsigned texture)
{
    if (!texture)
        return;
    if (SDL_GL_GetCurrentContext()) {
        glDeleteTextures(1, &texture);
        return;
    }
    std::lock_guard<std::mutex> lock(releasedMutex);
    releasedTextures.push_back(texture);
}

void KRenderer::releaseFramebuffer(unsigned fbo)
{
    if (!fbo)
        return;
    // Framebuffers are not shared between contexts, unlike textures and programs. On a worker's
    // context the same number could mean nothing or another object, so the name is queued even
    // though a context is current.
    if (!KGLContext::onWorkerThread() && SDL_GL_GetCurrentContext()) {
        glDeleteFramebuffers(1, &fbo);
        return;
    }
    std::lock_guard<std::mutex> lock(releasedMutex);
    releasedFramebuffers.push_back(fbo);
}

void KRenderer::setPendingBatch(KBatch* batch)
{
    // The earlier holder is drawn before the new one is recorded, which keeps its quads beneath
    // whatever comes later. Registering the same batch again draws nothing.
    if (pending && pending != batch)
        pending->flushBatch();
    pending = batch;
}

// Drops the pointer without drawing, and only if this batch is the holder, so another batch's
// quads stay pending.
void KRenderer::forgetBatch(KBatch* batch)
{
    if (pending == batch)
        pending = nullptr;
}

void KRenderer::flushPendingBatch()
{
    if (KBatch* b = pending) {
        // Cleared before the call because drawQuads and drawTriangles flush too: a batch that
        // draws through them comes back here and must find nothing pending, or it would recurse.
        pending = nullptr;
        b->flushBatch();
    }
}

// The top of the stack, else the window's game size. The fallback of 1 keeps prepareDraw from
// dividing by zero when there is no window.
int KRenderer::targetWidth() const
{
    if (targetDepth > 0)
        return targets[targetDepth - 1].width;
    KWindow* w = KWindow::current();
    return w ? w->gameWidth() : 1;
}

int KRenderer::targetHeight() const
{
    if (targetDepth > 0)
        return targets[targetDepth - 1].height;
    KWindow* w = KWindow::current();
    return w ? w->gameHeight() : 1;
}

void KRenderer::pushTarget(unsigned fbo, int width, int height)
{
    // Quads batched so far belong to the target bound until now, so they are drawn before the
    // switch.
    flushPendingBatch();
    if (targetDepth == kMaxTargets) {
        KSystem::log("System: render targets nested too deep");
        return;
    }
    targets[targetDepth++] = Target{fbo, width, height};
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
}

// Goes back to the target below, or to the window's frame once the stack is empty. A pop on an
// empty stack only flushes.
void KRenderer::popTarget()
{
    flushPendingBatch();
    if (targetDepth == 0)
        return;
    targetDepth--;
    rebindTarget();
}

void KRenderer::rebindTarget()
{
    if (targetDepth > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets[targetDepth - 1].fbo);
        glViewport(0, 0, targets[targetDepth - 1].width, targets[targetDepth - 1].height);
    } else if (KWindow* w = KWindow::current()) {
        w->bindFrameTarget();
    }
}

void KRenderer::clearTarget(float r, float g, float b, float a)
{
    flushPendingBatch();
    if (targetDepth > 0)
        glBindFramebuffer(GL_FRAMEBUFFER, targets[targetDepth - 1].fbo);
    // The scissor test limits glClear as well. The clip itself is not lost, as prepareDraw turns
    // the test back on while clipOn is set.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Accepts the corners in either order and stores left, top, width and height. For example (10.4,
// 50)-(110.6, 20) rounds to 10, 20, 111, 50 and is kept as 10, 20, 101, 30. No GL call is made
// here: prepareDraw applies the clip at the next draw, so the batch made under the old one is
// flushed first.
void KRenderer::setClipRect(float x1, float y1, float x2, float y2)
{
    flushPendingBatch();
    const int left = static_cast<int>(std::lround(std::min(x1, x2)));
    const int top = static_cast<int>(std::lround(std::min(y1, y2)));
    const int right = static_cast<int>(std::lround(std::max(x1, x2)));
    const int bottom = static_cast<int>(std::lround(std::max(y1, y2)));
    clipOn = true;
    clip[0] = left;
    clip[1] = top;
    clip[2] = right - left;
    clip[3] = bottom - top;
}

void KRenderer::clearClipRect()
{
    flushPendingBatch();
    clipOn = false;
}

void KRenderer::setProjection2D(int mode, float x, float y, float width, float height)
{
    flushPendingBatch();
    // A zero width or height falls back to mode 0, because prepareDraw divides by both.
    projectionMode = (width != 0 && height != 0) ? mode : 0;
    projection[0] = x;
    projection[1] = y;
    projection[2] = width;
    projection[3] = height;
}

// Leaves the vertex array and vertex buffer bound for upload, so it must run before it. Callers
// flush the pending batch beforehand, since a flush after this point could overwrite the state set
// here.
void KRenderer::prepareDraw(unsigned texture, int blendSrc, int blendDst, bool smooth, int address, const KView& view)
{
    drainReleased();
    // State is set in full on every draw: the window's own frame steps
    // (clear, present) change the same GL state behind our back.
    glUseProgram(shader ? shader->program() : program);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const int tw = targetWidth(), th = targetHeight();
    rebindTarget();

    glEnable(GL_BLEND);
    // Alpha is accumulated as coverage ("over") where the colour uses the
    // source alpha, so a picture drawn into a cleared target keeps its own
    // alpha; the other pairs treat alpha like the colour channels.
    const GLenum src = blendFactor(blendSrc), dst = blendFactor(blendDst);
    // With codes 4 and 5, a source alpha of 0.5 over a cleared target stores 0.5 * 1 + 0 = 0.5;
    // using the source alpha as the factor for alpha too would store 0.25.
    glBlendFuncSeparate(src, dst, src == GL_SRC_ALPHA ? GL_ONE : src, dst);

    if (clipOn) {
        glEnable(GL_SCISSOR_TEST);
        // The rectangle needs no vertical flip, because game y = 0 lies on framebuffer row 0,
        // where GL also starts counting. glScissor rejects negative sizes, hence the clamp.
        glScissor(clip[0], clip[1], std::max(clip[2], 0), std::max(clip[3], 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    glActiveTexture(GL_TEXTURE0);
    // Texture 0 means a plain fill: sampling white leaves the vertex colour unchanged in the
    // built-in shader.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white);
    // A bound sampler overrides the texture's own filter and wrap settings. Any address other than
    // 1 clamps.
    glBindSampler(0, samplers[smooth ? 1 : 0][address == 1 ? 1 : 0]);

    // View (about the game area's centre), then projection to clip space
    // with game y = 0 on framebuffer row 0.
    KWindow* w = KWindow::current();
    // The centre is that of the game area even inside a smaller render target; the target's size
    // serves only when there is no window.
    const float cx = (w ? w->gameWidth() : tw) * 0.5f, cy = (w ? w->gameHeight() : th) * 0.5f;
    const float radians = view.angle * 3.14159265358979f / 180.0f;
    const float c = std::cos(radians) * view.zoom, s = std::sin(radians) * view.zoom;
    // The view written out as x' = a*x + b*y + tx and y' = d*x + e*y + ty. In an 800x600 game at
    // zoom 2 and angle 0, tx = 400 - 800 = -400, so x = 400 stays at 400 while x = 0 moves to
    // -400.
    const float a = c, b = s, tx = cx + view.x - c * cx - s * cy;
    const float d = -s, e = c, ty = cy - view.y + s * cx - c * cy;
    float px = 0, py = 0, pw = static_cast<float>(tw), ph = static_cast<float>(th);
    if (projectionMode != 0) {
        px = projection[0];
        py = projection[1];
        pw = projection[2];
        ph = projection[3];
    }
    // Scales the visible rectangle to the clip range of -1 to 1. With a width of 800 and px = 0, x
    // = 0 gives -1, 400 gives 0 and 800 gives 1.
    const float kx = 2.0f / pw, ky = 2.0f / ph;
    // Projection times view, stored by columns as GL expects, so it is sent with GL_FALSE for
    // transpose.
    const float m[9] = {
        kx * a, ky * d, 0,                                // column 0
        kx * b, ky * e, 0,                                // column 1
        kx * (tx - px) - 1.0f, ky * (ty - py) - 1.0f, 1,  // column 2
    };
    // Uniform values belong to a program, so the matrix has to go to the location in whichever
    // program is in use.
    if (shader) {
        glUniformMatrix3fv(shader->transformLocation(), 1, GL_FALSE, m);
        shader->sendUniforms();
    } else {
        glUniformMatrix3fv(transformLocation, 1, GL_FALSE, m);
    }
}

// Writes to the buffer bound by prepareDraw. The store starts at 4096 vertices or more and only
// grows. Fresh storage is requested each time so that the driver need not wait for earlier draws
// still reading the old contents.
void KRenderer::upload(const KVertex* vertices, int count)
{
    const int bytes = count * static_cast<int>(sizeof(KVertex));
    if (bytes > vboBytes) {
        vboBytes = std::max(bytes, 4096 * static_cast<int>(sizeof(KVertex)));
        glBufferData(GL_ARRAY_BUFFER, vboBytes, nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, vboBytes, nullptr, GL_STREAM_DRAW);  // orphan the old contents
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
}

void KRenderer::drawQuads(unsigned texture, int blendSrc, int blendDst, bool smooth, int address,
                          const KVertex* vertices, int quads, const KView& view)
{
    if (quads <= 0 || !vertices)
        return;
    flushPendingBatch();
    prepareDraw(texture, blendSrc, blendDst, smooth, address, view);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // Each round uploads its quads to the start of the buffer, so the same indices from 0 serve
    // every round. 40000 quads take three draws: 16384, 16384 and 7232.
    for (int first = 0; first < quads; first += kQuadsPerDraw) {
        const int n = std::min(kQuadsPerDraw, quads - first);
        upload(vertices + static_cast<size_t>(first) * 4, n * 4);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
        drawCalls++;
    }
}

void KRenderer::drawTriangles(unsigned texture, int blendSrc, int blendDst, bool smooth, int address,
                              const KVertex* vertices, int count, const KView& view)
{
    // Drops an incomplete last triangle: 8 vertices draw as 6, and 2 draw nothing.
    count -= count % 3;
    if (count <= 0 || !vertices)
        return;
    flushPendingBatch();
    prepareDraw(texture, blendSrc, blendDst, smooth, address, view);
    upload(vertices, count);
    glDrawArrays(GL_TRIANGLES, 0, count);
    drawCalls++;
}

void KRenderer::finish()
{
    // Batched quads have not reached GL yet, so glFinish alone would not wait for them.
    flushPendingBatch();
    glFinish();
}
