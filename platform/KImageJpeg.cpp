// JPEG reading through libjpeg. libjpeg reports errors by a callback that
// must not return, so the decoding runs in one function whose state lives in
// a caller-owned record, and the callback longjmps back to it.

#include "KImageCodecs.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegJob {
    jpeg_decompress_struct info;
    JpegError error;
    unsigned char* samples = nullptr;  // malloc'ed: no destructor is skipped by the jump
    int width = 0;
    int height = 0;
    int channels = 0;
    bool started = false;
};

[[noreturn]] void onError(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, e->message);
    std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings of damaged but readable data stay quiet

// Only plain locals here: nothing with a destructor lives across setjmp.
bool runDecode(const uint8_t* data, size_t size, JpegJob* job)
{
    job->info.err = jpeg_std_error(&job->error.base);
    job->error.base.error_exit = onError;
    job->error.base.emit_message = onMessage;
    job->error.message[0] = 0;
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_decompress(&job->info);
    job->started = true;
    jpeg_mem_src(&job->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job->info, TRUE);
    const bool cmyk = job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK;
    job->info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&job->info);
    job->width = static_cast<int>(job->info.output_width);
    job->height = static_cast<int>(job->info.output_height);
    job->channels = job->info.output_components;
    if (job->width <= 0 || job->height <= 0 || job->width > KImage::kMaxSide || job->height > KImage::kMaxSide ||
        static_cast<long long>(job->width) * job->height > KImage::kMaxPixels ||
        (job->channels != 3 && job->channels != 4)) {
        std::strcpy(job->error.message, "unsupported size or colour layout");
        return false;
    }
    const size_t stride = static_cast<size_t>(job->width) * job->channels;
    job->samples = static_cast<unsigned char*>(std::malloc(stride * job->height));
    if (!job->samples) {
        std::strcpy(job->error.message, "out of memory");
        return false;
    }
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = job->samples + stride * job->info.output_scanline;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    return true;
}

}  // namespace

bool kimage::decodeJpeg(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    JpegJob* job = new JpegJob();
    const bool ok = runDecode(data, size, job);
    if (ok) {
        out.width = job->width;
        out.height = job->height;
        out.format = KImage::kArgb32;
        out.pixels.resize(static_cast<size_t>(job->width) * job->height);
        const unsigned char* s = job->samples;
        for (uint32_t& p : out.pixels) {
            if (job->channels == 3) {
                p = 0xFF000000u | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
            } else {
                // Adobe writes CMYK inverted: each channel already holds 255 - ink.
                const uint32_t k = s[3];
                p = 0xFF000000u | ((s[0] * k / 255) << 16) | ((s[1] * k / 255) << 8) | (s[2] * k / 255);
            }
            s += job->channels;
        }
    } else {
        error = job->error.message[0] ? job->error.message : "broken JPEG data";
    }
    if (job->started)
        jpeg_destroy_decompress(&job->info);
    std::free(job->samples);
    delete job;
    return ok;
}
