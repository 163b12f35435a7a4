// The video player: clips decoded from a data source (Ogg Theora through
// libtheora, anything else, such as MP4, through FFmpeg) into a small queue of
// RGB or RGBA frames, each clip timed by its own clock. One manager owns one
// decoding worker thread for all its clips.
//
// Threads: the manager, the clips and their clocks are driven from the main
// thread; the worker only decodes and calls the data sources. A data source
// is read from the worker (and from openClip on the caller's thread), never
// from two threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class TheoraVideoClip;
class TheoraVideoManager;
struct TheoraClipState;

// Where a clip reads its bytes. The clip owns its source once opened and
// deletes it when closed.
class TheoraDataSource {
public:
    virtual ~TheoraDataSource() = default;
    // Up to n bytes into buffer; the bytes actually read, 0 at the end or on
    // an error.
    virtual int read(void* buffer, int n) = 0;
    virtual std::string name() = 0;
    // To an absolute position from the start.
    virtual void seek(uint64_t position) = 0;
    virtual uint64_t size() = 0;
    virtual uint64_t tell() = 0;
};

enum TheoraOutputMode { TH_RGB = 1, TH_RGBA = 2 };

// One decoded frame: width x height pixels of 3 (RGB) or 4 (RGBA) bytes,
// rows top first, no padding.
struct TheoraVideoFrame {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    int number = 0;     // frame number within the clip, from 0
    int iteration = 0;  // how many times the clip had looped when decoded
    uint8_t* getBuffer() { return pixels; }
    int getFrameNumber() const { return number; }
};

// The decoded frames waiting to be shown, oldest first.
class TheoraFrameQueue {
public:
    // Releases the oldest frame back to the decoder.
    void dropFront();

private:
    friend class TheoraVideoClip;
    friend class TheoraVideoManager;
    TheoraClipState* state = nullptr;
};

// A clip's clock, in seconds of playback, scaled by the clip's speed.
class TheoraTimer {
public:
    void stopClock();
    void runClock();
    bool clockStopped() const { return stopped.load(); }
    // Moves playback to a time; the decoder follows.
    void jumpTo(float seconds);

private:
    friend class TheoraVideoClip;
    friend class TheoraVideoManager;
    TheoraVideoClip* clip = nullptr;
    // Set from the thread that loads a video, read by the main thread.
    std::atomic<bool> stopped{true};
};

class TheoraVideoClip {
public:
    TheoraVideoClip(const TheoraVideoClip&) = delete;
    TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

    // The frame's full size as stored; packed-alpha clips hand over frames
    // of half this width.
    int getWidth() const;
    int getHeight() const;
    // Opened in RGBA mode: the right half of each stored frame is the alpha.
    bool packedAlpha() const;
    float getFps() const;
    int getNumFrames() const;
    float getDuration() const;
    float getTimePosition() const;
    // The frame due at the clock's time, or null; older frames are skipped.
    // Under the test harness it waits for the decoder to have that frame.
    TheoraVideoFrame* takeReadyFrame();
    TheoraFrameQueue* getFrameQueue() { return &queue; }
    int shownFrames = 0;

    // Not looping and the clock reached the end, or the file ended early.
    bool isFinished() const;
    // Stops the clock and rewinds to the first frame.
    void halt();
    // Seeks to a frame, clamped to 0 .. the frame count.
    void requestFrameSeek(int frame);
    void setClockSpeed(float speed);
    void setAutoRestart(bool loop);
    bool getAutoRestart() const;
    TheoraTimer* getTimer() { return &timer; }

private:
    friend class TheoraVideoManager;
    friend class TheoraTimer;
    friend class TheoraFrameQueue;
    TheoraVideoClip() = default;
    ~TheoraVideoClip();
    void seekTo(int frame);

    TheoraClipState* state = nullptr;
    TheoraFrameQueue queue;
    TheoraTimer timer;
};

class TheoraVideoManager {
public:
    TheoraVideoManager();
    ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    // Opens a clip over source in the output mode; null (logged) when the
    // bytes are no playable video or its frames are too large. The clip
    // takes the source either way only on success; the caller keeps it on
    // failure.
    TheoraVideoClip* openClip(TheoraDataSource* source, TheoraOutputMode mode);
    // Closes the clip and deletes its data source.
    void closeClip(TheoraVideoClip* clip);
    // Advances every running clock by seconds.
    void update(float seconds);
    // Frames the decoder keeps ready ahead of the clock, per clip.
    void setDefaultNumPrecachedFrames(int count);
    int getDefaultNumPrecachedFrames() const;

private:
    struct Worker;
    Worker* worker = nullptr;
};
