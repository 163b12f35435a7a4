// VoTextInput: the one-line text box of a "KUIEdit_" element. It takes its
// place, font and colours from its element, receives the window's key,
// character and mouse-press events while it has the focus, and tells the
// scene script about changes ("text_changed", "text_validated", "#<name>").
#pragma once

#include <cstdint>

class NSceneElement;
class VoScene;
struct KEvent;
struct VoScriptVariable;

class VoTextInput {
public:
    // The text's bytes, not counting the terminator.
    static constexpr int kMaxBytes = 255;
    // Key indices of the engine's key table that edit the text.
    static constexpr int kKeyLeft = 0, kKeyRight = 3, kKeyBackspace = 22, kKeyDelete = 95;

    explicit VoTextInput(NSceneElement* owner);
    VoTextInput(const VoTextInput&) = delete;
    VoTextInput& operator=(const VoTextInput&) = delete;

    // The box centred on the owner's world position whatever its pivot;
    // font, colour, spacing and centring from the owner.
    void updateBounds();
    // Once a tick from the owner's update: bounds, held highlight, blink,
    // then the script calls of this tick's change and validation.
    void update();
    // From the owner's render, before its text.
    void draw(float drawAlpha);
    // The text replaced (at most kMaxBytes, cut on a character), caret at 0.
    void setText(const char* text);
    // Focus with the caret shown again from the start of its blink.
    void focus();
    // A window event for the focused box; always true.
    bool handleEvent(const KEvent* event);
    // The engine's text drawing calls this at the caret's cell.
    static void drawCaret(int index, float x1, float y1, float x2, float y2, void* box);

    NSceneElement* owner = nullptr;
    uint8_t enabled = 1;
    // Terminated by up to four zero bytes: the widest encoding's terminator.
    char text[kMaxBytes + 4] = {};
    uint8_t focused = 0;
    int32_t charCount = 0;
    int32_t maxLength = 255;
    float textWidth = 0;
    int32_t caret = 0;
    int32_t blink = 1;
    uint8_t filter = 0;
    uint8_t changed = 0, validated = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t fontIndex = 0;
    float red = 1, green = 1, blue = 1;
    float spacing = 0;
    uint8_t centred = 0;

private:
    void onCharacter(uint32_t ch);
    void onKey(int key);
    void onPress(float x);
    // Byte offset of character index i (the end when i is beyond it).
    int byteOffset(int index) const;
    int usedBytes() const;
    void remeasure();
    // "#<owner name>" in the owner's scene script, found on first use.
    VoScriptVariable* variable();
    VoScriptVariable* nameVariable = nullptr;
};
