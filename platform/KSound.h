// KSound: one sound the engine plays: a WAV sample decoded whole, or an Ogg
// Vorbis stream decoded as it plays, mixed by our own mixer (KSoundMixer.h)
// on SDL's audio device. Prepare, start, halt, pause, volume and the
// sounding test are main-thread calls; the mixer threads see them under the
// sound lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct KSoundSource;

class KSound {
public:
    // Largest WAV file a sample decodes (its whole file is read at once).
    static constexpr size_t kMaxSampleBytes = 12u * 1024u * 1024u;

    KSound();
    ~KSound();
    KSound(const KSound&) = delete;
    KSound& operator=(const KSound&) = delete;

    // A WAV sample from a resolved path, read whole through the archive
    // layer; CAF and files over 12 MB are refused. Opens the device first.
    bool prepareSample(const char* path, bool loop);
    // An Ogg Vorbis stream over its own archive handle; cheap: only the
    // headers are read here. Opens the device first.
    bool prepareMusicStream(const char* path);
    // The same from bytes in memory (tests and fuzzing; copied).
    bool prepareSampleFromMemory(const void* bytes, size_t size, bool loop, const char* name);
    bool prepareStreamFromMemory(const void* bytes, size_t size, const char* name);

    // A sample: one more voice from the start (voices overlap). Halt stops
    // every voice of it.
    void startSample();
    void haltSample();
    // A stream from its start, or from a random point (the seeded random
    // source); loop wraps at its end.
    void startStream(bool loop, bool randomStart);
    void haltStream();

    // Started and neither halted nor finished; a paused sound still counts.
    bool isSounding() const;
    bool isPaused() const;
    bool isLooping() const;
    bool isPrepared() const;
    bool isStream() const;
    void pause();
    void resume();

    // 0 to 100, linear gain; applied by reapplyVolume, clamped there.
    int volume = 100;
    void reapplyVolume();
    // The path (or name) it was prepared from; "" when not prepared.
    const char* getPath() const;

    // Set once the device failed to open; nothing prepares afterwards.
    static bool cardErrorShown;
    // The window lost the foreground: nothing sounds or advances.
    static void suspendEverything();
    // Sounding again; with hold every sounding sound is paused instead, so
    // that the scripts resume them (a pause menu).
    static void resumeSuspended(bool hold);
    static bool isSuspended();
    // Closes the device and halts everything; the next prepare or start
    // opens it again.
    static void shutDownAudio();
    static bool isDeviceOpen();

    // Under the harness's virtual clock the device is never opened: each
    // frame's virtual milliseconds pull the mixer here (stream refills
    // included), so when a sound ends is exact. Nothing in real time.
    static void advanceVirtualClock(double ms);
    // Mixes frames of 44,100 Hz stereo into out (2 floats a frame) as the
    // device would; tests and benchmarks in virtual mode.
    static void mixFrames(float* out, int frames);

    // What the engine asked of the platform, for tests: starts, halts and
    // volume changes, in order, while recording is on.
    struct RecordEntry {
        enum Kind { kStart, kHalt, kVolume };
        Kind kind;
        std::string path;
        int value;  // the volume (kVolume), 1 for a looping start
    };
    static void setRecording(bool on);
    static std::vector<RecordEntry> takeRecord();

private:
    KSoundSource* source = nullptr;
    int appliedVolume = -1;
};
