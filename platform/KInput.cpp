// Input state storage.

#include "KInput.h"

namespace {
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
