// KBatch: quads gathered into a vertex array and drawn by KRenderer.

#include "KBatch.h"

#include "KGraphic.h"

#include <algorithm>

namespace {
// Live batches, so a freed picture can be let go by all of them.
std::vector<KBatch*> liveBatches;
}  // namespace

// The list holds plain addresses, so a batch must stay where it was built until the destructor
// takes it off again.
KBatch::KBatch()
{
    liveBatches.push_back(this);
}

KBatch::~KBatch()
{
    // admit() may have left this batch with the renderer as its pending one, so that pointer has
    // to go before the object does.
    if (KRenderer* r = KRenderer::get())
        r->forgetBatch(this);
    liveBatches.erase(std::remove(liveBatches.begin(), liveBatches.end(), this), liveBatches.end());
}

bool KBatch::reserveQuads(int count)
{
    if (count <= 0)
        return false;
    // Held quads live in the array that is overwritten below, so they are drawn first.
    flushBatch();
    maxQuads = count;
    vertices.assign(static_cast<size_t>(count) * 4, KVertex{});
    return true;
}

void KBatch::beginWithPicture(KGraphic* picture)
{
    if (picture != current && quads > 0)
        flushBatch();
    // Changes to the same picture's blending or sampling are not looked at here; admit() catches
    // them at the next quad.
    current = picture;
}

void KBatch::forgetPicture(KGraphic* picture)
{
    for (KBatch* b : liveBatches) {
        if (b->current != picture)
            continue;
        // Drawn before the caller frees the picture, because the held quads still refer to its
        // texture.
        b->flushBatch();
        b->current = nullptr;
    }
}

// On true there is room for one more quad and the saved state matches the picture; on false the
// caller drops its quad.
bool KBatch::admit()
{
    if (!current || maxQuads == 0)
        return false;
    const KView now = KRenderer::currentView();
    const bool sameState = current->blendSource() == blendSrc && current->blendDestination() == blendDst &&
                           current->smooth() == smooth && current->addressModeValue() == address && now == view;
    // With room for 1024 quads, the 1025th draws the full batch and becomes the first of the next.
    // A changed tint draws nothing, since colour is stored in each vertex.
    if (quads > 0 && (!sameState || quads == maxQuads))
        flushBatch();
    // The saved state is replaced only while the batch is empty, because flushBatch() draws every
    // held quad with it.
    if (quads == 0) {
        KRenderer* r = KRenderer::get();
        if (!r)
            return false;
        texture = current->prepareTexture();
        if (!texture)
            return false;
        blendSrc = current->blendSource();
        blendDst = current->blendDestination();
        smooth = current->smooth();
        address = current->addressModeValue();
        view = now;
        r->setPendingBatch(this);
    }
    return true;
}

void KBatch::push(const KVertex* corners)
{
    // Quad 3 fills vertices 12 to 15. There is no bounds check here, so admit() must have returned
    // true just before.
    std::copy(corners, corners + 4, vertices.begin() + static_cast<ptrdiff_t>(quads) * 4);
    quads++;
}

void KBatch::addTransformedQuad(const float source[8], const float destination[8])
{
    if (!source || !destination || !admit())
        return;
    const float w = current->pixelWidth(), h = current->pixelHeight();
    const float* t = current->tint();
    KVertex v[4];
    // Pixels become fractions of the picture: x 32 in a picture 128 wide gives 0.25.
    for (int i = 0; i < 4; i++)
        v[i] = KVertex{destination[i * 2], destination[i * 2 + 1], source[i * 2] / w, source[i * 2 + 1] / h,
                       t[0], t[1], t[2], t[3]};
    push(v);
}

void KBatch::addCornerQuad(float sx1, float sy1, float sx2, float sy2, const float destination[8], const float colours[16])
{
    if (!destination || !colours || !admit())
        return;
    const float w = current->pixelWidth(), h = current->pixelHeight();
    const float* t = current->tint();
    const float uv[8] = {sx1 / w, sy1 / h, sx2 / w, sy1 / h, sx2 / w, sy2 / h, sx1 / w, sy2 / h};
    KVertex v[4];
    for (int i = 0; i < 4; i++) {
        // Corner 2 takes colours 8 to 11; an alpha of 0.5 under a tint alpha of 0.5 ends as 0.25.
        const float* c = colours + i * 4;
        v[i] = KVertex{destination[i * 2], destination[i * 2 + 1], uv[i * 2], uv[i * 2 + 1],
                       c[0] * t[0], c[1] * t[1], c[2] * t[2], c[3] * t[3]};
    }
    push(v);
}

void KBatch::flushBatch()
{
    if (quads == 0)
        return;
    KRenderer* r = KRenderer::get();
    const int n = quads;
    // Emptied before the renderer is called, so a nested flushBatch() returns at once instead of
    // drawing the same quads again.
    quads = 0;
    if (!r)
        return;
    r->forgetBatch(this);
    r->drawQuads(texture, blendSrc, blendDst, smooth, address, vertices.data(), n, view);
    flushes++;
}
