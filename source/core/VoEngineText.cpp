// The engine's fonts and text drawing: numbered fonts with their redirections,
// the text view that honours the picture set's text scale, and the one-line,
// boxed, quad-mapped and caret-drawing text operations with their outlines.

#include "KRenderer.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoFontGenerator.h"
#include "VoGame.h"
#include "VoResourceManager.h"

#include <algorithm>

// Resolves font numbers to fonts and draws text with them. Each drawing method opens a TextFrame,
// which groups the draws and, when textScale is not 1, pushes an adjusted view and converts the
// caller's coordinates to match; its destructor undoes both. The methods that take colours draw
// the outline first and the fill over it. The view is shared state with one set of saved values,
// so pushView and popView must come in pairs and must not nest.
VoEngine::CaretDrawer VoEngine::caretDrawer = nullptr;

namespace {

// The view of a run without a game object (tools and tests).
VoView looseView;

VoView& currentView() { return theGame ? theGame->view : looseView; }

KWindow* viewWindow()
{
    if (theGame && theGame->window)
        return theGame->window;
    return KWindow::current();
}

// A projection mode of 0 leaves the renderer's projection as it is; without a window neither the
// transform nor the projection is set.
void applyView(const VoView& v)
{
    KWindow* window = viewWindow();
    if (!window)
        return;
    window->setViewTransform(v.x, v.y, v.rotation, v.zoom, 0);
    if (v.projectionMode != 0)
        if (KRenderer* r = KRenderer::get())
            r->setProjection2D(v.projectionMode, v.projection[0], v.projection[1], v.projection[2], v.projection[3]);
}

// Text positions are scaled about the centre of the game's full width and
// height, so that text placed for the high-definition set lands in the same
// place when the fonts are drawn at textScale under a zoomed view.
float centreX() { return theGame ? theGame->gameInfo.wideScreenWidth / 2 : screenFullWidth / 2; }
float centreY() { return theGame ? theGame->gameInfo.screenHeight / 2 : screenHeight / 2; }
// With a centre of 500 and a textScale of 0.5, x = 700 becomes 600: half the distance from the
// centre, which the doubled zoom of pushView makes up for.
float scaleX(float x) { return (x - centreX()) * textScale + centreX(); }
float scaleY(float y) { return (y - centreY()) * textScale + centreY(); }

// Passing a null colour, or one whose fourth component is 0, is how a caller leaves out the
// outline or the fill.
bool visible(const float* colour) { return colour && colour[3] > 0; }

// Pushes the text view for the length of one text operation when the text
// scale asks for it, and groups the operation's runs into one draw.
class TextFrame {
public:
    // The decision is stored once, so the destructor pops exactly when this constructor pushed,
    // even if textScale changes in between.
    TextFrame(VoEngine* e, KTrueText* f) : engine(e), font(f), scaled(textScale != 1.0f)
    {
        if (scaled)
            engine->pushView();
        font->beginGroup();
    }
    ~TextFrame()
    {
        // The group is closed while the text view is still in place, in the reverse order of the
        // constructor.
        font->endGroup();
        if (scaled)
            engine->popView();
    }
    // A copy would end the group and pop the view a second time.
    TextFrame(const TextFrame&) = delete;
    TextFrame& operator=(const TextFrame&) = delete;

    float x(float v) const { return scaled ? scaleX(v) : v; }
    float y(float v) const { return scaled ? scaleY(v) : v; }
    // For lengths, which scale without the shift about the centre: 10 at a textScale of 0.5 is 5.
    float size(float v) const { return scaled ? v * textScale : v; }

private:
    VoEngine* engine;
    KTrueText* font;
    bool scaled;
};

}  // namespace

// ---- fonts ----

void VoEngine::buildFonts()
{
    VoFontGenerator* generator = new VoFontGenerator(this);
    generator->generate(gameConfig, game ? game->atlasFormat : 0);
    delete generator;
    static const char* const kHudFontKeys[] = {"hud.inventory.font", "hud.tooltip.font", "hud.ho.inventory_font",
                                               "hud.ho_riddle.inventory_font"};
    // A missing key or configuration gives number 0, which findFont normally turns into font 1.
    // Two keys naming the same font acquire it twice.
    for (const char* key : kHudFontKeys)
        requestFont(gameConfig ? gameConfig->getInt(key, 0) : 0, true);
}

VoFont* VoEngine::findFont(int n)
{
    // A redirect wins even when font n itself exists; an entry of 0 or less means none. If entry 5
    // says 9, font 9 is missing and entry 9 says 3, the result is font 3.
    if (n >= 0 && n < fontRedirects.count && fontRedirects[n] > 0) {
        const int r = fontRedirects[n];
        if (r < fonts.count && fonts[r]) {
            n = r;
        } else {
            // Follow the chain until a font exists. The walk is bounded by
            // the list's length, so a loop or a link out of the list ends
            // with no font instead of hanging.
            n = r;
            int steps = 0;
            while (!(n > 0 && n < fonts.count && fonts[n])) {
                if (n <= 0 || n >= fontRedirects.count || fontRedirects[n] <= 0 || ++steps > fontRedirects.count)
                    return nullptr;
                n = fontRedirects[n];
            }
        }
    }
    // Number 0 means font 1. This comes after the redirects, so entry 0 may send it elsewhere, but
    // entry 1 is not consulted for it.
    if (n == 0)
        n = 1;
    if (n < 0 || n >= fonts.count)
        return nullptr;
    // The slot itself may be empty, so callers must check for null here as well.
    return fonts[n];
}

KTrueText* VoEngine::getFont(int number)
{
    VoFont* font = findFont(number);
    return font ? font->textRenderer : nullptr;
}

void VoEngine::requestFont(int number, bool acquire)
{
    // The number is resolved anew at each call: a release reaches the font that was acquired only
    // if the redirects and the font list have not changed since.
    VoFont* font = findFont(number);
    if (!font || !resources)
        return;
    if (acquire)
        resources->acquire(font);
    else
        resources->release(font);
}

// ---- the text view ----

void VoEngine::pushView()
{
    VoView& v = currentView();
    v.savedX = v.x;
    v.savedY = v.y;
    v.savedRotation = v.rotation;
    v.savedZoom = v.zoom;
    const float oldZoom = v.zoom;
    if (textScale > 0)
        v.zoom = v.zoom / textScale;
    // The shift uses the zoom from before the division: with an old zoom of 2 and an offset of 10,
    // x drops by 20.
    v.x = v.x - oldZoom * screenOffsetX;
    applyView(v);
}

void VoEngine::popView()
{
    // Puts back the saved values instead of reversing the arithmetic, so no rounding error builds
    // up over many text operations.
    VoView& v = currentView();
    v.x = v.savedX;
    v.y = v.savedY;
    v.rotation = v.savedRotation;
    v.zoom = v.savedZoom;
    applyView(v);
}

// ---- text ----

void VoEngine::drawText(KTrueText* font, const char* text, int align, int align2, float x, float y, float, float,
                        const float* outline, const float* fill, int maxChars)
{
    // Only alignments 0 (left) and 2 (centred on x) are drawn; other values draw nothing.
    if (!font || !text || (align != 0 && align != 2))
        return;
    TextFrame frame(this, font);
    // Rounded once, before the outline offsets are added, so the four diagonal copies lie exactly
    // one unit around the fill.
    const int ix = roundToInt(frame.x(x)), iy = roundToInt(frame.y(y));
    auto draw = [&](int px, int py) {
        if (align == 0)
            font->drawLeftAligned(text, px, py, 0, -1, maxChars);
        else
            font->drawCentredBetween(text, px, px, py, 0, -1, maxChars);
    };
    if (visible(outline)) {
        font->setTextColour(outline);
        draw(ix - 1, iy - 1);
        draw(ix - 1, iy + 1);
        draw(ix + 1, iy - 1);
        draw(ix + 1, iy + 1);
    }
    if (visible(fill)) {
        font->setTextColour(fill);
        draw(ix, iy);
    }
}

void VoEngine::drawTextBox(KTrueText* font, const char* text, int encoding, float x1, float x2, float y,
                           const float* outline, const float* fill, float spacing, int thickness, int maxChars)
{
    if (!font || !text)
        return;
    TextFrame frame(this, font);
    const int l = roundToInt(frame.x(x1)), r = roundToInt(frame.x(x2)), top = roundToInt(frame.y(y));
    const int n = std::max(thickness, 1);
    if (visible(outline)) {
        font->setTextColour(outline);
        // Draws a full square of copies, 9 for a thickness of 1 and 25 for 2. Both edges move by
        // the same i, so the width, and with it the line breaks, matches the fill.
        for (int i = -n; i <= n; i++)
            for (int j = -n; j <= n; j++)
                font->drawWrapped(text, l + i, r + i, top + j, KTrueText::kAlignLeft, spacing, 0, encoding, maxChars);
    }
    if (visible(fill)) {
        font->setTextColour(fill);
        font->drawWrapped(text, l, r, top, KTrueText::kAlignLeft, spacing, 0, encoding, maxChars);
    }
}

void VoEngine::drawTextBoxCentered(KTrueText* font, const char* text, int encoding, float x1, float x2, float y,
                                   const float* outline, const float* fill, float spacing, int thickness,
                                   int maxChars)
{
    if (!font || !text)
        return;
    TextFrame frame(this, font);
    const float l = frame.x(x1), r = frame.x(x2);
    // y is the middle of the block: at y = 300 a height of 80 puts the top at 260. maxChars plays
    // no part in the measurement, so text revealed character by character does not move.
    const float h = font->measureWrappedHeight(text, r - l, KTrueText::kAlignCentre, 0, 0, encoding);
    const float top = frame.y(y) - h / 2;
    const int n = std::max(thickness, 1);
    if (visible(outline)) {
        font->setTextColour(outline);
        for (int i = -n; i <= n; i++)
            for (int j = -n; j <= n; j++)
                font->drawWrappedAt(text, l + static_cast<float>(i), r + static_cast<float>(i),
                                    top + static_cast<float>(j), KTrueText::kAlignCentre, spacing, 0, encoding,
                                    maxChars);
    }
    if (visible(fill)) {
        font->setTextColour(fill);
        font->drawWrappedAt(text, l, r, top, KTrueText::kAlignCentre, spacing, 0, encoding, maxChars);
    }
}

void VoEngine::drawTextQuad(KTrueText* font, const char* text, const float corners[8], float spacing, bool wrap,
                            bool centred, bool keepAspect)
{
    if (!font || !text || !corners)
        return;
    TextFrame frame(this, font);
    // The corners are x, y pairs, converted into a local copy. No colour is set here, so the run
    // takes the one the font already has.
    float c[8];
    for (int i = 0; i < 4; i++) {
        c[i * 2] = frame.x(corners[i * 2]);
        c[i * 2 + 1] = frame.y(corners[i * 2 + 1]);
    }
    font->drawGlyphRun(text, c, spacing, wrap, centred, keepAspect);
}

void VoEngine::drawTextWithCallback(KTrueText* font, const char* text, float x1, float y1, float x2, float y2,
                                    float xOffset, float yOffset, float spacing, int caret, void* box)
{
    if (!font || !text)
        return;
    TextFrame frame(this, font);
    // The two offsets are lengths and go through size(), not x() and y(). box is handed on
    // untouched, together with the shared caretDrawer.
    font->drawWrappedF(text, frame.x(x1), frame.y(y1), frame.x(x2), frame.y(y2), frame.size(xOffset),
                       frame.size(yOffset), spacing, caret, caretDrawer, box);
}
