// KSoundMixer: our mixer behind KSound, and what it shares with the decoders.
//
// What: every prepared sound is a KSoundSource: a sample (the whole file as
// 44,100 Hz stereo floats) or a stream (a Vorbis decoder feeding a ring of
// the same format). A start adds a voice (a sample may have several at
// once, a stream one); mixing sums each voice times its source's gain
// (volume / 100, linear) into the output, which the device clips.
// Who and which thread:
//   - the main thread prepares, starts, halts, pauses and sets volumes
//     (KSound), always under the sound lock when it touches a voice, a ring
//     or a gain;
//   - SDL's audio thread calls mix() under the sound lock;
//   - the streaming thread refills every stream's ring every 20 ms under the
//     sound lock, so a ring is never read and written at once;
//   - under the harness's virtual clock there is no device and no thread:
//     the main thread pulls refill and mix for each frame's milliseconds.
// Nothing in mix() allocates, and refill() only inside SDL's converter: the
// voice table, the rings and the decode buffers are sized when a sound is
// prepared or started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

class KResourceHandle;
struct _SDL_AudioStream;

struct KSoundSource {
    std::string path;
    bool stream = false;
    bool loop = false;
    bool paused = false;
    float gain = 1;

    // Sample: interleaved stereo frames.
    std::vector<float> frames;

    // Stream: the decoder over its own handle, a converter to the mixer's
    // format and the ring it fills.
    KResourceHandle* handle = nullptr;
    OggVorbis_File vorbis{};
    bool vorbisOpen = false;
    int channels = 0;
    int rate = 0;
    // Frames into the converter and out of it since the start, and whether
    // the end was flushed through it (the output is then cut to the length
    // the input makes).
    uint64_t inFrames = 0, outFrames = 0;
    bool flushed = false;
    _SDL_AudioStream* converter = nullptr;
    std::vector<float> ring;  // interleaved stereo, capacity kRingFrames
    size_t ringRead = 0, ringFill = 0;
    bool active = false;        // started, not halted or finished
    bool decoderEnded = false;  // no more frames will come
    bool damaged = false;       // logged once, then ended
    std::vector<float> decoded; // one refill's converted frames
};

struct KSoundVoice {
    KSoundSource* source = nullptr;
    size_t position = 0;  // frame index into a sample
};

class KSoundMixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kMaxVoices = 64;
    static constexpr size_t kRingFrames = 16384;  // about 370 ms
    static constexpr int kRefillMs = 20;
    // Silent frames pushed before a flush, so the resampler gives up its
    // last real frames.
    static constexpr int kFlushPadding = 1024;

    static KSoundMixer& get();

    std::mutex lock;  // the sound lock
    KSoundVoice voices[kMaxVoices];
    int voiceCount = 0;
    std::vector<KSoundSource*> sources;  // every prepared or preparing one
    std::vector<float> scratch;          // virtual-clock pulls mix here
    double pendingFrames = 0;            // fraction carried between pulls
    bool suspended = false;
    bool open = false;
    bool virtualClock = false;
    unsigned device = 0;

    // Opens the device (or the virtual clock) when closed; false after a
    // failure, which is logged once and sets KSound::cardErrorShown.
    bool ensureOpen();
    void close();

    // Under the lock (the caller holds it).
    void mix(float* out, int frames);
    void refill();
    void refillStream(KSoundSource* s);
    void addVoice(KSoundSource* s);
    void removeVoices(KSoundSource* s);
    int voicesOf(const KSoundSource* s) const;
};

// The decoding of one stream from its handle: the vorbisfile callbacks.
extern const ov_callbacks kSoundHandleCallbacks;
