// The drawing tests here open a GL context, and the driver keeps allocations
// past exit that LeakSanitizer cannot tie to a module, so leak checking is
// off for this executable. Weak, so that the shared switch of the GL test
// areas takes its place once this area is listed among them.

extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    return "detect_leaks=0";
}
