// libFuzzer target: the ".hit" mask reader over arbitrary bytes, and hit
// tests of an element carrying an accepted mask at sizes, turns and points
// taken from the input (any float, NaN and infinities included).

#include "NSceneElement.h"
#include "SinCosTables.h"

#include <cstdint>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

float floatAt(const uint8_t* data, size_t size, size_t index)
{
    float f = 0;
    if (size >= (index + 1) * 4)
        std::memcpy(&f, data + size - (index + 1) * 4, 4);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool tables = (buildSinCosTables(), true);
    (void)tables;
    if (size > (1u << 24))
        return 0;
    int32_t w = 0, h = 0;
    const uint8_t* bits = nullptr;
    const char* error = nullptr;
    const bool ok = NSceneElement::readHitMask(reinterpret_cast<const char*>(data), static_cast<int>(size), &w, &h,
                                               &bits, &error);
    check(ok != (error != nullptr));
    if (!ok)
        return 0;
    check(w > 0 && h > 0 && w <= 16384 && h <= 16384);
    const size_t n = static_cast<size_t>(static_cast<int64_t>(w) * h / 8 + 1);
    check(bits == data + 8 && 8 + n <= size);

    NSceneElement e;
    e.hitMask = new uint8_t[n];
    std::memcpy(e.hitMask, bits, n);
    e.hitMaskWidth = w;
    e.hitMaskHeight = h;
    // Trailing floats: size, pivot, angle and the point.
    e.world.w = floatAt(data, size, 0);
    e.world.h = floatAt(data, size, 1);
    e.world.cx = floatAt(data, size, 2);
    e.world.cy = floatAt(data, size, 3);
    e.world.angle = floatAt(data, size, 4);
    e.hitTestScenePoint(floatAt(data, size, 5), floatAt(data, size, 6));
    e.hitTestScenePoint(0, 0);
    e.freeHitMask();
    return 0;
}
