// The font list reader and the registration of the numbered fonts.
//
// A line of fonts.cfg is empty, a comment (";"), an alias ("=" and the digits
// of an earlier or later font number) or a font: a name, optionally "=" and a
// size, optionally "/" and a line spacing, in either order. Font numbers
// count from 1 over the font lines and valid aliases.

#include "VoFontGenerator.h"

#include "KSystem.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoResourceManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kFontFolder = "data/texts";
constexpr int kMaxFontNumber = 32767;  // numbers are 16-bit

bool allDigits(const char* begin, const char* end)
{
    if (begin >= end)
        return false;
    for (const char* p = begin; p < end; p++)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Digits already checked; saturates instead of wrapping.
int digitsValue(const char* begin, const char* end)
{
    long long v = 0;
    for (const char* p = begin; p < end && v <= kMaxFontNumber; p++)
        v = v * 10 + (*p - '0');
    return v > kMaxFontNumber ? kMaxFontNumber + 1 : static_cast<int>(v);
}

}  // namespace

VoFontGenerator::VoFontGenerator(VoEngine* owner) : engine(owner) {}

VoFontGenerator::~VoFontGenerator() { fonts.deleteAll(); }

bool VoFontGenerator::readFontsConfig(NArray<FontData*>& list)
{
    char path[256];
    std::snprintf(path, sizeof(path), "%s/fonts.cfg", kFontFolder);
    NFileBuffer file;
    if (!file.read(path))
        return false;
    parseFontsConfig(file.data, list);
    return true;
}

void VoFontGenerator::parseFontsConfig(const char* text, NArray<FontData*>& list)
{
    NArray<MapedFont*> aliases;
    NLineReader reader;
    reader.setText(text);
    int number = 1;
    while (reader.readLine()) {
        const char* line = reader.line;
        const char* end = line + std::strlen(line);
        if (line == end || line[0] == ';')
            continue;
        if (line[0] == '=') {
            if (!allDigits(line + 1, end))
                continue;
            if (number <= kMaxFontNumber)
                aliases.append(new MapedFont{static_cast<int16_t>(number), digitsValue(line + 1, end)});
            number++;
            continue;
        }
        // Size and spacing may come in either order: each part runs to the
        // other's marker when that marker follows it.
        const char* equals = std::strchr(line, '=');
        const char* slash = std::strchr(line, '/');
        const char* nameEnd = equals && (!slash || equals < slash) ? equals : slash ? slash : end;
        const char* sizeEnd = equals && slash && slash > equals ? slash : end;
        FontData* font = new FontData();
        // Clamped to 16 bits rather than wrapped: 70000 must not become 4464.
        const int spacing = slash ? parseInt(slash + 1) : 0;
        font->lineSpacing = static_cast<int16_t>(spacing < -32768 ? -32768 : spacing > 32767 ? 32767 : spacing);
        if (equals && allDigits(equals + 1, sizeEnd)) {
            const int size = digitsValue(equals + 1, sizeEnd);
            font->size = static_cast<int16_t>(size > kMaxFontNumber ? kMaxFontNumber : size);
        }
        const std::string name(line, nameEnd);
        font->name = engine ? engine->intern(name.c_str()) : nullptr;
        font->number = static_cast<int16_t>(number <= kMaxFontNumber ? number : kMaxFontNumber);
        if (number <= kMaxFontNumber)
            list.append(font);
        else
            delete font;
        number++;
    }

    // Aliases in file order; a copy made for one alias can be the target of a
    // later one. A copy keeps the files of the record it copies, so an alias
    // of an alias still finds real files.
    for (const MapedFont* alias : aliases) {
        const int existing = list.count;
        for (int i = 0; i < existing; i++) {
            const FontData* target = list[i];
            if (target->number != alias->target)
                continue;
            FontData* copy = new FontData(*target);
            copy->number = alias->number;
            copy->source = target->source >= 0 ? target->source : target->number;
            list.append(copy);
        }
    }
    aliases.deleteAll();
}

void VoFontGenerator::generate(VoConfiguration* gameConfig, int atlasFormat)
{
    if (!engine || !engine->resources)
        return;
    const uint8_t usesAtlas = (gameConfig ? gameConfig->getInt("font.use_atlas", 1) : 1) != 0 ? 1 : 0;
    fonts.deleteAll();
    if (!readFontsConfig(fonts))
        KSystem::log("Resource: no font list %s/fonts.cfg", kFontFolder);
    const char* pageFormat = atlasFormat == 0 ? "dds" : "tga";
    for (const FontData* record : fonts) {
        const int files = record->source >= 0 ? record->source : record->number;
        char path[256];
        std::snprintf(path, sizeof(path), "%s/font_%d.ktext", kFontFolder, files);
        VoFont* font = engine->resources->getFont(path);
        if (!font)
            continue;
        std::snprintf(path, sizeof(path), "%s/font_%d_0.%s", kFontFolder, files, pageFormat);
        font->pagePicture = engine->intern(path);
        font->size = record->size;
        font->fontName = record->name;
        font->lineSpacing = record->lineSpacing;
        font->usesAtlas = usesAtlas;
        engine->fonts.setAt(record->number, font);
    }
}
