// KVector2: a point or offset of two floats (game units), as every layer
// passes positions around.
#pragma once

struct KVector2 {
    float x = 0;
    float y = 0;
};
