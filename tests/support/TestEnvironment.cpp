// Linked into every test executable: tests run headless on the offscreen
// video driver and the silent audio device unless the caller chose others.

#include <cstdlib>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The software GL rasterises on the calling thread: tests draw tiny
        // frames, parallel test runs stop competing for cores, and no driver
        // thread is alive when the leak checker stops the world at exit.
        setenv("LP_NUM_THREADS", "0", 0);
    }
};
const HeadlessEnvironment headless;
}  // namespace
