// KClock: the time source of the frame clock. The real clock reads the
// monotonic system clock; the virtual one advances a fixed step per frame.
// Main thread only.
#pragma once

#include "KSound.h"

class KClock {
public:
    virtual ~KClock() = default;
    // Milliseconds since an arbitrary origin.
    virtual double now() = 0;
    // Called once per presented frame (the virtual clock moves on here).
    virtual void onFrame() {}
};

class KRealClock : public KClock {
public:
    double now() override;
};

class KVirtualClock : public KClock {
public:
    explicit KVirtualClock(double frameMs) : step(frameMs) {}
    double now() override { return current; }
    // The mixer follows the same virtual time, frame by frame.
    void onFrame() override
    {
        current += step;
        KSound::advanceVirtualClock(step);
    }

private:
    double step;
    double current = 0;
};
