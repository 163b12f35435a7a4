// The mixer: 32 sample voices mixed for 10 ms (441 frames) on the virtual
// clock, against a plain loop that adds the same 32 buffers with the same
// gains. "ratio" is the mixer's time over the plain loop's, both timed in
// the same iteration.

#include "KHarness.h"
#include "KSound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kVoices = 32;
constexpr int kFrames = 441;

// A 16-bit stereo WAV at 44,100 Hz, so the mixer's copy is the file's
// frames as they are, converted once at prepare.
std::string wav(int frames, int seed)
{
    const uint32_t data = static_cast<uint32_t>(frames) * 4;
    std::string b = "RIFF";
    auto u32 = [&b](uint32_t v) { for (int i = 0; i < 4; i++) b.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&b](uint16_t v) { b.push_back(static_cast<char>(v)); b.push_back(static_cast<char>(v >> 8)); };
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    b += "data";
    u32(data);
    for (int f = 0; f < frames; f++) {
        const int16_t s = static_cast<int16_t>(8000 * std::sin(0.01 * (f + 97 * seed)));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
    return b;
}

}  // namespace

static void BM_MixVoices(benchmark::State& state)
{
    KSound::shutDownAudio();
    KHarness::get().virtualFrameMs = 10;
    const int length = 44100 * 2;  // looping, so voices wrap as the plain loop does
    std::vector<std::unique_ptr<KSound>> sounds;
    std::vector<std::vector<float>> plainBuffers;
    std::vector<float> gains;
    for (int v = 0; v < kVoices; v++) {
        const std::string bytes = wav(length, v);
        auto s = std::make_unique<KSound>();
        if (!s->prepareSampleFromMemory(bytes.data(), bytes.size(), true, "bench")) {
            state.SkipWithError("cannot prepare a sample");
            return;
        }
        s->volume = 20 + v * 2;
        s->startSample();
        gains.push_back(s->volume / 100.0f);
        std::vector<float> buffer(2 * static_cast<size_t>(length));
        for (int f = 0; f < length; f++)
            buffer[2 * f] = buffer[2 * f + 1] = static_cast<float>(std::sin(0.01 * (f + 97 * v)));
        plainBuffers.push_back(std::move(buffer));
        sounds.push_back(std::move(s));
    }
    std::vector<float> out(2 * kFrames), plain(2 * kFrames);
    double mixerTime = 0, plainTime = 0;
    size_t at = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        KSound::mixFrames(out.data(), kFrames);
        const auto t1 = std::chrono::steady_clock::now();
        std::fill(plain.begin(), plain.end(), 0.0f);
        for (int v = 0; v < kVoices; v++) {
            const float g = gains[v];
            const float* in = plainBuffers[v].data() + 2 * at;
            for (int k = 0; k < 2 * kFrames; k++)
                plain[k] += g * in[k];
        }
        const auto t2 = std::chrono::steady_clock::now();
        at = (at + kFrames) % (length - kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(plain.data());
        const double m = std::chrono::duration<double>(t1 - t0).count();
        mixerTime += m;
        plainTime += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(m);
    }
    state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = plainTime > 0 ? mixerTime / plainTime : 0;
    sounds.clear();
    KSound::shutDownAudio();
    KHarness::get().virtualFrameMs = 0;
}
BENCHMARK(BM_MixVoices)->UseManualTime()->Unit(benchmark::kMicrosecond);
