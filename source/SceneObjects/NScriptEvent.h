// NScriptEvent: a key-frame event of an element: at a time of the element's
// key-frame animation its signal is raised. Owned by the element.
#pragma once

#include <cstdint>

class VoScriptSignal;

struct NScriptEvent {
    NScriptEvent() = default;
    virtual ~NScriptEvent() = default;

    int32_t time = 0;  // ticks into the element's animation
    VoScriptSignal* signal = nullptr;
};
