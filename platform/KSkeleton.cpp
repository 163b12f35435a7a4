// The skeleton instance: setup pose, parents-first world transforms with
// the two inheritance flags, flips about the skeleton's position, skins,
// and attachment geometry in world space.

#include "KSkeleton.h"

#include <cmath>

// Turns the local pose of each bone into a world matrix and uses those matrices to place
// attachment geometry. The constructor links bones and slots to shared read-only data and applies
// the setup pose; after that, local values may change freely, but the matrices follow only when
// updateWorldTransform runs. The geometry methods and screenRotation read the matrices from the
// last such run, so call it after posing and before drawing. Skins decide which attachment a slot
// name resolves to, with the default skin as the fallback.
std::atomic<bool> KSkeleton::yDown{false};

namespace {
constexpr float kDegrees = 3.14159265358979f / 180.0f;
}

void KSkeletonBone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    // Rotation comes from the instance's own copy, unlike the other values, so a skeleton turned
    // on its own keeps that turn after a reset.
    rotation = setupRotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

float KSkeletonBone::screenRotation() const
{
    // The x axis of the bone as drawn; on a y-down screen counter-clockwise
    // is towards smaller y.
    const float dy = KSkeleton::yDown.load(std::memory_order_relaxed) ? -m10 : m10;
    return std::atan2(dy, m00) / kDegrees;
}

KSkeleton::KSkeleton(const KSkeletonData* skeletonData) : data(skeletonData)
{
    // The vectors get their final size before any address is taken. Parent links, slot bones and
    // the draw order point into them, so resizing either later would leave those pointers
    // dangling.
    bones.resize(data->bones.size());
    for (size_t i = 0; i < bones.size(); i++) {
        bones[i].data = &data->bones[i];
        bones[i].setupRotation = data->bones[i].rotation;
        const int p = data->bones[i].parent;
        bones[i].parent = p >= 0 ? &bones[p] : nullptr;
    }
    slots.resize(data->slots.size());
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); i++) {
        slots[i].data = &data->slots[i];
        slots[i].bone = &bones[data->slots[i].bone];
        drawOrder[i] = &slots[i];
    }
    setToSetupPose();
}

void KSkeleton::updateWorldTransform()
{
    const float fx = flipX ? -1.0f : 1.0f;
    // The two causes of a y flip multiply, so flipY on a y-down screen cancels out to 1.
    const float fy = (flipY ? -1.0f : 1.0f) * (yDown.load(std::memory_order_relaxed) ? -1.0f : 1.0f);
    // Bones are stored parents first, so one pass in order suffices.
    for (KSkeletonBone& bone : bones) {
        const KSkeletonBone* p = bone.parent;
        if (p) {
            // The parent's matrix already contains the flips, so they are not applied again here.
            // With flipX, a root at x = 10 and an unrotated child at x = 5 give -10 and then -15.
            bone.worldX = p->m00 * bone.x + p->m01 * bone.y + p->worldX;
            bone.worldY = p->m10 * bone.x + p->m11 * bone.y + p->worldY;
            const bool inheritScale = bone.data->inheritScale;
            bone.worldScaleX = inheritScale ? p->worldScaleX * bone.scaleX : bone.scaleX;
            bone.worldScaleY = inheritScale ? p->worldScaleY * bone.scaleY : bone.scaleY;
            // Without the flag the bone keeps its own angle, but its origin still moves with the
            // parent through the lines above.
            bone.worldRotation = bone.data->inheritRotation ? p->worldRotation + bone.rotation : bone.rotation;
        } else {
            bone.worldX = fx * bone.x;
            bone.worldY = fy * bone.y;
            bone.worldScaleX = bone.scaleX;
            bone.worldScaleY = bone.scaleY;
            bone.worldRotation = bone.rotation;
        }
        const float rad = bone.worldRotation * kDegrees;
        const float c = std::cos(rad), s = std::sin(rad);
        // The matrix is rebuilt from summed angles and multiplied scales rather than by
        // multiplying matrices, so a parent's uneven scale does not shear its children. fx scales
        // the first row and fy the second, which mirrors the drawn result and not the bone's local
        // axes.
        bone.m00 = fx * c * bone.worldScaleX;
        bone.m01 = fx * -s * bone.worldScaleY;
        bone.m10 = fy * s * bone.worldScaleX;
        bone.m11 = fy * c * bone.worldScaleY;
    }
}

void KSkeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void KSkeleton::setBonesToSetupPose()
{
    for (KSkeletonBone& bone : bones)
        bone.setToSetupPose();
}

void KSkeleton::setSlotsToSetupPose()
{
    for (size_t i = 0; i < slots.size(); i++) {
        KSkeletonSlot& slot = slots[i];
        drawOrder[i] = &slot;
        slot.r = slot.data->r, slot.g = slot.data->g, slot.b = slot.data->b, slot.a = slot.data->a;
        // The name is resolved through the skin set at this moment, so a skin chosen beforehand
        // takes effect here. An empty name leaves the slot bare.
        slot.attachment = slot.data->attachment.empty() ? nullptr : getAttachment(int(i), slot.data->attachment);
    }
}

void KSkeleton::setSkin(const KSkeletonSkin* newSkin)
{
    if (newSkin && skin) {
        for (const KSkeletonSkin::Entry& e : skin->entries) {
            KSkeletonSlot& slot = slots[e.slot];
            // Only slots still showing the old skin's own attachment are swapped; one that was
            // changed to something else, or cleared, stays as it is. If the new skin has no
            // attachment of that name, the old one remains visible.
            if (slot.attachment != e.attachment.get())
                continue;
            if (const KSkeletonAttachment* mine = newSkin->find(e.slot, e.name))
                slot.attachment = mine;
        }
    } else if (newSkin) {
        for (size_t i = 0; i < slots.size(); i++) {
            const std::string& name = slots[i].data->attachment;
            if (name.empty())
                continue;
            if (const KSkeletonAttachment* a = newSkin->find(int(i), name))
                slots[i].attachment = a;
        }
    }
    // Assigned last because the loop above still needs the old skin. Passing null changes later
    // lookups only; the slots keep what they show.
    skin = newSkin;
}

const KSkeletonAttachment* KSkeleton::getAttachment(int slot, const std::string& name) const
{
    if (skin)
        if (const KSkeletonAttachment* a = skin->find(slot, name))
            return a;
    return data->defaultSkin ? data->defaultSkin->find(slot, name) : nullptr;
}

KSkeletonBone* KSkeleton::findBone(const std::string& name)
{
    const int i = data->findBone(name);
    // The pointer refers into this instance's bones, so it is valid only as long as the skeleton.
    return i < 0 ? nullptr : &bones[i];
}

KSkeletonSlot* KSkeleton::findSlot(const std::string& name)
{
    const int i = data->findSlot(name);
    return i < 0 ? nullptr : &slots[i];
}

int KSkeleton::findSlotIndex(const std::string& name) const
{
    return data->findSlot(name);
}

void KSkeleton::regionWorldCorners(const KSkeletonAttachment& a, const KSkeletonSlot& slot, float ox, float oy,
                                   float out[8])
{
    const KSkeletonBone& b = *slot.bone;
    for (int i = 0; i < 4; i++) {
        const float lx = a.offsets[i * 2], ly = a.offsets[i * 2 + 1];
        out[i * 2] = b.m00 * lx + b.m01 * ly + b.worldX + ox;
        out[i * 2 + 1] = b.m10 * lx + b.m11 * ly + b.worldY + oy;
    }
}

int KSkeleton::meshWorldVertices(const KSkeletonAttachment& a, const KSkeletonSlot& slot, float ox, float oy,
                                 float* out, int capacity) const
{
    // capacity counts floats, not vertices: a mesh of 4 vertices needs 8.
    const int floats = a.vertexCount * 2;
    if (floats > capacity)
        return -1;
    if (a.kind == KSkeletonAttachment::kMesh) {
        const KSkeletonBone& b = *slot.bone;
        for (int i = 0; i < floats; i += 2) {
            const float lx = a.vertices[i], ly = a.vertices[i + 1];
            out[i] = b.m00 * lx + b.m01 * ly + b.worldX + ox;
            out[i + 1] = b.m10 * lx + b.m11 * ly + b.worldY + oy;
        }
        return floats;
    }
    // Weighted: per vertex a bone count, then bone, x, y, weight per bone.
    size_t v = 0;
    for (int i = 0; i < floats; i += 2) {
        const int count = static_cast<int>(a.vertices[v++]);
        float wx = 0, wy = 0;
        for (int k = 0; k < count; k++, v += 4) {
            // Each influence gives the vertex in that bone's own space, so the slot's bone plays
            // no part here. A vertex on two bones takes 9 floats: the count 2, then two groups of
            // four. The weights are used as stored, without being normalised.
            const KSkeletonBone& b = bones[static_cast<size_t>(a.vertices[v])];
            const float lx = a.vertices[v + 1], ly = a.vertices[v + 2], w = a.vertices[v + 3];
            wx += (b.m00 * lx + b.m01 * ly + b.worldX) * w;
            wy += (b.m10 * lx + b.m11 * ly + b.worldY) * w;
        }
        // The offset is added once after blending, so the weights do not scale it.
        out[i] = wx + ox;
        out[i + 1] = wy + oy;
    }
    return floats;
}
