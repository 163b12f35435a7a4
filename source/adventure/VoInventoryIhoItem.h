// VoInventoryIhoItem: one silhouette of an interactive hidden-object scene's
// bar, an item of kind 2 owned by its scene. Its pieces are the scene's
// "iho_" elements; found pieces fill the silhouette, a picked item can be
// dragged out, and a used one shrinks out of the bar.
#pragma once

#include "NArray.h"
#include "VoInventoryItem.h"

#include <cstdint>
#include <string>

class VoContent;
struct NQuadTransform;
class VoParticleSystemInstance;
class VoScene;
class VoSceneIho;

class VoInventoryIhoItem : public VoInventoryItem {
public:
    // One piece: the element picked in the scene and the one drawn in the
    // bar (its "picked" partner when that has an image).
    struct Piece {
        NSceneElement* display = nullptr;
        NSceneElement* element = nullptr;
        const char* name = nullptr;  // interned, the piece element's name
        uint8_t found = 0;
        uint8_t flying = 0;  // on its way to the bar; not saved
    };

    // The item of a "sil_" element; itemName is the text after its "_".
    VoInventoryIhoItem(VoSceneIho* owner, NSceneElement* silhouetteElement, const char* itemName);
    ~VoInventoryIhoItem() override;

    void setupIcons() override;
    // The scene lays the bar out.
    void layoutInBar() override {}
    void draw(float factor) override;
    // Pieces are found one by one (pieceFound), never taken as a count.
    void take(int, int) override {}
    void untake() override { startShrink(); }
    void use() override { startShrink(); }
    // The item block, then each piece's name and found byte.
    bool serialize(VoSaveArchive* archive) override;

    // A piece from the element (none when neither it nor its "picked"
    // partner has an image); "total_count" grows in every case.
    void addPiece(NSceneElement* element);
    // The piece of that element name is found; all found: "picked".
    void pieceFound(const char* elementName);
    void startShrink();
    // The bar's tick for an item not yet used, its cell starting at x, y.
    void updateInBar(float cellX, float cellY);
    bool hasPieceIn(const VoScene* scene) const;

    // The nine-value transform copied onto elements drawn in the bar.
    struct Render {
        enum { X, Y, W, H, SX, SY, PX, PY, ANGLE, COUNT };
        float v[COUNT] = {};
        uint8_t set[COUNT] = {};
        void put(int k, float value)
        {
            v[k] = value;
            set[k] = 1;
        }
    };

    VoSceneIho* scene = nullptr;
    NSceneElement* silhouette = nullptr;
    Render render;
    float shrinkTime = 20, shrinkCounter = -1;
    int32_t usedTick = -1;
    bool inBar = false;
    float fitScale = 1;
    bool held = false;
    NNamedArray<Piece*> pieces;  // owned

    float iconW = 0, iconH = 0;  // the silhouette fitted into its cell
    float hoverScale = 1;
    bool hasIcon = false;
    // "iho_hover", started with the first tick in the bar; held by the item.
    VoParticleSystemInstance* hoverEffect = nullptr;
    bool hoverStarted = false;

    // The render block as a quad.
    NQuadTransform renderQuad() const;
    // The found pieces (and, for a flight, those still flying) in the box,
    // each at the box's size (its own without a silhouette to fill).
    void drawPieces(const NQuadTransform& box, float alpha, bool flyingToo);
    // The piece of that element name is on its way to the bar, or not.
    void markFlying(const char* elementName, bool flying);

private:
    bool pointerOver(VoContent* c);
    // Hovered: the content's hovered item; a click holds it.
    void hover(VoContent* c);
    void followHoverEffect(bool hovered);
    void drawCounter(float factor);
    std::string counterText;  // encoded for the font, made when the count changes
    int counterShown = -1, counterEncoding = -1;
};
