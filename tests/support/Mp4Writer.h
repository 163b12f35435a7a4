// Writes a small MP4 clip of solid-colour frames through FFmpeg's MPEG-4
// encoder, for the tests of the player's FFmpeg path.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <libyuv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vo_test {

// Encodes a list of solid colours as the frames of an MPEG-4 video track in an MP4 file. The
// writer sets up muxer and encoder, then paints each colour into one reused RGBA buffer, converts
// it to planar YUV, sends it to the encoder and passes finished packets on to the muxer. One ok
// flag gates the stages, so a failed step skips the later ones and still reaches the shared
// clean-up.
struct Colour3 {
    uint8_t r, g, b;
};

// frames[i] is the colour of frame i. False when FFmpeg cannot write it.
inline bool writeSolidMp4(const std::string& path, int w, int h, int fps, const std::vector<Colour3>& frames)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", path.c_str()) < 0 || !out)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVStream* stream = avformat_new_stream(out, nullptr);
    bool ok = enc && stream;
    if (ok) {
        enc->width = w;
        enc->height = h;
        // Timestamps count frames: with fps 25, frame 50 has pts 50 and shows at 2 seconds.
        enc->time_base = AVRational{1, fps};
        enc->framerate = AVRational{fps, 1};
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->gop_size = 10;
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * 2;
        // MP4 keeps the codec setup in its header, so the flag must be set before avcodec_open2
        // for the encoder to put that setup into the parameters copied to the stream.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    }
    if (ok) {
        // Only a wish: avformat_write_header may pick another time base, which is why drain
        // rescales each packet.
        stream->time_base = enc->time_base;
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder wants more input or, after the flush, has no more to give.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    if (ok) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = w;
        frame->height = h;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; ok && i < frames.size(); i++) {
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = frames[i].r;
            rgba[p + 1] = frames[i].g;
            rgba[p + 2] = frames[i].b;
            rgba[p + 3] = 255;
        }
        // The encoder may still hold a reference to the last frame's buffers; this gives the frame
        // its own copy in that case.
        av_frame_make_writable(frame);
        // libyuv names formats by little-endian word, so its ABGR is the byte order R, G, B, A
        // filled in above.
        libyuv::ABGRToI420(rgba.data(), w * 4, frame->data[0], frame->linesize[0], frame->data[1],
                           frame->linesize[1], frame->data[2], frame->linesize[2], w, h);
        frame->pts = static_cast<int64_t>(i);
        ok = avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    if (ok) {
        // A null frame starts the flush; the packets the encoder held back must be written before
        // the trailer.
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

}  // namespace vo_test
