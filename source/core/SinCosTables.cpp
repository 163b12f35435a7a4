// Fills the rotation lookup tables once at start-up.

#include "SinCosTables.h"

#include <cmath>

float sinTable[65536];
float cosTable[65536];

void buildSinCosTables()
{
    const float step = static_cast<float>(2.0 * M_PI / 65536.0);
    for (int i = 0; i < 65536; i++) {
        const float angle = static_cast<float>(i) * step;
        sinTable[i] = std::sin(angle);
        cosTable[i] = std::cos(angle);
    }
}
