// libFuzzer target: the skeleton atlas reader and the skeleton-JSON reader
// over arbitrary bytes; whatever reads is then posed, skinned, animated
// through the state and turned into world vertices, with the vertex
// writer's capacity checked.

#include "KSkeletonState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parses each input twice: as an atlas, where only the outcome is checked, and as skeleton JSON,
// read once against the fixed kAtlas and once with no atlas. Data that reads goes to exercise(),
// which drives one KSkeleton through a KSkeletonState while listen() is called back with the
// state's events. A broken expectation ends in check(), whose trap makes the fuzzer keep the input
// as a crash.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

const char kAtlas[] = "page.png\nsize: 64,64\nfilter: Linear,Linear\nrepeat: none\n"
                      "a\n  xy: 0, 0\n  size: 16, 16\nb\n  rotate: true\n  xy: 16, 0\n  size: 16, 8\n";

// userData holds the animation to switch to. The replacement is started without looping.
void listen(KSkeletonState* state, int, int type, const KSkeletonEvent* event, int loops)
{
    check(type >= 1 && type <= 3);
    check(type != KSkeletonState::kEvent || (event && event->data));
    // A listener that replaces the animation mid-pass must be safe.
    if (type == KSkeletonState::kComplete && loops == 2 && state->userData)
        state->setAnimation(static_cast<const KSkeletonAnimation*>(state->userData), false);
}

void exercise(const KSkeletonData& data)
{
    KSkeleton sk(&data);
    // yDown is shared by all skeletons; taking it from the bone count covers both directions while
    // the same input still gives the same run.
    KSkeleton::yDown = data.bones.size() % 2 == 0;
    for (const auto& skin : data.skins)
        sk.setSkin(skin.get());
    sk.setSkin(nullptr);
    sk.setToSetupPose();
    // Declared before the state that points to it, so it is destroyed after it.
    KSkeletonMixTable table(&data);
    KSkeletonState state(&table);
    state.listener = &listen;
    std::vector<float> buffer(1000);
    for (const KSkeletonAnimation& anim : data.animations) {
        // Inside this loop there is at least one animation, so element 0 exists. userData is not
        // const, hence the cast; listen() casts it back to const.
        state.userData = const_cast<KSkeletonAnimation*>(&data.animations[0]);
        table.setMix(&anim, &anim, 0.1f);
        state.setAnimation(&anim, true);
        // Twelve steps of 0.07 make 0.84, so a looping animation shorter than about 0.4 has time
        // to complete twice and reach the switch in listen().
        for (int step = 0; step < 12; step++) {
            state.update(0.07f);
            state.apply(sk);
            sk.updateWorldTransform();
        }
        state.seek(anim.duration * 0.5f);
        state.apply(sk);
    }
    for (const KSkeletonSlot& slot : sk.slots) {
        if (!slot.attachment)
            continue;
        const KSkeletonAttachment& a = *slot.attachment;
        if (a.kind == KSkeletonAttachment::kRegion) {
            float corners[8];
            KSkeleton::regionWorldCorners(a, slot, 0, 0, corners);
        } else if (a.kind != KSkeletonAttachment::kOther) {
            // The limit of 999 is odd and one below the buffer's 1000 floats, so an x, y pair can
            // straddle it.
            const int written = sk.meshWorldVertices(a, slot, 0, 0, buffer.data(), 999);
            check(written <= 999);
            for (uint16_t t : a.triangles)
                check(int(t) < a.vertexCount);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    std::string error;
    std::unique_ptr<KSkeletonAtlas> fuzzedAtlas(KSkeletonAtlas::parse(text, size, "f/", "fuzz.atlas", &error));
    check(fuzzedAtlas || !error.empty());
    if (fuzzedAtlas)
        for (const KSkeletonAtlasRegion& r : fuzzedAtlas->regions)
            check(r.page != nullptr);

    // The length leaves out the literal's terminating zero.
    std::unique_ptr<KSkeletonAtlas> atlas(KSkeletonAtlas::parse(kAtlas, sizeof(kAtlas) - 1, "", "good.atlas", &error));
    check(atlas != nullptr);
    // The cast gives both list entries the same type, which the loop over a braced list needs.
    for (const KSkeletonAtlas* over : {atlas.get(), static_cast<KSkeletonAtlas*>(nullptr)}) {
        KSkeletonJson reader(over);
        std::unique_ptr<KSkeletonData> data(reader.readData(text, size));
        check(data || !reader.error.empty());
        if (data)
            exercise(*data);
    }
    return 0;
}
