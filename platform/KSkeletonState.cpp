// Animation application and the animation state: key lookup and curves,
// the short way round for rotations, mixing from the replaced entry, and
// the listener's events in the order the pass crossed them.

#include "KSkeletonState.h"

#include <algorithm>
#include <cmath>

namespace {

// Poses a skeleton from keyframe timelines and tracks which animation runs, which one it fades out
// of and which listener calls are due. In KSkeletonState, update() only moves the clocks; apply()
// then poses, collects what lies between lastTime and time, and delivers it. setAnimation() turns
// the running entry into previous when the mix table gives the pair a duration above 0. A
// generation counter, raised by setAnimation() and clear(), tells a delivery in progress that its
// entry is gone.
float wrapDegrees(float d)
{
    // fmod keeps the sign of d, so one step of 360 is enough to land in (-180, 180]: 270 becomes
    // -90, and -180 becomes 180.
    d = std::fmod(d, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d <= -180)
        d += 360;
    return d;
}

// The key at or before t; -1 when t is before the first key.
int keyAt(const KSkeletonTimeline& tl, float t)
{
    // Needs times in ascending order. With keys at 0, 0.5 and 1, t = 0.5 gives 1; of several keys
    // at one time the last is taken.
    const auto it = std::upper_bound(tl.times.begin(), tl.times.end(), t);
    return static_cast<int>(it - tl.times.begin()) - 1;
}

// Values of a key or between two, stride of them into out.
void valuesAt(const KSkeletonTimeline& tl, int i, float t, float* out, bool angles)
{
    const int last = static_cast<int>(tl.times.size()) - 1;
    const float* v0 = &tl.values[size_t(i) * tl.stride];
    // The last key has no successor, so its values hold for any later t.
    if (i >= last) {
        std::copy(v0, v0 + tl.stride, out);
        return;
    }
    const float* v1 = v0 + tl.stride;
    const float p = tl.fraction(size_t(i), t);
    for (int k = 0; k < tl.stride; k++) {
        // From 170 to -170 the raw difference is -340; wrapped it is 20, so halfway gives 180 and
        // not 0.
        const float delta = angles ? wrapDegrees(v1[k] - v0[k]) : v1[k] - v0[k];
        out[k] = v0[k] + delta * p;
    }
}

void applyTimeline(const KSkeletonTimeline& tl, KSkeleton& sk, float t, float alpha)
{
    const int i = keyAt(tl, t);
    if (i < 0)
        return;
    // Sized for the colour case; valuesAt writes stride floats, so stride must not exceed 4.
    float v[4];
    switch (tl.kind) {
    case KSkeletonTimeline::kRotate: {
        KSkeletonBone& b = sk.bones[tl.target];
        valuesAt(tl, i, t, v, true);
        // The key is an offset from the setup rotation. Only the difference is wrapped, so the
        // stored rotation itself may leave the ±180 range.
        b.rotation += wrapDegrees(b.setupRotation + v[0] - b.rotation) * alpha;
        return;
    }
    case KSkeletonTimeline::kTranslate: {
        KSkeletonBone& b = sk.bones[tl.target];
        valuesAt(tl, i, t, v, false);
        b.x += (b.data->x + v[0] - b.x) * alpha;
        b.y += (b.data->y + v[1] - b.y) * alpha;
        return;
    }
    case KSkeletonTimeline::kScale: {
        KSkeletonBone& b = sk.bones[tl.target];
        valuesAt(tl, i, t, v, false);
        // Scale keys multiply the setup scale: setup 2 with key 1.5 aims at 3, and alpha 0.5 moves
        // a bone at 2 to 2.5.
        b.scaleX += (b.data->scaleX * v[0] - b.scaleX) * alpha;
        b.scaleY += (b.data->scaleY * v[1] - b.scaleY) * alpha;
        return;
    }
    case KSkeletonTimeline::kColor: {
        KSkeletonSlot& s = sk.slots[tl.target];
        valuesAt(tl, i, t, v, false);
        s.r += (v[0] - s.r) * alpha;
        s.g += (v[1] - s.g) * alpha;
        s.b += (v[2] - s.b) * alpha;
        s.a += (v[3] - s.a) * alpha;
        return;
    }
    case KSkeletonTimeline::kAttachment: {
        // Names are looked up once per skin and kept with the timeline; a change of skin makes the
        // pointers stale. An empty name shows nothing. Alpha plays no part, so the attachment
        // switches at the very start of a mix.
        if (!tl.resolved || tl.resolvedSkin != sk.skin) {
            tl.resolvedAttachments.resize(tl.names.size());
            for (size_t k = 0; k < tl.names.size(); k++)
                tl.resolvedAttachments[k] = tl.names[k].empty() ? nullptr : sk.getAttachment(tl.target, tl.names[k]);
            tl.resolvedSkin = sk.skin;
            tl.resolved = true;
        }
        sk.slots[tl.target].attachment = tl.resolvedAttachments[size_t(i)];
        return;
    }
    case KSkeletonTimeline::kDrawOrder: {
        const std::vector<int>& order = tl.drawOrders[size_t(i)];
        // An empty order stands for the slots' own order; any other must hold an index for each
        // entry of drawOrder.
        for (size_t k = 0; k < sk.drawOrder.size(); k++)
            sk.drawOrder[k] = &sk.slots[order.empty() ? k : size_t(order[k])];
        return;
    }
    case KSkeletonTimeline::kEvent:
        return;  // the state delivers events
    }
}

}  // namespace

void KSkeletonApply(const KSkeletonAnimation& animation, KSkeleton& skeleton, float t, bool loop, float alpha)
{
    // With duration 2, t = 5 poses at 1. A zero duration is skipped because fmod by 0 gives NaN.
    if (loop && animation.duration > 0)
        t = std::fmod(t, animation.duration);
    for (const KSkeletonTimeline& tl : animation.timelines)
        applyTimeline(tl, skeleton, t, alpha);
}

void KSkeletonMixTable::setMix(const KSkeletonAnimation* from, const KSkeletonAnimation* to, float duration)
{
    if (!from || !to)
        return;
    // A pair is stored once and has a direction: from A to B is separate from B to A.
    for (Entry& e : entries)
        if (e.from == from && e.to == to) {
            e.duration = duration;
            return;
        }
    entries.push_back({from, to, duration});
}

bool KSkeletonMixTable::setMix(const std::string& from, const std::string& to, float duration)
{
    const KSkeletonAnimation* a = data->findAnimation(from);
    const KSkeletonAnimation* b = data->findAnimation(to);
    if (!a || !b)
        return false;
    setMix(a, b, duration);
    return true;
}

float KSkeletonMixTable::getMix(const KSkeletonAnimation* from, const KSkeletonAnimation* to) const
{
    for (const Entry& e : entries)
        if (e.from == from && e.to == to)
            return e.duration;
    return defaultMix;
}

void KSkeletonState::setAnimation(const KSkeletonAnimation* animation, bool loop)
{
    generation++;
    // Only one outgoing entry is kept, so a mix still running is cut off here.
    previous = Entry();
    if (entry.animation) {
        const float mix = table ? table->getMix(entry.animation, animation) : 0;
        // Called directly, while entry is still the old one. An entry that already delivered its
        // end does not get a second.
        if (!entry.ended && listener && listenerEnabled)
            listener(this, 0, kEnd, nullptr, 0);
        if (mix > 0) {
            previous = entry;
            previous.mixDuration = mix;
        }
    }
    entry = Entry();
    entry.animation = animation;
    entry.loop = loop;
    entry.mixDuration = previous.animation ? previous.mixDuration : 0;
}

void KSkeletonState::clear()
{
    generation++;
    entry = Entry();
    previous = Entry();
    // delivering is left alone, since deliver() may be looping over it when a listener calls this.
    pending.clear();
}

void KSkeletonState::update(float dt)
{
    if (!entry.animation)
        return;
    entry.time += dt;
    entry.mixTime += dt;
    if (previous.animation)
        previous.time += dt;
}

void KSkeletonState::seek(float t)
{
    entry.time = t;
    // Makes the window (lastTime, time] empty, so a key exactly at t stays silent too.
    entry.lastTime = t;
}

void KSkeletonState::collectEvents(Entry& e)
{
    const KSkeletonAnimation& anim = *e.animation;
    const float d = anim.duration;
    const float last = e.lastTime, now = e.time;
    // The end comes one pass after the completion of a non-looping entry.
    if (e.completed && !e.ended) {
        e.ended = true;
        pending.push_back({kEnd, nullptr, 0});
        return;
    }
    if (e.ended || now <= last)
        return;
    const KSkeletonTimeline* events = nullptr;
    for (const KSkeletonTimeline& tl : anim.timelines)
        if (tl.kind == KSkeletonTimeline::kEvent)
            events = &tl;
    auto fireBetween = [&](float offset) {
        if (!events)
            return;
        for (const KSkeletonEvent& ev : events->events) {
            const float at = ev.time + offset;
            if (at > last && at <= now)
                pending.push_back({kEvent, &ev, 0});
        }
    };
    if (!e.loop || d <= 0) {
        fireBetween(0);
        // A zero-length entry that loops never completes; one that does not
        // loop completes at once.
        if (!e.loop && !e.completed && now >= d) {
            e.completed = true;
            e.loopCount = 1;
            pending.push_back({kComplete, nullptr, 1});
        }
        return;
    }
    // Starting from lastTime -1 would give loop -1, hence the floor at 0. With d = 1, last = 0.9
    // and now = 2.1, k runs 0 to 2: completion at 1, an event at 1.5, completion at 2.
    const long first = last <= 0 ? 0 : static_cast<long>(std::floor(last / d));
    const long final = static_cast<long>(std::floor(now / d));
    // A huge step (a long pause) delivers at most a few loops' worth.
    for (long k = std::max(first, final - 8); k <= final; k++) {
        fireBetween(float(k) * d);
        const float end = float(k + 1) * d;
        if (end > last && end <= now)
            pending.push_back({kComplete, nullptr, ++e.loopCount});
    }
}

void KSkeletonState::apply(KSkeleton& skeleton)
{
    if (!entry.animation)
        return;
    float alpha = 1;
    if (previous.animation) {
        // The outgoing pose goes on first at full weight and the new one is blended over it. Its
        // events are not collected.
        KSkeletonApply(*previous.animation, skeleton, previous.time, previous.loop, 1);
        alpha = entry.mixDuration > 0 ? entry.mixTime / entry.mixDuration : 1;
        if (alpha >= 1) {
            alpha = 1;
            previous = Entry();
        }
    }
    KSkeletonApply(*entry.animation, skeleton, entry.time, entry.loop, alpha);
    collectEvents(entry);
    // Must come before deliver(): a listener may replace entry, and the new one has to keep its
    // own lastTime.
    entry.lastTime = entry.time;
    deliver();
}

void KSkeletonState::deliver()
{
    if (pending.empty())
        return;
    // Swapping leaves pending free for calls queued while the listener runs.
    delivering.swap(pending);
    pending.clear();
    const unsigned at = generation;
    for (const Call& c : delivering) {
        // A listener that started another animation ends this pass's calls:
        // they belong to the entry it replaced.
        if (generation != at || !listener || !listenerEnabled)
            break;
        listener(this, 0, c.type, c.event, c.loopCount);
    }
    delivering.clear();
}
