// The two decoders behind a video clip: Ogg Theora (libogg, libtheora) and
// everything FFmpeg reads (MP4 and others). Each hands over YCbCr pictures;
// the clip converts them. Used by the decoding worker only (and once by
// openClip, which reads the headers).
#pragma once

#include "TheoraVideo.h"

#include <cstdint>
#include <memory>
#include <string>

struct TheoraPicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    // Chroma subsampling: 420, 422 or 444.
    int format = 420;
};

class TheoraDecoder {
public:
    virtual ~TheoraDecoder() = default;
    // Reads the headers; false (with the reason) when the bytes are no
    // video this decoder plays.
    virtual bool open(TheoraDataSource* source, std::string& why) = 0;
    // The next picture: 1, 0 at the end of the stream, -1 on damaged data.
    virtual int decode(TheoraPicture& picture) = 0;
    // Back to the first frame; false when the stream cannot be read again.
    virtual bool rewind() = 0;

    int width = 0;
    int height = 0;
    float fps = 0;
    int frameCount = 0;
};

// True when the bytes at the source's start are an Ogg page.
bool theoraLooksLikeOgg(TheoraDataSource* source);
std::unique_ptr<TheoraDecoder> makeOggTheoraDecoder();
std::unique_ptr<TheoraDecoder> makeFfmpegDecoder();
