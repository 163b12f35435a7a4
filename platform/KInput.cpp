// Input state storage.

#include "KInput.h"

#include <SDL_scancode.h>

// Our key codes are SDL's scancodes.
#define SAME_KEY(k, sdl) static_assert(static_cast<int>(K_KEY_##k) == static_cast<int>(SDL_SCANCODE_##sdl))
// Holds the current mouse and keyboard state in plain file-level variables, which the setters
// overwrite and the getters read back; there is no queue or locking. The compile-time checks
// sample ends of key ranges and some single keys, so a sampled key code that drifts from SDL's
// stops the build.
SAME_KEY(A, A);
SAME_KEY(Z, Z);
SAME_KEY(0, 0);
SAME_KEY(F1, F1);
SAME_KEY(F12, F12);
SAME_KEY(CLEAR, CLEAR);
SAME_KEY(KP_1, KP_1);
SAME_KEY(KP_0, KP_0);
SAME_KEY(NUMLOCK, NUMLOCKCLEAR);
SAME_KEY(LCTRL, LCTRL);
SAME_KEY(RGUI, RGUI);
SAME_KEY(UP, UP);
SAME_KEY(APOSTROPHE, APOSTROPHE);
SAME_KEY(PRINTSCREEN, PRINTSCREEN);
SAME_KEY(SCROLLLOCK, SCROLLLOCK);
SAME_KEY(KP_PERIOD, KP_PERIOD);
SAME_KEY(PAGEDOWN, PAGEDOWN);
#undef SAME_KEY

namespace {
// Size of the key table; codes outside it read as up and are ignored when set.
constexpr int kScancodes = 512;
float mx = 0, my = 0;
bool buttons[2] = {};
bool keys[kScancodes] = {};
bool numLock = false, scrollLock = false;
}  // namespace

float KInput::mouseX() { return mx; }
float KInput::mouseY() { return my; }
bool KInput::isLeftButtonDown() { return buttons[0]; }
bool KInput::isRightButtonDown() { return buttons[1]; }
bool KInput::isKeyDown(int scancode) { return scancode >= 0 && scancode < kScancodes && keys[scancode]; }
bool KInput::isNumLockOn() { return numLock; }
bool KInput::isScrollLockOn() { return scrollLock; }

void KInput::setMousePosition(float x, float y)
{
    mx = x;
    my = y;
}

void KInput::setButton(int button, bool down)
{
    // Buttons other than 0 and 1 are dropped.
    if (button >= 0 && button < 2)
        buttons[button] = down;
}

void KInput::setKey(int scancode, bool down)
{
    if (scancode >= 0 && scancode < kScancodes)
        keys[scancode] = down;
}

void KInput::setToggles(bool num, bool scroll)
{
    numLock = num;
    scrollLock = scroll;
}
