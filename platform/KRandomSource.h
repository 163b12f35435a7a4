// The engine's 32-bit Mersenne Twister: hidden-object choices, the save
// stamp, particles, shader parameters, sound variants. Seeded once from
// KSystem::startSeed (the harness's --seed replays a run). Safe from any
// thread: init blocks also draw on the content loader thread.
#pragma once

#include <cstdint>

class KRandomSource {
public:
    // The next 32-bit draw of the one process-wide generator.
    static uint32_t next32();
    // Restarts the generator from a seed (tests; the first draw seeds itself).
    static void seed(uint32_t value);
};
