// The mixer: the device and its callback, the streaming thread, voices,
// mixing and the refill of stream rings from their Vorbis decoders.

#include "KSoundMixer.h"

#include "KHarness.h"
#include "KResourceStore.h"
#include "KSound.h"
#include "KSystem.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Never destroyed: a process that ends with the device open must not meet a
// joinable thread in a static destructor.
std::thread* streamThread = nullptr;
// Set by ensureOpen and cleared by close while streamLoop reads it without the sound lock, hence
// atomic.
std::atomic<bool> streamThreadRun{false};

// SDL passes a byte count; a frame is 2 floats or 8 bytes, so 8192 bytes ask for 1024 frames. The
// audio thread waits here while another thread holds the lock, so work done under it must stay
// short.
void deviceCallback(void*, Uint8* bytes, int length)
{
    KSoundMixer& m = KSoundMixer::get();
    std::lock_guard<std::mutex> hold(m.lock);
    m.mix(reinterpret_cast<float*>(bytes), length / static_cast<int>(2 * sizeof(float)));
}

// The lock is let go before the sleep, so the callback and the main thread get in between refills.
// The flag is read once a round, so the join in close can wait for one refill plus kRefillMs.
void streamLoop()
{
    KSoundMixer& m = KSoundMixer::get();
    while (streamThreadRun.load()) {
        {
            std::lock_guard<std::mutex> hold(m.lock);
            m.refill();
        }
        SDL_Delay(KSoundMixer::kRefillMs);
    }
}

// vorbisfile reads through one archive handle of its own.
size_t handleRead(void* out, size_t size, size_t count, void* user)
{
    size_t got = 0;
    // The result counts whole items, as fread's does. Size 0 is caught first because the division
    // below needs it nonzero, and a failed read counts as no items.
    if (size == 0 || static_cast<KResourceHandle*>(user)->read(out, size * count, &got) != K_RES_OK)
        return 0;
    return got / size;
}

int handleSeek(void* user, ogg_int64_t offset, int whence)
{
    KResourceHandle* h = static_cast<KResourceHandle*>(user);
    // The handle is given absolute offsets, so the base is added here: with a size of 1000,
    // SEEK_END and -100 give 900.
    const int64_t base = whence == SEEK_CUR ? h->tell() : whence == SEEK_END ? h->size() : 0;
    return h->seek(base + offset) == K_RES_OK ? 0 : -1;
}

long handleTell(void* user)
{
    return static_cast<long>(static_cast<KResourceHandle*>(user)->tell());
}

}  // namespace

// With no close callback, ov_clear leaves the handle open and closing it stays with its owner.
const ov_callbacks kSoundHandleCallbacks = {handleRead, handleSeek, nullptr, handleTell};

KSoundMixer& KSoundMixer::get()
{
    // On the heap and never deleted, so a callback during process exit still finds the lock and
    // the voices.
    static KSoundMixer* mixer = new KSoundMixer();
    return *mixer;
}

bool KSoundMixer::ensureOpen()
{
    if (open)
        return true;
    // A failed open is final: later calls leave here without trying the device or logging again.
    if (KSound::cardErrorShown)
        return false;
    virtualClock = KHarness::get().virtualFrameMs > 0;
    if (virtualClock) {
        // Room for one second of stereo. In this mode device stays 0, by which close knows there
        // is no thread or device to stop.
        scratch.assign(2 * kRate, 0.0f);
        open = true;
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        KSystem::log("Sound: cannot start audio: %s", SDL_GetError());
        KSound::cardErrorShown = true;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = deviceCallback;
    // No changes allowed: SDL converts to whatever the hardware takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        KSystem::log("Sound: cannot open the audio device: %s", SDL_GetError());
        KSound::cardErrorShown = true;
        return false;
    }
    open = true;
    // Raised before the thread starts, or streamLoop could read false and return at once.
    streamThreadRun = true;
    streamThread = new std::thread(streamLoop);
    // SDL opens a device paused; callbacks begin only here.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void KSoundMixer::close()
{
    if (!open)
        return;
    // Thread and device are stopped before the lock is taken. The refill loop and the callback
    // both need that lock, so joining or closing while holding it could wait forever.
    if (device) {
        SDL_PauseAudioDevice(device, 1);
        streamThreadRun = false;
        if (streamThread && streamThread->joinable())
            streamThread->join();
        delete streamThread;
        streamThread = nullptr;
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> hold(lock);
    voiceCount = 0;
    for (KSoundSource* s : sources)
        s->active = false;
    pendingFrames = 0;
    open = false;
}

void KSoundMixer::addVoice(KSoundSource* s)
{
    // A full table drops the new voice: 64 sounds at once is past hearing.
    if (voiceCount >= kMaxVoices)
        return;
    voices[voiceCount].source = s;
    voices[voiceCount].position = 0;
    voiceCount++;
}

void KSoundMixer::removeVoices(KSoundSource* s)
{
    // Closes the gaps in place and keeps the order; kept never passes i, so no voice is
    // overwritten before it is looked at.
    int kept = 0;
    for (int i = 0; i < voiceCount; i++)
        if (voices[i].source != s)
            voices[kept++] = voices[i];
    voiceCount = kept;
}

int KSoundMixer::voicesOf(const KSoundSource* s) const
{
    int n = 0;
    for (int i = 0; i < voiceCount; i++)
        n += voices[i].source == s;
    return n;
}

// Adds each voice into a zeroed buffer and rebuilds the table on the way, which drops finished
// voices. While suspended the output is silence and no position or ring moves, so playback goes on
// from the same frame.
void KSoundMixer::mix(float* out, int frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    if (suspended)
        return;
    int kept = 0;
    for (int i = 0; i < voiceCount; i++) {
        KSoundVoice v = voices[i];
        KSoundSource* s = v.source;
        bool alive = true;
        if (s->paused) {
            voices[kept++] = v;
            continue;
        }
        const float g = s->gain;
        if (!s->stream) {
            const size_t total = s->frames.size() / 2;
            const float* data = s->frames.data();
            int done = 0;
            // Without the test on total, an empty looping sample would wrap here forever.
            while (done < frames && total > 0) {
                if (v.position >= total) {
                    if (!s->loop)
                        break;
                    v.position = 0;
                }
                // Copies up to the end of the sample or of the block. A looping sample of 1500
                // frames in blocks of 1024 gives 476 frames in the second block, wraps, then gives
                // 548 from its start.
                const int n = static_cast<int>(std::min<size_t>(total - v.position, frames - done));
                const float* in = data + 2 * v.position;
                float* o = out + 2 * done;
                for (int k = 0; k < 2 * n; k++)
                    o[k] += g * in[k];
                done += n;
                v.position += n;
            }
            alive = total > 0 && (s->loop || v.position < total);
        } else {
            const size_t cap = s->ring.size() / 2;
            int done = 0;
            while (done < frames && s->ringFill > 0 && cap > 0) {
                // Also stops at the ring's edge: with ringRead 16000 of 16384 and 1024 frames
                // wanted, 384 come first, then 640 from index 0.
                const int n = static_cast<int>(std::min({s->ringFill, cap - s->ringRead, static_cast<size_t>(frames - done)}));
                const float* in = s->ring.data() + 2 * s->ringRead;
                float* o = out + 2 * done;
                for (int k = 0; k < 2 * n; k++)
                    o[k] += g * in[k];
                done += n;
                s->ringRead = (s->ringRead + n) % cap;
                s->ringFill -= n;
            }
            // An empty ring alone is only a late refill: the rest of the block stays silent and
            // the voice is kept. It is the end only once the decoder has ended too.
            if (s->ringFill == 0 && s->decoderEnded)
                s->active = false;
            alive = s->active;
        }
        if (alive)
            voices[kept++] = v;
    }
    voiceCount = kept;
}

void KSoundMixer::refill()
{
    // Paused streams are topped up as well. refillStream can end a stream but leaves the voice
    // table alone, so this walk stays valid.
    for (int i = 0; i < voiceCount; i++)
        if (voices[i].source->stream)
            refillStream(voices[i].source);
}

void KSoundMixer::refillStream(KSoundSource* s)
{
    if (!s->active || !s->vorbisOpen || s->decoderEnded)
        return;
    const size_t cap = s->ring.size() / 2;
    // An end reached twice without a frame between (an empty looping file)
    // ends the stream instead of spinning here.
    int emptyEnds = 0;
    // Stops once fewer than 1024 frames are free, so above 15360 of 16384. Each round takes
    // converted frames first and decodes more only when the converter gave none.
    while (s->ringFill + 1024 <= cap && !s->decoderEnded) {
        const int available = SDL_AudioStreamAvailable(s->converter) / static_cast<int>(2 * sizeof(float));
        if (available > 0) {
            const int want = static_cast<int>(std::min<size_t>(std::min<size_t>(available, cap - s->ringFill), s->decoded.size() / 2));
            const int got = SDL_AudioStreamGet(s->converter, s->decoded.data(), want * 2 * static_cast<int>(sizeof(float)));
            int n = got > 0 ? got / static_cast<int>(2 * sizeof(float)) : 0;
            if (s->flushed) {
                // Past the true end only the flush's padding remains.
                const uint64_t end = s->inFrames * kRate / static_cast<uint64_t>(s->rate);
                // Cuts the output to the input's length at the mixer's rate: 48000 frames in at
                // 48000 Hz allow 44100 out, and whatever follows is padding.
                n = static_cast<int>(std::min<uint64_t>(n, end > s->outFrames ? end - s->outFrames : 0));
                if (n == 0) {
                    s->decoderEnded = true;
                    break;
                }
            }
            s->outFrames += n;
            for (int k = 0; k < n; k++) {
                const size_t at = (s->ringRead + s->ringFill) % cap;
                s->ring[2 * at] = s->decoded[2 * k];
                s->ring[2 * at + 1] = s->decoded[2 * k + 1];
                s->ringFill++;
            }
            if (n > 0)
                continue;
        }
        float** pcm = nullptr;
        int section = 0;
        // Returns frames per channel, 0 at the end and a negative value on an error. The pcm
        // buffers belong to vorbisfile, so they are copied before the next call.
        const long n = ov_read_float(&s->vorbis, &pcm, 1024, &section);
        if (n < 0) {
            // A damaged body: the sound ends after what was decoded.
            if (!s->damaged)
                KSystem::log("Sound: damaged stream %s, stopped", s->path.c_str());
            s->damaged = true;
            s->decoderEnded = true;
            break;
        }
        if (n == 0) {
            // The order counts: a stream that does not loop never seeks, and a looping one seeks
            // only at the first end since a decoded frame. Wrapping skips the flush, so the
            // converter runs on across the seam.
            if (!s->loop || ++emptyEnds > 1 || ov_pcm_seek(&s->vorbis, 0) != 0) {
                if (s->flushed) {
                    s->decoderEnded = true;
                    continue;
                }
                // Silence pushes the resampler's last frames out; the
                // output is cut to the true length above.
                std::fill(s->decoded.begin(), s->decoded.begin() + 2 * kFlushPadding, 0.0f);
                SDL_AudioStreamPut(s->converter, s->decoded.data(),
                                   static_cast<int>(kFlushPadding * std::min(s->channels, 2) * sizeof(float)));
                SDL_AudioStreamFlush(s->converter);
                s->flushed = true;
            }
            continue;
        }
        emptyEnds = 0;
        // Interleave one or two channels (a third and more are dropped) into
        // the decode buffer, then convert to the mixer's rate.
        const int ch = std::min(s->channels, 2);
        float* tmp = s->decoded.data();
        for (long k = 0; k < n; k++)
            for (int c = 0; c < ch; c++)
                tmp[k * ch + c] = pcm[c][k];
        SDL_AudioStreamPut(s->converter, tmp, static_cast<int>(n * ch * sizeof(float)));
        // Counted at the file's own rate and summed over all loop passes, to match outFrames when
        // the end is cut.
        s->inFrames += static_cast<uint64_t>(n);
    }
}
