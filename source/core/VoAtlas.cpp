// Atlas descriptions (".map" files), their page textures, and the atlas
// texture resource with its trimmed mapping onto the packed rectangle.

#include "VoAtlas.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KSystem.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
struct FormatRow {
    const char* name;   // as written in a ".map" "format" line
    const char* extension;
    int code;
};
const FormatRow kFormats[] = {
    {"dds", "dds", kAtlasDds}, {"pvr", "pvr", kAtlasPvr}, {"png", "png", kAtlasPng},
    {"pkm", "pkm", kAtlasPkm}, {"tga", "tga", kAtlasTga}, {"jpg", "jpg", kAtlasJpg},
};

// Up to n integers separated by commas in [text, end); missing ones are 0.
// Each is read by the engine's integer reader, so a blank in front of a
// number reads as 0, as the packer never writes one.
void readNumbers(const char* text, const char* end, int* out, int n)
{
    for (int i = 0; i < n; i++) {
        out[i] = 0;
        if (!text || text >= end)
            continue;
        out[i] = parseInt(text);
        const char* comma = static_cast<const char*>(std::memchr(text, ',', static_cast<size_t>(end - text)));
        text = comma ? comma + 1 : end;
    }
}

float clampTo(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}
}  // namespace

// ---- VoAtlas ----

VoAtlas::VoAtlas(VoEngine* owner, const char* atlasName) : name(atlasName), engine(owner)
{
    regions.setGrowBy(100);
    pages.setGrowBy(4);
}

VoAtlas::~VoAtlas()
{
    // Page textures are resources: the manager keeps them.
    delete[] pageFormats;
}

const char* VoAtlas::formatExtension(int code)
{
    for (const FormatRow& f : kFormats)
        if (f.code == code)
            return f.extension;
    // An unknown format names a file that is never found.
    return "";
}

int VoAtlas::formatCode(const char* text, int length)
{
    for (const FormatRow& f : kFormats)
        if (static_cast<int>(std::strlen(f.name)) == length && std::strncmp(f.name, text, length) == 0)
            return f.code;
    return -1;
}

bool VoAtlas::loadDescription(const char* path)
{
    NFileBuffer file;
    if (!file.read(path))
        return false;
    parseDescription(file.data);
    if (!engine || !engine->resources)
        return true;
    char pagePath[512];
    for (int i = 1; i <= pageCount; i++) {
        std::snprintf(pagePath, sizeof(pagePath), "data/atlas/%s_%.2d.%s", name ? name : "", i,
                      formatExtension(pageFormats[i - 1]));
        pages.append(engine->resources->getTexture(pagePath, false));
    }
    return true;
}

void VoAtlas::parseDescription(const char* text)
{
    NLineReader lines;
    lines.setText(text);
    while (lines.readLine()) {
        char* eq = std::strchr(lines.line, '=');
        if (!eq)
            continue;
        *eq = 0;
        const char* key = lines.line;
        const char* value = eq + 1;
        if (std::strcmp(key, "pages") == 0) {
            const int n = parseInt(value);
            delete[] pageFormats;
            pageFormats = nullptr;
            pageCount = 0;
            if (n > kMaxPages) {
                KSystem::log("Resource: atlas %s declares %d pages", name ? name : "", n);
                continue;
            }
            if (n > 0) {
                pageCount = n;
                pageFormats = new int[n]();  // every page "dds" until a format line
            }
        } else if (std::strcmp(key, "scale") == 0) {
            const float s = parseFloat(value);
            // A scale of 0 or less would throw the margins to infinity.
            if (s > 0)
                scale = s;
            else
                KSystem::log("Resource: atlas %s has a bad scale %s", name ? name : "", value);
        } else if (std::strcmp(key, "format") == 0) {
            // Only the pages declared so far take a format.
            const char* p = value;
            for (int i = 0; i < pageCount && *p; i++) {
                const char* comma = std::strchr(p, ',');
                const int length = comma ? static_cast<int>(comma - p) : static_cast<int>(std::strlen(p));
                pageFormats[i] = formatCode(p, length);
                if (pageFormats[i] < 0)
                    KSystem::log("Resource: atlas %s has an unknown page format %.*s", name ? name : "", length, p);
                p = comma ? comma + 1 : p + length;
            }
        } else {
            readRegion(key, value);
        }
    }
}

void VoAtlas::readRegion(const char* key, const char* value)
{
    const char* end = value + std::strlen(value);
    const char* colon = std::strchr(value, ':');
    int box[5];  // x, y, w, h, page
    int margins[4] = {};  // left, top, right, bottom
    readNumbers(value, colon ? colon : end, box, 5);
    if (colon)
        readNumbers(colon + 1, end, margins, 4);
    // Sizes and margins that no packer writes: the region would map the
    // page backwards or by nothing.
    if (box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0 || margins[0] < 0 || margins[1] < 0 ||
        margins[2] < 0 || margins[3] < 0 ||
        static_cast<long long>(box[2]) + margins[0] + margins[2] > INT_MAX ||
        static_cast<long long>(box[3]) + margins[1] + margins[3] > INT_MAX) {
        // The last two: a full size past the int range (numbers saturate).
        KSystem::log("Resource: atlas %s has a bad region %s", name ? name : "", key);
        return;
    }
    VoAtlasTextureInfo* info = regionPool.produce();
    info->name = engine ? engine->intern(key) : nullptr;
    info->x = box[0];
    info->y = box[1];
    info->page = box[4];
    info->leftMargin = margins[0];
    info->topMargin = margins[1];
    info->rightMargin = margins[2];
    info->bottomMargin = margins[3];
    info->fullWidth = box[2] + margins[0] + margins[2];
    info->fullHeight = box[3] + margins[1] + margins[3];
    info->atlas = this;
    regions.append(info);
}

// ---- VoAtlasTexture ----

void VoAtlasTexture::load(VoResourceManager* manager)
{
    // A reload of a loaded region must not hold its page twice.
    unload(manager);
    VoEngine* engine = manager ? manager->engine : nullptr;
    VoAtlasTextureInfo* info = engine ? engine->findAtlasTextureInfo(name) : nullptr;
    if (!info || !info->atlas)
        return;
    VoAtlas* atlas = info->atlas;
    // The description reader takes any page number; one outside the atlas
    // would index past the page list.
    if (info->page < 1 || info->page > atlas->pages.count) {
        if (!info->pageReported)
            KSystem::log("Resource: region %s names page %d of atlas %s, which has %d", name, info->page,
                         atlas->name ? atlas->name : "", atlas->pages.count);
        info->pageReported = true;
        return;
    }
    pageTexture = atlas->pages[info->page - 1];
    manager->acquire(pageTexture);
    region = info;
    picture = pageTexture->picture;
    regionX = static_cast<float>(info->x);
    regionY = static_cast<float>(info->y);
    width = static_cast<float>(info->fullWidth);
    height = static_cast<float>(info->fullHeight);
}

void VoAtlasTexture::unload(VoResourceManager* manager)
{
    if (pageTexture && manager)
        manager->release(pageTexture);
    pageTexture = nullptr;
    region = nullptr;
    picture = nullptr;
    regionX = regionY = 0;
    width = height = 0;
}

bool VoAtlasTexture::mapTrimmed(const VoAtlasTextureInfo& r, float p[8], float q[8])
{
    // Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left;
    // p[2i], p[2i+1] are corner i's x and y.
    const float L = static_cast<float>(r.leftMargin), T = static_cast<float>(r.topMargin);
    const float R = static_cast<float>(r.rightMargin), B = static_cast<float>(r.bottomMargin);
    const float W = static_cast<float>(r.fullWidth), H = static_cast<float>(r.fullHeight);
    if (L != 0 || T != 0 || R != 0 || B != 0) {
        // Wholly inside a cut margin: nothing to draw.
        if ((p[2] < L && p[4] < L) || (p[0] > W - R && p[6] > W - R) || (p[5] < T && p[7] < T) ||
            (p[1] > H - B && p[3] > H - B))
            return false;
        const float s = r.atlas && r.atlas->scale > 0 ? r.atlas->scale : 1.0f;
        if (p[0] <= 0 && p[1] <= 0 && p[4] >= W && p[5] >= H) {
            // The whole sprite: the destination loses the margins in screen
            // units, the source becomes the packed rectangle.
            q[0] += L / s, q[6] += L / s;
            q[2] -= R / s, q[4] -= R / s;
            q[1] += T / s, q[3] += T / s;
            q[5] -= B / s, q[7] -= B / s;
            p[2] -= L + R, p[4] -= L + R;
            p[5] -= T + B, p[7] -= T + B;
        } else {
            // Part of the sprite: each destination edge loses the share of
            // its source span that lies in a margin (only that part, so the
            // picture keeps its proportions), computed from the corners as
            // they were; the source is clamped to the packed rectangle so no
            // neighbour on the page is sampled.
            const float top = p[2] - p[0], bottom = p[4] - p[6];
            const float left = p[7] - p[1], right = p[5] - p[3];
            float d[8] = {};
            if (top > 0) {
                if (p[0] < L)
                    d[0] = (L - p[0]) / top * (q[2] - q[0]);
                if (p[2] > W - R)
                    d[2] = -(p[2] - (W - R)) / top * (q[2] - q[0]);
            }
            if (bottom > 0) {
                if (p[6] < L)
                    d[6] = (L - p[6]) / bottom * (q[4] - q[6]);
                if (p[4] > W - R)
                    d[4] = -(p[4] - (W - R)) / bottom * (q[4] - q[6]);
            }
            if (left > 0) {
                if (p[1] < T)
                    d[1] = (T - p[1]) / left * (q[7] - q[1]);
                if (p[7] > H - B)
                    d[7] = -(p[7] - (H - B)) / left * (q[7] - q[1]);
            }
            if (right > 0) {
                if (p[3] < T)
                    d[3] = (T - p[3]) / right * (q[5] - q[3]);
                if (p[5] > H - B)
                    d[5] = -(p[5] - (H - B)) / right * (q[5] - q[3]);
            }
            for (int i = 0; i < 8; i++)
                q[i] += d[i];
            const float packedW = W - L - R, packedH = H - T - B;
            for (int i = 0; i < 4; i++) {
                p[2 * i] = clampTo(p[2 * i] - L, 0, packedW);
                p[2 * i + 1] = clampTo(p[2 * i + 1] - T, 0, packedH);
            }
        }
    }
    for (int i = 0; i < 4; i++) {
        p[2 * i] += static_cast<float>(r.x);
        p[2 * i + 1] += static_cast<float>(r.y);
    }
    return true;
}

void VoAtlasTexture::drawBatched(const float corners[16])
{
    if (!region || !region->atlas || !picture || !theEngine || !theEngine->batch)
        return;
    float p[8], q[8];
    std::memcpy(p, corners, sizeof(p));
    std::memcpy(q, corners + 8, sizeof(q));
    if (!mapTrimmed(*region, p, q))
        return;
    theEngine->batch->addTransformedQuad(p, q);
}

void VoAtlasTexture::blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                          float angle, float opacity, bool flipX, bool flipY, float pivotX, float pivotY)
{
    if (!picture)
        return;
    picture->drawTransformed(sx1 + regionX, sy1 + regionY, sx2 + regionX, sy2 + regionY, dx1, dy1, dx2, dy2, angle,
                             opacity, flipX, flipY, pivotX, pivotY);
}

bool VoAtlasTexture::clipToTrim(float rect[4], float quad[8])
{
    if (!region)
        return false;
    const VoAtlasTextureInfo& r = *region;
    const float L = static_cast<float>(r.leftMargin), T = static_cast<float>(r.topMargin);
    const float R = static_cast<float>(r.rightMargin), B = static_cast<float>(r.bottomMargin);
    const float W = static_cast<float>(r.fullWidth), H = static_cast<float>(r.fullHeight);
    float& x1 = rect[0];
    float& y1 = rect[1];
    float& x2 = rect[2];
    float& y2 = rect[3];
    if (L != 0 || T != 0 || R != 0 || B != 0) {
        if (x2 < L || y2 < T || x1 > W - R || y1 > H - B)
            return false;
        const float s = r.atlas && r.atlas->scale > 0 ? r.atlas->scale : 1.0f;
        if (x1 <= 0 && y1 <= 0 && x2 >= W && y2 >= H) {
            quad[0] += L / s, quad[6] += L / s;
            quad[2] -= R / s, quad[4] -= R / s;
            quad[1] += T / s, quad[3] += T / s;
            quad[5] -= B / s, quad[7] -= B / s;
            x2 -= L + R;
            y2 -= T + B;
        } else {
            // One factor per edge, as for a batched quad: only the share of
            // the cell inside a margin is cut, and the source is clamped.
            const float spanX = x2 - x1, spanY = y2 - y1;
            const float edgeW = quad[2] - quad[0], edgeH = quad[7] - quad[1];
            float dl = 0, dr = 0, dt = 0, db = 0;
            if (spanX > 0) {
                if (x1 < L)
                    dl = (L - x1) / spanX * edgeW;
                if (x2 > W - R)
                    dr = (x2 - (W - R)) / spanX * edgeW;
            }
            if (spanY > 0) {
                if (y1 < T)
                    dt = (T - y1) / spanY * edgeH;
                if (y2 > H - B)
                    db = (y2 - (H - B)) / spanY * edgeH;
            }
            quad[0] += dl, quad[6] += dl;
            quad[2] -= dr, quad[4] -= dr;
            quad[1] += dt, quad[3] += dt;
            quad[5] -= db, quad[7] -= db;
            const float packedW = W - L - R, packedH = H - T - B;
            x1 = clampTo(x1 - L, 0, packedW);
            x2 = clampTo(x2 - L, 0, packedW);
            y1 = clampTo(y1 - T, 0, packedH);
            y2 = clampTo(y2 - T, 0, packedH);
        }
    }
    x1 += regionX, x2 += regionX;
    y1 += regionY, y2 += regionY;
    return true;
}
