// KTrueText: the ".ktext" glyph-table reader, line layout and wrapping, and
// glyph quads through the renderer's own KBatch.
//
// The ".ktext" format (UTF-8 text, one record a line, fields separated by
// blanks; empty lines and lines starting with "#" are ignored):
//
//   ktext 1 LINEHEIGHT ASCENT PAGES
//       The header, the first record: format version 1, the line height and
//       the ascent in pixels, the number of page pictures (1 to 64).
//   g CODEPOINT PAGE X Y W H XOFFSET YOFFSET ADVANCE
//       One glyph: its code point (decimal), the page it is on, its rectangle
//       on that page (pixels, top-left origin), where that rectangle goes
//       relative to the pen (x to the right, y down from the line's top) and
//       how far the pen then moves.
//   k FIRST SECOND AMOUNT
//       Optional kerning: AMOUNT pixels added to the advance of FIRST when
//       SECOND follows it.
//
// The pages are pictures named after the first one: the reader is given
// "<base>_0.<ext>" and finds "<base>_1.<ext>" ... next to it (any format the
// picture layer reads). A file without the header is refused; every other bad
// record (unknown kind, wrong field count, numbers out of range, a glyph on a
// missing page or outside its page, a repeated code point) is skipped and
// counted in one log line per file.

#include "KTrueText.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KResourceStore.h"
#include "KSystem.h"
#include "KTextCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Turns a text glyph table and its page pictures into sorted lookup tables, then measures, wraps
// and draws text with them. Loading parses the table first, attaches the pages next and drops
// glyphs that cannot be drawn; each change to the glyph list has to be followed by a rebuild of
// the tables that hold indexes into it. Measuring and drawing share the same line breaker and the
// same advance rule, so measured sizes match what is drawn. The drawing calls put quads into one
// batch shared by all fonts, which is flushed at the end of a call or of the outermost group.
constexpr int kMaxTableBytes = 16 * 1024 * 1024;
// 262,144 pairs; further kerning lines are counted as bad lines.
constexpr int kMaxKerningPairs = 1 << 18;
constexpr int kBatchQuads = 1024;

// Relaxed access is enough for this value: it stands alone and no other data is published through
// it.
std::atomic<int> currentEncoding{0};

// One batch for every font, made at the first draw on the main thread and
// kept: a font unloaded on the loading thread then never makes or frees one.
KBatch* textBatch()
{
    static KBatch* batch = [] {
        KBatch* b = new KBatch();
        b->reserveQuads(kBatchQuads);
        return b;
    }();
    return batch;
}
// Set once textBatch has run; read by the loading thread when it frees a
// font's pages.
std::atomic<KBatch*> existingBatch{nullptr};

// Guards the collected set, which a font load reads while another thread may replace it.
std::mutex collectedMutex;
std::vector<uint32_t> collected;  // sorted, unique

// One code point from text in the encoding; returns the bytes used, 0 at the
// terminator.
int decodeChar(const char* p, int encoding, uint32_t* cp)
{
    return KTextCodec::decode(p, encoding, cp);
}

// A value outside the known encodings, such as -1, selects the process-wide one. Callers resolve
// once at the start, so a change of the setting halfway cannot split one text between two
// encodings.
int resolveEncoding(int encoding)
{
    if (encoding < 0 || encoding > KTextCodec::kUtf32)
        return currentEncoding.load(std::memory_order_relaxed);
    return encoding;
}

// Reads exactly n integers from p up to the end of the line.
bool readInts(const char* p, long* out, int n)
{
    for (int i = 0; i < n; i++) {
        char* end;
        // strtol reports overflow only through errno and does not clear it on success, so an older
        // error would look like a bad number.
        errno = 0;
        out[i] = std::strtol(p, &end, 10);
        if (end == p || errno != 0)
            return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r')
        p++;
    // Anything left but blanks refuses the line: "5 6 7" fails when two numbers are wanted.
    return *p == 0;
}

bool fits16(long v, long low, long high) { return v >= low && v <= high; }

bool readWholeFile(const char* gamePath, std::vector<char>& out)
{
    const std::string path = KSystem::resolveDataPath(gamePath);
    KResourceFile file;
    if (file.open(path.c_str()) != K_RES_OK)
        return false;
    const int64_t size = file.size();
    // A file above the limit is refused whole, before its size is used to allocate memory.
    if (size < 0 || size > kMaxTableBytes)
        return false;
    out.resize(static_cast<size_t>(size));
    size_t got = 0;
    // A short read counts as a failure. An empty file succeeds with no bytes, and it is left to
    // the parser to refuse it.
    if (size > 0 && (file.read(out.data(), out.size(), &got) != K_RES_OK || got != out.size()))
        return false;
    return true;
}

// "<base>_<n>.<ext>" from the first page's path, or an empty text when the
// path does not have that shape.
std::string pagePath(const std::string& first, int index)
{
    // The first page is taken under whatever name it was given; the naming pattern matters for the
    // later pages.
    if (index == 0)
        return first;
    const size_t dot = first.rfind('.');
    if (dot == std::string::npos || dot < 2 || first[dot - 1] != '0' || first[dot - 2] != '_')
        return std::string();
    // For "font_0.png" and index 1 the dot is at 6, so "font_" is kept, "1" is added and ".png"
    // follows.
    return first.substr(0, dot - 1) + std::to_string(index) + first.substr(dot);
}

// Bilinear point of a quad (top-left, top-right, bottom-right, bottom-left).
void quadPoint(const float* c, float s, float t, float* out)
{
    // First a point at s along the top edge and one at s along the bottom edge, then t between the
    // two. The bottom edge runs from corner 3 to corner 2, since the corners go round the quad.
    const float topX = c[0] + (c[2] - c[0]) * s, topY = c[1] + (c[3] - c[1]) * s;
    const float botX = c[6] + (c[4] - c[6]) * s, botY = c[7] + (c[5] - c[7]) * s;
    out[0] = topX + (botX - topX) * t;
    out[1] = topY + (botY - topY) * t;
}

float distance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Counts drawing calls that had a text and a font with glyphs, including those whose colour is
// fully transparent.
long long KTrueText::runsDrawn = 0;

KTrueText::KTrueText()
{
    // -1 marks a code point below 256 that has no glyph; 0 would point at the first glyph.
    std::fill(std::begin(direct), std::end(direct), static_cast<int16_t>(-1));
}

KTrueText::~KTrueText() { clear(); }

// The shared batch lets go of a page before it is freed (its quads are drawn
// first), so it never keeps a freed picture.
void KTrueText::releasePages()
{
    // Null until something has been drawn, and then no batch can be holding a page.
    KBatch* batch = existingBatch;
    for (KGraphic* p : pages) {
        if (batch && p && batch->picture() == p)
            batch->beginWithPicture(nullptr);
        delete p;
    }
    pages.clear();
}

void KTrueText::clear()
{
    releasePages();
    glyphs.clear();
    kerningPairs.clear();
    kerningAmounts.clear();
    kerningRuns.clear();
    std::fill(std::begin(direct), std::end(direct), static_cast<int16_t>(-1));
    lineHeight = ascent = declaredPages = 0;
}

// ---- process-wide settings ----

void KTrueText::setEncoding(int encoding)
{
    // An unknown value falls back to 0, which is kAnsi, so the stored setting is one the resolver
    // can return as it is.
    if (encoding < 0 || encoding > KTextCodec::kUtf32)
        encoding = 0;
    currentEncoding.store(encoding, std::memory_order_relaxed);
}

int KTrueText::getEncoding() { return currentEncoding.load(std::memory_order_relaxed); }

void KTrueText::collectCodePoints(const char* const* sets)
{
    std::vector<uint32_t> found;
    // The list of sets ends with a null pointer. A null list leaves an empty set, which replaces
    // the earlier one and so turns the check at loading off.
    for (int i = 0; sets && sets[i]; i++) {
        uint32_t cp;
        for (const char* p = sets[i]; int n = KTextCodec::decodeUtf8(p, &cp); p += n)
            if (cp >= 32 && cp != 0xFFFD)
                found.push_back(cp);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // The decoding and sorting are done before the lock is taken, so a loading thread waits for no
    // more than the move.
    std::lock_guard<std::mutex> lock(collectedMutex);
    collected = std::move(found);
}

int KTrueText::collectedCount()
{
    std::lock_guard<std::mutex> lock(collectedMutex);
    return static_cast<int>(collected.size());
}

// ---- loading ----

bool KTrueText::readGlyphTableFile(const char* tablePath, const char* firstPagePath)
{
    // Drops the old font first, so after a failed load no glyph or page of it is left to draw.
    clear();
    name = tablePath ? tablePath : "";
    std::vector<char> bytes;
    if (!tablePath || !readWholeFile(tablePath, bytes)) {
        KSystem::log("Resource: cannot read font %s", name.c_str());
        return false;
    }
    // Must come before the pages: it sets how many there are, and attaching a page checks the
    // parsed glyphs against the picture's size.
    if (!parseGlyphTable(bytes.data(), bytes.size(), tablePath))
        return false;

    const std::string first = firstPagePath ? firstPagePath : "";
    int missing = 0;
    for (int i = 0; i < declaredPages; i++) {
        const std::string gamePath = pagePath(first, i);
        KGraphic* picture = nullptr;
        std::vector<char> pictureBytes;
        if (!gamePath.empty() && readWholeFile(gamePath.c_str(), pictureBytes)) {
            picture = new KGraphic();
            if (!picture->loadImageFromMemory(pictureBytes.data(), pictureBytes.size(), gamePath.c_str())) {
                delete picture;
                picture = nullptr;
            }
        }
        if (!picture)
            missing++;
        // Called for a missing page too, so the list still gets a slot for that index. The font
        // owns the picture from here on.
        setPage(i, picture);
    }
    if (missing > 0)
        KSystem::log("Resource: font %s: %d of %d page pictures missing (first %s)", name.c_str(), missing,
                     declaredPages, first.c_str());

    // Glyphs whose page never came are dropped: they could only draw nothing.
    const size_t before = glyphs.size();
    // Glyphs with no area, such as a blank, stay even when their page is missing, because they
    // still move the pen.
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [&](const KTrueTextGlyph& g) {
                                    return g.w > 0 && g.h > 0 &&
                                           (g.page >= static_cast<int>(pages.size()) || !pages[g.page]);
                                }),
                 glyphs.end());
    // The direct table and the kerning runs hold positions in the glyph list, which have just
    // shifted.
    if (glyphs.size() != before)
        finishTable();

    std::lock_guard<std::mutex> lock(collectedMutex);
    int lacking = 0;
    // This check just logs; a font that lacks some characters still loads.
    for (uint32_t cp : collected)
        if (!findGlyph(cp))
            lacking++;
    if (lacking > 0)
        KSystem::log("Resource: font %s has no glyph for %d of the game's %d characters", name.c_str(), lacking,
                     static_cast<int>(collected.size()));
    // Missing pages alone do not fail the load, as long as any glyph is left.
    return !glyphs.empty();
}

bool KTrueText::parseGlyphTable(const char* text, size_t size, const char* nameForLog)
{
    glyphs.clear();
    kerningPairs.clear();
    kerningAmounts.clear();
    kerningRuns.clear();
    // The pages are not touched here; loading from a file clears them before it gets this far.
    lineHeight = ascent = declaredPages = 0;
    if (nameForLog)
        name = nameForLog;
    const char* shown = nameForLog ? nameForLog : "(memory)";

    bool header = false;
    int bad = 0, firstBad = 0;
    std::string line;
    size_t pos = 0;
    // Ignored lines are numbered too, so the numbers in the log match those of the file.
    for (int number = 1; text && pos < size; number++) {
        size_t end = pos;
        // The text needs no closing NUL: the size bounds the scan, and a NUL inside it ends a line
        // like a line break.
        while (end < size && text[end] != '\n' && text[end] != 0)
            end++;
        // The copy gives each line its own NUL, on which the number reader relies to stop.
        line.assign(text + pos, end - pos);
        pos = end + 1;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const char* p = line.c_str() + start;
        // The first line that is neither empty nor a comment must be the header. "ktext 1 32 25 2"
        // gives a line height of 32, an ascent of 25 and two pages.
        if (!header) {
            long h[4];
            if (std::strncmp(p, "ktext", 5) != 0 || !readInts(p + 5, h, 4) || h[0] != 1 || !fits16(h[1], 1, 4096) ||
                !fits16(h[2], 0, 4096) || !fits16(h[3], 1, kMaxPages)) {
                KSystem::log("Resource: font %s is not a glyph table (line %d)", shown, number);
                return false;
            }
            lineHeight = static_cast<int>(h[1]);
            ascent = static_cast<int>(h[2]);
            // Glyph lines are checked against this count, so it has to be known before the first
            // of them is parsed.
            declaredPages = static_cast<int>(h[3]);
            header = true;
            continue;
        }
        if (!parseLine(p, number)) {
            if (bad++ == 0)
                firstBad = number;
        }
    }
    if (!header) {
        KSystem::log("Resource: font %s is empty", shown);
        return false;
    }
    if (bad > 0)
        KSystem::log("Resource: font %s: %d bad lines skipped (first at line %d)", shown, bad, firstBad);
    // The lookups work only after this step: until then the glyphs are in file order and the
    // direct table does not describe them.
    finishTable();
    return !glyphs.empty();
}

bool KTrueText::parseLine(const char* p, int lineNumber)
{
    const char kind = p[0];
    if ((kind != 'g' && kind != 'k') || (p[1] != ' ' && p[1] != '\t'))
        return false;
    if (kind == 'k') {
        long k[3];
        // The ranges are checked on the long values, before anything is narrowed to 16 bits.
        if (!readInts(p + 1, k, 3) || !fits16(k[0], 1, 0x10FFFF) || !fits16(k[1], 1, 0x10FFFF) ||
            !fits16(k[2], -1024, 1024) || static_cast<int>(kerningPairs.size()) >= kMaxKerningPairs)
            return false;
        // With the first character in the upper half, sorting by this key puts all pairs of one
        // first character side by side. "A" then "V" becomes 65 << 32 | 86.
        kerningPairs.push_back(static_cast<uint64_t>(k[0]) << 32 | static_cast<uint64_t>(k[1]));
        kerningAmounts.push_back(static_cast<int16_t>(k[2]));
        return true;
    }
    long v[9];
    // These limits keep each value within int16_t, and the page within the declared ones. Whether
    // the rectangle lies inside its picture is checked later, when the page is attached.
    if (!readInts(p + 1, v, 9) || !fits16(v[0], 1, 0x10FFFF) || !fits16(v[1], 0, declaredPages - 1) ||
        !fits16(v[2], 0, 16384) || !fits16(v[3], 0, 16384) || !fits16(v[4], 0, 4096) || !fits16(v[5], 0, 4096) ||
        !fits16(v[6], -4096, 4096) || !fits16(v[7], -4096, 4096) || !fits16(v[8], -4096, 4096) ||
        static_cast<int>(glyphs.size()) >= kMaxGlyphs)
        return false;
    KTrueTextGlyph g;
    g.codePoint = static_cast<uint32_t>(v[0]);
    g.page = static_cast<int16_t>(v[1]);
    g.x = static_cast<int16_t>(v[2]);
    g.y = static_cast<int16_t>(v[3]);
    g.w = static_cast<int16_t>(v[4]);
    g.h = static_cast<int16_t>(v[5]);
    g.xOffset = static_cast<int16_t>(v[6]);
    g.yOffset = static_cast<int16_t>(v[7]);
    g.advance = static_cast<int16_t>(v[8]);
    glyphs.push_back(g);
    return true;
}

// Sorts the glyphs (dropping repeated code points, the first one kept) and
// the kerning pairs, and rebuilds the direct table.
void KTrueText::finishTable()
{
    // Stable, so that of several glyphs with one code point the earliest in the file comes first
    // and survives the removal of repeats.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const KTrueTextGlyph& a, const KTrueTextGlyph& b) { return a.codePoint < b.codePoint; });
    const size_t before = glyphs.size();
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const KTrueTextGlyph& a, const KTrueTextGlyph& b) { return a.codePoint == b.codePoint; }),
                 glyphs.end());
    if (glyphs.size() != before)
        KSystem::log("Resource: font %s: %d repeated glyphs skipped", name.c_str(),
                     static_cast<int>(before - glyphs.size()));
    std::fill(std::begin(direct), std::end(direct), static_cast<int16_t>(-1));
    // The list is sorted without repeats, so the loop can stop at the first code point past 255
    // and the positions stored stay below 256.
    for (size_t i = 0; i < glyphs.size() && glyphs[i].codePoint < 256; i++)
        direct[glyphs[i].codePoint] = static_cast<int16_t>(i);

    // Positions are sorted instead of the pairs, because the amounts lie in a second list that has
    // to follow the same order.
    std::vector<size_t> order(kerningPairs.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    // Stable again: a repeated pair keeps its file order, and the lookup returns the first match.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return kerningPairs[a] < kerningPairs[b]; });
    std::vector<uint64_t> pairs(order.size());
    std::vector<int16_t> amounts(order.size());
    for (size_t i = 0; i < order.size(); i++) {
        pairs[i] = kerningPairs[order[i]];
        amounts[i] = kerningAmounts[order[i]];
    }
    kerningPairs = std::move(pairs);
    kerningAmounts = std::move(amounts);

    // Each glyph's run of pairs in which it comes first, so that a lookup
    // while drawing searches a few pairs instead of the whole table.
    kerningRuns.assign(glyphs.size(), KerningRun{0, 0});
    for (size_t i = 0; i < glyphs.size() && !kerningPairs.empty(); i++) {
        const uint64_t first = static_cast<uint64_t>(glyphs[i].codePoint) << 32;
        const auto begin = std::lower_bound(kerningPairs.begin(), kerningPairs.end(), first);
        // The run ends at the smallest key of the next code point. For "A" it covers keys from 65
        // << 32 up to, but not including, 66 << 32.
        const auto end = std::lower_bound(begin, kerningPairs.end(), first + (uint64_t(1) << 32));
        kerningRuns[i] = KerningRun{static_cast<uint32_t>(begin - kerningPairs.begin()),
                                    static_cast<uint32_t>(end - kerningPairs.begin())};
    }
}

// Takes ownership of the picture in all cases, even when the index is out of range and it is
// deleted at once.
void KTrueText::setPage(int index, KGraphic* picture)
{
    if (index < 0 || index >= kMaxPages) {
        delete picture;
        return;
    }
    if (static_cast<int>(pages.size()) <= index)
        pages.resize(static_cast<size_t>(index) + 1, nullptr);
    KBatch* batch = existingBatch.load();
    // The batch must let go of the old picture before the delete below, or it would keep a pointer
    // to freed memory.
    if (batch && pages[index] && batch->picture() == pages[index])
        batch->beginWithPicture(nullptr);
    delete pages[index];
    pages[index] = picture;
    if (!picture)
        return;
    const int pw = static_cast<int>(picture->pixelWidth()), ph = static_cast<int>(picture->pixelHeight());
    const size_t before = glyphs.size();
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [&](const KTrueTextGlyph& g) {
                                    // A glyph reaching past the picture would sample outside it: x
                                    // 250 with width 10 is dropped on a page 256 pixels wide. The
                                    // sums are made in int.
                                    return g.page == index && (g.x + g.w > pw || g.y + g.h > ph);
                                }),
                 glyphs.end());
    if (glyphs.size() != before) {
        KSystem::log("Resource: font %s: %d glyphs outside page %d (%dx%d) skipped", name.c_str(),
                     static_cast<int>(before - glyphs.size()), index, pw, ph);
        // Erasing moved the glyphs behind the gap, so the tables of positions are rebuilt.
        finishTable();
    }
}

// ---- metrics ----

const KTrueTextGlyph* KTrueText::findGlyph(uint32_t cp) const
{
    // Code points below 256 are found by one array read, the others by binary search. The pointer
    // returned goes into the glyph list and is valid until that list changes.
    if (cp < 256) {
        const int i = direct[cp];
        return i >= 0 ? &glyphs[static_cast<size_t>(i)] : nullptr;
    }
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), cp,
                               [](const KTrueTextGlyph& g, uint32_t c) { return g.codePoint < c; });
    return it != glyphs.end() && it->codePoint == cp ? &*it : nullptr;
}

int KTrueText::kerning(uint32_t first, uint32_t second) const
{
    const KTrueTextGlyph* g = findGlyph(first);
    return g ? kerningAfter(g, second) : 0;
}

int KTrueText::kerningAfter(const KTrueTextGlyph* g, uint32_t second) const
{
    // Without runs, as after a clear, there is nothing to index below.
    if (kerningRuns.empty())
        return 0;
    // The glyph's position comes from pointer arithmetic, so g must point into this font's own
    // list and not at a copy.
    const KerningRun& run = kerningRuns[static_cast<size_t>(g - glyphs.data())];
    const uint64_t key = static_cast<uint64_t>(g->codePoint) << 32 | second;
    // A second character of 0, passed at the end of a text, matches nothing, because the parser
    // takes code points from 1 up.
    for (uint32_t i = run.begin; i < run.end; i++)
        if (kerningPairs[i] == key)
            return kerningAmounts[i];
    return 0;
}

void KTrueText::setTextColour(float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

// ---- measuring and layout ----

int KTrueText::countCharacters(const char* text, int encoding)
{
    if (!text)
        return 0;
    encoding = resolveEncoding(encoding);
    int count = 0;
    uint32_t cp;
    // Line breaks and characters the font lacks are counted too, so the result is a count of code
    // points, not of drawn glyphs.
    for (const char* p = text; int n = decodeChar(p, encoding, &cp); p += n)
        count++;
    return count;
}

float KTrueText::advanceOf(uint32_t cp, uint32_t next, float spacing) const
{
    const KTrueTextGlyph* g = findGlyph(cp);
    if (!g)
        return 0;  // characters the font lacks take no room
    // The spacing is added after the last character as well; callers that need the visible width
    // take one spacing off again. Two advances of 10 with spacing 2 give 24, of which 22 are
    // visible.
    return static_cast<float>(g->advance + kerningAfter(g, next)) + spacing;
}

float KTrueText::measure(const char* text, float spacing, int encoding, int maxChars) const
{
    if (!text)
        return 0;
    encoding = resolveEncoding(encoding);
    float width = 0;
    uint32_t cp, next;
    int n = decodeChar(text, encoding, &cp);
    // A negative maxChars does not reach 0 in practice and so means no limit.
    for (const char* p = text; n > 0 && maxChars != 0; maxChars--) {
        // The character after the current one is decoded ahead for its kerning, then carried over
        // so that it is not decoded twice.
        const int m = decodeChar(p + n, encoding, &next);
        if (cp != '\n' && cp != '\r')
            width += advanceOf(cp, m > 0 ? next : 0, spacing);
        p += n;
        n = m;
        cp = next;
    }
    return width;
}

// Takes the next line from p and leaves p at the start of the line after it. Returns false at the
// terminator, so a text that ends in a line break yields no empty last line. characters plus
// breakCharacters is the number of code points passed, which the callers use to keep count.
bool KTrueText::nextLine(const char*& p, float width, float spacing, int encoding, Line& line) const
{
    uint32_t cp;
    int n = decodeChar(p, encoding, &cp);
    if (n == 0)
        return false;
    line.start = p;
    line.characters = 0;
    line.width = 0;
    // The last blank of the line: where the line breaks when a word overruns.
    const char* blankEnd = nullptr;
    int blankCharacters = 0;
    float blankWidth = 0;
    while (n > 0) {
        // The line break belongs to no line: it is passed over and reported as one break
        // character.
        if (cp == '\n') {
            p += n;
            line.breakCharacters = 1;
            return true;
        }
        uint32_t next;
        const int m = decodeChar(p + n, encoding, &next);
        const float step = cp == '\r' ? 0 : advanceOf(cp, m > 0 ? next : 0, spacing);
        // A line takes at least one character however narrow the width, or the callers' loops
        // would not end. Blanks may hang over the edge. The last spacing is not counted: width 96
        // plus a step of 12 with spacing 2 reaches 106 and wraps at 100.
        if (width > 0 && line.characters > 0 && cp != ' ' && line.width + step - spacing > width) {
            if (blankEnd) {
                // Goes back to the last blank, which becomes the break. With steps of 10 and width
                // 40, "ab cd" overruns at "d": the line keeps the 2 characters "ab" and p returns
                // to "c".
                line.characters = blankCharacters;
                line.width = blankWidth;
                p = blankEnd;
                line.breakCharacters = 1;
            } else {
                // No blank to break at, so the word is split here. p already stands at the
                // character that did not fit and nothing is swallowed.
                line.breakCharacters = 0;
            }
            return true;
        }
        if (cp == ' ') {
            // Noted before the blank itself is added, so that a break here leaves it out of the
            // line's count and width.
            blankCharacters = line.characters;
            blankWidth = line.width;
            blankEnd = p + n;
        }
        line.characters++;
        line.width += step;
        p += n;
        n = m;
        cp = next;
    }
    // The text ended without a break; what was gathered is the last line.
    line.breakCharacters = 0;
    return true;
}

float KTrueText::lineWidth(const Line& line, float spacing) const
{
    // Takes off the spacing behind the last character; an empty line has none to take off.
    return line.characters > 0 ? line.width - spacing : 0;
}

float KTrueText::measureWrappedHeight(const char* text, float width, int align, float spacing, float lh,
                                      int encoding) const
{
    if (!text)
        return 0;
    encoding = resolveEncoding(encoding);
    int count = 0;
    Line line;
    // A width of 0 would switch wrapping off in the line breaker, so a width that is not positive
    // becomes 1 pixel.
    for (const char* p = text; nextLine(p, width > 0 ? width : 1, spacing, encoding, line);)
        count++;
    return static_cast<float>(count) * lineHeightFor(lh);
}

int KTrueText::characterIndexAt(const char* text, float x, float width, float spacing, int encoding) const
{
    // A point outside the range from 0 to width hits nothing and gives -1.
    if (!text || x < 0 || x > width)
        return -1;
    encoding = resolveEncoding(encoding);
    float pen = 0;
    int index = 0;
    uint32_t cp, next;
    int n = decodeChar(text, encoding, &cp);
    for (const char* p = text; n > 0; index++) {
        const int m = decodeChar(p + n, encoding, &next);
        const float step = advanceOf(cp, m > 0 ? next : 0, spacing);
        // The middle of a character decides, which suits placing a caret: with advances of 10, x =
        // 4 gives index 0 and x = 6 gives index 1. Beyond the last middle the result is the
        // character count.
        if (x < pen + step / 2)
            return index;
        pen += step;
        p += n;
        n = m;
        cp = next;
    }
    return index;
}

// ---- drawing ----

bool KTrueText::readyToDraw(const char* text)
{
    // When this returns false the callers leave at once without ending the run, as nothing was
    // queued.
    if (!text || glyphs.empty())
        return false;
    runsDrawn++;
    if (colour[3] <= 0)
        return false;
    // Stored for the page-freeing code too, which must be able to reach the batch before it
    // deletes a picture.
    batch = existingBatch = textBatch();
    return true;
}

void KTrueText::endRun()
{
    // Inside a group the quads stay queued, so several texts can share one flush.
    if (KBatch* batch = existingBatch.load(); groupDepth == 0 && batch)
        batch->flushBatch();
}

void KTrueText::beginGroup() { groupDepth++; }

void KTrueText::endGroup()
{
    // An end without a begin is ignored, and of nested groups the outermost one flushes.
    if (KBatch* batch = existingBatch.load(); groupDepth > 0 && --groupDepth == 0 && batch)
        batch->flushBatch();
}

// Glyph quads of one line from pen position (x, y); with a mapping the layout
// point (u, v) goes to the quad point (u * map.sx + map.ox, v * map.sy + map.oy)
// in the quad's unit square. Returns the characters used.
int KTrueText::emitLine(const Line& line, float x, float y, float spacing, int encoding, int limit, const Mapping* map,
                        int mark, float* markCell)
{
    const char* p = line.start;
    float pen = x;
    int used = 0;
    uint32_t cp, next;
    int n = decodeChar(p, encoding, &cp);
    // The same colour four times, once for each corner of a quad.
    const float cols[16] = {colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3],
                            colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]};
    // The line's own count stops the loop, since the text goes on after a wrapped line. A negative
    // limit means none.
    for (; used < line.characters && n > 0 && (limit < 0 || used < limit); used++) {
        const int m = decodeChar(p + n, encoding, &next);
        const KTrueTextGlyph* g = cp == '\r' ? nullptr : findGlyph(cp);
        // Must follow the same rule as the line breaker, or centred and right-aligned lines would
        // shift: a carriage return and a missing glyph take no room, and the kerning looks at the
        // next character even across a wrap.
        const float step = g ? static_cast<float>(g->advance + kerningAfter(g, m > 0 ? next : 0)) + spacing : 0;
        if (used == mark && markCell) {
            // The marked cell covers the pen's way over the character, not the glyph's rectangle,
            // so a blank has a cell as well.
            markCell[0] = pen;
            markCell[1] = pen + step;
        }
        // A glyph without area or without a page draws nothing, but the pen still moves below.
        if (g && g->w > 0 && g->h > 0 && g->page < static_cast<int>(pages.size()) && pages[g->page]) {
            float d[8];
            const float x1 = pen + g->xOffset, y1 = y + g->yOffset;
            const float x2 = x1 + g->w, y2 = y1 + g->h;
            const float box[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
            for (int i = 0; i < 4; i++) {
                if (map)
                    quadPoint(map->corners, box[i * 2] * map->sx + map->ox, box[i * 2 + 1] * map->sy + map->oy, d + i * 2);
                else
                    d[i * 2] = box[i * 2], d[i * 2 + 1] = box[i * 2 + 1];
            }
            // Named for each glyph, because neighbouring characters may lie on different pages.
            batch->beginWithPicture(pages[g->page]);
            batch->addCornerQuad(g->x, g->y, g->x + g->w, g->y + g->h, d, cols);
        }
        pen += step;
        p += n;
        n = m;
        cp = next;
    }
    // A mark just behind the last character gets a cell of no width at the final pen position.
    if (mark == line.characters && markCell) {
        markCell[0] = markCell[1] = pen;
    }
    return used;
}

void KTrueText::drawLeftAligned(const char* text, int x, int y, float spacing, int encoding, int maxChars)
{
    drawCentredOrLeft(text, static_cast<float>(x), static_cast<float>(x), static_cast<float>(y), false, spacing,
                      encoding, maxChars);
}

void KTrueText::drawCentredBetween(const char* text, int x1, int x2, int y, float spacing, int encoding, int maxChars)
{
    drawCentredOrLeft(text, static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y), true, spacing,
                      encoding, maxChars);
}

void KTrueText::drawCentredOrLeft(const char* text, float x1, float x2, float y, bool centred, float spacing,
                                  int encoding, int maxChars)
{
    if (!readyToDraw(text))
        return;
    encoding = resolveEncoding(encoding);
    // One line: a line break is drawn as nothing, never followed.
    Line line{text, countCharacters(text, encoding), 0, 0};
    if (maxChars >= 0)
        line.characters = std::min(line.characters, maxChars);
    float x = x1;
    // The measured width holds one spacing too many, so it is added back. Between 0 and 100, a
    // width of 44 with spacing 4 starts at (100 - 44 + 4) / 2 = 30. Rounding down keeps the text
    // on whole pixels.
    if (centred)
        x = std::floor((x1 + x2 - measure(text, spacing, encoding, line.characters) + spacing) / 2);
    emitLine(line, x, y, spacing, encoding, -1, nullptr, -1, nullptr);
    endRun();
}

void KTrueText::drawWrapped(const char* text, int x1, int x2, int y, int align, float spacing, float lh, int encoding,
                            int maxChars)
{
    drawWrappedAt(text, static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y), align, spacing, lh,
                  encoding, maxChars);
}

void KTrueText::drawWrappedAt(const char* text, float x1, float x2, float y, int align, float spacing, float lh,
                              int encoding, int maxChars)
{
    if (!readyToDraw(text))
        return;
    encoding = resolveEncoding(encoding);
    // At least 1, because the line breaker reads 0 as no wrapping.
    const float width = std::max(x2 - x1, 1.0f);
    const float step = lineHeightFor(lh);
    int remaining = maxChars;
    Line line;
    for (const char* p = text; remaining != 0 && nextLine(p, width, spacing, encoding, line); y += step) {
        const float w = lineWidth(line, spacing);
        float x = x1;
        if (align == kAlignCentre)
            x = x1 + (width - w) / 2;
        else if (align == kAlignRight)
            x = x2 - w;
        const int used = emitLine(line, x, y, spacing, encoding, remaining, nullptr, -1, nullptr);
        // The break uses up one of the allowed characters: with a limit of 5, "ab" and its blank
        // leave 2 for the next line. Stopping at 0 matters, as a negative rest would mean no limit
        // and draw everything.
        if (remaining > 0)
            remaining = std::max(0, remaining - used - line.breakCharacters);
    }
    endRun();
}

void KTrueText::drawGlyphRun(const char* text, const float corners[8], float spacing, bool wrap, bool centred,
                             bool keepAspect, int encoding)
{
    if (!corners || !readyToDraw(text))
        return;
    encoding = resolveEncoding(encoding);
    // Opposite edges may differ in length in a skewed quad, so their average serves as its width
    // and height.
    const float quadW = (distance(corners[0], corners[1], corners[2], corners[3]) +
                         distance(corners[6], corners[7], corners[4], corners[5])) / 2;
    const float quadH = (distance(corners[0], corners[1], corners[6], corners[7]) +
                         distance(corners[2], corners[3], corners[4], corners[5])) / 2;
    // 0 switches wrapping off; line breaks in the text still start new lines.
    const float wrapWidth = wrap ? std::max(quadW, 1.0f) : 0;
    const float step = lineHeightFor(0);
    // The text's own box first, then each line mapped into the quad.
    float boxW = 0;
    int count = 0;
    Line line;
    // The scale depends on the widest line and the line count, so all lines are broken once before
    // any is drawn. The second pass uses the same arguments and gets the same lines.
    for (const char* p = text; nextLine(p, wrapWidth, spacing, encoding, line); count++)
        boxW = std::max(boxW, lineWidth(line, spacing));
    const float boxH = static_cast<float>(count) * step;
    // Keeps the divisions below from dividing by 0. The run was already begun, so it is ended here
    // too.
    if (count == 0 || boxW <= 0 || boxH <= 0 || quadW <= 0 || quadH <= 0) {
        endRun();
        return;
    }
    // Stretches the text's box over the whole quad, whatever its proportions.
    Mapping map{corners, 1 / boxW, 1 / boxH, 0, 0};
    if (keepAspect) {
        // The smaller scale fits both ways. A box of 200 by 50 in a quad of 100 by 100 gives k =
        // 0.5 and fills the full width but a quarter of the height; when centred, oy is then
        // 0.375.
        const float k = std::min(quadW / boxW, quadH / boxH);
        map.sx = k / quadW;
        map.sy = k / quadH;
        if (centred) {
            map.ox = (1 - boxW * map.sx) / 2;
            map.oy = (1 - boxH * map.sy) / 2;
        }
    }
    float y = 0;
    for (const char* p = text; nextLine(p, wrapWidth, spacing, encoding, line); y += step) {
        // Lines are centred within the widest line; the mapping's offsets then centre the whole
        // block.
        const float x = centred ? (boxW - lineWidth(line, spacing)) / 2 : 0;
        emitLine(line, x, y, spacing, encoding, -1, &map, -1, nullptr);
    }
    endRun();
}

void KTrueText::drawWrappedF(const char* text, float x1, float y1, float x2, float y2, float xOffset, float yOffset,
                             float spacing, int mark, CharCallback callback, void* user, int encoding)
{
    if (!readyToDraw(text))
        return;
    encoding = resolveEncoding(encoding);
    const float left = x1 + xOffset;
    // The horizontal offset moves the left edge while x2 stays, so it also narrows the room for
    // wrapping.
    const float width = std::max(x2 - left, 1.0f);
    const float step = lineHeightFor(0);
    float y = y1 + yOffset;
    int index = 0;
    bool marked = false;
    float cell[4] = {};
    Line line;
    for (const char* p = text; nextLine(p, width, spacing, encoding, line); y += step) {
        // index is the position in the whole text at which this line starts, so local is the mark
        // counted from the line's first character.
        const int local = mark - index;
        float span[2];
        const bool here = !marked && local >= 0 && local <= line.characters;
        emitLine(line, left, y, spacing, encoding, -1, nullptr, here ? local : -1, here ? span : nullptr);
        // The end of a line that wraps inside a word is the next line's start.
        uint32_t rest;
        // p is already past this line, so reading the terminator there, with no break swallowed,
        // means that the text ends with it.
        const bool last = decodeChar(p, encoding, &rest) == 0 && line.breakCharacters == 0;
        // If a word splits after 5 characters, mark 5 fits the end of this line and the start of
        // the next. It is refused here and taken there with local 0.
        if (here && (local < line.characters || line.breakCharacters == 1 || last)) {
            cell[0] = span[0], cell[1] = y, cell[2] = span[1], cell[3] = y + static_cast<float>(lineHeight);
            marked = true;
        }
        // Counting the swallowed break keeps index in step with the text's own character numbers.
        index += line.characters + line.breakCharacters;
    }
    if (!marked && mark == index) {
        // An empty text, or a caret after a final line break: the start of
        // the line below the last one.
        cell[0] = cell[2] = left, cell[1] = y, cell[3] = y + static_cast<float>(lineHeight);
        marked = true;
    }
    endRun();
    // Called after the run has ended, with the cell's left, top, right and bottom. A negative
    // mark, or one beyond the end of the text, matches no line and gives no call.
    if (marked && callback)
        callback(mark, cell[0], cell[1], cell[2], cell[3], user);
}
