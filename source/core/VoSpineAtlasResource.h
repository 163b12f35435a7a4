// VoSpineAtlasResource: the skeleton resource (type 8) of one base path:
// the atlas and skeleton data every skeleton of that name shares, and the
// runtime's two hooks (page pictures, file reads through the archives).
// The load may run on the content-loading thread.
#pragma once

#include "VoResource.h"

class KSkeletonAtlas;
class KSkeletonData;
class KSkeletonJson;

class VoSpineAtlasResource : public VoResource {
public:
    void dispose() override;
    int loadKind() override { return kLoadAlways; }
    // "<name>.atlas" (else "<name>0.5.atlas"), then "<name>.json".
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override { dispose(); }

    // Registers the page and file hooks with the runtime (idempotent).
    static void installHooks();

    KSkeletonAtlas* atlas = nullptr;
    KSkeletonJson* reader = nullptr;
    KSkeletonData* data = nullptr;
};
