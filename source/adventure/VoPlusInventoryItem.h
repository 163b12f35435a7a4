// VoPlusInventoryItem: an item that owns a scene of its own (kind 3), opened
// as a zoom zone from the bar, and shows one of several state pictures
// framed by the overlay figures of the "inventory_plus" scene. The overlay
// lives in VoPlusInventoryItemOverlay.cpp.
#pragma once

#include "VoInventoryItem.h"

class VoFigure;
class VoResource;
class VoScene;
class VoScript;
class VoScriptFunction;

class VoPlusInventoryItem : public VoInventoryItem {
public:
    static constexpr int kOverlayParts = 3;  // back, front inactive, front active

    // A name ending in "_s" and two digits loses that ending; the item's
    // scene is the content's scene of the base name.
    VoPlusInventoryItem(VoContent* owner, const char* itemName);
    ~VoPlusInventoryItem() override;

    // True when name ends in "_s" and two digits (four characters from its
    // last "_"); base (of baseSize) gets the text before it, *state the
    // number.
    static bool splitState(const char* name, char* base, int baseSize, int* state);

    // Only marks the item set up: the pictures are taken by lockTextures.
    void setupIcons() override;
    // The state pictures once, then the overlay scene, its figures and both
    // scenes' pictures; a repeat only retries the overlay.
    void lockTextures() override;
    void unlockTextures() override;
    void layoutInBar() override;
    // Back figure, icon, front figure; nothing while not locked.
    void draw(float factor) override;
    NValue* getProperty(const char* propertyName) override;
    // The four plus values (from version 10 on), then the item block.
    bool serialize(VoSaveArchive* archive) override;
    // One path a listed state, else the base icon.
    void listResources(NArray<const char*>& names) override;
    // A click in the bar: nothing stays held, "on_click_item", then the
    // scene opens as a zoom zone (or closes when it is open).
    void onClick();

    // "disable_scene" / "disable_template" / "mark_active" are non-zero
    // numbers.
    bool sceneDisabled() const;
    bool templateDisabled() const;
    bool markedActive() const;
    // "data/%s/%s%s_s%.2d.png" of state n, in out.
    void statePath(int n, char* out, int size) const;

    NValue state{}, markActive{}, isPlus{}, disableScene{}, disableTemplate{};
    VoScene* itemScene = nullptr;
    VoScriptFunction* alwaysCheck = nullptr;
    VoScene* overlayScene = nullptr;
    NSceneElement* overlayRoot = nullptr;
    VoFigure* backFigure = nullptr;  // owned, like the two fronts
    VoFigure* frontActiveFigure = nullptr;
    VoFigure* frontInactiveFigure = nullptr;
    uint32_t layoutCalls = 0;
    NArray<int32_t> states;
    NArray<VoTexture*> stateTextures;  // acquired, the pictures that exist
    int32_t stateIndex = 0;
    bool locked = false;
    // The state pictures (or the icon) are held: the base layout asks an
    // item without an overlay to lock every tick, and each ask must not
    // take them again.
    bool picturesHeld = false;
    bool iconHeld = false;  // the base icon stands in for the states
    // The hover cursors: the plus item's, and the plain item's while
    // "disable_scene" is set (read once at construction).
    float plusPointer = 1, plainPointer = 4;
    // The slot size relative to the overlay's "ROOT": figures are laid out
    // in the slot's units (1 while the slot has no size yet).
    float scaleX = 1, scaleY = 1;

private:
    // Both scenes' pictures, one reference each of this item's own, so an
    // open scene keeps its pictures when the item lets go of its hold.
    void holdScenePictures(VoScene* scene);
    // scaleX / scaleY from ROOT's size and the slot's.
    void updateSlotScale();
    void releaseScenePictures();
    // The overlay (VoPlusInventoryItemOverlay.cpp): the three figures built
    // from the "inventory_plus" groups, their tick, their drawing at the
    // slot's centre and their deletion.
    void buildOverlayFigures();
    void updateOverlayFigures();
    void drawOverlayFigure(VoFigure* figure, float cx, float cy, float scale, float alphaFactor);
    void deleteOverlayFigures();
    VoFigure** overlaySlot(int which);
    void sortPlacements(int which);
    // Where a figure's child sits in the overlay, relative to ROOT, and
    // its scale there; parallel to its children (deepest first).
    struct Placement {
        float x = 0, y = 0, scaleX = 1, scaleY = 1;
    };
    NArray<Placement> placements[kOverlayParts];
    // The item scene's "#this_item" and "always_check", found again only
    // when that scene's script is built anew.
    void bindSceneCells();

    NArray<VoResource*> scenePictures;
    VoScript* boundScript = nullptr;
    NValue* thisItemCell = nullptr;
};
