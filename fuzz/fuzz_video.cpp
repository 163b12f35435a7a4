// libFuzzer target: arbitrary bytes as a video clip, opened in RGB and in
// packed-alpha RGBA mode and played to its end (or 30 s of clip time),
// every due frame taken and released; a seek and a rewind on the way.

#include "KHarness.h"
#include "TheoraVideo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Bytes : public TheoraDataSource {
public:
    Bytes(const uint8_t* d, size_t n) : data(d, d + n) {}
    int read(void* buffer, int n) override
    {
        const size_t left = at < data.size() ? data.size() - at : 0;
        const size_t got = std::min(left, static_cast<size_t>(n > 0 ? n : 0));
        if (got == 0)
            return 0;
        std::memcpy(buffer, data.data() + at, got);
        at += got;
        return static_cast<int>(got);
    }
    std::string name() override { return "fuzz.ogv"; }
    void seek(uint64_t position) override { at = static_cast<size_t>(std::min<uint64_t>(position, data.size())); }
    uint64_t size() override { return data.size(); }
    uint64_t tell() override { return at; }

private:
    std::vector<uint8_t> data;
    size_t at = 0;
};

TheoraVideoManager& manager()
{
    static TheoraVideoManager* m = [] {
        // Frames are waited for, so every run decodes the same frames.
        KHarness::get().enabled = true;
        return new TheoraVideoManager();
    }();
    return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (TheoraOutputMode mode : {TH_RGB, TH_RGBA}) {
        Bytes* source = new Bytes(data, size);
        TheoraVideoClip* clip = manager().openClip(source, mode);
        if (!clip) {
            delete source;
            continue;
        }
        clip->getTimer()->runClock();
        for (int step = 0; step < 750 && !clip->isFinished(); step++) {
            manager().update(0.04f);
            if (TheoraVideoFrame* frame = clip->takeReadyFrame()) {
                if (frame->width <= 0 || frame->height <= 0 || !frame->getBuffer())
                    __builtin_trap();
                clip->getFrameQueue()->dropFront();
            }
            if (step == 10)
                clip->requestFrameSeek(clip->getNumFrames() / 2);
            if (step == 20)
                clip->getTimer()->jumpTo(0);
        }
        manager().closeClip(clip);
    }
    return 0;
}
