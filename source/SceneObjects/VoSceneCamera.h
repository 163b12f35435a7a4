// VoSceneCamera and NQuadTransform: the view through which a scene is drawn
// (zoom about a centre, the scripted "#CAMERA_*" pan and scale, an optional
// "CAMERA" element), and the four corners of a placed, turned box.
#pragma once

#include "NValue.h"

class NSceneElement;
class VoScene;

struct NQuadTransform {
    float x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, cx = 0.5f, cy = 0.5f, angle = 0;

    void reset() { *this = NQuadTransform(); }
    // Top-left, top-right, bottom-right, bottom-left as (x, y) pairs; a
    // positive angle turns the box counter-clockwise on the y-down screen.
    void getCorners(float corners[8]) const;
};

class VoSceneCamera {
public:
    explicit VoSceneCamera(VoScene* owner);
    virtual ~VoSceneCamera() = default;
    VoSceneCamera(const VoSceneCamera&) = delete;
    VoSceneCamera& operator=(const VoSceneCamera&) = delete;

    // Creates "#CAMERA_X" 0, "#CAMERA_Y" 0 and "#CAMERA_SCALE" 1 and finds
    // the element "CAMERA".
    void bindVariables();
    // Computes the view from the camera element, the variables and the zoom.
    void update();
    // The inverse of the view update() computed: a drawn point back to
    // scene units.
    void viewToScene(float* x, float* y) const;
    // A scene point to where it is drawn.
    void sceneToView(float* x, float* y) const;

    VoScene* scene = nullptr;
    NSceneElement* cameraElement = nullptr;
    NValue* cameraX = nullptr;
    NValue* cameraY = nullptr;
    NValue* cameraScale = nullptr;
    float zoom = 1;
    float zoomCentreX = 0;
    float zoomCentreY = 0;
    NValue scratchScale{}, scratchX{}, scratchY{};
    float viewX = 0, viewY = 0, viewScale = 1, viewAngle = 0;
};
