// Linked into executables that open a GL context: the GL driver keeps
// allocations past exit that LeakSanitizer cannot attribute to a module.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
