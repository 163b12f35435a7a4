// The skeleton resource's load in its five steps, its disposal, and the two
// runtime hooks: a page's picture as a texture resource, and whole files
// read through the archive layer.

#include "VoSpineAtlasResource.h"

#include "KSkeletonData.h"
#include "NFileBuffer.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoTexture.h"

#include <cstring>
#include <string>

namespace {
// The manager whose load is reading pages on this thread.
thread_local VoResourceManager* loadingManager = nullptr;

void createPageTexture(KSkeletonAtlasPage* page, const char* path)
{
    VoResourceManager* manager = loadingManager ? loadingManager : theEngine ? theEngine->resources : nullptr;
    if (!manager || !page)
        return;
    VoTexture* texture = manager->getTexture(path, false);
    manager->acquire(texture);
    if (!texture)
        return;
    page->rendererObject = texture;
    page->width = static_cast<int>(texture->width);
    page->height = static_cast<int>(texture->height);
    // The element that shows the skeleton holds the page while it can be
    // drawn; here it only had to tell its size.
    manager->release(texture);
}

char* readSpineFile(const char* path, int* length)
{
    NFileBuffer file;
    if (!file.read(path))
        return nullptr;
    char* block = static_cast<char*>(KSkeletonHooks::allocate(static_cast<size_t>(file.size) + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, file.data, static_cast<size_t>(file.size));
    block[file.size] = 0;
    if (length)
        *length = file.size;
    return block;
}

void reportAtlasFault(VoResourceManager* manager, const std::string& error)
{
    if (!error.empty() && manager && manager->engine)
        manager->engine->log("Malformed atlas: %s", error.c_str());
}
}  // namespace

void VoSpineAtlasResource::installHooks()
{
    KSkeletonHooks::createPageTexture = &createPageTexture;
    KSkeletonHooks::readFile = &readSpineFile;
}

void VoSpineAtlasResource::dispose()
{
    delete reader;
    reader = nullptr;
    delete data;
    data = nullptr;
    delete atlas;
    atlas = nullptr;
}

void VoSpineAtlasResource::load(VoResourceManager* manager)
{
    dispose();
    installHooks();
    const std::string base = name ? name : "";
    const std::string atlasPath = base + ".atlas";
    const std::string skeletonPath = base + ".json";
    VoResourceManager* outer = loadingManager;
    loadingManager = manager;
    std::string error;
    atlas = KSkeletonAtlas::load(atlasPath.c_str(), &error);
    reportAtlasFault(manager, error);
    if (!atlas) {
        atlas = KSkeletonAtlas::load((base + "0.5.atlas").c_str(), &error);
        reportAtlasFault(manager, error);
    }
    loadingManager = outer;
    if (!atlas)
        return;

    reader = new KSkeletonJson(atlas, 1);
    int length = 0;
    if (char* text = KSkeletonHooks::read(skeletonPath.c_str(), &length)) {
        data = reader->readData(text, static_cast<size_t>(length));
        KSkeletonHooks::release(text);
    } else {
        reader->setError("Unable to read skeleton file: " + skeletonPath);
    }
    if (data) {
        delete reader;
        reader = nullptr;
        return;
    }
    if (!reader->error.empty() && manager && manager->engine)
        manager->engine->log("Error parsing animation: %s (%s)", atlasPath.c_str(), reader->error.c_str());
    dispose();
}
