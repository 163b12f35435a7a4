// The skeleton atlas reader: pages apart by blank lines, page keys, then
// regions with indented keys; unknown keys are ignored, a line that fits no
// form fails the file with its line number. Also the file hooks.

#include "KSkeletonAtlas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads a text atlas into pages and regions and supplies the replaceable file, memory and texture
// functions used along the way. load fetches the text through the hooks, hands it to parse and
// releases it. parse walks the lines with two flags, one for "a page name comes next" and one for
// "a region is open", which decide how each line is understood. Textures are requested only after
// the whole text has been accepted, and the texture coordinates are then computed from the page
// sizes. Set the hooks before loading, and set the two memory hooks as a pair.
void (*KSkeletonHooks::createPageTexture)(KSkeletonAtlasPage* page, const char* path) = nullptr;
char* (*KSkeletonHooks::readFile)(const char* path, int* length) = nullptr;
void* (*KSkeletonHooks::allocateHook)(size_t size) = nullptr;
void (*KSkeletonHooks::freeHook)(void* block) = nullptr;

void* KSkeletonHooks::allocate(size_t size)
{
    // A block from here must go back through release, which chooses its counterpart by freeHook
    // alone. Changing the hooks while blocks are outstanding would free memory with the wrong
    // function.
    return allocateHook ? allocateHook(size) : std::malloc(size);
}

void KSkeletonHooks::release(void* block)
{
    if (!block)
        return;
    if (freeHook)
        freeHook(block);
    else
        std::free(block);
}

char* KSkeletonHooks::readWholeFile(const char* path, int* length)
{
    if (length)
        *length = 0;
    if (!path)
        return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // The limit leaves room for the terminator: the largest size accepted is 2147483646, so size +
    // 1 still fits in an int.
    if (size < 0 || size > 0x7fffffffL - 1) {
        std::fclose(f);
        return nullptr;
    }
    char* block = static_cast<char*>(allocate(static_cast<size_t>(size) + 1));
    // An empty file succeeds: it gives a one-byte block holding just the terminator, with length
    // 0.
    const bool ok = block && std::fread(block, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    std::fclose(f);
    if (!ok) {
        release(block);
        return nullptr;
    }
    // The terminator is not counted in *length; it lets callers treat the block as a C string.
    block[size] = 0;
    if (length)
        *length = static_cast<int>(size);
    return block;
}

char* KSkeletonHooks::read(const char* path, int* length)
{
    // A hook that returns null falls through to the plain file read, so it can serve some paths
    // and leave the rest. Its blocks end up in release, so they must come from a matching
    // allocator.
    if (readFile)
        if (char* block = readFile(path, length))
            return block;
    return readWholeFile(path, length);
}

namespace {

struct Line {
    const char* start;
    size_t length;
};

std::string trim(const char* s, size_t n)
{
    size_t a = 0, b = n;
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    // The carriage return is dropped at the end only, which is where files with CRLF line ends
    // leave it.
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        b--;
    return std::string(s + a, b - a);
}

// Up to max comma-separated integers; the count read, -1 when a part is not
// a whole number.
int readInts(const std::string& value, int* out, int max)
{
    int n = 0;
    const char* p = value.c_str();
    while (*p) {
        while (*p == ' ')
            p++;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // end == p means no digits were found. The n >= max test refuses surplus numbers instead
        // of dropping them: "1,2,3" with max 2 gives -1, while "12, 34" gives 2. An empty value
        // gives 0, which callers reject by comparing with the count they need.
        if (end == p || n >= max)
            return -1;
        out[n++] = static_cast<int>(v);
        p = end;
        while (*p == ' ')
            p++;
        if (*p == ',')
            p++;
        else if (*p)
            return -1;
    }
    return n;
}

struct Reader {
    const char* name;
    std::string* error;
    int lineNumber = 0;

    // Returns false so that a key reader can report and leave in one statement; parse adds ",
    // nullptr" to do the same. Longer messages are cut to the buffer.
    bool fail(const char* what)
    {
        if (error) {
            char buffer[512];
            std::snprintf(buffer, sizeof(buffer), "%s:%d: %s", name ? name : "atlas", lineNumber, what);
            *error = buffer;
        }
        return false;
    }
};

// The keys whose values are number pairs, with where they go.
struct RegionPairKey {
    const char* key;
    int KSkeletonAtlasRegion::*first;
    int KSkeletonAtlasRegion::*second;
};
// Pointers to members let one loop store all these pairs; another key of this form needs just a
// new row.
const RegionPairKey kRegionPairs[] = {
    {"xy", &KSkeletonAtlasRegion::x, &KSkeletonAtlasRegion::y},
    {"size", &KSkeletonAtlasRegion::width, &KSkeletonAtlasRegion::height},
    {"orig", &KSkeletonAtlasRegion::originalWidth, &KSkeletonAtlasRegion::originalHeight},
    {"offset", &KSkeletonAtlasRegion::offsetX, &KSkeletonAtlasRegion::offsetY},
};

bool readRegionKey(Reader& r, KSkeletonAtlasRegion& region, const std::string& key, const std::string& value)
{
    if (key == "rotate") {
        region.rotate = value == "true" || value == "90" || value == "270";
        return true;
    }
    if (key == "index") {
        int v = 0;
        if (readInts(value, &v, 1) != 1)
            return r.fail("index is not a number");
        region.index = v;
        return true;
    }
    for (const RegionPairKey& row : kRegionPairs) {
        if (key != row.key)
            continue;
        int v[2];
        // The numbers go into a local array first, so a malformed pair leaves the region's fields
        // untouched.
        if (readInts(value, v, 2) != 2)
            return r.fail("expected two whole numbers");
        region.*row.first = v[0];
        region.*row.second = v[1];
        return true;
    }
    return true;  // unknown keys are ignored
}

bool readPageKey(Reader& r, KSkeletonAtlasPage& page, const std::string& key, const std::string& value)
{
    if (key == "size") {
        int v[2];
        if (readInts(value, v, 2) != 2)
            return r.fail("expected two whole numbers");
        page.sizeWidth = v[0];
        page.sizeHeight = v[1];
    } else if (key == "filter") {
        // Only the start of the value counts: "Nearest,Nearest" turns smoothing off and
        // "Linear,Nearest" leaves it on.
        page.smooth = value.rfind("Nearest", 0) != 0;
    } else if (key == "repeat") {
        page.repeat = value != "none";
    }
    return true;
}

// May run several times on one region: the coordinates are recomputed from x, y and the sizes, and
// the original size is filled in only while both its parts are 0.
void finishRegion(KSkeletonAtlasRegion& region)
{
    const KSkeletonAtlasPage* page = region.page;
    // The size written in the atlas wins over the page's own width and height. When neither is
    // known the function leaves the region alone, and a later call can complete it.
    const int pw = page->sizeWidth > 0 ? page->sizeWidth : page->width;
    const int ph = page->sizeHeight > 0 ? page->sizeHeight : page->height;
    if (pw <= 0 || ph <= 0)
        return;
    // Width and height describe the upright picture, so a rotated region covers them swapped on
    // the page. A 64 by 32 region rotated at (10, 20) on a 256 by 128 page covers 32 by 64, giving
    // u2 = 42/256 and v2 = 84/128.
    const int w = region.rotate ? region.height : region.width;
    const int h = region.rotate ? region.width : region.height;
    region.u = float(region.x) / float(pw);
    region.v = float(region.y) / float(ph);
    region.u2 = float(region.x + w) / float(pw);
    region.v2 = float(region.y + h) / float(ph);
    if (region.originalWidth == 0 && region.originalHeight == 0) {
        region.originalWidth = region.width;
        region.originalHeight = region.height;
    }
}

}  // namespace

KSkeletonAtlas* KSkeletonAtlas::parse(const char* text, size_t length, const char* folder, const char* name,
                                      std::string* error)
{
    if (error)
        error->clear();
    Reader r{name, error};
    // Held by a unique_ptr so that each early return below frees the partly built atlas.
    std::unique_ptr<KSkeletonAtlas> atlas(new KSkeletonAtlas());
    KSkeletonAtlasPage* page = nullptr;
    bool haveRegion = false;
    bool pageEnded = true;  // the next non-blank line names a page
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        // The scan is bounded by length, so the text needs no terminator and the last line needs
        // no newline.
        while (end < length && text[end] != '\n')
            end++;
        const char* line = text + pos;
        const size_t n = end - pos;
        pos = end + 1;
        // Blank lines count too, which keeps the number in an error message equal to the one an
        // editor shows.
        r.lineNumber++;
        const std::string content = trim(line, n);
        if (content.empty()) {
            pageEnded = true;
            continue;
        }
        // Indentation is read from the raw line, since content has already been trimmed. It is
        // what separates a region's keys from a page's.
        const bool indented = line[0] == ' ' || line[0] == '\t';
        const size_t colon = content.find(':');
        if (pageEnded) {
            if (indented || colon != std::string::npos)
                return r.fail("expected a page picture"), nullptr;
            atlas->pages.emplace_back(new KSkeletonAtlasPage());
            // Each page is allocated separately, so this pointer and the ones kept in regions stay
            // valid when the page list grows.
            page = atlas->pages.back().get();
            page->name = std::string(folder ? folder : "") + content;
            // The last region of the previous page is not finished here; the pass over all regions
            // at the end covers it.
            haveRegion = false;
            pageEnded = false;
            continue;
        }
        if (colon == std::string::npos) {
            if (indented)
                return r.fail("expected key: value"), nullptr;
            if (haveRegion)
                finishRegion(atlas->regions.back());
            KSkeletonAtlasRegion region;
            region.name = content;
            region.page = page;
            // The vector may move its elements as it grows, so the open region is reached through
            // regions.back() and never through a kept pointer.
            atlas->regions.push_back(region);
            haveRegion = true;
            continue;
        }
        const std::string key = trim(content.data(), colon);
        const std::string value = trim(content.data() + colon + 1, content.size() - colon - 1);
        if (!haveRegion) {
            if (indented)
                return r.fail("region key before any region"), nullptr;
            if (!readPageKey(r, *page, key, value))
                return nullptr;
            continue;
        }
        if (!indented)
            return r.fail("page key after its regions"), nullptr;
        if (!readRegionKey(r, atlas->regions.back(), key, value))
            return nullptr;
    }
    if (haveRegion)
        finishRegion(atlas->regions.back());
    // The picture is asked for once its keys are known; regions read their
    // page's size afterwards, so coordinates are set again now.
    for (auto& p : atlas->pages)
        if (KSkeletonHooks::createPageTexture)
            KSkeletonHooks::createPageTexture(p.get(), p->name.c_str());
    // Text with no pages also gets this far and gives an empty atlas, not null.
    for (KSkeletonAtlasRegion& region : atlas->regions)
        finishRegion(region);
    return atlas.release();
}

KSkeletonAtlas* KSkeletonAtlas::load(const char* path, std::string* error)
{
    if (error)
        error->clear();
    int length = 0;
    char* text = KSkeletonHooks::read(path, &length);
    // The error text stays empty here, so a caller can tell an unreadable file from a malformed
    // one, which carries a message.
    if (!text)
        return nullptr;
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    // The slash is kept because parse simply joins folder and picture name: "ui/hero.atlas" gives
    // "ui/", and a bare "hero.atlas" gives an empty prefix.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    KSkeletonAtlas* atlas = parse(text, static_cast<size_t>(length), folder.c_str(), path, error);
    KSkeletonHooks::release(text);
    return atlas;
}

const KSkeletonAtlasRegion* KSkeletonAtlas::findRegion(const std::string& regionName) const
{
    // A linear search with exact case: of several regions with the same name, the first in the
    // file is returned. The pointer refers into the atlas and lasts only as long as its region
    // list is unchanged.
    for (const KSkeletonAtlasRegion& region : regions)
        if (region.name == regionName)
            return &region;
    return nullptr;
}
