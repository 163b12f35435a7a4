// Running the Lua 5.4 tools from a benchmark: finds them on PATH, runs a
// command and returns its output and wall time. The comparisons are skipped
// when the tools are absent.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_lua {
inline bool onPath(const char* tool)
{
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Runs command through the shell; its standard output into out. Returns the
// wall time in seconds, or a negative value when it failed.
inline double run(const std::string& command, std::string* out = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof(buffer), pipe))
        text += buffer;
    const int status = pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (out)
        *out = text;
    return status == 0 ? seconds : -1;
}
}  // namespace bench_lua
