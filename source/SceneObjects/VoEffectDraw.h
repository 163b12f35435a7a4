// The effect kinds that take over their element's drawing: a colour
// gradient, the picture tiled along a line, crumbling into falling sand,
// turning like a page, sucked into a black hole, hanging as a rope, and cut
// away under a brush.
// Made by the "effect_" commands (and the silhouette bar); main thread only.
#pragma once

#include "VoEffect.h"

class KGraphic;
class VoTexture;

class VoEffectGradient : public VoEffect {
public:
    // top and bottom: red, green, blue, alpha each 0 to 1.
    VoEffectGradient(NSceneElement* e, const float top[4], const float bottom[4]);
    ~VoEffectGradient() override;
    void update() override;
    void draw(float alpha) override;

    float quad[8] = {};
    float colours[16] = {};  // corners 0, 1 the top colour; 2, 3 the bottom
    KGraphic* picture = nullptr;  // 2 x 2 white, owned
};

class VoEffectStretch : public VoEffect {
public:
    VoEffectStretch(NSceneElement* e, NSceneElement* from, NSceneElement* to);
    void draw(float alpha) override;

    NSceneElement* start;
    NSceneElement* end;
};

struct VoSandCell {
    float x = 0, y = 0, speed = 0;  // speed 0: not falling yet
};

class VoEffectSand : public VoEffect {
public:
    // Rows and columns are capped: a huge grid would exhaust memory.
    static constexpr int kMaxCells = 1000;
    static constexpr int kDrawnRows = 30;

    VoEffectSand(NSceneElement* e, float seconds, int columns, int rows);
    // The silhouette bar's own sand: 50 x 30 over 1.5 s, inactive (its
    // owner draws it at full alpha), ending through a native callback; in
    // the element's scene's list. Null without an element in a scene.
    static VoEffectSand* makeForSilhouette(NSceneElement* silhouette, void (*onEnd)(VoEffect* effect));
    ~VoEffectSand() override;
    void update() override;
    void draw(float alpha) override;

    int columns = 1, rows = 1, released = 1;
    VoSandCell* cells = nullptr;  // owned, columns x rows
    VoRenderable* image = nullptr;
    float cellWidth = 0, cellHeight = 0, sourceCellWidth = 0, sourceCellHeight = 0;
    float source[4] = {};
    float quad[8] = {};
};

class VoEffectBlackHole : public VoEffect {
public:
    static constexpr int kGrid = 11;

    VoEffectBlackHole(NSceneElement* e, float holeX, float holeY, float seconds);
    void update() override;
    void draw(float alpha) override;

    float grid[kGrid * kGrid * 2] = {};
    float holeX = 0, holeY = 0, radius = 0, centreX = 0, centreY = 0;
};

struct VoPageStrip {
    float angle = 0, shade = 1, xStart = 0, xEnd = 0, yStart = 0, yEnd = 0;
};

class VoEffectChangePage : public VoEffect {
public:
    static constexpr int kStrips = 270;

    // Not to be kept unless ready(): both images need pictures.
    VoEffectChangePage(NSceneElement* e, NSceneElement* front, NSceneElement* back, bool direction);
    ~VoEffectChangePage() override;
    bool ready() const { return shadePicture != nullptr; }
    void update() override;
    void draw(float alpha) override;

    VoRenderable* front = nullptr;
    VoRenderable* back = nullptr;
    float quad[8] = {};
    float frontRect[4] = {}, backRect[4] = {};
    float frontStrip = 0, backStrip = 0, segment = 0;
    VoPageStrip strips[kStrips];
    KGraphic* shadePicture = nullptr;  // one white pixel, owned
    uint8_t direction = 1;
    float shadeMin = 0, shadeMax = 0;

private:
    void turnStep();
    void endOf(VoPageStrip& strip) const;
    void widenShade(const VoPageStrip& strip);
};

struct VoRopeMass {
    float mass = 0.5f;
    uint8_t fixed = 0;
    float x = 0, y = 0, vx = 0, vy = 0, fx = 0, fy = 0;
};

class VoEffectRope : public VoEffect {
public:
    // Caps: more masses or samples stalled a tick for minutes.
    static constexpr int kMaxMasses = 1000;
    static constexpr int kMaxSamples = 10000;
    // Masses 1 to 99 answer to "rope_control_01" .. "rope_control_99".
    static constexpr int kControlled = 99;

    VoEffectRope(NSceneElement* e, float length, int masses, bool smooth);
    ~VoEffectRope() override;
    void update() override;
    void draw(float alpha) override;
    // One step of the mass-spring model (0.002 s).
    void simulate();

    float length = 0, restLength = 0;
    int massCount = 0, sampleCount = 0;
    VoRopeMass* masses = nullptr;  // owned
    float* positions = nullptr;    // owned: the masses' (x, y) for the curve
    float* samples = nullptr;      // owned: (x, y) pairs
    uint8_t smooth = 1, warmedUp = 0;

private:
    float drawAlphaNow = 1;
    void pinControlledMasses();
    void drawJoint(const float* at, float from, float to, float radius, const float source[8]);
};

// The brush's view of one tick: where and how large both elements are.
struct VoBrushState {
    float targetX = 0, targetY = 0, brushX = 0, brushY = 0;
    float targetW = 0, targetH = 0, brushW = 0, brushH = 0;
    bool operator==(const VoBrushState& o) const;
};

class VoEffectBrushCpu : public VoEffect {
public:
    // Fails (and the effect is not to be kept) when either picture cannot
    // be read: ready() tells.
    VoEffectBrushCpu(NSceneElement* target, NSceneElement* brush);
    ~VoEffectBrushCpu() override;
    bool ready() const { return picture != nullptr; }
    void update() override;
    void draw(float alpha) override;

    NSceneElement* brush;
    uint8_t changed = 0;
    uint8_t uploadPending = 0;  // a cut not yet in the picture
    int history = 0;
    VoBrushState states[2];
    float targetQuad[8] = {}, brushQuad[8] = {};
    int targetWidth = 0, targetHeight = 0, brushWidth = 0, brushHeight = 0;
    uint32_t* targetPixels = nullptr;  // as read, owned
    uint32_t* brushPixels = nullptr;   // owned
    uint32_t* working = nullptr;       // owned
    KGraphic* picture = nullptr;       // owned

private:
    VoBrushState current() const;
    void cut();
};
