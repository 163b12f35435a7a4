// VoFontGenerator: reads the font list "data/texts/fonts.cfg" (font lines and
// aliases) and registers one VoFont per font number in the engine's font
// table. Made for the engine's start, run once and deleted.
#pragma once

#include "NArray.h"

#include <cstdint>

class VoEngine;
class VoConfiguration;

// An alias line of the font list: this number uses the font of target.
struct MapedFont {
    int16_t number;
    int32_t target;
};

class VoFontGenerator {
public:
    // One font of the list (an alias becomes a copy of its target's record).
    struct FontData {
        const char* name = nullptr;  // interned
        int16_t size = 10;
        int16_t lineSpacing = 0;
        int16_t number = 0;
        int16_t source = -1;  // the number whose files it uses; -1 its own
    };

    explicit VoFontGenerator(VoEngine* engine);
    virtual ~VoFontGenerator();
    VoFontGenerator(const VoFontGenerator&) = delete;
    VoFontGenerator& operator=(const VoFontGenerator&) = delete;

    // Reads "data/texts/fonts.cfg" into list; false when it cannot be read.
    bool readFontsConfig(NArray<FontData*>& list);
    // The same from the file's text (tests use it directly).
    void parseFontsConfig(const char* text, NArray<FontData*>& list);

    // Fills the engine's font table from the font list. gameConfig (may be
    // null) gives "font.use_atlas"; atlasFormat is the engine's texture
    // format (0 "dds" pages, any other "tga" pages).
    void generate(VoConfiguration* gameConfig, int atlasFormat);

    void clear() { fonts.deleteAll(); }

    VoEngine* engine = nullptr;
    NArray<FontData*> fonts;
};
