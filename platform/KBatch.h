// KBatch: collects textured quads of one picture and draws them in one call.
// The engine keeps one of 1,024 quads; the text renderer has its own. Each
// quad keeps its own colour (the picture's tint when it was added), and the
// batch draws what it holds before the picture, its blend factors, its
// sampler state or the view change, so the drawing order is always the
// order of the calls. Main thread only.
#pragma once

#include "KRenderer.h"

#include <vector>

class KGraphic;

class KBatch {
public:
    KBatch();
    ~KBatch();
    KBatch(const KBatch&) = delete;
    KBatch& operator=(const KBatch&) = delete;

    // Room for `count` quads; a full batch draws itself and starts again.
    bool reserveQuads(int count);
    int capacity() const { return maxQuads; }

    // The picture the next quads come from; quads of another picture still
    // held are drawn first. Null stops batching (after drawing).
    void beginWithPicture(KGraphic* picture);
    KGraphic* picture() const { return current; }

    // One quad: the source corners in picture pixels and the destination
    // corners, each as (x, y) pairs top-left, top-right, bottom-right,
    // bottom-left; coloured with the picture's tint.
    void addTransformedQuad(const float source[8], const float destination[8]);
    // The same from 16 floats: the four source corners, then the four
    // destination corners.
    void addTransformedQuad(const float corners[16]) { addTransformedQuad(corners, corners + 8); }
    // The source rectangle (x1, y1)-(x2, y2) onto four destination corners,
    // each corner with its own colour (four RGBA groups, same corner order),
    // multiplied by the picture's tint.
    void addCornerQuad(float sx1, float sy1, float sx2, float sy2, const float destination[8], const float colours[16]);

    // Draws the quads held, in the order they were added.
    void flushBatch();
    int quadCount() const { return quads; }
    // How many times the batch has drawn (tests read it).
    long long flushCount() const { return flushes; }

    // Called when a picture is freed: every batch drawing from it draws its
    // quads now and lets it go.
    static void forgetPicture(KGraphic* picture);

private:
    bool admit();  // makes room for one more quad of the current state
    void push(const KVertex* corners);

    std::vector<KVertex> vertices;
    int maxQuads = 0;
    int quads = 0;
    long long flushes = 0;
    KGraphic* current = nullptr;

    // The state the held quads are drawn with, taken at the first quad.
    unsigned texture = 0;
    int blendSrc = 4;
    int blendDst = 5;
    bool smooth = true;
    int address = 0;
    KView view;
};
