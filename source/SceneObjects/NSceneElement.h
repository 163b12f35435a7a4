// NSceneElement: one placed thing of a scene (picture, frame animation, text,
// video, particle emitter, skeleton, cloth mesh, hotspot). What it shows is
// what is attached to it; its values are script-visible properties, and the
// scene drives it every tick (update), every frame (render) and on input.
#pragma once

#include "NArray.h"
#include "NPropertiesArray.h"
#include "NValue.h"
#include "VoSceneCamera.h"

#include <cstdint>

class NSceneElement;
class SpineAnimation;
class VoEffect;
class VoParticleSystem;
class VoParticleSystemInstance;
class VoRenderable;
class VoSaveArchive;
class VoScene;
class VoShader;
class VoSound;
class VoTextInput;
class VoVideo;
struct KVector2;
struct NScriptEvent;
struct VoSceneElementHoInfo;
class VoScriptClosure;

// One hit polygon: count points and one more that repeats the first.
struct NSceneElementHotspot {
    KVector2* points = nullptr;
    int32_t pointCount = 0;
};

// Everything of an element that a clone copies as it stands. Pointers are
// not owned here; the element says what it owns.
struct NSceneElementFields {
    // Identity
    VoScene* scene = nullptr;
    NValue sceneValue{};
    NValue selfValue{};
    const char* name = nullptr;  // interned
    const char* spec = nullptr;  // interned
    NValue nameValue{};
    const char* parentName = nullptr;
    NSceneElement* parent = nullptr;

    // Content
    VoRenderable* content = nullptr;
    VoRenderable* ownContent = nullptr;
    float hoverAlpha = 0;
    NSceneElement* contentSource = nullptr;
    uint8_t resourcesLoaded = 0;

    // Parallax
    float parallaxAmount = 0, parallaxSmoothing = 0, parallaxCurrentX = 0, parallaxCurrentY = 0;
    int32_t parallaxXOn = 0, parallaxYOn = 0;

    // Cloth grid
    int32_t clothColumns = 0;
    float clothColumnFrequency = 1.0f, clothColumnAmplitude = 0.5f;
    int32_t clothRows = 0;
    float clothRowFrequency = 1.0f, clothRowAmplitude = 0.5f;
    uint8_t clothColourMode = 1;
    int32_t clothShadeColour = 0;

    float baseWidth = 0, baseHeight = 0;
    NValue flipX{}, flipY{};
    NSceneElementHotspot* hotspots = nullptr;
    int32_t hotspotCount = 0;
    uint8_t* hitMask = nullptr;
    int32_t hitMaskWidth = 0, hitMaskHeight = 0;
    uint8_t ordered = 0;

    // Flags: [0] x, [1] y, [2] depth relative to the parent, [4] add the
    // parent's angle, [6], [7] multiply the scales by the parent's.
    uint8_t transformFlags[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t playing = 0, looping = 0, particlesAttached = 0, positionOverride = 0, depthOverride = 0,
            colourOverride = 0;
    float savedDepth = 0;
    uint8_t angleOverride = 0, fadeIn = 0, fadeNonBlocking = 0, visible = 1;
    uint8_t lookMark = 0, pickMark = 0, takeableMark = 0;
    NSceneElement* takeTarget = nullptr;
    uint8_t useTargetMark = 0, useMatch = 0, dragMark = 0, rotateMark = 0, clickMark = 0, textInputFlag = 0;
    VoTextInput* textInput = nullptr;
    uint8_t hudFlag = 0, hoHudFlag = 0, journalFlag = 0, saveFlag = 0;
    uint8_t pickedOnce = 0;  // "pick" flies an inventory element only once
    NValue noSerialize{};
    uint8_t afterAnimatePending = 0, afterAnimateNonBlocking = 0, backPortal = 0, gotoMark = 0, dragMode = 0,
            cursorIndex = 255;
    // Set on clones: hotspots, hit mask, text box, skeleton, shader and the
    // hidden-object record belong to the source, which alone frees them.
    uint8_t borrowed = 0;

    // Values published as properties
    NValue x{}, y{}, z{}, offsetZ{};
    NValue hoTextX{}, hoTextY{};
    NValue sx{}, sy{};
    NValue angle{};
    NValue baseAlpha{}, alpha{};
    NValue emission{};
    NValue red{}, green{}, blue{};

    // Key-frame playback
    float time = 0;
    int32_t cycleLength = 0;
    int32_t start = 0, end = 0;
    float speed = 1.0f;
    VoScriptClosure* endClosure = nullptr;  // owned
    NValue currentFrame{};
    VoScriptClosure* afterAnimateClosure = nullptr;  // owned

    // Attachments
    VoParticleSystem* particleSystem = nullptr;
    VoParticleSystemInstance* emitter = nullptr;
    VoParticleSystemInstance* secondEmitter = nullptr;
    float secondEmitterShortening = 0;
    VoVideo* video = nullptr;
    float overrideX = 0, overrideY = 0, overrideDepth = 0, overrideRed = 0, overrideGreen = 0, overrideBlue = 0,
          overrideAlpha = 0, overrideAngle = 0;
    NQuadTransform world;
    NValue* xRange = nullptr;  // "x1", "x2": a pair made on first use
    NValue* yRange = nullptr;  // "y1", "y2"
    float hotspotCentroidX = 0, hotspotCentroidY = 0;
    float homeX = 0, homeY = 0, homeAngle = 0;
    NValue cx{}, cy{};
    NValue absX{}, absY{}, worldW{}, worldH{};  // published world placement
    float worldDepth = 0;
    int32_t fadeLength = 0, fadeTick = 0;
    VoScriptClosure* fadeClosure = nullptr;  // owned
    float alphaMultiplier = 1.0f;
    NSceneElement* dragBounds = nullptr;
    VoSound* sound = nullptr;
    float soundVolumeFactor = 0, soundTarget = 0, soundCurrent = 0;

    // Text
    NValue textKey{};
    int32_t fontIndex = 0;
    NValue textColourR{}, textColourG{}, textColourB{};
    uint8_t fitToQuad = 0, quadOptionA = 0, centred = 0, quadOptionB = 0, outlineFlag = 0;
    int32_t outlineThickness = 0;
    float spacing = 0;
    uint8_t fontLoaded = 0;
    NValue textHoverForce{}, vspace{}, text{}, charsCount{}, charsSpeed{}, textOffsetX{}, textOffsetY{};
    const char* generatedName = nullptr;

    // Logic
    NValue tooltipActive{}, active{}, proActive{}, noHint{};
    const char* tooltipKey = nullptr;  // interned; "set_tooltip" gives it
    VoScene* portalScene = nullptr;
    VoScene* hoScene = nullptr;
    VoScene* zoomZoneScene = nullptr;
    NValue inventory{}, index{};
    void (*drawCallback)(VoScene* scene) = nullptr;
    VoEffect* effect = nullptr;
    NSceneElement* clipElement = nullptr;
    VoSceneElementHoInfo* hoInfo = nullptr;
    SpineAnimation* skeleton = nullptr;  // owned (unless borrowed)
    uint8_t skeletonValid = 0;
    uint8_t skeletonOwned = 0;  // a clone's own skeleton (a copy given to it)
    VoShader* shader = nullptr;  // owned (unless borrowed)
    // Set by script: "blend" (kept by the save, read by no drawing).
    float blend = 1.0f;
};

class NSceneElement : public NSceneElementFields {
public:
    NSceneElement() = default;
    // A clone for VoScene::cloneElement: every value, setting and mark is
    // copied; what the source owns is borrowed; properties, events and
    // closures start empty.
    NSceneElement(const NSceneElement& source);
    NSceneElement& operator=(const NSceneElement&) = delete;

    // ---- the virtual operations, in slot order ----
    virtual ~NSceneElement();
    // Name and spec from "name[:spec]", defaults, the "_picked" rule.
    virtual void init(VoScene* owner, const char* text);
    virtual void loadResources();
    virtual void unloadResources();
    virtual bool serialize(VoSaveArchive* archive);
    virtual void drawQuad(VoRenderable* what, float alpha, const float corners[8], const float rect[4]);
    virtual void render(float alpha, bool runtimeFlag, int index);
    virtual void muteSound() { soundTarget = 0; }
    virtual void update();
    virtual void updateSoundVolume();
    // The hit-test pass: this element hovers its attached sound, which
    // fades in towards full volume.
    void claimHoverSound();
    virtual void updateWorldTransform();
    virtual void syncSpine();
    // "abs_x" and "abs_y" from `world`.
    void publishWorldPosition();
    virtual bool query() { return false; }

    // ---- other operations ----
    void cleanup();
    void setupAfterLoad();
    // Links the scenes the element's name leads to and adds its generated
    // task to the scene's script (the content's hook; none: nothing).
    void bindScripts();
    // speed in time units per tick, from and to in ticks.
    void startAnimation(float speed, int from, int to, bool loop, VoScriptClosure* closure);
    void startFade(bool in, int ticks, bool nonBlocking, VoScriptClosure* closure);
    void endFade();
    bool setSpriteAnimation(const NValue* value);
    void resetRanges();
    bool isActive() const;
    // "pro_active" / "no_hint" rounded half away from zero is non-zero.
    bool isProActive() const;
    bool isNoHint() const;
    // The "on_end_move" handlers of the tasks bound to this element run once,
    // as if its drag had ended in this tick (a save, a zoom zone opening).
    void runEndMoveHandlers();
    // The skeleton's part (NSceneElementSpine.cpp): the scene update's
    // hand-over of placement and colour with the 0.01 s step; the page
    // pictures held while the skeleton can be drawn; its draw.
    // From a ".spine" spec: the skeleton named after the element (without
    // "_NN" when its index is not 0); kept and valid when it loads.
    void createSkeleton();
    // False for a borrowed one, which only its source advances and frees.
    bool ownsSkeleton() const { return skeleton && (!borrowed || skeletonOwned); }
    // A new skeleton from source's files (source may be this element)
    // replaces this element's and its picture; the one replaced is freed
    // when owned. False, with one log line and nothing changed, when the
    // new one does not load.
    bool copySkeletonFrom(NSceneElement* source);
    // This element's skeleton becomes made (owned), the old one freed when
    // owned; lendSkeleton only points at made, moving the page pictures.
    void setSkeleton(SpineAnimation* made);
    void lendSkeleton(SpineAnimation* made);
    // The element's placement and colour into its skeleton.
    void placeSkeleton();
    void handOverToSkeleton();
    void acquireSkeletonPages(bool acquire);
    static void acquirePages(const SpineAnimation* skeleton, bool acquire);
    void drawSkeleton(float drawAlpha);

    // ---- particles (NSceneElementParticles.cpp) ----
    // A ".particles" spec: the definition and an emitter, not yet started.
    void attachParticles();
    // The tick's particle step: first start, pre-emit, "active" and
    // "emission", and the effect fading out.
    void updateParticles();
    void drawParticles(float drawAlpha);
    // "particles": the current effect fades out over fadeSeconds and a new
    // looping one runs on source's definition (none when source is null).
    void setParticleEffect(NSceneElement* source, float fadeSeconds);
    // Both emitters go back, and every instance that still refers to this
    // element ends, so none draws from it after it is gone.
    void releaseParticles();

    // ---- hit testing and pick-up (NSceneElementHit.cpp, NSceneElementPickUp.cpp) ----
    // Is the screen point (game units, screen offset included) on the
    // element: through the scene's view, then hotspots, box and hit mask.
    bool hitTest(const KVector2& screenPoint);
    // The same for a point already in scene units (a pass that tests many
    // elements converts the pointer once).
    bool hitTestScenePoint(float sceneX, float sceneY);
    // The picture's ".hit" mask (pictures only); any previous one is freed.
    void loadHitMask();
    void freeHitMask();
    // A ".hit" file checked whole: false (and why in error) for a header
    // no picture can have or a file shorter than its bits.
    static bool readHitMask(const char* data, int size, int32_t* width, int32_t* height, const uint8_t** bits,
                            const char** error);
    // A click on a hidden-object element: taken onto the pointer when it
    // has a placement target, else found.
    void pickUp();
    void markFound();
    // The taken element returns to its place.
    void putBack();

    // The row of a built-in property name (text compare, done once per
    // linked word), -1 when there is none.
    static int16_t findNamedPropertyRow(const char* name);
    // The element's value of a row; null for -1 and for rows it cannot serve.
    NValue* namedPropertyAt(int row);
    // Built-in property by name, or null (the dynamic ones are `properties`).
    NValue* getNamedProperty(const char* name) { return namedPropertyAt(findNamedPropertyRow(name)); }
    // A dynamic property: the name is interned, then found or created.
    NValue* getProperty(const char* name, bool create);
    // A dynamic property by an interned name, never created (draw paths).
    NValue* findPropertyInterned(const char* internedName);

    NPropertiesArray properties;
    NArray<NScriptEvent*> events;  // owned

private:
    void drawPicture(float drawAlpha);
    void drawText(float drawAlpha);
    // The video's tick (seek, play or pause, loop, end) and its drawing.
    void updateVideo();
    void drawVideo(float drawAlpha);
    // "ho_text_x" / "ho_text_y": the HUD cell of the hidden-object item.
    NValue* hoTextCell(bool vertical);
    void changeClip();
    void moveClosureToScript(VoScriptClosure*& closure);
};

// The element whose content is drawn once more over everything (the drag
// or pressed element), with the source rectangle it was drawn with.
struct NSceneElementHighlight {
    static NSceneElement* element;
    static float rect[4];
    // The clip element in force (the last one that changed the clip).
    static NSceneElement* clipInForce;
    static bool clipKnown;
};
