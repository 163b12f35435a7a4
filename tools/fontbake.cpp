// vo-fontbake: renders a TrueType font at one pixel size with FreeType into
// the engine's bitmap-font files: "<base>.ktext" (the glyph table, format in
// platform/KTrueText.cpp) and the pages "<base>_0.<ext>", "<base>_1.<ext>"...
// as white pictures whose alpha is the glyph coverage (PNG or TGA).
//
//   vo-fontbake FONT.ttf SIZE OUTBASE [--ext png|tga] [--page N] [--chars FILE]
//
// The character set is printable ASCII and Latin-1 (32-126, 160-255), the
// common punctuation of U+2010-U+2027, the euro and trade mark signs, plus
// every character of the UTF-8 text in --chars (a Localization character set).
// Characters the font does not have are left out.

#include "KImage.h"
#include "KTextCodec.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the parsed command line that steers the whole run. main turns these options into a
// character set, renders each character to a coverage bitmap, packs the bitmaps onto square pages,
// then writes the table and the page pictures. The glyph vector is the shared state: rendering
// fills it, packing adds positions, and both writers read it, so the steps must keep that order.
// Any failure ends with a non-zero exit code.
struct Options {
    const char* fontPath = nullptr;
    int size = 0;
    std::string base;
    std::string ext = "png";
    int pageSize = 256;
    const char* charsPath = nullptr;
};

// Filled in two stages: renderGlyphs sets everything except page, x and y, which stay zero until
// packGlyphs assigns them. The FreeType index is kept because kerning is looked up by glyph index,
// not by code point.
struct Glyph {
    uint32_t codePoint = 0;
    unsigned index = 0;  // FreeType glyph index
    int page = 0, x = 0, y = 0, w = 0, h = 0;
    int xOffset = 0, yOffset = 0, advance = 0;
    std::vector<uint8_t> coverage;  // w * h
};

// One glyph's space around it, so bilinear filtering at scaled sizes never
// bleeds a neighbour in.
constexpr int kPadding = 1;

int usage()
{
    std::fprintf(stderr, "usage: vo-fontbake FONT.ttf SIZE OUTBASE [--ext png|tga] [--page N] [--chars FILE]\n");
    return 2;
}

// Returns false for anything malformed, which main answers with the usage text. Each option takes
// a value, so an option in last place is refused before its name is even looked at.
bool parseArguments(int argc, char** argv, Options& o)
{
    if (argc < 4)
        return false;
    o.fontPath = argv[1];
    o.size = std::atoi(argv[2]);
    o.base = argv[3];
    for (int i = 4; i < argc; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        if (a == "--ext")
            o.ext = argv[++i];
        else if (a == "--page")
            o.pageSize = std::atoi(argv[++i]);
        else if (a == "--chars")
            o.charsPath = argv[++i];
        else
            return false;
    }
    // atoi gives 0 for text that is not a number, so the lower bounds also reject such input. The
    // ext check lets writePage treat everything but "tga" as PNG.
    return o.size > 0 && o.size <= 512 && o.pageSize >= 32 && o.pageSize <= 4096 && (o.ext == "png" || o.ext == "tga");
}

// The ordered set merges characters that appear both in the built-in ranges and in the file, and
// its ascending order carries through to the table.
std::set<uint32_t> characterSet(const char* charsPath)
{
    std::set<uint32_t> set;
    for (uint32_t c = 32; c <= 126; c++)
        set.insert(c);
    for (uint32_t c = 160; c <= 255; c++)
        set.insert(c);
    // Dashes, quotation marks, the ellipsis, the euro and trade mark signs.
    for (uint32_t c = 0x2010; c <= 0x2027; c++)
        set.insert(c);
    set.insert(0x20AC);
    set.insert(0x2122);
    std::vector<uint8_t> bytes;
    if (charsPath && KImage::readPlainFile(charsPath, bytes)) {
        // The decoder gets a bare pointer without a length, so the text needs a terminating zero.
        bytes.push_back(0);
        const char* p = reinterpret_cast<const char*>(bytes.data());
        uint32_t cp;
        // n is the number of bytes consumed, and a result of zero or less ends the loop. Control
        // characters such as line breaks are skipped, as is the replacement character U+FFFD.
        for (int n; (n = KTextCodec::decodeUtf8(p, &cp)) > 0; p += n)
            if (cp >= 32 && cp != 0xFFFD)
                set.insert(cp);
    }
    return set;
}

// A run-length encoded 32-bit TGA, top row first, white with the coverage as
// alpha (pages are mostly empty, so runs keep them small). Packets never
// cross a row.
bool writeTga(const std::string& path, const std::vector<uint8_t>& alpha, int size)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 10;  // run-length encoded true colour
    out[12] = static_cast<uint8_t>(size & 0xFF);
    // Sizes are stored low byte first: 4096 becomes 0x00, 0x10.
    out[13] = static_cast<uint8_t>(size >> 8);
    out[14] = out[12];
    out[15] = out[13];
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, top-left origin
    auto pixel = [&](uint8_t a) {
        const uint8_t bgra[4] = {255, 255, 255, a};
        out.insert(out.end(), bgra, bgra + 4);
    };
    for (int y = 0; y < size; y++) {
        const uint8_t* row = &alpha[static_cast<size_t>(y) * size];
        int x = 0;
        while (x < size) {
            int run = 1;
            while (x + run < size && run < 128 && row[x + run] == row[x])
                run++;
            if (run >= 2) {
                // The top bit marks a run and the low seven bits hold its length minus one, so 5
                // equal pixels give 0x84 and the limit of 128 gives 0xFF.
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                pixel(row[x]);
                x += run;
                continue;
            }
            // A raw packet up to the next pair of equal pixels.
            int raw = 1;
            // For a row A B C C, this stops at raw = 2, leaving the two C pixels for a run packet.
            // The last pixel of a row has no successor to compare with and joins the raw packet.
            while (x + raw < size && raw < 128 && !(x + raw + 1 < size && row[x + raw] == row[x + raw + 1]))
                raw++;
            out.push_back(static_cast<uint8_t>(raw - 1));
            for (int i = 0; i < raw; i++)
                pixel(row[x + i]);
            x += raw;
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the expression so the file is closed even after a short write, and an
    // error while flushing counts as failure too.
    return std::fclose(f) == 0 && ok;
}

bool writePage(const std::string& path, const std::string& ext, const std::vector<uint8_t>& alpha, int size)
{
    if (ext == "tga")
        return writeTga(path, alpha, size);
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < alpha.size(); i++) {
        // Colour stays white even where alpha is 0, so filtering across a glyph's edge blends no
        // dark fringe in.
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = alpha[i];
    }
    return KImage::savePng(path.c_str(), rgba.data(), size, size);
}

bool renderGlyphs(FT_Face face, const std::set<uint32_t>& set, int ascent, std::vector<Glyph>& out)
{
    for (uint32_t cp : set) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0 && cp != 32)
            continue;  // the font has no such character: leave it out
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        // The slot is reused by the next FT_Load_Glyph, so the metrics and pixels must be copied
        // out within this pass.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.codePoint = cp;
        g.index = index;
        g.w = static_cast<int>(bm.width);
        g.h = static_cast<int>(bm.rows);
        g.xOffset = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while yOffset counts down from the top of
        // the line: with ascent 20 and bitmap_top 15 the glyph starts 5 pixels down.
        g.yOffset = ascent - slot->bitmap_top;
        // Advances are in 1/64 pixel, and adding 32 rounds to the nearest: 672 (10.5 pixels)
        // becomes 704 >> 6 = 11.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // A glyph without pixels gets an empty bitmap but is still kept, since its advance
        // matters.
        g.coverage.resize(static_cast<size_t>(g.w) * g.h);
        for (int y = 0; y < g.h; y++) {
            // Rows are pitch bytes apart, which can differ from the width, so the copy drops any
            // row padding.
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            // Monochrome bitmaps hold eight pixels per byte, leftmost in the highest bit: x = 10
            // reads bit 5 of byte 1. They are widened to 0 or 255 to match the grey coverage.
            for (int x = 0; x < g.w; x++)
                g.coverage[static_cast<size_t>(y) * g.w + x] =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1) * 255 : src[x];
        }
        out.push_back(std::move(g));
    }
    return !out.empty();
}

// Shelf packing, tallest glyphs first so shelves waste little.
int packGlyphs(std::vector<Glyph>& glyphs, int pageSize)
{
    // Sorting pointers leaves the glyph vector itself in code point order, which is the order the
    // table is written in.
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->h > b->h; });
    int page = 0, x = kPadding, y = kPadding, shelf = 0;
    for (Glyph* g : order) {
        // A single oversized glyph fails the whole pack. Past this check a glyph is sure to fit an
        // empty page, so the page break below needs no retry.
        if (g->w + 2 * kPadding > pageSize || g->h + 2 * kPadding > pageSize)
            return -1;
        // On a 256-pixel page with x = 250, a glyph 6 wide needs 257 and starts a new shelf. This
        // must precede the height test, which relies on the y of the shelf finally chosen.
        if (x + g->w + kPadding > pageSize) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (y + g->h + kPadding > pageSize) {
            page++;
            x = kPadding;
            y = kPadding;
            shelf = 0;
        }
        g->page = page;
        g->x = x;
        g->y = y;
        x += g->w + kPadding;
        shelf = std::max(shelf, g->h);
    }
    return page + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parseArguments(argc, argv, o))
        return usage();

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "vo-fontbake: FreeType does not start\n");
        return 1;
    }
    if (FT_New_Face(library, o.fontPath, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.size)) != 0) {
        std::fprintf(stderr, "vo-fontbake: cannot open font %s at size %d\n", o.fontPath, o.size);
        FT_Done_FreeType(library);
        return 1;
    }
    // Font metrics are also in 1/64 pixel, but here they round up, so 1000 (15.625 pixels) gives
    // 16.
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);

    std::vector<Glyph> glyphs;
    const bool rendered = renderGlyphs(face, characterSet(o.charsPath), ascent, glyphs);
    const int pages = rendered ? packGlyphs(glyphs, o.pageSize) : 0;
    // Covers both an empty render (0) and a glyph too large for the page (-1).
    if (pages <= 0) {
        std::fprintf(stderr, "vo-fontbake: no glyphs fit a %d-pixel page\n", o.pageSize);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    const std::string tablePath = o.base + ".ktext";
    FILE* table = std::fopen(tablePath.c_str(), "w");
    if (!table) {
        std::fprintf(stderr, "vo-fontbake: cannot write %s\n", tablePath.c_str());
        return 1;
    }
    const char* slash = std::strrchr(o.fontPath, '/');
    std::fprintf(table, "# %s, %d px\n", slash ? slash + 1 : o.fontPath, o.size);
    std::fprintf(table, "ktext 1 %d %d %d\n", lineHeight, ascent, pages);
    for (const Glyph& g : glyphs)
        std::fprintf(table, "g %u %d %d %d %d %d %d %d %d\n", static_cast<unsigned>(g.codePoint), g.page, g.x, g.y, g.w,
                     g.h, g.xOffset, g.yOffset, g.advance);
    if (FT_HAS_KERNING(face)) {
        // Tries every ordered pair, so the work grows with the square of the glyph count.
        for (const Glyph& a : glyphs) {
            for (const Glyph& b : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_DEFAULT, &k) != 0)
                    continue;
                // Rounds to the nearest pixel symmetrically around zero: -40 gives -72 / 64 = -1,
                // while 31 gives 63 / 64 = 0 and is not written.
                const int amount = static_cast<int>((k.x + (k.x >= 0 ? 32 : -32)) / 64);
                if (amount != 0)
                    std::fprintf(table, "k %u %u %d\n", static_cast<unsigned>(a.codePoint),
                                 static_cast<unsigned>(b.codePoint), amount);
            }
        }
    }
    bool ok = std::fclose(table) == 0;

    // The first page that fails stops the loop, and ok then decides the exit code.
    for (int p = 0; ok && p < pages; p++) {
        std::vector<uint8_t> alpha(static_cast<size_t>(o.pageSize) * o.pageSize, 0);
        for (const Glyph& g : glyphs) {
            if (g.page != p)
                continue;
            // Copies row by row because the page is wider than the glyph. The packer keeps
            // rectangles apart, so no copy overwrites another.
            for (int y = 0; y < g.h; y++)
                std::memcpy(&alpha[static_cast<size_t>(g.y + y) * o.pageSize + g.x], &g.coverage[static_cast<size_t>(y) * g.w],
                            static_cast<size_t>(g.w));
        }
        const std::string pagePath = o.base + "_" + std::to_string(p) + "." + o.ext;
        ok = writePage(pagePath, o.ext, alpha, o.pageSize);
        if (!ok)
            std::fprintf(stderr, "vo-fontbake: cannot write %s\n", pagePath.c_str());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (ok)
        std::printf("%s: %zu glyphs, %d page(s), line height %d\n", tablePath.c_str(), glyphs.size(), pages, lineHeight);
    return ok ? 0 : 1;
}
