// Linked into every test executable: tests run headless on the offscreen
// video driver and the silent audio device unless the caller chose others.

#include <cstdlib>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
const HeadlessEnvironment headless;
}  // namespace
