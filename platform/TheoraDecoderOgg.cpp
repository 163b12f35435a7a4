// Ogg Theora decoding: the pages through libogg, the first Theora stream's
// headers and pictures through libtheora. The frame count comes from the
// last page's granule position, found by scanning the file's tail.

#include "TheoraDecoder.h"

#include "KImage.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstring>
#include <vector>

namespace {

// Pages from readPage() become packets in nextPacket(), and decode() gives those to libtheora.
// start() is the one way to the beginning of the stream: it drops all decoding state and reads the
// headers again, and both open() and rewind() rely on it.
class OggTheoraDecoder : public TheoraDecoder {
public:
    ~OggTheoraDecoder() override { reset(); }

    bool open(TheoraDataSource* from, std::string& why) override
    {
        source = from;
        if (!start(why))
            return false;
        width = static_cast<int>(info.pic_width);
        height = static_cast<int>(info.pic_height);
        fps = static_cast<float>(info.fps_numerator) / static_cast<float>(info.fps_denominator);
        // The scan needs the serial number and decoder that the first start() made. It leaves the
        // source near its end, which is why start() runs again below.
        frameCount = countFrames();
        if (frameCount <= 0) {
            why = "no frames";
            return false;
        }
        return start(why);
    }

    int decode(TheoraPicture& picture) override
    {
        // There is no decoder after a failed start(), so a failed rewind shows up here as damaged
        // data.
        if (!decoder)
            return -1;
        for (;;) {
            ogg_packet packet;
            const int got = nextPacket(packet);
            if (got <= 0)
                return got;
            ogg_int64_t granule = 0;
            const int r = th_decode_packetin(decoder, &packet, &granule);
            // TH_DUPFRAME means the packet repeats the previous picture. It still takes up a frame
            // number, so the picture is handed out again.
            if (r != 0 && r != TH_DUPFRAME)
                return -1;
            th_ycbcr_buffer buffer;
            if (th_decode_ycbcr_out(decoder, buffer) != 0)
                return -1;
            fill(buffer, picture);
            return 1;
        }
    }

    bool rewind() override
    {
        std::string why;
        return start(why);
    }

private:
    // Reads the headers from the start of the file and makes a fresh decoder.
    bool start(std::string& why)
    {
        // The libogg and libtheora structures are initialised anew below, so whatever they held
        // has to be released first.
        reset();
        source->seek(0);
        ogg_sync_init(&sync);
        syncReady = true;
        th_info_init(&info);
        th_comment_init(&comment);
        infoReady = true;
        th_setup_info* setup = nullptr;
        bool headersDone = false;
        ogg_page page;
        while (!headersDone && readPage(page)) {
            if (!streamReady) {
                if (!ogg_page_bos(&page))
                    break;  // past the first pages without a Theora stream
                // Each first page is tried in a stream state of its own, because its codec is
                // known only once libtheora accepts the packet as a header.
                ogg_stream_state test;
                ogg_stream_init(&test, ogg_page_serialno(&page));
                ogg_stream_pagein(&test, &page);
                ogg_packet packet;
                if (ogg_stream_packetout(&test, &packet) == 1 &&
                    th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                    // This plain copy passes the libogg buffers on to the member, so the local
                    // state must not be cleared on this path.
                    stream = test;
                    streamReady = true;
                    serial = ogg_page_serialno(&page);
                } else {
                    ogg_stream_clear(&test);
                }
                continue;
            }
            // Pages of other streams in the file, such as sound, are skipped.
            if (ogg_page_serialno(&page) != serial)
                continue;
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            int r;
            while (!headersDone && (r = ogg_stream_packetout(&stream, &packet)) != 0) {
                if (r < 0)
                    continue;
                const int h = th_decode_headerin(&info, &comment, &setup, &packet);
                // A positive result is one more header, a negative one an error, and zero means
                // that this packet is already the first picture.
                if (h > 0)
                    continue;
                if (h < 0)
                    break;
                // The first picture's packet has left the stream but there is no decoder yet, so
                // it is kept for nextPacket(). Its bytes are copied because they lie in libogg's
                // memory, which later pages reuse.
                pending.assign(packet.packet, packet.packet + packet.bytes);
                pendingPacket = packet;
                hasPending = true;
                headersDone = true;
            }
            if (!headersDone && r < 0)
                break;
        }
        if (!headersDone || !streamReady) {
            th_setup_free(setup);
            why = "no Theora stream";
            return false;
        }
        // The caps are checked before libtheora makes its frame buffers.
        const long long frameW = info.frame_width, frameH = info.frame_height;
        if (frameW <= 0 || frameH <= 0 || frameW > KImage::kMaxSide || frameH > KImage::kMaxSide ||
            frameW * frameH > KImage::kMaxPixels || info.fps_numerator == 0 || info.fps_denominator == 0 ||
            info.pic_width == 0 || info.pic_height == 0 ||
            (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444)) {
            th_setup_free(setup);
            why = "unsupported frame size or format";
            return false;
        }
        // The setup data is needed only to make the decoder and is freed whether or not that
        // works.
        decoder = th_decode_alloc(&info, setup);
        th_setup_free(setup);
        if (!decoder) {
            why = "no decoder";
            return false;
        }
        return true;
    }

    // The ready flags tell which structures were initialised, so this works after a partial start
    // and can be called repeatedly.
    void reset()
    {
        if (decoder)
            th_decode_free(decoder);
        decoder = nullptr;
        if (streamReady)
            ogg_stream_clear(&stream);
        streamReady = false;
        if (syncReady)
            ogg_sync_clear(&sync);
        syncReady = false;
        if (infoReady) {
            th_info_clear(&info);
            th_comment_clear(&comment);
        }
        infoReady = false;
        hasPending = false;
    }

    bool readPage(ogg_page& page)
    {
        for (;;) {
            const int r = ogg_sync_pageout(&sync, &page);
            if (r == 1)
                return true;
            // A negative result means bytes were skipped in the search for a page start, so the
            // search goes on.
            if (r < 0)
                continue;
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const int n = buffer ? source->read(buffer, 4096) : 0;
            // End of file and a failed read both end the pages; a trailing partial page is never
            // returned.
            if (n <= 0)
                return false;
            ogg_sync_wrote(&sync, n);
        }
    }

    // 1 with a packet of the Theora stream, 0 at the end, -1 at a gap.
    int nextPacket(ogg_packet& packet)
    {
        // The packet saved by start() comes first. Its data pointer is set to the copy, since the
        // original address may no longer hold those bytes.
        if (hasPending) {
            hasPending = false;
            packet = pendingPacket;
            packet.packet = pending.data();
            return 1;
        }
        for (;;) {
            const int r = ogg_stream_packetout(&stream, &packet);
            if (r == 1)
                return 1;
            if (r < 0)
                return -1;
            ogg_page page;
            if (!readPage(page))
                return 0;
            if (ogg_page_serialno(&page) == serial)
                ogg_stream_pagein(&stream, &page);
        }
    }

    // The last granule position of the stream, from a growing tail window.
    int countFrames()
    {
        const uint64_t size = source->size();
        std::vector<char> bytes;
        // The window grows from 65536 to 262144 bytes and so on until a page with a position is
        // found or the whole file was read. A file of 200000 bytes is scanned from 134464 first,
        // then from 0.
        for (uint64_t window = 65536;; window *= 4) {
            const uint64_t from = size > window ? size - window : 0;
            ogg_sync_state tail;
            ogg_sync_init(&tail);
            source->seek(from);
            ogg_int64_t last = -1;
            ogg_page page;
            for (uint64_t done = 0; done < size - from;) {
                char* buffer = ogg_sync_buffer(&tail, 65536);
                const int n = source->read(buffer, 65536);
                if (n <= 0)
                    break;
                done += static_cast<uint64_t>(n);
                ogg_sync_wrote(&tail, n);
                int r;
                // A window usually begins in the middle of a page; the negative results from that
                // are passed over. A granule position of -1 means that no packet ends on the page.
                while ((r = ogg_sync_pageout(&tail, &page)) != 0)
                    if (r > 0 && ogg_page_serialno(&page) == serial && ogg_page_granulepos(&page) >= 0)
                        last = ogg_page_granulepos(&page);
            }
            ogg_sync_clear(&tail);
            if (last >= 0 && decoder) {
                // The frame index counts from zero, so a last index of 99 means 100 frames. The
                // limit keeps the count within an int.
                const ogg_int64_t frame = th_granule_frame(decoder, last);
                return frame >= 0 && frame < (1 << 30) ? static_cast<int>(frame) + 1 : 0;
            }
            if (from == 0)
                return 0;
        }
    }

    // Points the planes at the visible part of the coded frame without copying. With 4:2:0 and an
    // offset of 16, 8 the luma starts at row 8, column 16 and the chroma at row 4, column 8. The
    // pointers lead into the decoder's buffers and hold until the next decode.
    void fill(th_ycbcr_buffer buffer, TheoraPicture& picture)
    {
        const int xShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int yShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
        picture.format = info.pixel_fmt == TH_PF_420 ? 420 : info.pixel_fmt == TH_PF_422 ? 422 : 444;
        for (int p = 0; p < 3; p++) {
            const int x = p == 0 ? static_cast<int>(info.pic_x) : static_cast<int>(info.pic_x) >> xShift;
            const int y = p == 0 ? static_cast<int>(info.pic_y) : static_cast<int>(info.pic_y) >> yShift;
            picture.planes[p] = buffer[p].data + static_cast<ptrdiff_t>(y) * buffer[p].stride + x;
            picture.strides[p] = buffer[p].stride;
        }
    }

    // Borrowed; it must outlive the decoder.
    TheoraDataSource* source = nullptr;
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool syncReady = false;
    bool streamReady = false;
    // Picks out this stream's pages, both when decoding and when counting frames.
    int serial = 0;
    th_info info{};
    th_comment comment{};
    bool infoReady = false;
    th_dec_ctx* decoder = nullptr;
    std::vector<unsigned char> pending;
    ogg_packet pendingPacket{};
    bool hasPending = false;
};

}  // namespace

// Leaves the source at its start whatever the answer, ready for the decoder that is chosen. A
// source with fewer than four bytes is not Ogg.
bool theoraLooksLikeOgg(TheoraDataSource* source)
{
    char magic[4] = {};
    source->seek(0);
    const int n = source->read(magic, 4);
    source->seek(0);
    return n == 4 && std::memcmp(magic, "OggS", 4) == 0;
}

std::unique_ptr<TheoraDecoder> makeOggTheoraDecoder()
{
    return std::make_unique<OggTheoraDecoder>();
}
