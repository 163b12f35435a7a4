// libFuzzer target for saved state: any bytes read as a profile list and as
// a saved game into a small content (scenes with an element, a group and an
// item); none of it may crash. Not part of CI; build and run it with
//   scripts/fuzz fuzz_save [seconds]

#include "KSystem.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoSaveArchive.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstddef>
#include <cstdint>

namespace {
struct World {
    VoEngine engine;
    VoContent* content = nullptr;
    int runs = 0;

    World() { rebuild(); }

    // Every read adds values to the pools; start over now and then.
    void rebuild()
    {
        delete content;
        content = new VoContent(&engine, "main", "main");
        for (const char* n : {"game", "hud", "shop"}) {
            VoScene* s = new VoScene(content);
            s->setName(n);
            content->addScene(s);
            s->addElement("door");
            s->addGroup("grp");
        }
        content->addItem(new VoInventoryItem(content, "key", 0));
        for (int n = 1; n < VoContent::kProfileTables; n++)
            content->profileTables[n].name = content->values.produce();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (++world.runs % 2000 == 0)
        world.rebuild();
    {
        VoSaveArchive list(world.content);
        if (list.openReadBytes(data, size) && list.version > 9)
            world.content->serializeProfiles(&list);
    }
    {
        VoSaveArchive game(world.content);
        if (game.openReadBytes(data, size) && game.version >= 35)
            world.content->serialize(&game);
    }
    world.content->targetScene = nullptr;
    world.content->reopenZoomZone = nullptr;
    world.content->reopenPortal = nullptr;
    world.content->nextMusic = nullptr;
    world.content->musicChangePending = false;
    return 0;
}
