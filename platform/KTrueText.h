// KTrueText: text drawn from a bitmap font: a ".ktext" glyph table (format at
// the top of KTrueText.cpp) with its page pictures, laid out in lines, wrapped
// between two edges, mapped onto a quad, measured. Glyph quads go to
// KRenderer through one KBatch that every font shares, under the window's
// view.
//
// Threads: readGlyphTableFile and the measuring operations may run on the
// content-loading thread; drawing is main-thread only. The encoding and the
// collected code points are process-wide, set once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KBatch;
class KGraphic;

// One glyph of the table: where it sits on its page and how it is placed
// relative to the pen (x right, y down from the line's top).
struct KTrueTextGlyph {
    uint32_t codePoint = 0;
    int16_t page = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t xOffset = 0, yOffset = 0;
    int16_t advance = 0;
};

class KTrueText {
public:
    // Called by drawWrappedF for the marked character index: the cell the
    // character occupies (for the end of the text, a zero-width cell after
    // the last character), in game units.
    using CharCallback = void (*)(int index, float x1, float y1, float x2, float y2, void* user);

    enum Align { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };

    // Limits on what a table may declare (bad data is cut, never trusted).
    static constexpr int kMaxPages = 64;
    static constexpr int kMaxGlyphs = 65536;

    KTrueText();
    ~KTrueText();
    KTrueText(const KTrueText&) = delete;
    KTrueText& operator=(const KTrueText&) = delete;

    // --- loading (any thread) ---

    // Reads the glyph table at a game path and its pages, the first at
    // firstPagePath ("<base>_0.<ext>"), the others numbered after it
    // ("<base>_1.<ext>" ...). Every fault (missing file, bad line, missing
    // page, glyph outside its page) is logged once per file and the item
    // skipped. true when at least one glyph can be drawn.
    bool readGlyphTableFile(const char* tablePath, const char* firstPagePath);
    // The table text alone (no pages are loaded; every glyph is kept as if
    // its page were large enough). Used by readGlyphTableFile and by tests.
    bool parseGlyphTable(const char* text, size_t size, const char* nameForLog);
    // Gives a page picture (ownership passes); glyphs that do not fit it are
    // dropped. Used by readGlyphTableFile and by tests.
    void setPage(int index, KGraphic* picture);
    void clear();

    // --- process-wide settings ---

    // The text encoding of every text handed to the renderer (KTextCodec
    // codes: 0 8-bit, 1 UTF-8, 2 to 4 16-bit forms, 5 32-bit).
    static void setEncoding(int encoding);
    static int getEncoding();
    // The character sets the game's texts use (UTF-8, null-terminated list):
    // recorded so that loading a font reports the characters it lacks.
    static void collectCodePoints(const char* const* sets);
    static int collectedCount();

    // Text runs drawn since start-up (tests count outline passes with it).
    static long long runsDrawn;

    // --- font metrics ---

    void setLineSpacing(float spacing) { lineSpacing = spacing; }
    float getLineSpacing() const { return lineSpacing; }
    // The table's line height (font pixels), without the line spacing.
    float getHeight() const { return static_cast<float>(lineHeight); }
    float getAscent() const { return static_cast<float>(ascent); }
    int glyphCount() const { return static_cast<int>(glyphs.size()); }
    int pageCount() const { return static_cast<int>(pages.size()); }
    const KTrueTextGlyph* findGlyph(uint32_t codePoint) const;
    bool hasGlyph(uint32_t codePoint) const { return findGlyph(codePoint) != nullptr; }
    int kerning(uint32_t first, uint32_t second) const;

    void setTextColour(float r, float g, float b, float a);
    void setTextColour(const float* rgba) { setTextColour(rgba[0], rgba[1], rgba[2], rgba[3]); }
    const float* getTextColour() const { return colour; }

    // --- measuring (any thread); encoding -1 is the current encoding ---

    // Characters of a NUL-terminated text.
    static int countCharacters(const char* text, int encoding = -1);
    // Width of the text as one line (line breaks are not followed) up to
    // maxChars characters (-1: all).
    float measure(const char* text, float spacing, int encoding = -1, int maxChars = -1) const;
    // The caret index nearest to x (0 at the left edge of the text), or -1
    // when x lies before the text or beyond width.
    int characterIndexAt(const char* text, float x, float width, float spacing, int encoding = -1) const;
    // Height of the text wrapped between two edges width apart: lines times
    // the line height (lineHeight <= 0: the font's height plus its spacing).
    float measureWrappedHeight(const char* text, float width, int align, float spacing, float lineHeight,
                               int encoding = -1) const;

    // --- drawing (main thread), in game units, top-left origin ---

    // One line with its top-left at (x, y).
    void drawLeftAligned(const char* text, int x, int y, float spacing, int encoding = -1, int maxChars = -1);
    // One line centred between x1 and x2 (x1 = x2 centres on that x).
    void drawCentredBetween(const char* text, int x1, int x2, int y, float spacing, int encoding = -1,
                            int maxChars = -1);
    // Wrapped between x1 and x2 from y; each line aligned by align.
    void drawWrapped(const char* text, int x1, int x2, int y, int align, float spacing, float lineHeight,
                     int encoding = -1, int maxChars = -1);
    // The same at fractional positions.
    void drawWrappedAt(const char* text, float x1, float x2, float y, int align, float spacing, float lineHeight,
                       int encoding = -1, int maxChars = -1);
    // The text mapped onto a quad (corners top-left, top-right, bottom-right,
    // bottom-left as x, y pairs): its box is stretched over the quad, or with
    // keepAspect scaled evenly to fit inside it; wrap wraps it at the quad's
    // width first; centred centres each line (and, with keepAspect, the box).
    void drawGlyphRun(const char* text, const float corners[8], float spacing, bool wrap, bool centred,
                      bool keepAspect, int encoding = -1);
    // Wrapped in the rectangle from (x1 + xOffset, y1 + yOffset) to x2; the
    // callback is called for the character index mark (0 to the character
    // count; -1: never), after the text is drawn.
    void drawWrappedF(const char* text, float x1, float y1, float x2, float y2, float xOffset, float yOffset,
                      float spacing, int mark, CharCallback callback, void* user, int encoding = -1);

    // Runs drawn inside a group share the renderer's batch and are drawn
    // together at the group's end (an outlined text is one draw call);
    // outside a group every run is drawn at once. Groups nest.
    void beginGroup();
    void endGroup();

private:
    struct Line {
        const char* start;    // first byte of the line
        int characters;       // characters on it
        float width;          // advances of those characters
        int breakCharacters;  // characters consumed by the break (0 or 1)
    };
    // Glyph-run mapping onto a quad: layout point (u, v) goes to the quad's
    // unit-square point (u * sx + ox, v * sy + oy).
    struct Mapping {
        const float* corners;
        float sx, sy, ox, oy;
    };

    void finishTable();
    void releasePages();
    bool parseLine(const char* line, int lineNumber);
    float advanceOf(uint32_t cp, uint32_t next, float spacing) const;
    int kerningAfter(const KTrueTextGlyph* g, uint32_t second) const;
    bool nextLine(const char*& p, float width, float spacing, int encoding, Line& line) const;
    float lineWidth(const Line& line, float spacing) const;
    float lineHeightFor(float lh) const { return lh > 0 ? lh : static_cast<float>(lineHeight) + lineSpacing; }
    bool readyToDraw(const char* text);
    void endRun();
    int emitLine(const Line& line, float x, float y, float spacing, int encoding, int limit, const Mapping* map,
                 int mark, float* markCell);
    void drawCentredOrLeft(const char* text, float x1, float x2, float y, bool centred, float spacing, int encoding,
                           int maxChars);

    std::vector<KTrueTextGlyph> glyphs;  // sorted by code point once loaded
    int16_t direct[256];                 // glyph index of code points below 256, -1 none
    std::vector<uint64_t> kerningPairs;  // (first << 32 | second), sorted
    std::vector<int16_t> kerningAmounts;
    struct KerningRun {
        uint32_t begin, end;  // the glyph's pairs in kerningPairs
    };
    std::vector<KerningRun> kerningRuns;  // by glyph index
    std::vector<KGraphic*> pages;
    int lineHeight = 0;
    int ascent = 0;
    int declaredPages = 0;
    float lineSpacing = 0;
    float colour[4] = {1, 1, 1, 1};
    std::string name;

    KBatch* batch = nullptr;  // the renderer's shared batch, from the first draw
    int groupDepth = 0;
};
