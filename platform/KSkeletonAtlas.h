// KSkeletonAtlas: the texture atlas of a skeleton (a text file of pages and
// their regions), read by our own line reader, and the two hooks the
// skeleton runtime calls while reading: a page's picture and a whole file.
// Loading may run on the content-loading thread; nothing here draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct KSkeletonAtlasPage {
    std::string name;               // the picture's path, resolved against the atlas's folder
    void* rendererObject = nullptr;  // set by the page hook (the engine's texture)
    int width = 0, height = 0;       // the picture's size, set by the page hook
    int sizeWidth = 0, sizeHeight = 0;  // the "size" line, 0 when absent
    bool smooth = true;
    bool repeat = false;
};

struct KSkeletonAtlasRegion {
    std::string name;
    KSkeletonAtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    int originalWidth = 0, originalHeight = 0, offsetX = 0, offsetY = 0;
    int index = -1;
    bool rotate = false;
    // Texture coordinates 0..1 over the page; all 0 when the page has no
    // size, so that nothing of it is drawn.
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

struct KSkeletonHooks {
    // Called for each page as it is read: sets rendererObject, width and
    // height. Unset: pages stay without picture.
    static void (*createPageTexture)(KSkeletonAtlasPage* page, const char* path);
    // Reads a whole file into a block from allocate(); null when it cannot.
    // Unset: readWholeFile.
    static char* (*readFile)(const char* path, int* length);
    // The runtime's allocator for file blocks; unset: the ordinary heap.
    static void* (*allocateHook)(size_t size);
    static void (*freeHook)(void* block);

    static void* allocate(size_t size);
    static void release(void* block);
    // A plain read of the path as it stands (no archives).
    static char* readWholeFile(const char* path, int* length);
    // readFile when set and it succeeds, else readWholeFile.
    static char* read(const char* path, int* length);
};

class KSkeletonAtlas {
public:
    // Reads and parses the atlas file. Null when it cannot be read (error
    // left empty) or is malformed (error names the file and the line).
    static KSkeletonAtlas* load(const char* path, std::string* error);
    // Parses atlas text; folder is prefixed to the page names ("" or ends
    // in '/'). Null and an error naming name and line when malformed.
    static KSkeletonAtlas* parse(const char* text, size_t length, const char* folder, const char* name,
                                 std::string* error);

    const KSkeletonAtlasRegion* findRegion(const std::string& name) const;

    std::vector<std::unique_ptr<KSkeletonAtlasPage>> pages;
    std::vector<KSkeletonAtlasRegion> regions;
};
