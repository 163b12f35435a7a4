// The text box of "KUIEdit_" elements: editing by window events, the blink
// and the script calls of each tick, and its drawing with the caret through
// the engine's text drawing. The text is kept in the fonts' encoding.

#include "VoTextInput.h"

#include "KGraphic.h"
#include "KTextCodec.h"
#include "KTrueText.h"
#include "KVector2.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoSceneServices.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps an editable line of text in a fixed byte buffer. Window events change the text and caret
// at once but only raise flags; the next update turns those into script calls and stores the text
// in the script variable. Placement, font and colours are copied from the owner in update, so
// drawing and clicks use the values of the latest one. caret and charCount count characters while
// the buffer is addressed in bytes, and byteOffset converts between them.
float numberOr(const NValue& v, float fallback)
{
    return v.isNumber() ? v.number : fallback;
}

KTrueText* fontOf(int index)
{
    return theEngine ? theEngine->getFont(index) : nullptr;
}

bool alphanumeric(uint32_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

}  // namespace

VoTextInput::VoTextInput(NSceneElement* box) : owner(box) {}

// The owner's position is its centre: at x = 400 with base width 200 and scale 1.5, left is 250
// and right 550. Without an owner the old values stay.
void VoTextInput::updateBounds()
{
    if (!owner)
        return;
    const NQuadTransform& w = owner->world;
    left = w.x - owner->baseWidth * w.sx / 2;
    top = w.y - owner->baseHeight * w.sy / 2;
    right = left + owner->baseWidth * w.sx;
    bottom = top + owner->baseHeight * w.sy;
    fontIndex = owner->fontIndex;
    red = numberOr(owner->textColourR, 1);
    green = numberOr(owner->textColourG, 1);
    blue = numberOr(owner->textColourB, 1);
    spacing = owner->spacing;
    centred = owner->centred;
}

void VoTextInput::focus()
{
    focused = 1;
    // Restarts the blink so the caret shows as soon as the box gains focus.
    blink = 0;
}

// Looks up the script variable named "#" plus the element's name. Only a successful find is
// cached, so a missing variable is searched for again on the next call.
VoScriptVariable* VoTextInput::variable()
{
    if (nameVariable)
        return nameVariable;
    VoScript* script = owner && owner->scene ? owner->scene->script : nullptr;
    if (!script || !owner->name)
        return nullptr;
    char name[300];
    std::snprintf(name, sizeof name, "#%s", owner->name);
    nameVariable = script->findVariable(name);
    return nameVariable;
}

void VoTextInput::update()
{
    updateBounds();
    if (focused && owner)
        owner->hoverAlpha = 1;
    if (++blink > 100)
        blink = 0;
    VoScript* script = owner && owner->scene ? owner->scene->script : nullptr;
    // Several edits between two ticks give a single call. This comes before the validated block so
    // that the variable already holds the final text when "text_validated" is called.
    if (changed) {
        if (VoSceneServices::callFunction)
            VoSceneServices::callFunction(script, "text_changed", nullptr);
        VoScriptVariable* v = variable();
        if (v && v->value && theEngine)
            v->value->setString(theEngine->intern(text));
        changed = 0;
    }
    if (validated) {
        if (VoSceneServices::callFunction)
            VoSceneServices::callFunction(script, "text_validated", nullptr);
        validated = 0;
    }
}

void VoTextInput::draw(float drawAlpha)
{
    if (!enabled || !owner || !theEngine)
        return;
    KTrueText* font = fontOf(fontIndex);
    if (!font)
        return;
    float xOffset = numberOr(owner->textOffsetX, 10);
    // Centring adds to the text offset: a box 300 wide with text 100 wide and the default offset
    // of 10 starts the text at 110.
    if (centred)
        xOffset += (right - left - textWidth) / 2;
    const float yOffset = (bottom - top) / 2 - font->getHeight() / textScale / 2;
    font->setTextColour(red, green, blue, drawAlpha);
    // The drawer is a static of the engine class, not kept per box, so it is set before each draw;
    // the box itself travels as the last argument.
    VoEngine::caretDrawer = &VoTextInput::drawCaret;
    theEngine->drawTextWithCallback(font, text, left, top, right, bottom, xOffset, yOffset, spacing,
                                    focused ? caret : -1, this);
    // The font is shared by index, so its colour goes back to opaque white for the next user.
    font->setTextColour(1, 1, 1, 1);
}

void VoTextInput::drawCaret(int, float x1, float y1, float, float y2, void* user)
{
    VoTextInput* box = static_cast<VoTextInput*>(user);
    // The caret blinks with a period of 101 ticks: shown for the first 50.
    if (!box || box->blink >= 50 || !box->owner || !box->owner->scene)
        return;
    KGraphic* picture = VoSceneServices::dimmingPicture ? VoSceneServices::dimmingPicture(box->owner->scene->content)
                                                        : nullptr;
    if (!picture)
        return;
    picture->chooseBlendFactors(4, 1);
    picture->fillRectangle(x1, y1, x1 + 2, y2, box->red, box->green, box->blue, 1);
    // The dimming picture belongs to the content, so the caret's blend factors must not stay set
    // on it.
    picture->chooseBlendFactors(4, 5);
}

// Replaces the whole text and puts the caret at the start; null empties the box. It does not set
// changed, so the script is not told. The buffer is cleared before source is read, so source must
// not point into text.
void VoTextInput::setText(const char* source)
{
    text[0] = 0;
    std::memset(text, 0, sizeof text);
    caret = 0;
    charCount = 0;
    if (source) {
        // Cut on a character boundary, so the text never ends in half a
        // character whatever the encoding.
        const int encoding = KTrueText::getEncoding();
        int used = 0;
        uint32_t cp;
        for (int n; (n = KTextCodec::decode(source + used, encoding, &cp)) > 0 && used + n <= kMaxBytes;)
            used += n;
        std::memcpy(text, source, static_cast<size_t>(used));
    }
    charCount = KTrueText::countCharacters(text);
    remeasure();
}

bool VoTextInput::handleEvent(const KEvent* event)
{
    // The handlers below use the font without testing it and rely on this check.
    if (!event || !enabled || !fontOf(fontIndex))
        return true;
    switch (event->type) {
    case K_EVENT_CHAR:
        onCharacter(event->character);
        break;
    case K_EVENT_KEY_PRESS:
        onKey(event->keyCode);
        break;
    case K_EVENT_MOUSE_PRESS:
        if (event->button == 1)
            onPress(event->x);
        break;
    default:
        break;
    }
    return true;
}

void VoTextInput::onCharacter(uint32_t ch)
{
    const bool lineEnd = ch == 10 || ch == 13;
    if (!lineEnd && ch <= 31)
        return;
    // Drops the delete character and the Unicode private use area, which some platforms use to
    // report function keys.
    if (ch == 127 || (ch >= 0xE000 && ch <= 0xF8FF))
        return;
    KTrueText* font = fontOf(fontIndex);
    if (ch > 31 && !font->hasGlyph(ch))
        return;
    if (filter && ch != 13 && !alphanumeric(ch))
        return;
    if (lineEnd) {
        if (theEngine)
            theEngine->log("RETURN KEY");
        // Only raises the flag; the script is called from update, not from inside event handling.
        validated = 1;
        return;
    }
    if (charCount >= maxLength)
        return;
    char bytes[4];
    const int n = KTextCodec::encode(ch, KTrueText::getEncoding(), bytes, sizeof bytes);
    const int used = usedBytes();
    // The buffer holds bytes while the limit counts characters: a wide
    // character near the end would write past it, so it goes in only whole.
    if (n <= 0 || used + n > kMaxBytes)
        return;
    // Moves the tail up first, or the new bytes would overwrite it. Inserting "b" at caret 1 of
    // "ac" moves "c" to byte 2 and then writes byte 1. Clearing the rest keeps the text
    // terminated.
    const int at = byteOffset(caret);
    std::memmove(text + at + n, text + at, static_cast<size_t>(used - at));
    std::memcpy(text + at, bytes, static_cast<size_t>(n));
    std::memset(text + used + n, 0, sizeof text - static_cast<size_t>(used + n));
    charCount = KTrueText::countCharacters(text);
    remeasure();
    // Moves by one character, however many bytes it took.
    caret++;
    changed = 1;
}

// Keeps the caret between 0 and charCount. Backspace steps left and removes the character there,
// while delete removes at the caret without moving it: backspace at caret 2 of "abc" leaves "ac"
// with the caret at 1.
void VoTextInput::onKey(int key)
{
    int remove = -1;
    switch (key) {
    case kKeyLeft:
        if (caret > 0)
            caret--;
        return;
    case kKeyRight:
        if (caret < charCount)
            caret++;
        return;
    case kKeyBackspace:
        if (caret <= 0)
            return;
        caret--;
        remove = caret;
        break;
    case kKeyDelete:
        remove = caret;
        break;
    default:
        return;
    }
    // Nothing removed (delete at the end) is no change for the script.
    if (remove < 0 || remove >= charCount)
        return;
    const int from = byteOffset(remove);
    const int to = byteOffset(remove + 1);
    const int used = usedBytes();
    // Closes the gap by the character's full byte length, then zeroes the freed bytes so no stale
    // tail remains.
    std::memmove(text + from, text + to, static_cast<size_t>(used - to));
    std::memset(text + used - (to - from), 0, sizeof text - static_cast<size_t>(used - (to - from)));
    charCount = KTrueText::countCharacters(text);
    remeasure();
    changed = 1;
}

void VoTextInput::onPress(float x)
{
    if (!owner || !owner->scene)
        return;
    KTrueText* font = fontOf(fontIndex);
    // The event is in drawing-area units; scene points carry the screen
    // offset, as the pointer does.
    KVector2 p{x + screenOffsetX, 0};
    owner->scene->screenToScene(&p);
    const float inBox = p.x - left - numberOr(owner->textOffsetX, 10);
    // A negative index means no character was found, and the caret stays where it was.
    const int index = font->characterIndexAt(text, inBox, right - left, spacing);
    if (index >= 0)
        caret = index;
}

// Walks from the start because characters can differ in length: in UTF-8, index 2 of "aéb" is byte
// 3. An index past the end gives the end of the text.
int VoTextInput::byteOffset(int index) const
{
    const int encoding = KTrueText::getEncoding();
    int at = 0;
    uint32_t cp;
    for (int i = 0, n; i < index && (n = KTextCodec::decode(text + at, encoding, &cp)) > 0; i++)
        at += n;
    return at;
}

int VoTextInput::usedBytes() const
{
    // A character takes at least one byte, so this index lies beyond any text that fits and the
    // walk stops at its end.
    return byteOffset(kMaxBytes + 1);
}

// Must follow each change of the text, since draw centres by the stored width. Without a font the
// width is 0.
void VoTextInput::remeasure()
{
    KTrueText* font = fontOf(fontIndex);
    textWidth = font ? font->measure(text, spacing) : 0;
}
