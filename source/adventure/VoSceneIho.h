// VoSceneIho: an interactive hidden-object scene. Its "sil_" elements become
// a bar of silhouettes at the bottom of the screen; the "iho_" pieces in it
// and in its child scenes fill them, and when every object is used the
// scene calls "iho_finished".
#pragma once

#include "NArray.h"
#include "VoScene.h"

#include <cstdint>

class VoInventoryIhoItem;
class VoScriptFunction;

class VoSceneIho : public VoScene {
public:
    explicit VoSceneIho(VoContent* owner);
    ~VoSceneIho() override;

    void init() override;
    void arrange() override;
    void openResources() override;
    void releaseResources() override;
    void markHintTargets() override;
    // The scene's own items first: its scripts see them.
    VoInventoryItem* findInventoryItem(const char* name) override;
    // After the scene block: each object by name with its item block.
    bool serialize(VoSaveArchive* archive) override;

    // The scene as an interactive hidden-object scene, or null.
    static VoSceneIho* of(VoScene* scene);

    void linkPieces(VoScene* s);
    void sortItems();
    // The bar's tick, while this scene is the main scene.
    void updateItemBar();
    // The bar's drawing, from the HUD.
    void drawItems();
    int unusedCount() const;

    NNamedArray<VoInventoryIhoItem*> ihoItems;  // owned
    float barX = 0, barY = 0, barWidth = 0, barHeight = 0, cellWidth = 0, cellHeight = 0, cellPadding = 10;
    int32_t visibleCount = 5, shownCount = 5;
    float slideStep = 1, slideOffset = 0, slideRemaining = 0;
    int32_t tick = 0;
    bool finished = false;
    VoScriptFunction* finishedFunction = nullptr;

    // Read once at init: the tick looks nothing up by text.
    float scrollTime = 20, shrinkTime = 20, upscaleSpeed = 3;
    float counterX = 0, counterY = 0, hoverPointerValue = -1;
    int32_t fontIndex = 0;

private:
    void readSettings();
    // Children that open and close with this scene: zoom zones and
    // non-gameplay scenes under it.
    template <typename F>
    void forChildren(F f);
};
