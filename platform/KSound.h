// KSound: the sound system. Until sounds are played, only the suspend, resume
// and shut-down calls of the shell exist. Main thread.
#pragma once

class KSound {
public:
    // Pauses every playing sound (the window lost the foreground).
    static void suspendEverything();
    // Resumes what suspendEverything paused; with hold the sounds stay paused.
    static void resumeSuspended(bool hold);
    static void shutDownAudio();
    static bool isSuspended();
};
