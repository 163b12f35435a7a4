// The video commands: "video" (rewind, loop, speed), "video_seek",
// "video_play" (optionally from a start to an end frame) and "video_pause".
// Each acts on the video of an element and marks the element for saving.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "TheoraVideo.h"
#include "VoScript.h"
#include "VoVideo.h"

#include <cstdio>

namespace {

// Turns script statements into changes on an element's VoVideo record and, when one is present, on
// its clip. Each handler starts with element(), which sets the save flag before the video is
// looked up, so an element without a video is marked even though the handler then returns.
// Optional parameters come through value(), and a missing or non-numeric one selects a default.
// The paused, playing and finished flags carry state between commands: play starts the timer and
// sets playing, and pause stops the timer only when it finds playing set.
const NValue* value(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* p = statement->param(slot);
    return p ? script->resolve(p, false) : nullptr;
}

// Exact comparison: a missing value, a non-number or a number such as 0.5 all count as "not want".
bool isNumber(const NValue* v, float want)
{
    return v && v->isNumber() && v->number == want;
}

// The element of p0 with its save flag set; null when p0 is no element.
NSceneElement* element(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = value(script, statement, 0);
    if (!v || v->kind != NVALUE_ELEMENT || !v->pointer)
        return nullptr;
    NSceneElement* e = v->as<NSceneElement>();
    e->saveFlag = 1;
    return e;
}

}  // namespace

void commandVideo(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = element(script, statement);
    VoVideo* v = e ? e->video : nullptr;
    if (!v)
        return;
    e->active.setNumber(1);
    v->paused = 0;
    if (isNumber(value(script, statement, 1), 1) && v->clip)
        v->clip->halt();
    // A missing loop parameter means no loop, so a plain "video" statement also switches off a
    // loop set earlier.
    const bool loop = isNumber(value(script, statement, 2), 1);
    if (v->clip)
        v->clip->setAutoRestart(loop);
    // Cleared because commandVideoPlay jumps the timer to 0 when it finds this flag set.
    if (loop)
        v->finished = 0;
    // Without a number here the speed goes back to 1 rather than keeping its earlier value. With
    // no clip, only a speed other than 1 is reported.
    const NValue* speed = value(script, statement, 3);
    const float s = speed && speed->isNumber() ? speed->number : 1.0f;
    if (v->clip) {
        v->clip->setClockSpeed(s);
    } else if (s != 1.0f) {
        char message[300];
        std::snprintf(message, sizeof message,
                      "%s: Video not loaded. Video speed cannot be set until video is loaded.",
                      e->name ? e->name : "");
        script->reportError(message, nullptr, 0);
    }
}

void commandVideoSeek(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = element(script, statement);
    VoVideo* v = e ? e->video : nullptr;
    if (!v)
        return;
    const NValue* frame = value(script, statement, 1);
    // A video whose clip is absent ends in the same message as a bad frame number.
    if (!frame || !frame->isNumber() || !v->clip) {
        script->reportError("Missing or invalid frame number", nullptr, 0);
        return;
    }
    v->clip->requestFrameSeek(roundToInt(frame->number));
}

void commandVideoPlay(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = element(script, statement);
    VoVideo* v = e ? e->video : nullptr;
    if (!v)
        return;
    v->frameCounter = -1;
    const NValue* from = value(script, statement, 1);
    if (from && from->isNumber()) {
        const NValue* to = value(script, statement, 2);
        // The frame range is only recorded here. Without a start frame, an earlier request stays
        // untouched, and an end frame given alone is ignored.
        v->requestedStart = roundToInt(from->number);
        v->requestedEnd = to && to->isNumber() ? roundToInt(to->number) : -1;
        v->seekPending = 1;
    }
    e->active.setNumber(1);
    v->paused = 0;
    // A clip that reached its end is still marked playing; it starts over.
    if (v->isPlaying())
        return;
    if (v->clip) {
        if (v->finished)
            v->clip->getTimer()->jumpTo(0);
        v->clip->getTimer()->runClock();
    }
    // Cleared only after the test above has used it to decide whether to rewind.
    v->finished = 0;
    v->playing = 1;
}

void commandVideoPause(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = element(script, statement);
    VoVideo* v = e ? e->video : nullptr;
    if (!v)
        return;
    v->paused = 1;
    e->active.setNumber(0);
    // A second pause finds playing at 0 and leaves the timer alone.
    if (v->playing) {
        if (v->clip)
            v->clip->getTimer()->stopClock();
        v->playing = 0;
    }
}
