// GIF reading through giflib: the first frame, composed onto a transparent
// canvas of the logical screen's size, with its transparent colour honoured.
// Records are walked one by one (not slurped) so that sizes are checked
// before anything is allocated for them.

#include "KImageCodecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// Decodes the first frame of an in-memory GIF. giflib pulls bytes through a callback from a cursor
// over the data, the record walk fills a raster of colour indices and notes the graphics control
// block, and decodeGif then looks the indices up and paints them onto the canvas. The cursor must
// outlive the giflib handle, and the handle must outlive the painting, as the colour map belongs
// to it.
struct Source {
    const uint8_t* data;
    size_t size;
    // Read position; it never passes size, which readFromMemory relies on when subtracting.
    size_t at;
};

// Called by giflib for more bytes. At the end of the data it returns fewer than asked, which
// giflib takes as a read error.
int readFromMemory(GifFileType* gif, GifByteType* into, int length)
{
    Source* s = static_cast<Source*>(gif->UserData);
    const size_t n = length < 0 ? 0 : std::min(static_cast<size_t>(length), s->size - s->at);
    std::memcpy(into, s->data + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

const char* gifError(int code)
{
    // Null comes back for codes giflib does not know, and a std::string cannot be set from null.
    const char* text = GifErrorString(code);
    return text ? text : "broken GIF data";
}

// Reads the first frame's indices into `raster` (Width x Height of the frame).
bool readFirstFrame(GifFileType* gif, GraphicsControlBlock& control, std::vector<uint8_t>& raster, std::string& error)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            error = gifError(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "no frame";
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
                error = gifError(gif->Error);
                return false;
            }
            // The first byte of a block is its length; the control data needs four after it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            // The remaining sub-blocks must be read off before the next record can be.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    error = gifError(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            error = gifError(gif->Error);
            return false;
        }
        const GifImageDesc& d = gif->Image;
        if (!kimage::checkSize(d.Width, d.Height, error))
            return false;
        raster.assign(static_cast<size_t>(d.Width) * d.Height, 0);
        // Interlaced frames arrive in four passes of rows.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        // For a height of 10 the passes deliver rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; pass++) {
            const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
            for (int y = start; y < d.Height; y += step) {
                if (DGifGetLine(gif, &raster[static_cast<size_t>(y) * d.Width], d.Width) != GIF_OK) {
                    error = gifError(gif->Error);
                    return false;
                }
            }
        }
        return true;
    }
}

}  // namespace

bool kimage::decodeGif(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    Source source{data, size, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&source, readFromMemory, &code);
    if (!gif) {
        error = gifError(code);
        return false;
    }
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    // Matches no index, so a file without a control block has no transparent colour.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::vector<uint8_t> raster;
    bool ok = checkSize(gif->SWidth, gif->SHeight, error) && readFirstFrame(gif, control, raster, error);
    // A frame's own map goes before the screen's shared one.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (ok && !map) {
        error = "no colour map";
        ok = false;
    }
    if (ok) {
        const GifImageDesc& d = gif->Image;
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        out.format = KImage::kArgb32;
        // Zero is fully transparent; pixels skipped below keep it.
        out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
        for (int y = 0; y < d.Height; y++) {
            const int ty = d.Top + y;
            if (ty < 0 || ty >= out.height)
                continue;
            for (int x = 0; x < d.Width; x++) {
                const int tx = d.Left + x;
                const int index = raster[static_cast<size_t>(y) * d.Width + x];
                // Frames may reach past the canvas, and an index may exceed the map; both are
                // skipped like the transparent colour.
                if (tx < 0 || tx >= out.width || index == control.TransparentColor || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                out.pixels[static_cast<size_t>(ty) * out.width + tx] =
                    0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        }
    }
    // Frees the map and the frame description, so it comes after their last use, on success and
    // failure alike.
    DGifCloseFile(gif, &code);
    return ok;
}
