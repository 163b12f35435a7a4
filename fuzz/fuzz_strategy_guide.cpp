// libFuzzer target for the strategy guide's reading: any bytes as guide.xml,
// read into chapters and the table of contents under both budgets, then cut
// again by the start-time limits; none of it may crash. Not part of CI;
// build and run it with
//   scripts/fuzz fuzz_strategy_guide [seconds]

#include "VoContent.h"
#include "VoEngine.h"
#include "VoSceneStrategyGuide.h"
#include "VoScript.h"

#include <cstddef>
#include <cstdint>

namespace {
struct World {
    VoEngine engine;
    VoContent* content = nullptr;
    VoSceneStrategyGuide* guide = nullptr;
    int runs = 0;

    World() { rebuild(); }

    // Interned texts and pooled values pile up; start over now and then.
    void rebuild()
    {
        delete content;
        content = new VoContent(&engine, "main", "main");
        guide = new VoSceneStrategyGuide(content);
        guide->setName("guide");
        content->addScene(guide);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (++world.runs % 2000 == 0)
        world.rebuild();
    VoScript* script = world.guide->script;
    // The first byte picks the budgets, so both limits get walked.
    const float steps = size > 0 ? static_cast<float>(data[0] & 7) : 0;
    const float pictures = size > 0 ? static_cast<float>(data[0] >> 5) : 0;
    if (script) {
        script->findVariable("#e_limit_guide_steps")->value->setNumber(steps);
        script->findVariable("#e_limit_guide_imgs")->value->setNumber(pictures);
    }
    world.guide->loadChaptersFrom(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (script) {
        script->findVariable("#e_limit_guide_steps")->value->setNumber(steps > 1 ? steps - 1 : 0);
        script->findVariable("#e_limit_guide_imgs")->value->setNumber(pictures > 1 ? pictures - 1 : 0);
    }
    world.guide->onStarted();
    return 0;
}
