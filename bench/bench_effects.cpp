// Timed effects: one VoScene::updateEffects over 1,000 endless effects
// (each a virtual step, an unsigned compare and a callback check) against a
// plain loop of ours stepping 1,000 counters the same way. The "ratio"
// counter is the scene's walk over the plain loop.

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEffect.h"
#include "VoEngine.h"
#include "VoScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {
constexpr int kEffects = 1000;

// Makes an engine the global one for the length of a block. The member initializer saves the old
// pointer before the constructor body overwrites it, and the destructor puts it back.
struct EngineScope {
    VoEngine* previous = theEngine;
    explicit EngineScope(VoEngine* e) { theEngine = e; }
    ~EngineScope() { theEngine = previous; }
};

struct Counter {
    uint32_t step = 0;
    uint32_t total = 0xFFFFFFFFu;
    uint8_t finished = 0;
};
}  // namespace

static void BM_UpdateEffects1000(benchmark::State& state)
{
    buildSinCosTables();
    VoEngine* engine;
    {
        // Keeps the global pointer as it was, whatever the engine's constructor does to it; the
        // scope below then sets it on purpose.
        VoEngine* previous = theEngine;
        engine = new VoEngine();
        theEngine = previous;
    }
    {
        EngineScope scope(engine);
        VoContent* content = new VoContent(engine, "main", "main");
        VoScene* s = new VoScene(content);
        s->setName("fx");
        content->addScene(s);
        NSceneElement* e = s->addElement("target");
        for (int i = 0; i < kEffects; i++) {
            VoEffect* fx = new VoEffect(e, EFFECT_MOVE);
            // An effect that ended during the run would change the work of later passes, so each
            // one is made endless.
            fx->total = kEffectEndless;
            s->effects.append(fx);
        }
        std::vector<Counter> counters(kEffects);
        double walkTime = 0, plainTime = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            s->updateEffects();
            const auto t1 = std::chrono::steady_clock::now();
            for (Counter& c : counters) {
                c.step += 1;
                if (!(c.step < c.total))
                    c.finished = 1;
            }
            // Makes the counters count as used and memory as touched, so the compiler can't drop
            // or merge the plain loop's writes across passes.
            benchmark::DoNotOptimize(counters.data());
            benchmark::ClobberMemory();
            const auto t2 = std::chrono::steady_clock::now();
            walkTime += std::chrono::duration<double>(t1 - t0).count();
            plainTime += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["walk_us"] = walkTime / double(state.iterations()) * 1e6;
        state.counters["plain_us"] = plainTime / double(state.iterations()) * 1e6;
        state.counters["ratio"] = plainTime > 0 ? walkTime / plainTime : 0;
        // Deleted inside the scope, while the global pointer still names this content's engine.
        // The engine itself goes after the block, once nothing built on it is left.
        delete content;
    }
    delete engine;
}
BENCHMARK(BM_UpdateEffects1000)->Unit(benchmark::kMicrosecond);
