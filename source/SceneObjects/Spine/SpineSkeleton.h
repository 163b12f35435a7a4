// SpineSkeleton: one skeleton instance built on the shared skeleton
// resource of its base path, with its placement (position, scale,
// rotation, flips) and colour. SpineAnimation adds everything that moves.
// Built on any thread; used on the main thread.
#pragma once

#include <cstdint>
#include <string>

class KSkeleton;
class KSkeletonAtlas;
class KSkeletonData;
class VoSpineAtlasResource;

class SpineSkeleton {
public:
    SpineSkeleton(const char* atlasPath, const char* skeletonPath, const char* name);
    SpineSkeleton(const SpineSkeleton&) = delete;
    SpineSkeleton& operator=(const SpineSkeleton&) = delete;
    // Frees the instance and releases the resource.
    virtual ~SpineSkeleton();
    // Advances the skeleton's time.
    virtual void update(float dt);

    // The resource of the atlas path without ".atlas"; true with an instance.
    bool load();
    std::string getAtlasPath() const { return atlasPath; }
    std::string getJsonPath() const { return skeletonPath; }

    KSkeletonAtlas* atlas = nullptr;        // borrowed from the resource
    KSkeleton* skeleton = nullptr;          // owned
    const KSkeletonData* data = nullptr;    // borrowed from the resource
    VoSpineAtlasResource* resource = nullptr;  // one reference held
    std::string atlasPath;
    std::string skeletonPath;
    uint8_t loaded = 0;
    std::string name;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;  // degrees, counter-clockwise on screen
    float red = 1, green = 1, blue = 1, alpha = 1;
    bool flipX = false, flipY = false;
};
