// The engine's key table: engine key index 0 to 99, its name (the test
// harness's key words) and the platform key code it polls.
#pragma once

struct VoKeyInfo {
    int index;
    const char* name;
    int code;
};

constexpr int kEngineKeyCount = 100;
constexpr int kKeyNumLock = 80;
constexpr int kKeyScrollLock = 81;

extern const VoKeyInfo kEngineKeys[kEngineKeyCount];

// The key index of a name, or -1.
int findEngineKey(const char* name);
