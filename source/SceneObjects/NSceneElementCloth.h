// Cloth and grid meshes: an element of more than one column or row is drawn
// as a grid of up to 10 x 10 cells whose lines sway with the scene's ticks,
// plain or shaded where the cloth is squeezed. Main thread only: the grid
// lives in one static store.
#pragma once

class NSceneElement;
class VoRenderable;
class VoTexture;

// The weights of line i of n: where the texture line and the screen line lie
// across the quad (0 first edge, 1 last edge) at time t.
void clothWaveWeights(int i, int n, float frequency, float amplitude, float time, float* textureWeight,
                      float* screenWeight);
// corners: the element's four screen corners (top-left, top-right,
// bottom-right, bottom-left); rect: x1, y1, x2, y2 in picture pixels.
void drawClothElement(NSceneElement* element, VoRenderable* what, const float corners[8], float alpha,
                      const float rect[4]);
// The grid built by drawClothElement, one per colour mode (below 2, 2,
// above 2); the shade colour is r, g, b and alpha the alpha factor.
void drawClothGridPlain(VoTexture* texture, int columns, int rows, float r, float g, float b, float alpha);
void drawClothGridCentred(VoTexture* texture, int columns, int rows, float r, float g, float b, float alpha);
void drawClothGridCentredRows(VoTexture* texture, int columns, int rows, float r, float g, float b, float alpha);
