// Videos: the archive-backed data source, loading and closing a clip, the
// per-tick frame upload, play and pause.

#include "VoVideo.h"

#include "KGraphic.h"
#include "KSystem.h"
#include "VoEngine.h"

#include <cstdlib>
#include <cstring>

// ---- data source ----

VoTheoraKanjiDataSource::~VoTheoraKanjiDataSource()
{
    file.close();
}

bool VoTheoraKanjiDataSource::open(const char* gamePath)
{
    // A null path is stored as the empty string, because a std::string cannot be assigned from
    // null.
    path = gamePath ? gamePath : "";
    nameCopy = path;
    return file.open(KSystem::resolveDataPath(path.c_str()).c_str()) == K_RES_OK;
}

int VoTheoraKanjiDataSource::read(void* buffer, int n)
{
    // A failed read reports nothing read: the decoder then sees the end
    // instead of bytes that never arrived.
    if (!file.isOpen() || !buffer || n <= 0)
        return 0;
    size_t got = 0;
    if (file.read(buffer, static_cast<size_t>(n), &got) != K_RES_OK)
        return 0;
    // The count is capped at the size asked for, so the decoder is never told of more bytes than
    // its buffer can hold.
    return got > static_cast<size_t>(n) ? n : static_cast<int>(got);
}

void VoTheoraKanjiDataSource::seek(uint64_t position)
{
    if (file.isOpen())
        file.seek(static_cast<int64_t>(position), KResourceFile::kSet);
}

uint64_t VoTheoraKanjiDataSource::tell()
{
    const int64_t at = file.isOpen() ? file.tell() : 0;
    // A negative position would turn into a huge number once unsigned, so it is reported as 0,
    // like a closed file.
    return at > 0 ? static_cast<uint64_t>(at) : 0;
}

// ---- the resource ----

namespace {
void report(const char* message)
{
    if (theEngine)
        theEngine->log("%s", message);
}
}  // namespace

void VoVideo::load(VoResourceManager*)
{
    // A second load while a clip is open changes nothing: the clip, its clock and the pixel buffer
    // stay as they are.
    if (clip)
        return;
    if (!picture)
        picture = new KGraphic();
    // The mark is searched for anywhere in the name: "intro_a.ogv" is opened as TH_RGBA,
    // "intro.ogv" as TH_RGB.
    alpha = path && (std::strstr(path, "_a.ogv") || std::strstr(path, "_a.mp4"));
    VoTheoraKanjiDataSource* source = new VoTheoraKanjiDataSource();
    if (!source->open(path)) {
        delete source;
        report("Can't open video.");
        return;
    }
    // The size stays 0 when the query fails or the size does not fit the int field.
    source->fileSize = 0;
    KResourceInfo info;
    const std::string resolved = KSystem::resolveDataPath(path);
    if (KResourceStore::queryFile(resolved.c_str(), &info) && info.size > 0 && info.size < 0x7FFFFFFF)
        source->fileSize = static_cast<int>(info.size);
    TheoraVideoManager* manager = theEngine ? theEngine->videoManager : nullptr;
    clip = manager ? manager->openClip(source, alpha ? TH_RGBA : TH_RGB) : nullptr;
    // Without a clip the source still belongs to this method and is deleted here. After a
    // successful open the clip ends it, and dataSource is only a borrowed pointer.
    if (!clip) {
        delete source;
        report("Can't create video although its open.");
        return;
    }
    dataSource = source;
    std::free(pixels);
    pixels = nullptr;
    frameReady = 0;
    // The frame size is read from the clip, so this must follow the assignment of clip. A
    // packed-alpha clip 1280 wide and 360 high gives 640 * 360 = 230400 words.
    pixelCount = frameWidth() * frameHeight();
    pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(pixelCount), sizeof(uint32_t)));
    // The clock stands still after loading, so the clip waits until play() runs it.
    clip->getTimer()->stopClock();
    playing = 0;
}

void VoVideo::dispose()
{
    delete picture;
    picture = nullptr;
    std::free(pixels);
    pixels = nullptr;
    pixelCount = 0;
    frameReady = 0;
    // Closing the clip ends its data source too.
    if (clip && theEngine && theEngine->videoManager)
        theEngine->videoManager->closeClip(clip);
    clip = nullptr;
    dataSource = nullptr;
    playing = 0;
}

void VoVideo::unload(VoResourceManager*)
{
    // The clock is stopped first, because dispose() closes the clip and clears the pointer.
    if (playing && clip)
        clip->getTimer()->stopClock();
    playing = 0;
    dispose();
}

int VoVideo::frameWidth() const
{
    if (!clip)
        return 0;
    return clip->packedAlpha() ? clip->getWidth() / 2 : clip->getWidth();
}

int VoVideo::frameHeight() const
{
    return clip ? clip->getHeight() : 0;
}

void VoVideo::uploadFrame()
{
    if (!clip || !pixels)
        return;
    // When no frame is due the method leaves early, and the picture keeps the frame uploaded
    // before.
    TheoraVideoFrame* frame = clip->takeReadyFrame();
    if (!frame)
        return;
    // Frame numbers start at 0 here: for frame 0 lastFrame becomes 1 while frameCounter becomes 0.
    lastFrame = static_cast<float>(frame->getFrameNumber() + 1);
    frameCounter = frame->getFrameNumber();
    uploadPixels(frame->getBuffer(), frame->width, frame->height, frame->bytesPerPixel);
    clip->shownFrames++;
    // The frame leaves the queue only after its bytes have been copied, since uploadPixels reads
    // straight from its buffer.
    clip->getFrameQueue()->dropFront();
}

void VoVideo::uploadPixels(const uint8_t* p, int width, int height, int bytesPerPixel)
{
    if (!pixels || !p)
        return;
    const int count = width * height;
    const int n = count < pixelCount ? count : pixelCount;
    if (bytesPerPixel == 4) {
        // Bytes in the order R, G, B, A become one word with alpha on top: 0x10, 0x20, 0x30, 0x80
        // give 0x80102030.
        for (int i = 0; i < n; i++, p += 4)
            pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    } else {
        for (int i = 0; i < n; i++, p += 3)
            pixels[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    frameReady = 1;
    // Same size every frame: the picture is refilled in place. The words
    // already carry their alpha (255 for RGB clips), so none is forced.
    if (n > 0 && picture)
        picture->createFromPixels(pixels, width, height, true, true);
}

bool VoVideo::isPlaying() const
{
    // The playing flag alone is not enough: it stays set when the clip runs out or its clock is
    // stopped elsewhere.
    return playing && clip && !clip->getTimer()->clockStopped() && !clip->isFinished();
}

void VoVideo::play()
{
    if (playing)
        return;
    if (clip) {
        // A clip marked finished starts again from time 0; otherwise the clock goes on from where
        // pause() stopped it.
        if (finished) {
            clip->getTimer()->jumpTo(0);
            finished = 0;
        }
        clip->getTimer()->runClock();
    }
    playing = 1;
}

void VoVideo::pause()
{
    if (playing) {
        if (clip)
            clip->getTimer()->stopClock();
        playing = 0;
    }
    paused = 1;
}
