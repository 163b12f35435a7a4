// VoSceneUntangle: the untangle puzzle. Strings join pins (elements named
// "untangle_pin_..."); each tick the scene marks every string that crosses
// another or meets one at a pin too sharply, and runs the script's
// "on_untangle_game_over" once none does. The strings are drawn among the
// elements, at the depth of their template. Main thread only.
#pragma once

#include "NArray.h"
#include "VoScene.h"

#include <cstdint>

class VoEngine;
class VoFigure;
struct VoScriptVariable;

class VoSceneUntangle : public VoScene {
public:
    // One string between two pins, drawn by one of its two figures.
    struct UntangleString {
        UntangleString() = default;
        ~UntangleString();
        UntangleString(const UntangleString&) = delete;
        UntangleString& operator=(const UntangleString&) = delete;

        NSceneElement* firstPin = nullptr;   // null: a saved pin the scene lost
        NSceneElement* secondPin = nullptr;
        VoSceneUntangle* scene = nullptr;
        VoFigure* normalFigure = nullptr;   // owned
        VoFigure* tangledFigure = nullptr;  // owned
        bool tangled = false;
        bool stretch = false;
    };

    // A string's segment with each end pulled one unit inwards, so that two
    // strings meeting at a pin do not touch there.
    struct Segment {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    enum Crossing { kApart = 0, kCrossing = 1, kCollinear = 2 };

    explicit VoSceneUntangle(VoContent* owner);
    ~VoSceneUntangle() override;

    // Collects the pins and reads the settings; without pins the puzzle
    // stays inactive.
    void onStartup() override;
    // The scene's update, then the tangle check.
    void update() override;
    // The scene's draw, always through the camera's view.
    void draw(float alpha, NSceneGroup* group, bool setView) override;
    // The scene block, then the strings' pin names (VoSceneUntangleSave.cpp).
    bool serialize(VoSaveArchive* archive) override;

    // A string between the two pins (either may be null when a save names
    // a pin the scene lost); nothing without the two template elements.
    void addString(NSceneElement* first, NSceneElement* second);
    void clearStrings();
    // Every string at its pins, with its normal or tangled look.
    void drawStrings();

    // ---- the geometry of the check, in single precision ----
    static Segment shortenedSegment(float ax, float ay, float bx, float by);
    // Whether two segments cross, or lie on one line.
    static Crossing crossSegments(const Segment& p, const Segment& q);
    // The angle in degrees at the pin two strings share, pins given as the
    // first string's two and the second's two (positions and identities);
    // 1000 when they share none or a side has no length.
    static float angleAtSharedPin(const float xy[8], const void* const ids[4]);
    // One pair of strings tangles: crossing, on one line without a shared
    // pin, or meeting at an angle below lowAngle.
    static bool pairTangles(const float xy[8], const void* const ids[4], float lowAngle);

    VoEngine* engine = nullptr;
    float stringZ = 0;  // the z of "untangle_string" when the last string was added
    bool active = false;
    bool keepStrings = false;
    bool stretchStrings = false;
    float lowAngle = 10;
    NArray<NSceneElement*> pins;
    NArray<UntangleString*> strings;  // owned

    // The tangled marks of this tick (every ordered pair of strings); true
    // when any string is tangled.
    bool markTangled();

private:
    void reportSolved();
    bool writeStrings(VoSaveArchive* archive);
    bool readStrings(VoSaveArchive* archive);
    NSceneElement* pinNamed(const char* name);
    // Asked by each element before it renders: the strings go first, once
    // per drawing, before the first element at their depth.
    static void beforeElement(VoScene* scene, NSceneElement* element);
    void drawString(UntangleString* s);
    void stretch(UntangleString* s);

    VoScriptVariable* blockCheck = nullptr;  // "#UNTANGLE_BLOCK_CHECK", found at start-up
    bool stringsDrawn = false;               // in the drawing under way
};
