// Writes Ogg Theora clips from RGBA frames (libtheora's encoder, libogg and
// libyuv for the colour conversion). Shared by the demo's video tool and the
// tests, which make their clips with it instead of committing them.
#pragma once

#include <libyuv.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Turns RGBA frames into an Ogg Theora clip held in memory. The constructor writes the stream
// headers into bytes, each addFrame converts, encodes and appends whatever pages are full, and the
// frame passed with last set writes out the rest, so bytes is a complete clip only after that
// frame. If the encoder could not be opened, ok() is false, addFrame does nothing and bytes stays
// empty.
class TheoraWriter {
public:
    // Opens an encoder for w x h frames at fps; quality 0..63.
    TheoraWriter(int w, int h, int fps, int quality = 63) : width(w), height(h)
    {
        th_info info;
        th_info_init(&info);
        // Theora codes whole 16 x 16 blocks, so the frame size is rounded up while the picture
        // size keeps the real one: a width of 100 gives (100 + 15) & ~15 = 112.
        info.frame_width = static_cast<ogg_uint32_t>((w + 15) & ~15);
        info.frame_height = static_cast<ogg_uint32_t>((h + 15) & ~15);
        info.pic_width = static_cast<ogg_uint32_t>(w);
        info.pic_height = static_cast<ogg_uint32_t>(h);
        info.fps_numerator = static_cast<ogg_uint32_t>(fps);
        info.fps_denominator = 1;
        info.aspect_numerator = 1;
        info.aspect_denominator = 1;
        info.colorspace = TH_CS_UNSPECIFIED;
        info.pixel_fmt = TH_PF_420;
        info.quality = quality;
        // The shift also bounds the distance between key frames: 1 << 6 = 64 frames.
        info.keyframe_granule_shift = 6;
        stride = static_cast<int>(info.frame_width);
        rows = static_cast<int>(info.frame_height);
        encoder = th_encode_alloc(&info);
        th_info_clear(&info);
        // Done before the encoder check, so the destructor can clear the stream even if opening
        // failed.
        ogg_stream_init(&stream, 1);
        if (!encoder)
            return;
        th_comment comment;
        th_comment_init(&comment);
        ogg_packet packet;
        bool first = true;
        while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            if (first)
                flush();  // the first header alone on the opening page
            first = false;
        }
        th_comment_clear(&comment);
        // Video data has to begin on a new page after the headers.
        flush();
        // Luma 16 with chroma 128 is black. Frames overwrite only the picture area, so the padding
        // to the right and below stays black.
        y.assign(static_cast<size_t>(stride) * rows, 16);
        u.assign(static_cast<size_t>(stride / 2) * (rows / 2), 128);
        v.assign(u.size(), 128);
    }
    ~TheoraWriter()
    {
        if (encoder)
            th_encode_free(encoder);
        ogg_stream_clear(&stream);
    }
    // The encoder and the stream state are owned here, and a copy would free both twice.
    TheoraWriter(const TheoraWriter&) = delete;
    TheoraWriter& operator=(const TheoraWriter&) = delete;

    bool ok() const { return encoder != nullptr; }

    // One frame of width x height RGBA bytes; last ends the stream.
    void addFrame(const uint8_t* rgba, bool last)
    {
        if (!encoder)
            return;
        // libyuv names formats by little-endian word, so its ABGR is the byte order R, G, B, A.
        // The source rows must be tightly packed.
        libyuv::ABGRToI420(rgba, width * 4, y.data(), stride, u.data(), stride / 2, v.data(), stride / 2, width,
                           height);
        th_ycbcr_buffer buffer;
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        for (int p = 0; p < 3; p++) {
            // The encoder is given the padded frame size, not the picture size; 4:2:0 chroma is
            // half of it each way.
            buffer[p].width = p == 0 ? stride : stride / 2;
            buffer[p].height = p == 0 ? rows : rows / 2;
            buffer[p].stride = p == 0 ? stride : stride / 2;
            buffer[p].data = planes[p];
        }
        th_encode_ycbcr_in(encoder, buffer);
        ogg_packet packet;
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // This yields a page once enough data has gathered, so a small frame may add nothing to
        // bytes yet.
        while (ogg_stream_pageout(&stream, &page) > 0)
            append(page);
        if (last)
            flush();
    }
    // A frame of one colour.
    void addSolid(uint8_t r, uint8_t g, uint8_t b, bool last)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        addFrame(rgba.data(), last);
    }

    std::string bytes;

private:
    void flush()
    {
        ogg_page page;
        // Unlike pageout, this forces out pages that are not full. A page points into the stream's
        // own memory, so it is copied before the next call.
        while (ogg_stream_flush(&stream, &page) > 0)
            append(page);
    }
    void append(const ogg_page& page)
    {
        bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }

    int width, height, stride = 0, rows = 0;
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream{};
    std::vector<uint8_t> y, u, v;
};
