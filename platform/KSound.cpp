// KSound: preparing samples (SDL's WAV reader, converted to the mixer's
// format) and streams (vorbisfile over an archive handle), starting,
// halting, pausing and volumes, suspend and shut-down, and the record that
// tests read.

#include "KSound.h"

#include "KRandomSource.h"
#include "KResourceStore.h"
#include "KSoundMixer.h"
#include "KSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

// Turns WAV data and Vorbis streams into sources that the shared mixer plays, and steers them from
// there. A KSound owns at most one KSoundSource: a prepare call builds it unseen by the mixer,
// then lists it under the mixer's lock, and the destructor takes it out again before freeing it.
// Starting and halting add and remove voices of that source, while volume and pause are set on the
// source and so act on its voices together. Starts, halts and volume changes are noted in a record
// when recording is on.
bool KSound::cardErrorShown = false;

namespace {

bool recording = false;
std::vector<KSound::RecordEntry> record;

void note(KSound::RecordEntry::Kind kind, const KSoundSource* s, int value)
{
    if (recording && s)
        record.push_back({kind, s->path, value});
}

bool endsWithNoCase(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    // The length test comes first, or a text shorter than the suffix would be read from before its
    // start.
    return n >= m && SDL_strcasecmp(text + n - m, suffix) == 0;
}

// A read-only handle over bytes the sound owns (streams from memory).
class MemoryHandle : public KResourceHandle {
public:
    explicit MemoryHandle(std::vector<char> data) : bytes(std::move(data)) {}
    int read(void* buffer, size_t size, size_t* got) override
    {
        // at stays between 0 and the size, kept so here and in seek(), so the subtraction can't
        // wrap. At the end this reads 0 bytes and still reports success, which is how the decoder
        // sees the end of the data.
        const size_t n = std::min(size, bytes.size() - static_cast<size_t>(at));
        if (n > 0)
            std::memcpy(buffer, bytes.data() + at, n);
        at += static_cast<int64_t>(n);
        *got = n;
        return K_RES_OK;
    }
    int seek(int64_t offset) override
    {
        // An offset outside the data is moved to the nearest end and is not an error.
        at = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(bytes.size()));
        return K_RES_OK;
    }
    int64_t tell() const override { return at; }
    int64_t size() const override { return static_cast<int64_t>(bytes.size()); }

private:
    std::vector<char> bytes;
    int64_t at = 0;
};

// Rates a converter is made for: SDL's resampler overflows its buffer sizes
// for ratios far outside these (a 6 MHz WAV header, found by fuzzing).
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

uint32_t readLe32(const uint8_t* p)
{
    // The top byte is widened before its shift; as an int, a value of 0x80 or more shifted by 24
    // would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// SDL's reader allocates what a chunk header declares before it reads: a
// few hundred bytes claiming 4 GB would take 4 GB. Every declared length is
// cut to the bytes the file really holds, as a truncated file would be.
void clampChunkLengths(std::vector<uint8_t>& b)
{
    if (b.size() < 12)
        return;
    // The RIFF length counts what follows its own 8 bytes of tag and length, hence size - 8.
    writeLe32(&b[4], std::min<uint32_t>(readLe32(&b[4]), static_cast<uint32_t>(b.size() - 8)));
    size_t at = 12;
    while (at + 8 <= b.size()) {
        // In a 100-byte file, a chunk header at 12 leaves room for 80 bytes, so a claim of 4 GB
        // becomes 80. The loop condition guarantees that this doesn't go below 0.
        const size_t room = b.size() - at - 8;
        const uint32_t length = std::min<uint32_t>(readLe32(&b[at + 4]), static_cast<uint32_t>(room));
        writeLe32(&b[at + 4], length);
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14. Each
        // step is at least 8, so the loop ends even on zero lengths.
        at += 8 + length + (length & 1);
    }
}

// WAV bytes to the mixer's interleaved stereo floats; false for anything
// SDL's reader or converter refuses.
bool decodeWav(const void* data, size_t size, std::vector<float>& out)
{
    if (size == 0 || size > KSound::kMaxSampleBytes)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // A copy, because the lengths are rewritten in place and the caller's bytes are const. SDL
    // reads straight from it, so it must live until the load is done.
    std::vector<uint8_t> bytes(in, in + size);
    clampChunkLengths(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(size));
    if (!rw)
        return false;
    SDL_AudioSpec spec{};
    Uint8* pcm = nullptr;
    Uint32 length = 0;
    // The 1 hands rw to SDL, which closes it on failure as well, so it is not freed here.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &length))
        return false;
    if (spec.freq < kMinRate || spec.freq > kMaxRate || spec.channels < 1 || spec.channels > 8) {
        SDL_FreeWAV(pcm);
        return false;
    }
    SDL_AudioStream* conv = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, KSoundMixer::kRate);
    // Bytes in one frame of the input over all its channels: 16-bit stereo gives 4.
    const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels);
    // The resampler keeps back its last frames at a flush: silence after
    // the data pushes them out, and the result is cut to the true length.
    std::vector<Uint8> padding(static_cast<size_t>(KSoundMixer::kFlushPadding * std::max(frameBytes, 1)), spec.silence);
    // Stops at the first step that fails, so a null conv is never used and a zero frameBytes never
    // reaches the division below.
    bool ok = conv && frameBytes > 0 && SDL_AudioStreamPut(conv, pcm, static_cast<int>(length)) == 0 &&
              SDL_AudioStreamPut(conv, padding.data(), static_cast<int>(padding.size())) == 0 &&
              SDL_AudioStreamFlush(conv) == 0;
    if (ok) {
        const int available = SDL_AudioStreamAvailable(conv);
        out.assign(static_cast<size_t>(available) / sizeof(float), 0.0f);
        const int got = available > 0 ? SDL_AudioStreamGet(conv, out.data(), available) : 0;
        ok = got >= 0;
        const size_t frames = static_cast<size_t>(length / static_cast<Uint32>(frameBytes));
        // Input length carried over to the mixer's rate: one second, where frames equals freq,
        // gives kRate frames. The product is taken in 64 bits so that it can't overflow.
        const size_t expected = static_cast<size_t>(static_cast<uint64_t>(frames) * KSoundMixer::kRate / spec.freq);
        // Cuts off the padding and keeps whole stereo frames. If 4096 bytes came back, that is
        // 1024 floats or 512 frames; with 500 expected, 1000 floats remain.
        out.resize(std::min(static_cast<size_t>(std::max(got, 0)) / sizeof(float) / 2, expected) * 2);
    }
    if (conv)
        SDL_FreeAudioStream(conv);
    SDL_FreeWAV(pcm);
    return ok;
}

void freeStream(KSoundSource* s)
{
    // The decoder reads through the handle, so it is cleared before the handle is deleted. Each
    // field is reset, which makes a second call harmless, and a sample's source passes through
    // with nothing to free.
    if (s->vorbisOpen)
        ov_clear(&s->vorbis);
    s->vorbisOpen = false;
    delete s->handle;
    s->handle = nullptr;
    if (s->converter)
        SDL_FreeAudioStream(s->converter);
    s->converter = nullptr;
}

// Opens the decoder over the source's handle (taken over); false when the
// headers are no Vorbis.
bool openStream(KSoundSource* s, KResourceHandle* handle)
{
    s->handle = handle;
    // A failed open leaves the handle with its caller, so it is deleted here. Every failing path
    // of openStream gets rid of the handle; the callers delete only the source.
    if (ov_open_callbacks(handle, &s->vorbis, nullptr, 0, kSoundHandleCallbacks) != 0) {
        delete s->handle;
        s->handle = nullptr;
        return false;
    }
    s->vorbisOpen = true;
    const vorbis_info* info = ov_info(&s->vorbis, -1);
    if (!info || info->channels < 1 || info->rate < kMinRate || info->rate > kMaxRate) {
        freeStream(s);
        return false;
    }
    s->channels = info->channels;
    s->rate = static_cast<int>(info->rate);
    // The converter takes one or two channels, so a stream with six must be brought down to two
    // before its data is put in.
    s->converter = SDL_NewAudioStream(AUDIO_F32SYS, std::min(s->channels, 2), static_cast<int>(info->rate),
                                      AUDIO_F32SYS, 2, KSoundMixer::kRate);
    if (!s->converter) {
        freeStream(s);
        return false;
    }
    // Set only once everything is open. The start and halt methods go by this flag to tell a
    // stream from a sample.
    s->stream = true;
    return true;
}

}  // namespace

KSound::KSound() = default;

KSound::~KSound()
{
    if (!source)
        return;
    KSoundMixer& m = KSoundMixer::get();
    {
        // The mixer must lose its voices and its list entry before the memory goes, or a mix on
        // another thread could still use the source.
        std::lock_guard<std::mutex> hold(m.lock);
        m.removeVoices(source);
        m.sources.erase(std::remove(m.sources.begin(), m.sources.end(), source), m.sources.end());
    }
    freeStream(source);
    delete source;
}

bool KSound::prepareSampleFromMemory(const void* bytes, size_t size, bool loop, const char* name)
{
    // A sound is prepared once; a second call fails and leaves the first source in place.
    if (source || !KSoundMixer::get().ensureOpen())
        return false;
    KSoundSource* s = new KSoundSource();
    // Decoded before the lock is taken, so a long WAV doesn't hold up the mixing.
    if (!decodeWav(bytes, size, s->frames)) {
        delete s;
        return false;
    }
    s->path = name ? name : "";
    s->loop = loop;
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    m.sources.push_back(s);
    source = s;
    return true;
}

bool KSound::prepareSample(const char* path, bool loop)
{
    if (!path || endsWithNoCase(path, ".caf"))
        return false;
    KResourceFile file;
    if (file.open(path) != K_RES_OK)
        return false;
    const int64_t size = file.size();
    // Checked before the buffer is allocated, so neither an empty nor an oversized file costs
    // memory.
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxSampleBytes)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    size_t got = 0;
    // A short read counts as a failure, not as a shorter sample.
    if (file.read(bytes.data(), bytes.size(), &got) != K_RES_OK || got != bytes.size())
        return false;
    return prepareSampleFromMemory(bytes.data(), bytes.size(), loop, path);
}

bool KSound::prepareMusicStream(const char* path)
{
    if (source || !path || !KSoundMixer::get().ensureOpen())
        return false;
    int result = 0;
    KResourceHandle* handle = KResourceStore::openFile(path, &result);
    if (!handle)
        return false;
    KSoundSource* s = new KSoundSource();
    s->path = path;
    if (!openStream(s, handle)) {
        delete s;
        return false;
    }
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    m.sources.push_back(s);
    source = s;
    return true;
}

bool KSound::prepareStreamFromMemory(const void* bytes, size_t size, const char* name)
{
    if (source || !KSoundMixer::get().ensureOpen())
        return false;
    const char* b = static_cast<const char*>(bytes);
    KSoundSource* s = new KSoundSource();
    s->path = name ? name : "";
    // The handle gets its own copy of the bytes, so the caller may free its buffer on return
    // although decoding goes on later.
    if (!openStream(s, new MemoryHandle(std::vector<char>(b, b + size)))) {
        delete s;
        return false;
    }
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    m.sources.push_back(s);
    source = s;
    return true;
}

void KSound::startSample()
{
    if (!source || source->stream || !KSoundMixer::get().ensureOpen())
        return;
    KSoundMixer& m = KSoundMixer::get();
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // A volume of 150 plays as 100, a gain of 1. appliedVolume keeps the clamped value for
        // reapplyVolume() to compare with.
        source->gain = std::clamp(volume, 0, 100) / 100.0f;
        appliedVolume = std::clamp(volume, 0, 100);
        // Voices already playing are not removed first, unlike in startStream().
        m.addVoice(source);
    }
    note(RecordEntry::kStart, source, source->loop ? 1 : 0);
}

void KSound::haltSample()
{
    if (!source || source->stream)
        return;
    KSoundMixer& m = KSoundMixer::get();
    bool had = false;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // Counted before the removal, so that halting a silent sound leaves no entry in the
        // record.
        had = m.voicesOf(source) > 0;
        m.removeVoices(source);
    }
    if (had)
        note(RecordEntry::kHalt, source, 0);
}

void KSound::startStream(bool loop, bool randomStart)
{
    if (!source || !source->stream || !KSoundMixer::get().ensureOpen())
        return;
    KSoundMixer& m = KSoundMixer::get();
    // The ring and decode buffer are sized here, outside the mixer's hot path.
    if (source->ring.empty()) {
        source->ring.assign(2 * KSoundMixer::kRingFrames, 0.0f);
        source->decoded.assign(4096, 0.0f);
    }
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // A stream has one decoder and one ring, so a restart replaces the old voice.
        m.removeVoices(source);
        source->loop = loop;
        // Ring, counters and converter are all emptied, or the tail of the last run would be heard
        // at the new position.
        source->ringRead = source->ringFill = 0;
        source->inFrames = source->outFrames = 0;
        source->flushed = false;
        source->decoderEnded = source->damaged;
        SDL_AudioStreamClear(source->converter);
        ogg_int64_t at = 0;
        const ogg_int64_t total = ov_pcm_total(&source->vorbis, -1);
        // The factor is 1 / 2^32, so the draw lies in [0, 1) and at stays below total: a draw of
        // 2^30 with a total of 1000000 starts at 250000. A total that is unknown comes back
        // negative and leaves the start at 0.
        if (randomStart && total > 0)
            at = static_cast<ogg_int64_t>(KRandomSource::next32() * (1.0 / 4294967296.0) * static_cast<double>(total));
        // If the seek by sample fails, the stream goes back to its first byte instead. Only when
        // both fail is it marked as ended.
        if (!source->damaged && ov_pcm_seek(&source->vorbis, at) != 0 && ov_raw_seek(&source->vorbis, 0) != 0)
            source->decoderEnded = true;
        source->gain = std::clamp(volume, 0, 100) / 100.0f;
        appliedVolume = std::clamp(volume, 0, 100);
        source->active = true;
        m.addVoice(source);
        // Filled at once, so a pull or the device never starts on an empty ring.
        m.refillStream(source);
    }
    note(RecordEntry::kStart, source, loop ? 1 : 0);
}

void KSound::haltStream()
{
    if (!source || !source->stream)
        return;
    KSoundMixer& m = KSoundMixer::get();
    bool had = false;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        // Goes by the active flag, not by the voice count as haltSample() does, and clears it
        // under the same lock.
        had = source->active;
        source->active = false;
        m.removeVoices(source);
    }
    if (had)
        note(RecordEntry::kHalt, source, 0);
}

bool KSound::isSounding() const
{
    if (!source)
        return false;
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    // pause() itself removes no voice, so this asks whether a voice exists, not whether it can be
    // heard.
    return m.voicesOf(source) > 0;
}

bool KSound::isPaused() const
{
    return source && source->paused;
}

bool KSound::isLooping() const
{
    return source && source->loop;
}

bool KSound::isPrepared() const
{
    return source != nullptr;
}

bool KSound::isStream() const
{
    return source && source->stream;
}

void KSound::pause()
{
    if (!source)
        return;
    std::lock_guard<std::mutex> hold(KSoundMixer::get().lock);
    source->paused = true;
}

void KSound::resume()
{
    if (!source)
        return;
    std::lock_guard<std::mutex> hold(KSoundMixer::get().lock);
    source->paused = false;
}

void KSound::reapplyVolume()
{
    if (!source)
        return;
    const int v = std::clamp(volume, 0, 100);
    // Compares clamped values: going from 150 to 120 is 100 both times, so the lock isn't taken
    // and nothing is recorded.
    if (v == appliedVolume)
        return;
    appliedVolume = v;
    {
        std::lock_guard<std::mutex> hold(KSoundMixer::get().lock);
        source->gain = v / 100.0f;
    }
    note(RecordEntry::kVolume, source, v);
}

const char* KSound::getPath() const
{
    // The pointer belongs to the source and is valid only as long as this sound exists.
    return source ? source->path.c_str() : "";
}

void KSound::suspendEverything()
{
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    m.suspended = true;
}

void KSound::resumeSuspended(bool hold)
{
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> guard(m.lock);
    m.suspended = false;
    if (!hold)
        return;
    // With hold, whatever has a voice now is paused and waits for its own resume(). This happens
    // under the same lock that lifts the suspension, so no mix can run in between.
    for (int i = 0; i < m.voiceCount; i++)
        m.voices[i].source->paused = true;
}

bool KSound::isSuspended()
{
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    return m.suspended;
}

void KSound::shutDownAudio()
{
    KSoundMixer& m = KSoundMixer::get();
    // Called before the lock is taken. The flag is then cleared so that a suspension doesn't carry
    // over to the next opening.
    m.close();
    std::lock_guard<std::mutex> hold(m.lock);
    m.suspended = false;
}

bool KSound::isDeviceOpen()
{
    return KSoundMixer::get().open;
}

void KSound::advanceVirtualClock(double ms)
{
    KSoundMixer& m = KSoundMixer::get();
    if (!m.open || !m.virtualClock || ms <= 0)
        return;
    // The fraction of a frame is carried to the next call. At a rate of 44100, for example, 1 ms
    // is 44.1 frames: 44 are mixed and 0.1 is kept, so many small steps don't drift.
    m.pendingFrames += ms * KSoundMixer::kRate / 1000.0;
    int frames = static_cast<int>(m.pendingFrames);
    m.pendingFrames -= frames;
    std::lock_guard<std::mutex> hold(m.lock);
    // In slices no longer than a refill period, as the device and the
    // streaming thread would take them.
    const int slice = KSoundMixer::kRate * KSoundMixer::kRefillMs / 1000;
    while (frames > 0) {
        const int n = std::min(frames, slice);
        // Streams are topped up before each slice, so their rings don't run dry within a long
        // step. The mixed output in scratch is not used; the point is to move the voices on.
        m.refill();
        m.mix(m.scratch.data(), n);
        frames -= n;
    }
}

void KSound::mixFrames(float* out, int frames)
{
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    // Unlike advanceVirtualClock(), this calls no refill first. out needs room for two floats per
    // frame.
    m.mix(out, frames);
}

void KSound::setRecording(bool on)
{
    recording = on;
    // Switching off drops what was not taken yet; switching on keeps what is there.
    if (!on)
        record.clear();
}

std::vector<KSound::RecordEntry> KSound::takeRecord()
{
    std::vector<RecordEntry> out;
    // The swap leaves the record empty, so each entry is handed out once, and recording goes on.
    out.swap(record);
    return out;
}
