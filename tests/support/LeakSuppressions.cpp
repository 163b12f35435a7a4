// Linked into every test executable and the harness: leak checking stays on
// for the engine's code. SDL and the GL driver unload their libraries at
// exit (eglTerminate drops the driver, SDL drops D-Bus); memory those
// libraries still hold would then show as leaks with no module to match.
// Held here with RTLD_NODELETE they stay mapped, their memory stays
// reachable, and what remains is matched by tests/support/lsan.supp.

#include <dlfcn.h>

#ifndef VO_LSAN_SUPPRESSIONS
#define VO_LSAN_SUPPRESSIONS "lsan.supp"
#endif

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" VO_LSAN_SUPPRESSIONS;
}

namespace {
const char* const kHeldLibraries[] = {
    "libEGL_mesa.so.0",
    "libGLX_mesa.so.0",
    "libdbus-1.so.3",
    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
    "/usr/lib64/dri/swrast_dri.so",
};

// A missing library is simply not held.
const bool kHeld = [] {
    for (const char* name : kHeldLibraries)
        dlopen(name, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
}  // namespace
