// VoFont: one bitmap font as a resource (type 7): the text renderer with its
// glyph table (the resource's path) and the first page picture, and the size,
// line spacing and name that the font list gave it.
#pragma once

#include "VoResource.h"

#include <cstdint>

class KTrueText;

class VoFont : public VoResource {
public:
    void dispose() override;
    int loadKind() override { return kLoadFromFile; }
    // A fresh text renderer reads the glyph table and pages; a table that
    // cannot be read leaves a renderer without glyphs (it draws nothing).
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;

    KTrueText* textRenderer = nullptr;
    const char* pagePicture = nullptr;  // interned game path of page 0
    int16_t size = 10;
    int16_t lineSpacing = 0;
    const char* fontName = nullptr;  // interned
    uint8_t usesAtlas = 1;
};
