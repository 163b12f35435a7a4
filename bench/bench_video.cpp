// A video frame's upload against the plain refill: VoVideo::uploadPixels of
// a 1280x720 RGB frame (the word conversion and the in-place refill of its
// picture) and a bare glTexSubImage2D of the same frame's bytes into a
// texture of that size, both finished, timed side by side. "ratio" is the
// upload's time over the plain refill's.

#include "KGraphic.h"
#include "KRenderer.h"
#include "VoVideo.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;

struct Upload {
    VoVideo video;
    KGraphic plain;
    std::vector<uint8_t> rgb;

    bool open()
    {
        if (!vo_bench::openWindow(640, 480, true))
            return false;
        rgb.resize(static_cast<size_t>(kW) * kH * 3);
        vo_bench::SeededRandom random;
        for (uint8_t& b : rgb)
            b = static_cast<uint8_t>(random.next());
        video.picture = new KGraphic();
        video.pixelCount = kW * kH;
        video.pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(kW) * kH, sizeof(uint32_t)));
        std::vector<uint32_t> blank(static_cast<size_t>(kW) * kH, 0xFF000000u);
        // The first upload makes the picture; later ones refill it.
        video.uploadPixels(rgb.data(), kW, kH, 3);
        return plain.createFromPixels(blank.data(), kW, kH, false, false) && plain.prepareTexture() != 0;
    }
    void engine()
    {
        video.uploadPixels(rgb.data(), kW, kH, 3);
        glFinish();
    }
    void floor()
    {
        glBindTexture(GL_TEXTURE_2D, plain.prepareTexture());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glFinish();
    }
};

double seconds(void (Upload::*step)(), Upload* u)
{
    const auto start = std::chrono::steady_clock::now();
    (u->*step)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Upload* upload()
{
    static Upload* u = [] {
        Upload* made = new Upload();
        return made->open() ? made : nullptr;
    }();
    return u;
}

}  // namespace

static void BM_VideoUploadOverPlainRefill(benchmark::State& state)
{
    Upload* u = upload();
    if (!u) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double engineTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        const double e = seconds(&Upload::engine, u);
        const double p = seconds(&Upload::floor, u);
        engineTotal += e;
        plainTotal += p;
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = plainTotal > 0 ? engineTotal / plainTotal : 0;
    state.counters["upload_us"] = benchmark::Counter(engineTotal * 1e6 / state.iterations());
    state.counters["plain_us"] = benchmark::Counter(plainTotal * 1e6 / state.iterations());
}
BENCHMARK(BM_VideoUploadOverPlainRefill)->UseManualTime()->Unit(benchmark::kMicrosecond);
