// KInput: the live state of the mouse and keyboard, kept by the window's event
// pump (and set directly by the test harness). Mouse positions are in game
// units of the drawing area. Main thread only.
#pragma once

// Key codes: the platform's physical key codes (their values are SDL's
// scancodes, checked where the platform maps them).
enum KKeyCode {
    K_KEY_A = 4, // letters follow in order up to K_KEY_Z
    K_KEY_Z = 29,
    K_KEY_1 = 30, // digits 1..9 follow, then 0
    K_KEY_0 = 39,
    K_KEY_ENTER = 40,
    K_KEY_ESCAPE = 41,
    K_KEY_BACKSPACE = 42,
    K_KEY_TAB = 43,
    K_KEY_SPACE = 44,
    K_KEY_MINUS = 45,
    K_KEY_EQUALS = 46,
    K_KEY_LEFTBRACKET = 47,
    K_KEY_RIGHTBRACKET = 48,
    K_KEY_BACKSLASH = 49,
    K_KEY_SEMICOLON = 51,
    K_KEY_APOSTROPHE = 52,
    K_KEY_GRAVE = 53,
    K_KEY_COMMA = 54,
    K_KEY_PERIOD = 55,
    K_KEY_SLASH = 56,
    K_KEY_F1 = 58, // F1..F12 follow in order
    K_KEY_F12 = 69,
    K_KEY_PRINTSCREEN = 70,
    K_KEY_SCROLLLOCK = 71,
    K_KEY_INSERT = 73,
    K_KEY_HOME = 74,
    K_KEY_PAGEUP = 75,
    K_KEY_DELETE = 76,
    K_KEY_END = 77,
    K_KEY_PAGEDOWN = 78,
    K_KEY_RIGHT = 79,
    K_KEY_LEFT = 80,
    K_KEY_DOWN = 81,
    K_KEY_UP = 82,
    K_KEY_NUMLOCK = 83,
    K_KEY_KP_DIVIDE = 84,
    K_KEY_KP_MULTIPLY = 85,
    K_KEY_KP_MINUS = 86,
    K_KEY_KP_PLUS = 87,
    K_KEY_KP_1 = 89, // keypad 1..9 follow, then keypad 0
    K_KEY_KP_0 = 98,
    K_KEY_KP_PERIOD = 99,
    K_KEY_CLEAR = 156,
    K_KEY_LCTRL = 224,
    K_KEY_LSHIFT = 225,
    K_KEY_LALT = 226,
    K_KEY_LGUI = 227,
    K_KEY_RCTRL = 228,
    K_KEY_RSHIFT = 229,
    K_KEY_RALT = 230,
    K_KEY_RGUI = 231,
};

class KInput {
public:
    static float mouseX();
    static float mouseY();
    static bool isLeftButtonDown();
    static bool isRightButtonDown();
    // Held state of a key by scancode.
    static bool isKeyDown(int scancode);
    static bool isNumLockOn();
    static bool isScrollLockOn();
    // Pointer emulation (a touch device driving the primary button): never on
    // the desktop.
    static bool pointerEmulation() { return false; }
    static bool emulatedButtonDown() { return false; }

    // Fed by the event pump and by the harness.
    static void setMousePosition(float x, float y);
    static void setButton(int button, bool down);  // 0 left, 1 right
    static void setKey(int scancode, bool down);
    static void setToggles(bool numLock, bool scrollLock);
};
