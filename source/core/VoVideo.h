// VoVideo: one video clip shown by a scene element, read through the archive
// layer (VoTheoraKanjiDataSource), decoded by the engine's video manager and
// uploaded frame by frame into one picture. Names holding "_a.ogv" or
// "_a.mp4" carry their alpha packed into the right half of each frame.
#pragma once

#include "KResourceStore.h"
#include "TheoraVideo.h"
#include "VoResource.h"

#include <cstdint>
#include <string>

class KGraphic;

// The video player's input over one archive file. Read from the decoding
// worker; each clip has its own file handle, so no lock is shared.
class VoTheoraKanjiDataSource : public TheoraDataSource {
public:
    ~VoTheoraKanjiDataSource() override;
    // Opens the game path; false when there is no such file.
    bool open(const char* gamePath);
    // The bytes actually read: never more than asked, 0 on an error.
    int read(void* buffer, int n) override;
    std::string name() override { return nameCopy; }
    void seek(uint64_t position) override;
    uint64_t size() override { return static_cast<uint64_t>(fileSize); }
    uint64_t tell() override;

    KResourceFile file;
    std::string path;
    std::string nameCopy;
    int fileSize = 0;
};

class VoVideo : public VoResource {
public:
    void dispose() override;
    int loadKind() override { return kLoadFromFile; }
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;

    // Uploads the frame due now, if the decoder has it.
    void uploadFrame();
    // One frame's R, G, B (and A) bytes into the buffer and the picture.
    void uploadPixels(const uint8_t* bytes, int width, int height, int bytesPerPixel);
    bool isPlaying() const;
    void play();
    void pause();
    // The clip's frame size as drawn (half the width for packed alpha).
    int frameWidth() const;
    int frameHeight() const;

    VoTheoraKanjiDataSource* dataSource = nullptr;
    TheoraVideoClip* clip = nullptr;
    float lastFrame = -1;
    int pixelCount = 0;
    uint32_t* pixels = nullptr;
    uint8_t frameReady = 0;
    KGraphic* picture = nullptr;
    uint8_t alpha = 0;
    uint8_t playing = 0;
    uint8_t finished = 0;
    uint8_t pausedByGame = 0;
    uint8_t paused = 0;
    // Script requests: start and end frame of "video_play" (-1 none), the
    // frame to stop after, and the number of the frame uploaded last.
    int requestedStart = -1;
    int requestedEnd = -1;
    int stopFrame = -1;
    int frameCounter = -1;
    uint8_t seekPending = 0;
};
