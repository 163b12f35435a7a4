// KImage: a decoded picture in memory (32-bit pixels or DXT blocks), the
// readers of every picture format the game ships (PNG, JPEG, TGA, BMP, GIF,
// DDS) and the PNG writer of screenshots. No OpenGL here: KGraphic uploads.
// Every function is safe on any thread (the readers share no state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KImage {
    // DDS pages stay block-compressed so they can be uploaded as they are.
    enum Format : uint8_t { kArgb32 = 0, kDxt1 = 1, kDxt3 = 3, kDxt5 = 5 };

    int width = 0;
    int height = 0;
    Format format = kArgb32;
    // kArgb32: width x height words 0xAARRGGBB, rows top first.
    std::vector<uint32_t> pixels;
    // DXT formats: the top level's 4x4 blocks, rows of blocks top first.
    std::vector<uint8_t> blocks;

    bool compressed() const { return format != kArgb32; }
    void clear();

    // Decodes a whole file held in memory; the format is told by its first
    // bytes (TGA, which has none, by the name's extension or as the last
    // guess). A picture that cannot be decoded logs one "Resource: " line and
    // returns false with the image cleared. PVR and PKM pictures have no
    // reader here: they fail, logged once per format for the process.
    static bool decode(const void* data, size_t size, const char* name, KImage& out);

    // Reads the file through the installed file reader, then decodes it.
    // A file that does not exist fails without a log line (callers skip
    // missing pictures quietly).
    static bool loadFile(const char* path, KImage& out);

    // How files are read: the default reads plain files; the archive layer
    // installs its own so pictures come from the mounted archives. Set once
    // at start-up, before any loading thread runs.
    using FileReader = bool (*)(const char* path, std::vector<uint8_t>& out);
    static void setFileReader(FileReader reader);
    static bool readPlainFile(const char* path, std::vector<uint8_t>& out);

    // Turns DXT blocks into 32-bit pixels (libsquish); a no-op for kArgb32.
    bool decompress();

    // Writes RGBA bytes (rows top first, as KWindow::readFrame gives them)
    // as a PNG file, atomically. Any thread.
    static bool savePng(const char* path, const uint8_t* rgba, int width, int height);
    // The same into memory.
    static bool encodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);

    // Largest side accepted from a file: guards against headers that ask for
    // absurd allocations.
    static constexpr int kMaxSide = 16384;
    // Largest area accepted (64 megapixels, 256 MB of pixels).
    static constexpr long long kMaxPixels = 1LL << 26;
};
