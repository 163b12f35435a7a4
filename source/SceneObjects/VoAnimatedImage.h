// VoAnimatedImage: named frame animations read from an ".anim" file, one
// texture per frame, as an element's content. The element's key-frame time
// picks the frame of the current animation.
#pragma once

#include "VoRenderable.h"

#include <cstdint>

class VoAnimatedImage : public VoRenderable {
public:
    struct Animation {
        char name[100] = {};
        float duration = 0;  // seconds
        bool loops = true;
        bool finished = false;
        int32_t currentFrame = 0;
        NArray<VoTexture*> frames;
    };

    VoAnimatedImage() { kind = kAnimatedImage; }
    virtual ~VoAnimatedImage();

    // Reads folder/fileName; a file that cannot be read leaves no
    // animations.
    void readAnimFile(const char* folder, const char* fileName);
    bool selectAnimation(int index);
    bool selectAnimationByName(const char* name);

    VoTexture* getTexture() override;
    KGraphic* getGraphic() override;
    void getSourceRect(int32_t time, float rect[4], bool flag) override;
    bool getCycleTime(int32_t time, int32_t* out) override;
    void lock() override;
    void unlock() override;
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(NArray<const char*>& names) override;

    const char* animFileName = nullptr;  // interned
    const char* folder = nullptr;        // interned
    Animation* current = nullptr;
    NArray<Animation*> animations;  // owned

    // Caps what one frame line may add ("walk_xx.png=1:99999999").
    static constexpr int kMaxFramesPerLine = 1000;

private:
    Animation* addAnimation(const char* name);
    void addFrames(const char* key, const char* value, const char* path);
    void addFrame(const char* textureName, int times);
    bool errorReported = false;
};
