// The engine's picture services: the shared quad batch with its current
// picture and blend mode, the choice between a plain texture and an atlas
// region for a picture name, the atlas list and its region index, and the
// hot reload of every picture when the picture set changes.

#include "KBatch.h"
#include "KGraphic.h"
#include "KSystem.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "VoAtlas.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoTexture.h"

#include <cstdio>

namespace {
constexpr int kBatchQuads = 1024;
}  // namespace

void VoEngine::createBatch()
{
    delete batch;
    batch = new KBatch();
    batch->reserveQuads(kBatchQuads);
    batchPicture = nullptr;
    batchBlendMode = 0;
    clearInput();
}

void VoEngine::beginBatch(VoTexture* texture, int blendMode)
{
    if (!batch || !texture || !texture->picture)
        return;
    KGraphic* picture = texture->picture;
    // The batch lets go of a picture that was freed; then it starts again
    // even when a new picture took the same address.
    if (picture == batchPicture && blendMode == batchBlendMode && batch->picture() == picture)
        return;
    if (batchPicture)
        endBatch();
    batchPicture = picture;
    batchBlendMode = blendMode;
    texture->setBlendMode(blendMode);
    batch->beginWithPicture(picture);
}

void VoEngine::endBatch()
{
    if (!batch || !batchPicture)
        return;
    batch->flushBatch();
    batch->beginWithPicture(nullptr);
    batchPicture = nullptr;
}

VoTexture* VoEngine::getTexture(const char* name, bool atlasAllowed)
{
    if (!resources || !name)
        return nullptr;
    const bool atlasesOn = game ? game->atlasesEnabled : true;
    // Names listed in textures.cfg always come from their own file.
    if (atlasAllowed && atlasesOn && !(texturesConfig && texturesConfig->find(name)) && findAtlasTextureInfo(name))
        return resources->getAtlasTexture(name);
    return resources->getTexture(name, true);
}

void VoEngine::loadAtlases()
{
    if (!resources || (game && !game->atlasesEnabled))
        return;
    // Loads on the loader thread read the atlases: they change only under
    // the load lock.
    VoResourceManager::LoadScope exclusive;
    if (!atlasIndex)
        atlasIndex = new VoAtlasIndex();
    if (!atlasConfig)
        atlasConfig = resources->getConfiguration("data/atlas/atlas.cfg", true);
    NFileBuffer file;
    if (!file.read("data/atlas/atlas_map.cfg"))
        return;
    NLineReader lines;
    lines.setText(file.data);
    char path[NLineReader::kLineSize + 32];
    while (lines.readLine()) {
        if (!lines.line[0])
            continue;
        VoAtlas* atlas = new VoAtlas(this, intern(lines.line));
        std::snprintf(path, sizeof(path), "data/atlas/%s.map", lines.line);
        if (!atlas->loadDescription(path)) {
            KSystem::log("Resource: cannot read atlas description %s", path);
            delete atlas;
            continue;
        }
        if (atlas->pageCount <= 0) {
            KSystem::log("Resource: atlas %s declares no page", lines.line);
            delete atlas;
            continue;
        }
        atlases.append(atlas);
        // The first atlas, and in it the first line, that names a region wins.
        for (VoAtlasTextureInfo* info : atlas->regions)
            if (info->name)
                atlasIndex->regions.emplace(info->name, info);
    }
}

void VoEngine::clearAtlases()
{
    VoResourceManager::LoadScope exclusive;
    atlases.deleteAll();
    if (atlasIndex)
        atlasIndex->regions.clear();
}

VoAtlasTextureInfo* VoEngine::findAtlasTextureInfo(const char* name)
{
    if (!name || !atlasIndex)
        return nullptr;
    // A name never interned is in no atlas.
    VoStringTable::VoStringTableEntry* entry = findString(name);
    if (!entry)
        return nullptr;
    VoResourceManager::LoadScope exclusive;
    auto found = atlasIndex->regions.find(entry->string);
    return found == atlasIndex->regions.end() ? nullptr : found->second;
}

void VoEngine::reloadGraphics()
{
    if (!resources)
        return;
    // One hold for the whole swap: no load on the loader thread sees the
    // atlases half replaced.
    VoResourceManager::LoadScope exclusive;
    endBatch();
    resources->unloadGraphics();
    clearAtlases();
    loadAtlases();
    resources->reloadTextures();
}

void VoEngine::deleteBatchAndAtlases()
{
    delete batch;
    batch = nullptr;
    batchPicture = nullptr;
    clearAtlases();
    delete atlasIndex;
    atlasIndex = nullptr;
}
