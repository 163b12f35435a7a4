// libFuzzer target: the ".ktext" glyph-table reader and the text layout over
// arbitrary bytes (in every encoding, wrapped and measured), and the font
// list parser, with the readers' limits checked as it goes.

#include "KTextCodec.h"
#include "KTrueText.h"
#include "VoEngine.h"
#include "VoFontGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

VoEngine& engine()
{
    static VoEngine* e = new VoEngine();
    return *e;
}

// A font whose table is a fixed good one, for laying out fuzzed text.
KTrueText& sample()
{
    static KTrueText* font = [] {
        auto* f = new KTrueText();
        const char* table = "ktext 1 8 6 1\ng 65 0 0 0 4 6 0 1 5\ng 32 0 0 0 0 0 0 0 3\ng 233 0 8 0 2 2 1 0 4\n"
                            "g 8364 0 10 0 2 2 0 0 4\nk 65 65 -1\n";
        f->parseGlyphTable(table, std::strlen(table), "sample");
        return f;
    }();
    return *font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KTrueText font;
    font.parseGlyphTable(reinterpret_cast<const char*>(data), size, "fuzz");
    check(font.glyphCount() <= KTrueText::kMaxGlyphs);
    for (uint32_t cp : {32u, 65u, 233u, 8364u})
        if (const KTrueTextGlyph* g = font.findGlyph(cp))
            check(g->codePoint == cp && g->w >= 0 && g->h >= 0);

    // The bytes as text in whole 32-bit units, terminated for the widest unit
    // (texts in a wide encoding always come that way).
    std::string text(reinterpret_cast<const char*>(data), size);
    text.append((4 - text.size() % 4) % 4 + 4, '\0');
    for (int enc = KTextCodec::kAnsi; enc <= KTextCodec::kUtf32; enc++) {
        const int count = KTrueText::countCharacters(text.c_str(), enc);
        check(count >= 0 && static_cast<size_t>(count) <= size);
        const float w = sample().measure(text.c_str(), 1, enc);
        check(std::isfinite(w) && w >= 0);
        const float h = sample().measureWrappedHeight(text.c_str(), 12, 0, 0, 0, enc);
        check(std::isfinite(h) && h >= 0 && h <= 8.0f * static_cast<float>(count + 1));
        const int index = sample().characterIndexAt(text.c_str(), 7, 100, 0, enc);
        check(index >= -1 && index <= count);
    }

    VoFontGenerator generator(&engine());
    generator.parseFontsConfig(text.c_str(), generator.fonts);
    for (const VoFontGenerator::FontData* f : generator.fonts)
        check(f->number >= 1 && f->name != nullptr);
    return 0;
}
