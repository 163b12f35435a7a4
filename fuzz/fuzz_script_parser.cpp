// libFuzzer target for the script parser: any text is parsed as a scene's
// script (with an include cache of a few fixed files absent), linked,
// declared, its init blocks run and a few ticks swept, and must not crash.
// Not part of CI; build and run it with
//   scripts/fuzz fuzz_script_parser [seconds]

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
void quiet(const char*, void*) {}

struct World {
    VoEngine engine;
    World()
    {
        engine.setLogCallback(&quiet, nullptr);
        VoScriptCommandTable::setParameterCounts();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const std::string text(reinterpret_cast<const char*>(data), size);
    VoContent content(&world.engine, "main", "main");
    const char* names[] = {"game", "office"};
    for (const char* n : names) {
        VoScene* s = new VoScene(&content);
        s->setName(n);
        content.addScene(s);
        NSceneElement* e = s->addElement("door");
        s->script->findVariable("$door", &e->selfValue);
        s->addElement("door_01");
    }
    VoScript* script = content.findScene("office")->script;
    script->parseText(text.c_str(), &script->topBlock, "office", false);
    script->parseText(text.c_str(), &script->topBlock, "inline task_ho", true);
    script->linkAndDeclare();
    script->runInitBlocks();
    for (int i = 0; i < 3; i++) {
        content.busy = content.busyCount > 0;
        content.busyCount = 0;
        script->tickAfterClosures();
        script->tickSignals();
        script->tickWaitClosures();
        script->runTopBlock();
        script->resetSignals();
    }
    script->flushAfterClosures();
    return 0;
}
