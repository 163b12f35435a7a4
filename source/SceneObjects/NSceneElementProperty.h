// NSceneElementProperty: one key-frame track of a scene file: key times and
// values (from the scene's pools) that drive one value of an element from
// its key-frame time, evaluated every tick by the scene.
#pragma once

#include <cstdint>

class NSceneElement;
class VoScene;
struct NValue;

class NSceneElementProperty {
public:
    NSceneElementProperty() = default;
    virtual ~NSceneElementProperty() = default;
    NSceneElementProperty(const NSceneElementProperty&) = delete;
    NSceneElementProperty& operator=(const NSceneElementProperty&) = delete;

    // Room for capacity keys from the scene's int and float pools.
    void init(VoScene* scene, NSceneElement* owner, int capacity, NValue* targetValue);
    // Appends a key while there is room; false when full.
    bool addKey(int32_t time, float value);
    // Writes the target for the element's current key-frame time.
    void evaluate();

    NSceneElement* element = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* times = nullptr;
    float* values = nullptr;
    NValue* target = nullptr;
    // Set on a track a script's Bezier path made: the element's next path
    // takes its place instead of adding another.
    uint8_t bezierPath = 0;
};

// The shorter way round between two angles, not brought back into 0..360.
float lerpAngle(float a0, float a1, float t0, float t1, float t);
