// Input polling: the key table, the frame's poll and the per-tick roll.

#include "VoEngineInput.h"

#include "KInput.h"
#include "VoEngine.h"

#include <cstring>

// Turns the device state read through KInput into three arrays for keys and three for mouse
// buttons: current holds the state of the last poll, latched remembers that a press was already
// counted, and pressed reports the press. pollInput may run several times between two rolls; it
// refreshes current and adds presses, which then stay set until rollInput starts the next tick or
// clearInput empties everything. The table ties each engine key to a name and a platform code. Its
// rows must stay in index order, because pollInput reads them by position while findEngineKey
// returns the stored index.
const VoKeyInfo kEngineKeys[kEngineKeyCount] = {
    {0, "left", K_KEY_LEFT},
    {1, "up", K_KEY_UP},
    {2, "down", K_KEY_DOWN},
    {3, "right", K_KEY_RIGHT},
    {4, "space", K_KEY_SPACE},
    {5, "lshift", K_KEY_LSHIFT},
    {6, "rshift", K_KEY_RSHIFT},
    {7, "enter", K_KEY_ENTER},
    {8, "rctrl", K_KEY_RCTRL},
    {9, "lctrl", K_KEY_LCTRL},
    {10, "f1", K_KEY_F1},
    {11, "f2", K_KEY_F1 + 1},
    {12, "f3", K_KEY_F1 + 2},
    {13, "f4", K_KEY_F1 + 3},
    {14, "f5", K_KEY_F1 + 4},
    {15, "f6", K_KEY_F1 + 5},
    {16, "f7", K_KEY_F1 + 6},
    {17, "f8", K_KEY_F1 + 7},
    {18, "f9", K_KEY_F1 + 8},
    {19, "f10", K_KEY_F1 + 9},
    {20, "f11", K_KEY_F1 + 10},
    {21, "f12", K_KEY_F12},
    {22, "backspace", K_KEY_BACKSPACE},
    {23, "tab", K_KEY_TAB},
    {24, "escape", K_KEY_ESCAPE},
    {25, "a", K_KEY_A},
    {26, "b", K_KEY_A + 1},
    {27, "c", K_KEY_A + 2},
    {28, "d", K_KEY_A + 3},
    {29, "e", K_KEY_A + 4},
    {30, "f", K_KEY_A + 5},
    {31, "g", K_KEY_A + 6},
    {32, "h", K_KEY_A + 7},
    {33, "i", K_KEY_A + 8},
    {34, "j", K_KEY_A + 9},
    {35, "k", K_KEY_A + 10},
    {36, "l", K_KEY_A + 11},
    {37, "m", K_KEY_A + 12},
    {38, "n", K_KEY_A + 13},
    {39, "o", K_KEY_A + 14},
    {40, "p", K_KEY_A + 15},
    {41, "q", K_KEY_A + 16},
    {42, "r", K_KEY_A + 17},
    {43, "s", K_KEY_A + 18},
    {44, "t", K_KEY_A + 19},
    {45, "u", K_KEY_A + 20},
    {46, "v", K_KEY_A + 21},
    {47, "w", K_KEY_A + 22},
    {48, "x", K_KEY_A + 23},
    {49, "y", K_KEY_A + 24},
    {50, "z", K_KEY_Z},
    {51, "0", K_KEY_0},
    {52, "1", K_KEY_1},
    {53, "2", K_KEY_1 + 1},
    {54, "3", K_KEY_1 + 2},
    {55, "4", K_KEY_1 + 3},
    {56, "5", K_KEY_1 + 4},
    {57, "6", K_KEY_1 + 5},
    {58, "7", K_KEY_1 + 6},
    {59, "8", K_KEY_1 + 7},
    {60, "9", K_KEY_1 + 8},
    {61, "kp0", K_KEY_KP_0},
    {62, "kp1", K_KEY_KP_1},
    {63, "kp2", K_KEY_KP_1 + 1},
    {64, "kp3", K_KEY_KP_1 + 2},
    {65, "kp4", K_KEY_KP_1 + 3},
    {66, "kp5", K_KEY_KP_1 + 4},
    {67, "kp6", K_KEY_KP_1 + 5},
    {68, "kp7", K_KEY_KP_1 + 6},
    {69, "kp8", K_KEY_KP_1 + 7},
    {70, "kp9", K_KEY_KP_1 + 8},
    {71, "kp_multiply", K_KEY_KP_MULTIPLY},
    {72, "kp_add", K_KEY_KP_PLUS},
    {73, "kp_subtract", K_KEY_KP_MINUS},
    {74, "kp_decimal", K_KEY_KP_PERIOD},
    {75, "kp_divide", K_KEY_KP_DIVIDE},
    {76, "clear", K_KEY_CLEAR},
    {77, "alt", K_KEY_LALT},
    {78, "lwin", K_KEY_LGUI},
    {79, "rwin", K_KEY_RGUI},
    {80, "numlock", K_KEY_NUMLOCK},
    {81, "scrolllock", K_KEY_SCROLLLOCK},
    {82, "semicolon", K_KEY_SEMICOLON},
    {83, "equals", K_KEY_EQUALS},
    {84, "comma", K_KEY_COMMA},
    {85, "minus", K_KEY_MINUS},
    {86, "period", K_KEY_PERIOD},
    {87, "slash", K_KEY_SLASH},
    {88, "grave", K_KEY_GRAVE},
    {89, "lbracket", K_KEY_LEFTBRACKET},
    {90, "backslash", K_KEY_BACKSLASH},
    {91, "rbracket", K_KEY_RIGHTBRACKET},
    {92, "quote", K_KEY_APOSTROPHE},
    {93, "end", K_KEY_END},
    {94, "home", K_KEY_HOME},
    {95, "delete", K_KEY_DELETE},
    {96, "insert", K_KEY_INSERT},
    {97, "printscreen", K_KEY_PRINTSCREEN},
    {98, "pageup", K_KEY_PAGEUP},
    {99, "pagedown", K_KEY_PAGEDOWN},
};

// Matches the whole name, case included, by walking the table in order; a null name matches no row
// and ends in -1 like an unknown one.
int findEngineKey(const char* name)
{
    for (const VoKeyInfo& k : kEngineKeys)
        if (name && std::strcmp(k.name, name) == 0)
            return k.index;
    return -1;
}

void VoEngine::clearInput()
{
    // With the latches gone too, a key still held down counts as a new press at the next poll.
    std::memset(keyLatched, 0, sizeof(keyLatched));
    std::memset(keyCurrent, 0, sizeof(keyCurrent));
    std::memset(keyPressed, 0, sizeof(keyPressed));
    std::memset(buttonLatched, 0, sizeof(buttonLatched));
    std::memset(buttonCurrent, 0, sizeof(buttonCurrent));
    std::memset(buttonPressed, 0, sizeof(buttonPressed));
}

void VoEngine::pollInput()
{
    for (int i = 0; i < kEngineKeyCount; i++) {
        // The lock keys report their toggle state, not their position.
        bool down;
        // Since the toggle state is stored as "down", switching a lock on counts as one press and
        // switching it off as none.
        if (i == kKeyNumLock)
            down = KInput::isNumLockOn();
        else if (i == kKeyScrollLock)
            down = KInput::isScrollLockOn();
        else
            down = KInput::isKeyDown(kEngineKeys[i].code);
        keyCurrent[i] = down ? 1 : 0;
        // One press per roll at most. A key that goes down in one poll and up in the next keeps
        // keyPressed at 1 although keyCurrent is back to 0, so a short tap is not lost; going down
        // again before the roll adds nothing, as the latch is still set.
        if (keyCurrent[i] && !keyLatched[i]) {
            keyLatched[i] = 1;
            keyPressed[i] = 1;
        }
    }
    if (KInput::pointerEmulation()) {
        buttonCurrent[0] = KInput::emulatedButtonDown() ? 1 : 0;
        // Emulation has a single button, so the right one reads as released even if it was held
        // when emulation began.
        buttonCurrent[1] = 0;
    } else {
        buttonCurrent[0] = KInput::isLeftButtonDown() ? 1 : 0;
        buttonCurrent[1] = KInput::isRightButtonDown() ? 1 : 0;
    }
    for (int b = 0; b < 2; b++) {
        if (buttonCurrent[b] && !buttonLatched[b]) {
            buttonLatched[b] = 1;
            buttonPressed[b] = 1;
        }
    }
}

void VoEngine::rollInput()
{
    // Copying the current state, rather than clearing the latch, keeps a held key from being
    // pressed again next tick, while a released one is ready for a new press. Whatever reads
    // keyPressed must run before this.
    std::memcpy(keyLatched, keyCurrent, sizeof(keyLatched));
    std::memset(keyPressed, 0, sizeof(keyPressed));
    std::memcpy(buttonLatched, buttonCurrent, sizeof(buttonLatched));
    std::memset(buttonPressed, 0, sizeof(buttonPressed));
}
