// The sine and cosine tables: 65,536 steps per turn. An angle in degrees maps
// to an index as (int)(degrees * 182.04445) & 0xFFFF, so any angle wraps.
#pragma once

#include <cstdint>

extern float sinTable[65536];
extern float cosTable[65536];

void buildSinCosTables();

inline int angleToIndex(float degrees)
{
    const float steps = degrees * 182.04445f;
    // Angles no float-to-integer conversion can hold (NaN, infinities,
    // beyond 2^62 steps) turn to 0 rather than to an undefined value.
    if (!(steps > -4.6e18f && steps < 4.6e18f))
        return 0;
    return static_cast<int>(static_cast<int64_t>(steps) & 0xFFFF);
}
