// Writers of the quadrant test picture in every format the readers take,
// built from the format's own encoder where Debian has one (libpng, libjpeg,
// giflib, libsquish) and byte by byte otherwise (TGA, BMP, DDS headers).

#include "GraphicsTest.h"

#include <cstdio>
#include <jpeglib.h>
#include <gif_lib.h>
#include <squish.h>

#include <cstring>

namespace {

// Builds the 16 x 16 quadrant picture as a complete file in memory, once per format, for the
// readers to decode. Most writers take their pixels from quadrantRgba and reorder them to suit the
// format, while the GIF writer computes palette indices directly. The hand-made headers are
// appended field by field in little-endian order, so the sequence of the calls is the file layout.
// Nothing is kept between calls.
void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> makePng(bool alpha)
{
    std::vector<uint8_t> out;
    KImage::encodePng(quadrantRgba(alpha).data(), 16, 16, out);
    return out;
}

std::vector<uint8_t> makeJpeg()
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg reports through this handler even while the compressor is being created, so it is
    // set first, and error has to outlive info.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself. buffer and size are final only after
    // jpeg_finish_compress, and the memory is then the caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and overwrites quality and sampling factors, so both
    // are chosen after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; i++)  // no chroma subsampling: sharp quadrants
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    const std::vector<uint8_t> rgba = quadrantRgba(false);
    std::vector<uint8_t> row(16 * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the source
    // row.
    while (info.next_scanline < 16) {
        for (int x = 0; x < 16; x++)
            std::memcpy(&row[x * 3], &rgba[(info.next_scanline * 16 + x) * 4], 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// type 2 (plain) or 10 (run-length), depth 24 or 32; rows bottom first
// unless topFirst.
std::vector<uint8_t> makeTga(int type, int depth, bool topFirst)
{
    const bool alpha = depth == 32;
    // These 12 bytes and the 6 after them make the 18-byte header. The zeros at the front mean no
    // ID text and no colour map, so pixels follow at once.
    std::vector<uint8_t> out = {0, 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, 16);
    put16(out, 16);
    out.push_back(uint8_t(depth));
    // The low bits give the number of alpha bits and 0x20 marks the top row as first: depth 32
    // with topFirst gives 0x28.
    out.push_back(uint8_t((alpha ? 8 : 0) | (topFirst ? 0x20 : 0)));
    const std::vector<uint8_t> rgba = quadrantRgba(alpha);
    for (int row = 0; row < 16; row++) {
        const int y = topFirst ? row : 15 - row;
        auto pixel = [&](int x) {
            const uint8_t* p = &rgba[(y * 16 + x) * 4];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (alpha)
                out.push_back(p[3]);
        };
        if (type == 2) {
            for (int x = 0; x < 16; x++)
                pixel(x);
        } else {
            // Each half row is one run of 8 equal pixels.
            for (int half = 0; half < 2; half++) {
                // The high bit marks a run and the low seven bits hold its length less one, so
                // 0x87 repeats the one pixel that follows 8 times.
                out.push_back(0x80 | 7);
                pixel(half * 8);
            }
        }
    }
    return out;
}

std::vector<uint8_t> makeBmp24()
{
    // BMP rows are padded to 4 bytes. 48 needs no padding, and the pixel loop below writes none,
    // so another width would need it added.
    const int stride = 16 * 3;  // already a multiple of 4
    std::vector<uint8_t> out = {'B', 'M'};
    // 14 bytes of file header and 40 of info header precede the pixels: 54 + 48 * 16 = 822 bytes
    // in all.
    put32(out, 54 + stride * 16);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, 16);
    put32(out, 16);  // positive height: rows bottom first
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, stride * 16);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    const std::vector<uint8_t> rgba = quadrantRgba(false);
    for (int y = 15; y >= 0; y--)
        for (int x = 0; x < 16; x++) {
            const uint8_t* p = &rgba[(y * 16 + x) * 4];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
    return out;
}

namespace {
// giflib takes a return value other than length as a failed write. UserData is the vector handed
// to EGifOpen, which must live until EGifCloseFile has written the end of the file.
int appendGif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
}  // namespace

// Palette: 0 red, 1 green, 2 blue, 3 transparent.
std::vector<uint8_t> makeGif()
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGif, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 16, 16, 2, 0, map);
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, 3};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image after it, so it has to precede the image
    // descriptor to make index 3 transparent.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, 0, 0, 16, 16, false, nullptr);
    for (int y = 0; y < 16; y++) {
        GifPixelType row[16];
        for (int x = 0; x < 16; x++)
            row[x] = GifPixelType(y < 8 ? (x < 8 ? 0 : 1) : (x < 8 ? 2 : 3));
        EGifPutLine(gif, row, 16);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> makeDds(int kind)
{
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    put32(out, 124);
    put32(out, 0x1007 | (kind ? 0x80000 : 0x8));
    put32(out, 16);  // height
    put32(out, 16);  // width
    put32(out, 0);
    put32(out, 0);
    put32(out, 1);
    for (int i = 0; i < 11; i++)
        put32(out, 0);
    put32(out, 32);  // pixel format
    if (kind) {
        put32(out, 0x4);
        const char fourCc[5] = {'D', 'X', 'T', char('0' + kind), 0};
        out.insert(out.end(), fourCc, fourCc + 4);
        for (int i = 0; i < 5; i++)
            put32(out, 0);
    } else {
        put32(out, 0x41);
        put32(out, 0);
        put32(out, 32);
        // Masks for red, green, blue and alpha. Stored little-endian, such a pixel lies in the
        // file as blue, green, red, alpha, the order the loop at the end writes.
        put32(out, 0x00FF0000);
        put32(out, 0x0000FF00);
        put32(out, 0x000000FF);
        put32(out, 0xFF000000);
    }
    put32(out, 0x1000);
    for (int i = 0; i < 4; i++)
        put32(out, 0);
    const std::vector<uint8_t> rgba = quadrantRgba(true);
    if (kind) {
        const int flags = kind == 1 ? squish::kDxt1 : kind == 3 ? squish::kDxt3 : squish::kDxt5;
        std::vector<uint8_t> blocks(squish::GetStorageRequirements(16, 16, flags));
        // Each 8 x 8 quadrant is four whole 4 x 4 blocks of one colour, so the compression loses
        // nothing and the decoder tests can demand exact colours.
        squish::CompressImage(rgba.data(), 16, 16, blocks.data(), flags);
        out.insert(out.end(), blocks.begin(), blocks.end());
    } else {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            out.push_back(rgba[i + 2]);
            out.push_back(rgba[i + 1]);
            out.push_back(rgba[i]);
            out.push_back(rgba[i + 3]);
        }
    }
    return out;
}
