// KCursor: a mouse cursor read from a ".cur" file (the icon container with
// BMP or PNG images and a hotspot). Loading only decodes (any thread); the
// system cursor is made and set on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Cursor;

struct KCursor {
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint32_t> argb;  // rows top first
    SDL_Cursor* system = nullptr;

    ~KCursor();

    // The cursor of a file path, or null when it is missing or unreadable.
    static KCursor* load(const char* path);
    // Decodes a ".cur" file held in memory; null when it is not one.
    static KCursor* decode(const uint8_t* data, size_t size);
    // Makes this the system cursor (main thread).
    void set();
};
