// VoParticleSystem: a particle definition (resource type 2) read from a
// ".particles" file of one-letter records. Running emitters read its values
// every tick; it has no behaviour beyond loading. Loaded on the thread that
// acquires it; read on the main thread.
#pragma once

#include "VoResource.h"

#include <cstdint>

// Every value of a definition, apart from the resource bookkeeping, so a
// definition can be copied whole (an emitter scales a copy's area).
struct VoParticleValues {
    // Options (record O), by letter.
    enum Option { kSquare = 'A' - 'A', kWorldPositions = 'B' - 'A', kOwnerAlpha = 'I' - 'A' };

    int32_t startDelayMin = 0, startDelayMax = 0;  // ticks
    int32_t duration = 100;                         // ticks; 0 or less never runs
    int32_t loopRestart = 0;                        // ticks
    int32_t emissionIntervalMin = 10, emissionIntervalMax = 10;
    float burstMin = 1, burstMax = 1;
    int32_t budget = 0;      // 0 = unlimited
    int32_t areaShape = 0;   // 1 ellipse, else rectangle
    // Four-value ranges: start minimum, start maximum, end minimum, end maximum.
    float areaX[4] = {10, 10, 10, 10};
    float areaY[4] = {10, 10, 10, 10};
    float direction[4] = {0, 0, 0, 0};  // degrees
    float speed[4] = {0, 0, 0, 0};      // units per tick
    float accelerationX = 0, accelerationY = 0;  // units per tick squared
    int32_t lifetimeMin = 100, lifetimeMax = 100;
    // Birth and death values, 0 to 1.
    float red[2] = {1, 1}, green[2] = {1, 1}, blue[2] = {1, 1}, alpha[2] = {1, 1};
    float fadeIn = 0.25f, fadeOut = 0.25f;
    float width[4] = {0, 0, 0, 0};
    float height[4] = {0, 0, 0, 0};
    float rotation[4] = {0, 0, 0, 0};  // degrees
    uint8_t scaleWithOwner = 0, keepFirstScale = 0, directionFromOwner = 0;
    int32_t options[26] = {};

    bool option(Option o) const { return options[o] != 0; }
};

class VoParticleSystem : public VoResource, public VoParticleValues {
public:
    VoParticleSystem() = default;
    // Every value of another definition; the copy is no resource of the
    // manager (no name, no count).
    VoParticleSystem(const VoParticleSystem& other) : VoResource(), VoParticleValues(other) {}
    VoParticleSystem& operator=(const VoParticleSystem&) = delete;

    int loadKind() override { return kLoadFromFile; }
    // Reads the file at the path; an unreadable file changes nothing.
    void load(VoResourceManager* manager) override;
    // The values stay: a definition is small and its users keep reading it.
    void unload(VoResourceManager* manager) override {}

    void setDefaults() { static_cast<VoParticleValues&>(*this) = VoParticleValues(); }
    // Applies the records of a file's text (NUL-terminated). Values the text
    // does not set keep their current values.
    void applyText(const char* text);

    // The over-large burst and pre-emit are logged once per definition.
    uint8_t burstCapLogged = 0, preEmitCapLogged = 0;

private:
    void applyLine(const char* line);
};
