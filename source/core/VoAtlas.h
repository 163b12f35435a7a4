// Texture atlases: VoAtlas (one atlas read from its ".map" description, with
// its numbered page textures), VoAtlasTextureInfo (one named region with its
// trimmed margins) and VoAtlasTexture (type 6), the resource that draws a
// region from its page, undoing the margins the packer cut away.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "VoTexture.h"

#include <unordered_map>

class VoAtlas;
class VoEngine;

struct VoAtlasTextureInfo {
    const char* name = nullptr;  // interned
    int x = 0, y = 0;            // top-left of the packed rectangle in its page
    int fullWidth = 0;           // packed size plus the margins
    int fullHeight = 0;
    int page = 0;                // numbered from 1
    int topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;
    VoAtlas* atlas = nullptr;
    bool pageReported = false;   // a bad page number is logged once
};

// Page formats: the code's index is its file extension's row.
enum VoAtlasFormat { kAtlasDds = 0, kAtlasPvr = 1, kAtlasPng = 2, kAtlasPkm = 3, kAtlasTga = 4, kAtlasJpg = 5 };

class VoAtlas {
public:
    // Pages above this are taken for a broken description.
    static constexpr int kMaxPages = 256;

    explicit VoAtlas(VoEngine* engine, const char* name);
    ~VoAtlas();
    VoAtlas(const VoAtlas&) = delete;
    VoAtlas& operator=(const VoAtlas&) = delete;

    // Reads "data/atlas/<name>.map" (the path given) and creates, without
    // acquiring, one page texture per declared page. false when the file
    // cannot be read.
    bool loadDescription(const char* path);
    // Parses the description's text (used by loadDescription).
    void parseDescription(const char* text);

    // The extension of a format code ("dds" for an unknown one).
    static const char* formatExtension(int code);
    // The code of a format name; -1 when the name is unknown.
    static int formatCode(const char* name, int length);

    NArray<VoAtlasTextureInfo*> regions;
    NArray<VoTexture*> pages;
    const char* name = nullptr;  // interned
    int pageCount = 0;
    int* pageFormats = nullptr;  // pageCount codes
    float scale = 1.0f;
    VoEngine* engine = nullptr;

private:
    void readRegion(const char* key, const char* value);
    NProducer<VoAtlasTextureInfo> regionPool;
};

// The engine's region lookup over every atlas: interned name to the first
// region of that name in load order and file order.
struct VoAtlasIndex {
    std::unordered_map<const char*, VoAtlasTextureInfo*> regions;
};

class VoAtlasTexture : public VoTexture {
public:
    void dispose() override {}  // the picture belongs to the page
    int loadKind() override { return kLoadAlways; }
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;
    void drawBatched(const float corners[16]) override;
    void blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2, float angle,
              float opacity, bool flipX, bool flipY, float pivotX, float pivotY) override;
    bool clipToTrim(float rect[4], float quad[8]) override;

    // The trimmed mapping on its own: source corners p (full-size region
    // pixels) and destination corners q, both top-left, top-right,
    // bottom-right, bottom-left; p ends in page pixels. false: nothing of
    // the quad is to be drawn.
    static bool mapTrimmed(const VoAtlasTextureInfo& region, float p[8], float q[8]);

    VoAtlasTextureInfo* region = nullptr;
    VoTexture* pageTexture = nullptr;  // the page acquired by the load
    float regionX = 0;
    float regionY = 0;
};
