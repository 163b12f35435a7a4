// VoSound: a sound effect, voice line or music track (resource type 3). Its
// name carries the loop ("@") and voice ("!") flags and numbered variants
// (":N"); its file is an Ogg stream or a WAV sample, found by extension.
#pragma once

#include "NArray.h"
#include "VoResource.h"

#include <cstdint>

class KSound;
class NSceneElement;
class VoEngine;
struct VoConfigurationValue;

class VoSound : public VoResource {
public:
    enum Kind { kWav = 0, kStream = 1, kCaf = 2, kNone = -1 };

    void dispose() override;
    // 2 with variants (each load acquires them), else 1.
    int loadKind() override;
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;

    // Decodes the name into path, flags, kind, volume entry and variants.
    void parseName(VoResourceManager* manager);
    // Needs a current content and a loaded platform sound.
    void play(float volume, VoEngine* engine, bool randomStart, bool keepVolume);
    void stop();
    // Starts the platform sound by its kind (a stream or a sample voice).
    void start(bool randomStart);
    void setVolume(float volume, VoEngine* engine);
    // The platform volume setVolume gives (round(v x 100)), without a sound.
    static int platformVolume(float volume, const VoConfigurationValue* entry, bool music, bool voice,
                              bool keepVolume, float effects, float voices, float fade);
    bool isSounding() const;

    KSound* platformSound = nullptr;
    int32_t kind = kNone;
    uint8_t loop = 0;
    uint8_t music = 0;
    uint8_t voice = 0;
    uint8_t acquiredForPlaying = 0;
    float requestedVolume = 1.0f;
    uint8_t keepVolume = 0;
    VoConfigurationValue* volumeEntry = nullptr;
    NArray<VoSound*> variants;
    int32_t lastVariant = -1;
    // The element whose hover plays it (set by the hit-test pass).
    NSceneElement* hoverOwner = nullptr;
};
