// KSkeletonData: what a skeleton file describes (bones, slots, skins with
// their attachments, events, animations as key timelines), shared by every
// instance of one skeleton, and the reader that builds it from JSON text.
// Read on any thread; read-only afterwards.
#pragma once

#include "KSkeletonAtlas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KSkeletonBoneData {
    std::string name;
    int index = 0;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    bool inheritRotation = true, inheritScale = true;
};

struct KSkeletonSlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachment;  // empty: none in the setup pose
};

struct KSkeletonAttachment {
    enum Kind { kRegion = 0, kMesh = 1, kWeightedMesh = 2, kOther = 3 };
    Kind kind = kRegion;
    std::string name;
    std::string path;
    const KSkeletonAtlasRegion* region = nullptr;  // null: drawn with nothing
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    float r = 1, g = 1, b = 1, a = 1;
    // Region: the four local corners (x, y) top-left, top-right,
    // bottom-right, bottom-left, and their texture coordinates (0..1).
    float offsets[8] = {};
    float regionUvs[8] = {};
    // Meshes: texture coordinates per vertex (0..1 over the page, from the
    // region), triangle indices; plain meshes hold x, y per vertex; weighted
    // ones per vertex a bone count, then bone, x, y, weight per bone.
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<float> vertices;
    int vertexCount = 0;  // world vertices written: 2 floats each
};

struct KSkeletonSkin {
    struct Entry {
        int slot;
        std::string name;
        std::unique_ptr<KSkeletonAttachment> attachment;
    };
    std::string name;
    std::vector<Entry> entries;
    const KSkeletonAttachment* find(int slot, const std::string& attachmentName) const;
};

struct KSkeletonEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct KSkeletonEvent {
    const KSkeletonEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct KSkeletonTimeline {
    enum Kind { kRotate, kTranslate, kScale, kAttachment, kColor, kEvent, kDrawOrder };
    // Curve of the step from key i to key i + 1.
    enum Curve : uint8_t { kLinear = 0, kStepped = 1, kBezier = 2 };
    Kind kind = kRotate;
    int target = 0;  // bone or slot index
    int stride = 0;  // values per key
    std::vector<float> times;
    std::vector<float> values;
    std::vector<uint8_t> curves;
    std::vector<float> bezier;  // four numbers per key
    std::vector<std::string> names;               // attachment keys ("" = none)
    std::vector<KSkeletonEvent> events;           // event keys
    std::vector<std::vector<int>> drawOrders;     // empty = the setup order
    // Attachment keys resolved for one skin, so that applying compares no
    // texts; resolved again when a skeleton in another skin applies them.
    // Main thread only, like applying.
    mutable const KSkeletonSkin* resolvedSkin = nullptr;
    mutable bool resolved = false;
    mutable std::vector<const KSkeletonAttachment*> resolvedAttachments;

    // The eased fraction of the step from key i at time t.
    float fraction(size_t i, float t) const;
};

struct KSkeletonAnimation {
    std::string name;
    float duration = 0;  // the last key time
    std::vector<KSkeletonTimeline> timelines;
};

class KSkeletonData {
public:
    std::vector<KSkeletonBoneData> bones;
    std::vector<KSkeletonSlotData> slots;
    std::vector<std::unique_ptr<KSkeletonSkin>> skins;
    const KSkeletonSkin* defaultSkin = nullptr;
    std::vector<KSkeletonEventData> events;
    std::vector<KSkeletonAnimation> animations;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const KSkeletonSkin* findSkin(const std::string& name) const;
    const KSkeletonAnimation* findAnimation(const std::string& name) const;
    const KSkeletonEventData* findEvent(const std::string& name) const;
};

// The skeleton-JSON reader: builds data from text, attachments bound to the
// atlas's regions (none without an atlas). On failure null, with the error
// text kept on the reader.
class KSkeletonJson {
public:
    explicit KSkeletonJson(const KSkeletonAtlas* atlas, float scale = 1) : atlas(atlas), scale(scale) {}
    KSkeletonData* readData(const char* text, size_t length);
    // Records a failure of the caller's own (an unreadable file).
    void setError(const std::string& text) { error = text; }

    const KSkeletonAtlas* atlas;
    float scale;
    std::string error;
};
