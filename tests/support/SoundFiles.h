// Sound files the tests write themselves: 16-bit PCM WAV and Ogg Vorbis
// (encoded here with libvorbisenc) of a given length, rate and channel
// count, holding a constant level or a sine.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vo_test {

// level in -1..1; frequency 0 gives a constant level.
inline std::string wavBytes(double seconds, int rate = 44100, int channels = 2, double level = 0.5,
                            double frequency = 0)
{
    // A fraction of a frame is cut off. With the defaults, 0.5 seconds gives 22050 frames and
    // 22050 * 2 * 2 = 88200 data bytes.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataSize = frames * channels * 2;
    std::string b;
    // Shifting writes the low byte first whatever the host's byte order, as RIFF wants it: u32(16)
    // gives the bytes 16, 0, 0, 0.
    auto u32 = [&b](uint32_t v) { for (int i = 0; i < 4; i++) b.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&b](uint16_t v) { b.push_back(static_cast<char>(v)); b.push_back(static_cast<char>(v >> 8)); };
    b += "RIFF";
    // The RIFF size leaves out its own tag and size field: a 44-byte header less 8 is 36.
    u32(36 + dataSize);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    b += "data";
    u32(dataSize);
    for (uint32_t f = 0; f < frames; f++) {
        const double v = frequency > 0 ? level * std::sin(2 * M_PI * frequency * f / rate) : level;
        // Scaling by 32767 keeps level 1 and level -1 within 16 bits; level 0.5 becomes 16384
        // after rounding.
        const int16_t s = static_cast<int16_t>(std::lround(v * 32767));
        for (int c = 0; c < channels; c++)
            u16(static_cast<uint16_t>(s));
    }
    return b;
}

inline std::string oggBytes(double seconds, int rate = 44100, int channels = 2, double frequency = 440)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Channel counts or rates the encoder refuses give an empty string.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    // The analysis state keeps a pointer to vi, so vi has to outlive it; the clean-up at the end
    // runs in the reverse order.
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet op;
    auto take = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces out pages that are not full yet, so the three header packets are complete
    // before the audio starts on a page of its own.
    while (ogg_stream_flush(&os, &og))
        take(og);
    const long total = static_cast<long>(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        // One second at 44100 is 43 blocks of 1024 and one of 68; the next round finds n at 0 and
        // ends the stream.
        const long n = std::min<long>(1024, total - done);
        if (n <= 0) {
            // Zero samples tell the encoder that the input is over, so it releases its last blocks
            // and marks the final packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // The phase counts from the start of the sound, not of the block, so the sine runs on
            // without a jump between blocks.
            for (long i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buffer[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * (done + i) / rate));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // A block of input may complete no analysis block or several, so each stage is emptied
        // before more samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    take(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        // After the last samples a page may still be waiting below its normal size. Flush it, and
        // set eos in any case so that the loop ends.
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) {
                take(og);
                if (ogg_page_eos(&og))
                    eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace vo_test
