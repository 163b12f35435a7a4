// KHarness: the switches through which the test harness drives the real
// platform layer: a virtual frame clock, the desktop and device limits the
// window reports, the window's focus, and a hook run at every frame boundary.
// Main thread only. The game itself never sets any of these.
#pragma once

#include <string>

struct KEvent;

struct KHarness {
    bool enabled = false;

    // Frame clock: when positive, every frame takes exactly this long.
    double virtualFrameMs = 0;

    // Overrides of what the window layer reports (0: ask the system).
    int desktopWidth = 0;
    int desktopHeight = 0;
    int maxTextureSize = 0;

    // Every switch between windowed and fullscreen fails (a driver that
    // refuses the mode).
    bool fullscreenFails = false;

    // The window's foreground state as the harness sets it.
    bool active = true;

    // Open the window at the size of the drawing area, so that one pixel of
    // a frame grab is one game unit.
    bool windowAtGameSize = false;

    // When positive, the next frame runs exactly this many logic ticks,
    // whatever its time (then it is cleared).
    int forcedTicks = 0;

    // Logic ticks the frame clock produced, summed over the run.
    long long ticksProduced = 0;

    // Seed of the random sources (used when seedSet).
    bool seedSet = false;
    unsigned seed = 0;

    // Replaces the state folder (used as it is, created when missing).
    std::string stateFolder;
    // Every atomic write into the state folder fails as on a full disk.
    bool diskFull = false;

    // Called after every presented frame and every idle wait of the frame
    // loop (paused or suspended); the harness runs its scenario from here.
    void (*frameHook)(void* user) = nullptr;
    void* frameHookUser = nullptr;

    static KHarness& get();
};
