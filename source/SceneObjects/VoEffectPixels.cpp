// Pixels of an element's picture on the processor, for the effects that cut
// or sample it: a plain picture file whole, or an atlas region put back to
// its full size with transparent margins.

#include "VoEffect.h"

#include "KImage.h"
#include "KSystem.h"
#include "VoAtlas.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoResource.h"
#include "VoTexture.h"

#include <cstring>
#include <string>

namespace {
bool loadPixels(const char* path, KImage& image)
{
    if (!path)
        return false;
    const std::string resolved = KSystem::resolveDataPath(path);
    // Block-compressed pages are no pixels until decompressed (all three
    // DXT kinds).
    return KImage::loadFile(resolved.c_str(), image) && image.decompress() && image.width > 0 && image.height > 0;
}

// The packed rectangle sits at (x, y) of the page; the packer cut the
// margins away, so it goes back at (left margin, top margin) of a buffer of
// the full size, clamped to the page.
bool copyRegion(const VoAtlasTextureInfo& r, const KImage& page, int* w, int* h, uint32_t** out)
{
    const int fw = r.fullWidth, fh = r.fullHeight;
    if (fw <= 0 || fh <= 0 || (long long)fw * fh > KImage::kMaxPixels)
        return false;
    const int packedW = fw - r.leftMargin - r.rightMargin;
    const int packedH = fh - r.topMargin - r.bottomMargin;
    uint32_t* buffer = new uint32_t[size_t(fw) * fh];
    std::memset(buffer, 0, sizeof(uint32_t) * size_t(fw) * fh);
    for (int row = 0; row < packedH; row++) {
        const int sy = r.y + row, dy = r.topMargin + row;
        if (sy < 0 || sy >= page.height || dy < 0 || dy >= fh)
            continue;
        for (int col = 0; col < packedW; col++) {
            const int sx = r.x + col, dx = r.leftMargin + col;
            if (sx < 0 || sx >= page.width || dx < 0 || dx >= fw)
                continue;
            buffer[size_t(dy) * fw + dx] = page.pixels[size_t(sy) * page.width + sx];
        }
    }
    *w = fw;
    *h = fh;
    *out = buffer;
    return true;
}
}  // namespace

bool readImagePixels(VoRenderable* image, int* width, int* height, uint32_t** pixels)
{
    return readTexturePixels(image ? image->getTexture() : nullptr, width, height, pixels);
}

bool readTexturePixels(VoTexture* texture, int* width, int* height, uint32_t** pixels)
{
    *pixels = nullptr;
    *width = *height = 0;
    if (!texture)
        return false;
    KImage picture;
    if (texture->type == VoResource::kAtlasTexture) {
        VoAtlasTextureInfo* r = theEngine ? theEngine->findAtlasTextureInfo(texture->name) : nullptr;
        if (!r || !r->atlas || r->page < 1 || r->page > r->atlas->pages.count)
            return false;
        VoTexture* page = r->atlas->pages[r->page - 1];
        if (!page || !loadPixels(page->path, picture))
            return false;
        return copyRegion(*r, picture, width, height, pixels);
    }
    if (texture->type != VoResource::kTexture || !loadPixels(texture->path, picture))
        return false;
    const size_t n = size_t(picture.width) * picture.height;
    *pixels = new uint32_t[n];
    std::memcpy(*pixels, picture.pixels.data(), n * sizeof(uint32_t));
    *width = picture.width;
    *height = picture.height;
    return true;
}
