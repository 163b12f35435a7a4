// Decoding through FFmpeg for clips that are not Ogg (MP4 and whatever else
// libavformat recognises): the bytes come through an AVIOContext over the
// data source; pictures that are not planar 4:2:0, 4:2:2 or 4:4:4 are
// brought to 4:2:0 with libswscale.

#include "TheoraDecoder.h"

#include "KImage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace {

// Hands libavformat the next bytes of the data source. A read of zero or less becomes AVERROR_EOF,
// so a failed read ends the stream just as the end of the file does.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    const int n = static_cast<TheoraDataSource*>(opaque)->read(buffer, size);
    return n > 0 ? n : AVERROR_EOF;
}

// Moves the source for libavformat and returns the new absolute position. With a size of 1000,
// SEEK_END with -100 lands on 900, while SEEK_CUR with 800 from position 300 gives 1100 and is
// refused. A position equal to the size is allowed.
int64_t seekStream(void* opaque, int64_t offset, int whence)
{
    TheoraDataSource* source = static_cast<TheoraDataSource*>(opaque);
    const int64_t size = static_cast<int64_t>(source->size());
    // AVSEEK_SIZE only asks for the length, so it is answered before anything moves.
    if (whence & AVSEEK_SIZE)
        return size;
    int64_t to = offset;
    // AVSEEK_FORCE is a flag added to the origin and has to be masked off for the cases to match.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to = static_cast<int64_t>(source->tell()) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
    }
    if (to < 0 || to > size)
        return -1;
    source->seek(static_cast<uint64_t>(to));
    return to;
}

// Packets go from the container into the codec and come back as frames, which fill() hands on
// directly or through the scaler. The FFmpeg objects belong to this class; the data source is
// borrowed and must outlive it.
class FfmpegDecoder : public TheoraDecoder {
public:
    ~FfmpegDecoder() override
    {
        // open() may have stopped at any step, and these calls accept null pointers, so a
        // half-opened decoder is released the same way. The container is closed before the I/O
        // context it reads through.
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_frame_free(&converted);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            // libavformat may have replaced the buffer allocated in open(), so the one the context
            // holds now is freed.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool open(TheoraDataSource* source, std::string& why) override
    {
        source->seek(0);
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(32768));
        io = buffer ? avio_alloc_context(buffer, 32768, 0, source, readPacket, nullptr, seekStream) : nullptr;
        if (!io) {
            av_free(buffer);
            why = "out of memory";
            return false;
        }
        format = avformat_alloc_context();
        if (!format) {
            why = "out of memory";
            return false;
        }
        // The I/O context must be in place before avformat_open_input, which gets no file name
        // here. The flag keeps libavformat from closing it, which is left to the destructor.
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
            why = "not a video file";
            return false;  // avformat_open_input freed the context
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            why = "no stream information";
            return false;
        }
        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder) {
            why = "no video stream";
            return false;
        }
        AVStream* stream = format->streams[streamIndex];
        // The sides are widened to 64 bits so that their product cannot overflow before it is
        // compared. The check comes before the codec is opened.
        const long long w = stream->codecpar->width, h = stream->codecpar->height;
        if (w <= 0 || h <= 0 || w > KImage::kMaxSide || h > KImage::kMaxSide || w * h > KImage::kMaxPixels) {
            why = "unsupported frame size";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
            why = "no decoder";
            return false;
        }
        // One thread keeps the decoding on the thread that calls decode().
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0) {
            why = "no decoder";
            return false;
        }
        frame = av_frame_alloc();
        converted = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !converted || !packet) {
            why = "out of memory";
            return false;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        // The average rate is preferred, then the stream's base rate, then 25. A rate of
        // 30000/1001 gives about 29.97; results outside 0 to 1000 also fall back to 25.
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        fps = rate.num > 0 && rate.den > 0 ? static_cast<float>(av_q2d(rate)) : 25.0f;
        if (!(fps > 0 && fps < 1000))
            fps = 25.0f;
        // The container's own count is used if it has one, otherwise the count is worked out from
        // a duration. A stream duration of 512000 in units of 1/12800 s is 40 s, which at 25 fps
        // makes 1000 frames.
        if (stream->nb_frames > 0 && stream->nb_frames < (1 << 30))
            frameCount = static_cast<int>(stream->nb_frames);
        else if (stream->duration > 0)
            frameCount = static_cast<int>(std::lround(stream->duration * av_q2d(stream->time_base) * fps));
        else if (format->duration > 0)
            frameCount = static_cast<int>(std::lround(format->duration / double(AV_TIME_BASE) * fps));
        if (frameCount <= 0 || frameCount >= (1 << 30)) {
            why = "no frames";
            return false;
        }
        return true;
    }

    // Asks the codec for a picture first and feeds it a packet only when it wants more, since one
    // packet may yield no picture or several. The planes handed out stay valid until the next
    // call.
    int decode(TheoraPicture& picture) override
    {
        for (;;) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0)
                return fill(picture);
            if (r == AVERROR_EOF)
                return 0;
            if (r != AVERROR(EAGAIN))
                return -1;
            if (draining)
                return 0;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // A null packet tells the codec that no more input follows, so it releases the
                // pictures it still holds back; the loop then collects them. A read error is
                // treated like the end of the file.
                draining = true;
                if (avcodec_send_packet(codec, nullptr) < 0)
                    return 0;
                continue;
            }
            // Packets of other streams are dropped. A refused packet counts as damage only if it
            // carries data.
            if (packet->stream_index == streamIndex && avcodec_send_packet(codec, packet) < 0 &&
                packet->size > 0) {
                av_packet_unref(packet);
                return -1;
            }
            av_packet_unref(packet);
        }
    }

    bool rewind() override
    {
        draining = false;
        // The seek by time stamp is tried first, then one to byte 0 for containers that cannot do
        // it.
        if (av_seek_frame(format, streamIndex, INT64_MIN, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format, streamIndex, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        // Flushing drops pictures from before the seek and ends the codec's draining state;
        // without it the codec would take no more packets after the end.
        avcodec_flush_buffers(codec);
        return true;
    }

private:
    int fill(TheoraPicture& picture)
    {
        // The caller's buffers were sized from the dimensions found in open(), so a frame of
        // another size is refused.
        if (frame->width != width || frame->height != height)
            return -1;
        static const struct {
            int format;
            int layout;
        } kPlanar[] = {{AV_PIX_FMT_YUV420P, 420}, {AV_PIX_FMT_YUVJ420P, 420}, {AV_PIX_FMT_YUV422P, 422},
                       {AV_PIX_FMT_YUVJ422P, 422}, {AV_PIX_FMT_YUV444P, 444}, {AV_PIX_FMT_YUVJ444P, 444}};
        const AVFrame* from = frame;
        // Zero marks a pixel format that is not in the table and needs the scaler.
        picture.format = 0;
        for (const auto& row : kPlanar)
            if (row.format == frame->format)
                picture.format = row.layout;
        if (picture.format == 0) {
            scaler = sws_getCachedContext(scaler, width, height, static_cast<AVPixelFormat>(frame->format), width,
                                          height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!scaler)
                return -1;
            // The target frame is allocated once and overwritten by each later conversion.
            if (!converted->data[0]) {
                converted->format = AV_PIX_FMT_YUV420P;
                converted->width = width;
                converted->height = height;
                if (av_frame_get_buffer(converted, 0) < 0)
                    return -1;
            }
            sws_scale(scaler, frame->data, frame->linesize, 0, height, converted->data, converted->linesize);
            from = converted;
            picture.format = 420;
        }
        for (int p = 0; p < 3; p++) {
            picture.planes[p] = from->data[p];
            picture.strides[p] = from->linesize[p];
        }
        return 1;
    }

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* converted = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = -1;
    bool draining = false;
};

}  // namespace

std::unique_ptr<TheoraDecoder> makeFfmpegDecoder()
{
    return std::make_unique<FfmpegDecoder>();
}
