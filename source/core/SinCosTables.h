// The sine and cosine tables: 65,536 steps per turn. An angle in degrees maps
// to an index as (int)(degrees * 182.04445) & 0xFFFF, so any angle wraps.
#pragma once

#include <cstdint>

extern float sinTable[65536];
extern float cosTable[65536];

void buildSinCosTables();

inline int angleToIndex(float degrees)
{
    return static_cast<int>(static_cast<int64_t>(degrees * 182.04445f) & 0xFFFF);
}
