// Key-frame tracks: their storage and their evaluation. Positive key times
// loop with the last key time; negative ones hold scripted segments.

#include "NSceneElementProperty.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoScene.h"

#include <cmath>

// Holds a track's keys in arrays drawn from the scene's pools and turns the owner's time into one
// target value. init must come first, then addKey fills the arrays in ascending time order, since
// nothing here sorts them. evaluate then finds the two keys around the current time and blends
// them, using lerpAngle when the target is the element's angle.
void NSceneElementProperty::init(VoScene* scene, NSceneElement* owner, int n, NValue* targetValue)
{
    element = owner;
    target = targetValue;
    count = 0;
    capacity = n > 0 ? n : 0;
    times = capacity && scene ? scene->intPool.produce(capacity) : nullptr;
    values = capacity && scene ? scene->floatPool.produce(capacity) : nullptr;
    if (!times || !values)
        capacity = 0;
}

bool NSceneElementProperty::addKey(int32_t t, float v)
{
    if (count >= capacity)
        return false;
    times[count] = t;
    values[count] = v;
    count++;
    return true;
}

float lerpAngle(float a0, float a1, float t0, float t1, float t)
{
    const float d = std::fabs(a1 - a0) - 180.0f;
    if (d > 0) {
        // From 10 to 350, d is 160 and k is 360, so a0 becomes 370 and the blend runs 20 degrees
        // down instead of 340 up.
        const float k = (std::floor(d / 360.0f) + 1.0f) * 360.0f;
        if (a0 < a1)
            a0 += k;
        else
            a1 += k;
    }
    if (t1 == t0)
        return a0;
    return a0 + (a1 - a0) * (t - t0) / (t1 - t0);
}

void NSceneElementProperty::evaluate()
{
    if (!target || !element)
        return;
    if (count == 0) {
        target->setNumber(0);
        return;
    }
    if (count == 1) {
        target->setNumber(values[0]);
        return;
    }
    int t = roundToInt(element->time);
    if (t < times[0]) {
        target->setNumber(values[0]);
        return;
    }
    const int last = times[count - 1];
    if (t > last) {
        if (last <= 0) {
            target->setNumber(values[count - 1]);
            return;
        }
        // With keys at 100 and 300, time 650 wraps to 50, before the first key; the check after
        // the search catches that.
        t %= last;
    }
    int lo = 0;
    int hi = count - 1;
    // Narrows to two neighbouring keys; equal times move lo up.
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (t < times[mid])
            hi = mid;
        else
            lo = mid;
    }
    if (lo == hi) {
        target->setNumber(values[hi]);
        return;
    }
    if (lo == 0 && t < times[0]) {
        target->setNumber(values[0]);
        return;
    }
    // Two keys at one time would divide by zero: the later key holds.
    const int span = times[hi] - times[lo];
    float v;
    if (span == 0)
        v = values[hi];
    else if (target == &element->angle)
        v = lerpAngle(values[lo], values[hi], float(times[lo]), float(times[hi]), float(t));
    else
        v = values[lo] + (values[hi] - values[lo]) * float(t - times[lo]) / float(span);
    target->setNumber(v);
    // Reached only after a blend, so the early returns leave currentFrame unchanged.
    const float frame = element->cycleLength != 0 ? std::fmod(element->time, float(element->cycleLength)) * 0.01f
                                                  : element->time * -0.01f;
    element->currentFrame.setNumber(frame);
}
