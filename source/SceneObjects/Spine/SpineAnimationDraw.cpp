// SpineAnimation::draw: regions and meshes of the draw order with their
// page pictures, tinted by skeleton, slot, attachment and object colour.
// Consecutive attachments of one page go through the engine's one batch,
// each carrying its tint as its vertex colour.

#include "SpineAnimation.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KSkeleton.h"
#include "VoEngine.h"
#include "VoTexture.h"

namespace {

// Tints the shared picture for the lifetime of one attachment's drawing and puts the old tint back
// on leaving the scope, also through continue.
struct Tinted {
    KGraphic* picture;
    float saved[4];
    Tinted(KGraphic* p, const float colour[4]) : picture(p)
    {
        const float* t = p->tint();
        // Copied out before setTint, since the pointer comes from the picture itself and its
        // values may change with the call.
        for (int i = 0; i < 4; i++)
            saved[i] = t[i];
        p->setTint(colour[0], colour[1], colour[2], colour[3]);
    }
    // The page picture is shared with whatever else draws it.
    ~Tinted() { picture->setTint(saved[0], saved[1], saved[2], saved[3]); }
};

// Gives the attachment's page texture, or null when it has no region or page, or the picture is
// not loaded yet; draw() then skips that attachment and goes on with the rest.
VoTexture* pageTexture(const KSkeletonAttachment& a)
{
    if (!a.region || !a.region->page)
        return nullptr;
    VoTexture* t = static_cast<VoTexture*>(a.region->page->rendererObject);
    return t && t->picture && t->picture->isLoaded() ? t : nullptr;
}

}  // namespace

void SpineAnimation::draw(float opacity)
{
    if (!loaded)
        return;
    KBatch* batch = theEngine ? theEngine->batch : nullptr;
    const size_t n = data->slots.size();
    for (size_t i = 0; i < n && i < skeleton->drawOrder.size(); i++) {
        const KSkeletonSlot& slot = *skeleton->drawOrder[i];
        const KSkeletonAttachment* a = slot.attachment;
        // Visibility is looked up by the slot's own index, not by i, because the draw order can
        // differ from the slot order. A slot beyond the end of hiddenSlots counts as visible.
        if (!a || (size_t(slot.data->index) < hiddenSlots.size() && hiddenSlots[size_t(slot.data->index)]))
            continue;
        if (a->kind == KSkeletonAttachment::kOther)
            continue;
        VoTexture* texture = pageTexture(*a);
        if (!texture)
            continue;
        KGraphic* picture = texture->picture;
        const float pw = picture->pixelWidth(), ph = picture->pixelHeight();
        // The factors multiply: a slot alpha of 0.8 with an opacity of 0.5 and the others at 1
        // gives 0.4.
        const float colour[4] = {
            skeleton->r * slot.r * a->r * red,
            skeleton->g * slot.g * a->g * green,
            skeleton->b * slot.b * a->b * blue,
            skeleton->a * slot.a * a->a * alpha * opacity,
        };
        if (batch)
            theEngine->beginBatch(texture, VoTexture::kBlendNormal);
        // Has to live until the quads or triangles below are handed over, as they take their
        // colour from the picture's tint.
        Tinted tint(picture, colour);

        if (a->kind == KSkeletonAttachment::kRegion) {
            float destination[8], source[8];
            KSkeleton::regionWorldCorners(*a, slot, x, y, destination);
            for (int k = 0; k < 8; k += 2) {
                // The atlas coordinates are fractions of the page, the drawing calls take pixels:
                // 0.25 on a page 512 wide becomes 128.
                source[k] = a->regionUvs[k] * pw;
                source[k + 1] = a->regionUvs[k + 1] * ph;
            }
            if (batch)
                batch->addTransformedQuad(source, destination);
            else
                picture->drawQuad(source, destination);
            continue;
        }
        // Meshes: the floats written must stay below the buffer's size.
        const int written = skeleton->meshWorldVertices(*a, slot, x, y, vertexBuffer, kVertexFloats - 1);
        // A negative count means the mesh was not written to the buffer, so it is left out rather
        // than drawn from an earlier mesh's vertices.
        if (written < 0)
            continue;
        const size_t indices = a->triangles.size();
        if (batch) {
            // Each triangle as a quad whose last corner repeats the third.
            for (size_t t = 0; t + 2 < indices; t += 3) {
                float source[8], destination[8];
                for (int k = 0; k < 4; k++) {
                    // For k = 3 the third index is used again: a triangle 5, 6, 7 becomes the quad
                    // 5, 6, 7, 7.
                    const size_t v = a->triangles[t + (k < 3 ? k : 2)];
                    destination[k * 2] = vertexBuffer[v * 2];
                    destination[k * 2 + 1] = vertexBuffer[v * 2 + 1];
                    source[k * 2] = a->uvs[v * 2] * pw;
                    source[k * 2 + 1] = a->uvs[v * 2 + 1] * ph;
                }
                batch->addTransformedQuad(source, destination);
            }
            continue;
        }
        // Without a batch the mesh goes out as one list with four floats per index: 6 indices make
        // 24 floats and 2 triangles.
        triangleArray.resize(indices * 4);
        for (size_t t = 0; t < indices; t++) {
            const size_t v = a->triangles[t];
            triangleArray[t * 4] = vertexBuffer[v * 2];
            triangleArray[t * 4 + 1] = vertexBuffer[v * 2 + 1];
            triangleArray[t * 4 + 2] = a->uvs[v * 2] * pw;
            triangleArray[t * 4 + 3] = a->uvs[v * 2 + 1] * ph;
        }
        picture->drawTriangleList(triangleArray.data(), int(indices), int(indices / 3));
    }
}
