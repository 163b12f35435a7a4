// A video element's tick (the pending seek of "video_play", play or pause by
// "active", looping, the end and the stop frame) and its drawing.

#include "NSceneElement.h"

#include "KGraphic.h"
#include "NTextParse.h"
#include "TheoraVideo.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoSceneServices.h"
#include "VoVideo.h"

#include <algorithm>

namespace {
float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

// "loop" interned once per engine, so the tick compares pointers only.
const char* loopName()
{
    static const char* name = nullptr;
    static uint32_t internedBy = 0;
    if (theEngine && internedBy != theEngine->serial) {
        name = theEngine->intern("loop");
        internedBy = theEngine->serial;
    }
    return name;
}
}  // namespace

void NSceneElement::updateVideo()
{
    VoVideo* v = video;
    TheoraVideoClip* clip = v->clip;
    if (v->seekPending) {
        if (clip && v->requestedStart >= 0)
            clip->requestFrameSeek(std::clamp(v->requestedStart, 0, clip->getNumFrames()));
        v->stopFrame = v->requestedEnd;
        v->requestedStart = -1;
        v->requestedEnd = -1;
        v->seekPending = 0;
    }
    // The stop frame is the last one shown: once it is up, the video stops.
    const bool beforeStop = v->stopFrame < 0 || v->frameCounter < 0 || v->frameCounter < v->stopFrame;
    if (!(visible && roundToInt(num(emission)) != 0 && beforeStop)) {
        v->stopFrame = -1;
        if (v->playing)
            v->pause();
        active.setNumber(0);
        return;
    }
    if (!isActive()) {
        v->pause();
        return;
    }
    if (!v->playing)
        v->play();
    if (!clip)
        return;
    const NValue* loop = findPropertyInterned(loopName());
    if (loop && loop->isNumber() && loop->number > 0)
        clip->setAutoRestart(true);
    if (v->isPlaying())
        v->uploadFrame();
    // Checked after the upload: a clip at its end no longer counts as
    // playing, yet its end is what this reports.
    if (v->finished || loop)
        return;
    if (clip->getTimePosition() >= clip->getDuration() || clip->isFinished()) {
        v->finished = 1;
        if (scene && scene->script && VoSceneServices::callFunction)
            VoSceneServices::callFunction(scene->script, "video_finished", &selfValue);
    }
}

void NSceneElement::drawVideo(float drawAlpha)
{
    if (theEngine)
        theEngine->endBatch();
    VoVideo* v = video;
    TheoraVideoClip* clip = v->clip;
    if (!clip)
        return;
    // A clock stopped behind the video's back (a scene switch) runs again.
    if (v->playing && clip->getTimer()->clockStopped() && !clip->isFinished())
        clip->getTimer()->runClock();
    const float a = num(alpha) * drawAlpha;
    if (!v->frameReady || !v->picture || a < 0.001f)
        return;
    const float fw = static_cast<float>(v->frameWidth()), fh = static_cast<float>(v->frameHeight());
    const float w = world.w > 0 ? world.w : fw * world.sx;
    const float h = world.h > 0 ? world.h : fh * world.sy;
    const float left = world.x - world.cx * w, top = world.y - world.cy * h;
    v->picture->drawTransformed(0, 0, fw, fh, left, top, left + w, top + h, 0, a, false, false, 0, 0);
}
