// The video player's clips, clocks, frame queues and the one decoding worker.
// The worker decodes ahead into each clip's ring of frame slots; the main
// thread advances the clocks and takes the frame due at a clip's time.

#include "TheoraVideo.h"

#include "KHarness.h"
#include "KSystem.h"
#include "TheoraDecoder.h"

#include <libyuv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Studio-range luma (16..235) to a full-range alpha byte.
struct AlphaTable {
    uint8_t value[256];
    AlphaTable()
    {
        for (int y = 0; y < 256; y++) {
            // Luma 16 gives 0, 125 gives 126 and 235 gives 255. Values outside the range, such as
            // 0 (-18) or 255 (278), are clamped below.
            const int a = (y - 16) * 255 / 219;
            value[y] = static_cast<uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a);
        }
    }
};
const AlphaTable kAlpha;

// One decoded picture in the ring. The frame number starts again at 0 on each pass of a looping
// clip, so the pass count in iteration is needed to put frames in order.
struct Slot {
    uint8_t* pixels = nullptr;
    int number = 0;
    int iteration = 0;
};

// Converters by chroma layout: planes to R, G, B bytes and to R, G, B, A.
using Convert = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
// libyuv names its formats by word order: RAW lies in memory as R, G, B and ABGR as R, G, B, A.
struct Layout {
    int format;
    Convert toRgb;
    Convert toRgba;
};
const Layout kLayouts[] = {
    {420, libyuv::I420ToRAW, libyuv::I420ToABGR},
    {422, libyuv::I422ToRAW, libyuv::I422ToABGR},
    {444, libyuv::I444ToRAW, libyuv::I444ToABGR},
};
}  // namespace

// What the main thread and the worker share about one clip. The queue is the count slots from head
// onward, wrapping round. Everything that changes after opening is guarded by lock, apart from the
// atomic loop flag, the decoder itself and decodeFrame, which decodeOne() uses outside it.
struct TheoraClipState {
    TheoraVideoManager* manager = nullptr;
    std::condition_variable* wakeWorker = nullptr;
    std::atomic<bool>* workerWake = nullptr;
    std::unique_ptr<TheoraDecoder> decoder;
    TheoraDataSource* source = nullptr;
    std::string name;

    int width = 0, height = 0;  // stored frame
    int outWidth = 0;           // handed-over frame (half for packed alpha)
    int bytesPerPixel = 3;
    bool packed = false;
    float fps = 25;
    int frameCount = 0;
    float duration = 0;

    std::mutex lock;
    std::condition_variable produced;
    std::vector<Slot> slots;
    TheoraVideoFrame handed;
    int head = 0, count = 0;
    // Goes up with each seek, so the worker can tell that a frame it was decoding is out of date.
    unsigned generation = 0;

    // Clock (written on the main thread, under the lock).
    float time = 0;
    float speed = 1;
    int iteration = 0;
    std::atomic<bool> loop{false};

    // Decoder side (under the lock when the main thread reads it).
    int seekRequest = -1;
    // Number of the next picture the decoder will deliver, counted from its last rewind.
    int decodeFrame = 0;
    int decodeIteration = 0;
    // The newest frame put in the queue since the last seek, even if it has been taken out again.
    // takeReadyFrame() uses it to tell a late frame from one already shown.
    int producedIteration = 0, producedNumber = -1;
    bool ended = false;
    bool broken = false;

    ~TheoraClipState()
    {
        for (Slot& s : slots)
            std::free(s.pixels);
    }
    // The flag is set before the notification, so a worker that is not waiting yet finds it when
    // it next checks.
    void wake()
    {
        if (workerWake)
            workerWake->store(true);
        if (wakeWorker)
            wakeWorker->notify_one();
    }
    bool before(int iterA, int numA, int iterB, int numB) const
    {
        return iterA < iterB || (iterA == iterB && numA < numB);
    }
    // The small addend makes up for float rounding: frame 3 at 25 fps is 0.12 s, and a product
    // just under 3 must not give frame 2. At the end of a clip of 100 frames the result 100 is
    // clamped to 99.
    int dueFrame() const
    {
        const int d = static_cast<int>(std::floor(time * fps + 1e-3f));
        return std::clamp(d, 0, frameCount - 1);
    }
    // Writes one picture in the clip's output format. In a packed clip the left half holds the
    // colours and the luma of the right half the alpha: with a stored width of 512, output pixel
    // 10 takes its alpha from column 266.
    void convert(const TheoraPicture& picture, uint8_t* out)
    {
        const Layout* layout = nullptr;
        for (const Layout& l : kLayouts)
            if (l.format == picture.format)
                layout = &l;
        if (!layout)
            return;
        const Convert fn = bytesPerPixel == 3 ? layout->toRgb : layout->toRgba;
        fn(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1], picture.planes[2],
           picture.strides[2], out, outWidth * bytesPerPixel, outWidth, height);
        if (!packed)
            return;
        for (int y = 0; y < height; y++) {
            const uint8_t* luma = picture.planes[0] + static_cast<ptrdiff_t>(y) * picture.strides[0] + outWidth;
            uint8_t* row = out + static_cast<size_t>(y) * outWidth * 4;
            for (int x = 0; x < outWidth; x++)
                row[x * 4 + 3] = kAlpha.value[luma[x]];
        }
    }
    // The caller holds the lock. Only the first failure is logged; broken also keeps a looping
    // clip from starting over.
    void endBadly(const char* why)
    {
        if (!broken)
            KSystem::log("Video: %s: %s; the clip ends here", name.c_str(), why);
        broken = true;
        ended = true;
    }
};

// ---- frame queue and clock ----

void TheoraFrameQueue::dropFront()
{
    if (!state)
        return;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        if (state->count == 0)
            return;
        state->head = (state->head + 1) % static_cast<int>(state->slots.size());
        state->count--;
    }
    // The freed slot gives the worker room for another frame.
    state->wake();
}

void TheoraTimer::stopClock()
{
    stopped = true;
}

void TheoraTimer::runClock()
{
    stopped = false;
}

void TheoraTimer::jumpTo(float seconds)
{
    if (!clip || !clip->state)
        return;
    const float fps = clip->state->fps;
    // Times below zero become frame 0, and seekTo() limits those past the end. One second at 25
    // fps is frame 25.
    clip->seekTo(static_cast<int>(std::floor(std::max(0.0f, seconds) * fps + 1e-3f)));
}

// ---- clip ----

TheoraVideoClip::~TheoraVideoClip()
{
    if (!state)
        return;
    // The decoder reads through the source and may use it while closing, so it goes first. The
    // clip owns its source.
    state->decoder.reset();
    delete state->source;
    delete state;
}

int TheoraVideoClip::getWidth() const { return state->width; }
int TheoraVideoClip::getHeight() const { return state->height; }
bool TheoraVideoClip::packedAlpha() const { return state->packed; }
float TheoraVideoClip::getFps() const { return state->fps; }
int TheoraVideoClip::getNumFrames() const { return state->frameCount; }
float TheoraVideoClip::getDuration() const { return state->duration; }

float TheoraVideoClip::getTimePosition() const
{
    std::lock_guard<std::mutex> hold(state->lock);
    return state->time;
}

bool TheoraVideoClip::isFinished() const
{
    std::lock_guard<std::mutex> hold(state->lock);
    // The clock of a broken clip may never reach the duration, so such a clip is finished once its
    // last decoded frames are gone, even if it loops.
    if (state->broken && state->count == 0)
        return true;
    return !state->loop.load() && state->time >= state->duration;
}

void TheoraVideoClip::setAutoRestart(bool loop)
{
    state->loop.store(loop);
    // A clip that had already ended may now have to be decoded from the start again.
    state->wake();
}

bool TheoraVideoClip::getAutoRestart() const
{
    return state->loop.load();
}

void TheoraVideoClip::setClockSpeed(float speed)
{
    std::lock_guard<std::mutex> hold(state->lock);
    // Zero, negative and non-finite speeds all freeze the clock.
    state->speed = speed > 0 && std::isfinite(speed) ? speed : 0;
}

void TheoraVideoClip::halt()
{
    timer.stopClock();
    seekTo(0);
}

void TheoraVideoClip::requestFrameSeek(int frame)
{
    seekTo(std::clamp(frame, 0, state->frameCount));
}

// Moves the clock at once and leaves the decoding to the worker. The position may equal the frame
// count, meaning the end: with 100 frames at 25 fps, seeking to 100 sets the time to 4 s but
// requests frame 99, the last one there is.
void TheoraVideoClip::seekTo(int frame)
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        frame = std::clamp(frame, 0, state->frameCount);
        state->iteration = 0;
        state->time = frame >= state->frameCount ? state->duration : static_cast<float>(frame) / state->fps;
        const int first = std::min(frame, state->frameCount - 1);
        state->seekRequest = first;
        // A frame being decoded right now belongs to the old position; the new generation makes
        // the worker throw it away.
        state->generation++;
        state->count = 0;
        state->producedIteration = 0;
        // One before the target means that the target itself has not been produced yet.
        state->producedNumber = first - 1;
        state->ended = false;
    }
    state->wake();
}

// Drops frames older than the one due and returns the due frame, or nullptr if it is not at the
// front. With 5, 6, 7 and 8 queued and 7 due, 5 and 6 go and 7 is returned, staying queued until
// dropFront(). The pixels are not copied: once the frame leaves the queue or a seek empties it,
// the worker may overwrite them.
TheoraVideoFrame* TheoraVideoClip::takeReadyFrame()
{
    TheoraClipState& s = *state;
    std::unique_lock<std::mutex> hold(s.lock);
    const bool exact = KHarness::get().enabled;
    // Limits the wait under the harness, so a stuck decoder cannot hold up the main thread for
    // good.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const int size = static_cast<int>(s.slots.size());
    for (;;) {
        const int due = s.dueFrame();
        const int it = s.iteration;
        bool dropped = false;
        while (s.count > 0 && s.before(s.slots[s.head].iteration, s.slots[s.head].number, it, due)) {
            s.head = (s.head + 1) % size;
            s.count--;
            dropped = true;
        }
        if (dropped)
            s.wake();
        if (s.count > 0) {
            const Slot& front = s.slots[s.head];
            // The front frame is still ahead of the clock, so it stays queued for a later call.
            if (front.iteration != it || front.number != due)
                return nullptr;
            s.handed.pixels = front.pixels;
            s.handed.width = s.outWidth;
            s.handed.height = s.height;
            s.handed.bytesPerPixel = s.bytesPerPixel;
            s.handed.number = front.number;
            s.handed.iteration = front.iteration;
            return &s.handed;
        }
        // Under the harness the frame due now is waited for, so a given tick
        // always shows the same frame; a running game shows what is ready.
        const bool decoded = !s.before(s.producedIteration, s.producedNumber, it, due);
        // A looping clip at its end is about to start over, so it is waited for.
        const bool over = s.broken || (s.ended && !s.loop.load());
        if (!exact || decoded || over || std::chrono::steady_clock::now() > giveUp)
            return nullptr;
        // Waiting releases the lock, which the worker needs to store its frame.
        s.produced.wait_for(hold, std::chrono::milliseconds(20));
    }
}

// ---- manager and worker ----

struct TheoraVideoManager::Worker {
    // listLock guards the clip list (short holds, any thread); decodeLock is
    // held while frames decode, so a clip is never closed under the worker.
    std::mutex listLock;
    // Where both locks are needed, this one is taken before listLock; the opposite order could
    // deadlock.
    std::mutex decodeLock;
    std::condition_variable wake;
    std::atomic<bool> wakeFlag{false};
    std::vector<TheoraVideoClip*> clips;
    std::vector<TheoraVideoClip*> round;  // the worker's copy of the list
    bool quit = false;
    int precache = 1;
    std::thread thread;

    void run()
    {
        for (;;) {
            bool worked = false;
            {
                // Held for one round of at most one stored frame per clip, so clips share the
                // worker and closeClip() gets a turn between rounds.
                std::lock_guard<std::mutex> decoding(decodeLock);
                {
                    std::lock_guard<std::mutex> hold(listLock);
                    if (quit)
                        return;
                    // The copy lets listLock go during the decoding, so the clock update does not
                    // wait for it.
                    round.assign(clips.begin(), clips.end());
                }
                for (TheoraVideoClip* clip : round)
                    worked |= decodeOne(*clip->state);
            }
            if (!worked) {
                std::unique_lock<std::mutex> hold(listLock);
                // The timeout covers a notification that arrives between the check and the wait.
                wake.wait_for(hold, std::chrono::milliseconds(5), [this] { return quit || wakeFlag.load(); });
                // The flag may be cleared without losing a request, as the next round looks at
                // every clip again.
                wakeFlag.store(false);
            }
        }
    }

    // One frame of one clip, when its queue has room; true when it did work.
    static bool decodeOne(TheoraClipState& s)
    {
        int skipTo = -1;
        unsigned generation;
        int iteration;
        int slotIndex;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.count >= static_cast<int>(s.slots.size()))
                return false;
            // A seek comes before a loop restart. In a restart the pass count goes up ahead of the
            // clock, so frame 0 of the next pass queues behind the last frame of this one.
            if (s.seekRequest >= 0) {
                skipTo = s.seekRequest;
                s.seekRequest = -1;
                s.decodeIteration = s.iteration;
            } else if (s.ended && s.loop.load() && !s.broken) {
                skipTo = 0;
                s.decodeIteration++;
                s.ended = false;
            }
            if (skipTo < 0 && s.ended)
                return false;
            generation = s.generation;
            iteration = s.decodeIteration;
            // The index stays right while the lock is released: dropping a frame raises head and
            // lowers count by one, leaving the sum modulo the ring size the same. A seek changes
            // the sum, but its new generation rejects the frame.
            slotIndex = (s.head + s.count) % static_cast<int>(s.slots.size());
        }
        if (skipTo >= 0) {
            if (!s.decoder->rewind()) {
                std::lock_guard<std::mutex> hold(s.lock);
                s.endBadly("cannot read the clip again");
                return true;
            }
            s.decodeFrame = 0;
        }
        TheoraPicture picture;
        int r = 1;
        // Seeking means decoding from the first frame. For target 3, pictures 0, 1 and 2 are
        // thrown away unconverted and picture 3 is kept; later frames take longer to reach.
        // Without a target one picture is decoded.
        while ((r = s.decoder->decode(picture)) == 1 && skipTo > s.decodeFrame)
            s.decodeFrame++;
        std::lock_guard<std::mutex> hold(s.lock);
        if (generation != s.generation)
            return true;  // a seek came in meanwhile; its request is pending
        if (r < 0) {
            s.endBadly("damaged data");
        } else if (r == 0) {
            s.ended = true;
            // The end came before the announced count, for instance after 80 of 100 frames. The
            // clip then counts as broken and finishes with its last queued frame.
            if (s.decodeFrame < s.frameCount)
                s.endBadly("the file ends early");
        } else {
            // The slot is outside the queue's filled part, so the main
            // thread never reads it while it is written.
            Slot& slot = s.slots[slotIndex];
            s.convert(picture, slot.pixels);
            slot.number = s.decodeFrame++;
            slot.iteration = iteration;
            s.count++;
            s.producedIteration = iteration;
            s.producedNumber = slot.number;
        }
        // Also sent at the end or on damage, so that a waiting takeReadyFrame() notices there is
        // nothing more to come.
        s.produced.notify_all();
        return true;
    }
};

TheoraVideoManager::TheoraVideoManager() : worker(new Worker())
{
    worker->thread = std::thread([w = worker] { w->run(); });
}

TheoraVideoManager::~TheoraVideoManager()
{
    {
        std::lock_guard<std::mutex> hold(worker->listLock);
        worker->quit = true;
    }
    worker->wake.notify_all();
    // Once the thread has ended nothing else uses the clips, so those still open are deleted
    // without a lock.
    worker->thread.join();
    for (TheoraVideoClip* clip : worker->clips)
        delete clip;
    delete worker;
}

void TheoraVideoManager::setDefaultNumPrecachedFrames(int count)
{
    // Takes effect for clips opened afterwards, since a clip's ring is sized when it opens.
    worker->precache = std::clamp(count, 1, 64);
}

int TheoraVideoManager::getDefaultNumPrecachedFrames() const
{
    return worker->precache;
}

// Opens the source and hands the finished clip to the worker. On success the clip takes ownership
// of the source; when nullptr is returned the source has not been deleted.
TheoraVideoClip* TheoraVideoManager::openClip(TheoraDataSource* source, TheoraOutputMode mode)
{
    if (!source)
        return nullptr;
    std::unique_ptr<TheoraDecoder> decoder = theoraLooksLikeOgg(source) ? makeOggTheoraDecoder() : makeFfmpegDecoder();
    std::string why;
    const std::string name = source->name();
    if (!decoder->open(source, why)) {
        KSystem::log("Video: cannot open %s: %s", name.c_str(), why.c_str());
        return nullptr;
    }
    TheoraClipState* s = new TheoraClipState();
    s->manager = this;
    s->wakeWorker = &worker->wake;
    s->workerWake = &worker->wakeFlag;
    s->name = name;
    s->width = decoder->width;
    s->height = decoder->height;
    s->packed = mode == TH_RGBA;
    // A packed picture 1024 wide is handed over 512 wide with four bytes per pixel.
    s->outWidth = s->packed ? std::max(1, s->width / 2) : s->width;
    s->bytesPerPixel = mode == TH_RGBA ? 4 : 3;
    s->fps = decoder->fps;
    s->frameCount = decoder->frameCount;
    // Both decoders leave the rate and the frame count above zero when they open. 100 frames at 25
    // fps last 4 s.
    s->duration = static_cast<float>(s->frameCount) / s->fps;
    // The default precache of 1 gives three slots.
    s->slots.resize(static_cast<size_t>(worker->precache) + 2);
    const size_t bytes = static_cast<size_t>(s->outWidth) * s->height * s->bytesPerPixel;
    for (Slot& slot : s->slots)
        if (!(slot.pixels = static_cast<uint8_t*>(std::malloc(bytes)))) {
            KSystem::log("Video: cannot open %s: out of memory", name.c_str());
            delete s;
            return nullptr;
        }
    s->decoder = std::move(decoder);
    s->source = source;
    // The worker's first step is thus a seek to frame 0, which sets its counters like any other
    // seek.
    s->seekRequest = 0;
    TheoraVideoClip* clip = new TheoraVideoClip();
    clip->state = s;
    clip->queue.state = s;
    clip->timer.clip = clip;
    {
        std::lock_guard<std::mutex> hold(worker->listLock);
        // From here on the worker may touch the clip, so it has to be complete by now.
        worker->clips.push_back(clip);
    }
    s->wake();
    return clip;
}

void TheoraVideoManager::closeClip(TheoraVideoClip* clip)
{
    if (!clip)
        return;
    {
        // Waits for the current round to end. Later rounds copy the list without this clip, so it
        // can be deleted after the locks are released. A pointer that is not in the list is
        // ignored.
        std::lock_guard<std::mutex> decoding(worker->decodeLock);
        std::lock_guard<std::mutex> hold(worker->listLock);
        auto it = std::find(worker->clips.begin(), worker->clips.end(), clip);
        if (it == worker->clips.end())
            return;
        worker->clips.erase(it);
    }
    delete clip;
}

void TheoraVideoManager::update(float seconds)
{
    std::lock_guard<std::mutex> list(worker->listLock);
    for (TheoraVideoClip* clip : worker->clips) {
        if (clip->timer.stopped)
            continue;
        TheoraClipState& s = *clip->state;
        std::lock_guard<std::mutex> hold(s.lock);
        s.time += seconds * s.speed;
        if (s.time < s.duration)
            continue;
        if (!s.loop.load()) {
            // The clock stops exactly at the end, where isFinished() is true and the last frame
            // stays due.
            s.time = s.duration;
            continue;
        }
        // The overshoot carries into the next pass: a 4 s clip at 3.9 s that moves on by 0.5 s
        // comes to 0.4 s of the next one. A long step may cover several passes.
        while (s.time >= s.duration && s.duration > 0) {
            s.time -= s.duration;
            s.iteration++;
        }
    }
}
