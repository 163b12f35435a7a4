// libFuzzer target: arbitrary bytes as a ".shader" file through the load
// (read through the file layer, parsed; no GL context, so nothing compiles)
// and the reader alone, with its parameter list checked; the same bytes as a
// pixel-shader source through the old-GLSL translation.

#include "KPixelShader.h"
#include "KSystem.h"
#include "VoShader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::filesystem::path folder()
{
    static const std::filesystem::path dir = [] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("vo_fuzz_shader_" + std::to_string(getpid()));
        std::filesystem::create_directories(d / "data/shaders");
        KSystem::setDataFolder(d.string());
        return d;
    }();
    return dir;
}

void checkParams(const VoShader& s)
{
    for (int i = 0; i < s.params.count; i++) {
        check(s.params[i] != nullptr);
        check(s.params[i]->registerIndex == i);
        check(s.params[i]->shader == &s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = folder();
    {
        std::ofstream out(dir / "data/shaders/f.shader", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    VoShader loaded;
    check(!loaded.load("data/shaders/f.shader", nullptr));  // nothing compiles without a context
    checkParams(loaded);

    const std::string text(reinterpret_cast<const char*>(data), size);
    VoShader parsed;
    const bool ok = parsed.parse(text.c_str());
    check(ok == !parsed.getSources()->pixelGL.empty());
    checkParams(parsed);

    bool translated = false;
    const std::string out = KPixelShader::translateSource(text.c_str(), &translated);
    check(translated || out == text.c_str());
    return 0;
}
