// One std::mt19937 behind a lock, seeded lazily from the start seed.
#include "KRandomSource.h"

#include "KSystem.h"

#include <mutex>
#include <random>

namespace {

std::mutex& generatorLock()
{
    static std::mutex m;
    return m;
}

std::mt19937& generator()
{
    static std::mt19937 g(KSystem::startSeed());
    return g;
}

} // namespace

uint32_t KRandomSource::next32()
{
    std::lock_guard<std::mutex> hold(generatorLock());
    return static_cast<uint32_t>(generator()());
}

void KRandomSource::seed(uint32_t value)
{
    std::lock_guard<std::mutex> hold(generatorLock());
    generator().seed(value);
}
