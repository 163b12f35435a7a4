// KInput: the live state of the mouse and keyboard, kept by the window's event
// pump (and set directly by the test harness). Mouse positions are in game
// units of the drawing area. Main thread only.
#pragma once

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

    // Fed by the event pump and by the harness.
    static void setMousePosition(float x, float y);
    static void setButton(int button, bool down);  // 0 left, 1 right
    static void setKey(int scancode, bool down);
    static void setToggles(bool numLock, bool scrollLock);
};
