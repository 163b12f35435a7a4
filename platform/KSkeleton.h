// KSkeleton: one posed instance of skeleton data: bones with their local
// values and world transforms, slots with colour and attachment, the draw
// order and the skin; and the world corners and vertices of attachments.
// World values are relative to the skeleton's position (x, y), which the
// drawing adds. Main thread (built on any thread).
#pragma once

#include "KSkeletonData.h"

#include <atomic>

struct KSkeletonBone {
    const KSkeletonBoneData* data = nullptr;
    KSkeletonBone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // This instance's setup rotation: the data's, until it is turned for
    // this skeleton alone (the data is shared by every instance).
    float setupRotation = 0;
    // World transform: m00 m01 / m10 m11 and the origin, flips and the
    // screen's y direction included.
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1, worldX = 0, worldY = 0;
    float worldRotation = 0, worldScaleX = 1, worldScaleY = 1;  // as inherited, before flips

    void setToSetupPose();
    // The bone's rotation as drawn, in degrees counter-clockwise on screen.
    float screenRotation() const;
};

struct KSkeletonSlot {
    const KSkeletonSlotData* data = nullptr;
    KSkeletonBone* bone = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    const KSkeletonAttachment* attachment = nullptr;
};

class KSkeleton {
public:
    // Data pictures are y-up; with this set the screen is y-down and
    // pictures stand upright on it. Process-wide, as the engine draws one
    // way; set by loads, which may run on the loading thread.
    static std::atomic<bool> yDown;

    explicit KSkeleton(const KSkeletonData* data);
    KSkeleton(const KSkeleton&) = delete;
    KSkeleton& operator=(const KSkeleton&) = delete;

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Swaps each attachment of the old skin for the new skin's of that name;
    // without an old skin the setup attachments are set. Null removes it.
    void setSkin(const KSkeletonSkin* skin);
    // From the skin, then the default skin; null when neither has it.
    const KSkeletonAttachment* getAttachment(int slot, const std::string& name) const;
    KSkeletonBone* findBone(const std::string& name);
    KSkeletonSlot* findSlot(const std::string& name);
    int findSlotIndex(const std::string& name) const;
    void update(float dt) { time += dt; }

    // Four world corners (x, y) of a region on its slot's bone, plus (ox, oy).
    static void regionWorldCorners(const KSkeletonAttachment& a, const KSkeletonSlot& slot, float ox, float oy,
                                   float out[8]);
    // Mesh world vertices (x, y each) plus (ox, oy); the floats written, or
    // -1 (nothing written) when more than capacity would be needed.
    int meshWorldVertices(const KSkeletonAttachment& a, const KSkeletonSlot& slot, float ox, float oy, float* out,
                          int capacity) const;

    const KSkeletonData* data;
    std::vector<KSkeletonBone> bones;
    std::vector<KSkeletonSlot> slots;
    std::vector<KSkeletonSlot*> drawOrder;
    const KSkeletonSkin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    float time = 0;
    bool flipX = false, flipY = false;
};
