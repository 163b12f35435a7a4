// libFuzzer target for the XML data store: any bytes as a store file, read
// into a script object, which is then dumped, saved back and reset; none of
// it may crash. Not part of CI; build and run it with
//   scripts/fuzz fuzz_store [seconds]

#include "KSystem.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
struct World {
    VoEngine engine;
    VoContent* content = nullptr;
    VoScript* script = nullptr;
    std::filesystem::path folder;
    int runs = 0;

    World()
    {
        folder = std::filesystem::temp_directory_path() / ("vo_fuzz_store_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        KSystem::setDataFolder(folder.string());
        rebuild();
    }

    // Every read adds objects to the pools; start over now and then.
    void rebuild()
    {
        delete content;
        content = new VoContent(&engine, "main", "main");
        for (const char* n : {"game", "office", "hall"}) {
            VoScene* s = new VoScene(content);
            s->setName(n);
            content->addScene(s);
            s->addElement("door");
            s->addGroup("grp");
        }
        script = content->findScene("office")->script;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (++world.runs % 2000 == 0)
        world.rebuild();
    {
        std::ofstream out(world.folder / "f_store.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    VoScriptObject* o = world.script->createObject("fuzzed");
    o->loadFromStore("f", "");
    o->dump();
    o->saveToStore("g", "");
    o->reset();
    return 0;
}
