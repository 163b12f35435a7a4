// libFuzzer target: WAV samples and Ogg Vorbis streams prepared from
// arbitrary bytes, started and mixed for a while on the virtual clock; a
// broken file is refused or ends, never crashes or hangs the decoder.

#include "KHarness.h"
#include "KSound.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        KHarness::get().virtualFrameMs = 10;
        return true;
    }();
    (void)once;
    {
        KSound sample;
        if (sample.prepareSampleFromMemory(data, size, false, "fuzz.wav")) {
            sample.startSample();
            for (int i = 0; i < 20 && sample.isSounding(); i++)
                KSound::advanceVirtualClock(10);
        }
    }
    {
        KSound stream;
        if (stream.prepareStreamFromMemory(data, size, "fuzz.ogg")) {
            stream.startStream(true, size % 2 == 1);
            for (int i = 0; i < 50 && stream.isSounding(); i++)
                KSound::advanceVirtualClock(10);
            stream.haltStream();
        }
    }
    return 0;
}
