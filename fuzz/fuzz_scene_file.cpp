// libFuzzer target: the scene-file reader over arbitrary bytes, then the
// scene's load steps (parents, order) and one init and tick, with the
// reader's limits checked. The bytes are the scene file; its includes and
// ".anim" specs find a second copy of them under other names.

#include "KResourceStore.h"
#include "KSystem.h"
#include "NSceneElement.h"
#include "NSceneElementProperty.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Traps instead of using assert, so a failed check still stops the run in a build with NDEBUG;
// libFuzzer then reports a crash and keeps the input that caused it.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The static local runs its setup on the first call only; later inputs reuse the same directory.
// The process id in its name keeps fuzzers running side by side from overwriting each other's
// files.
std::filesystem::path folder()
{
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / ("vo_fuzz_scene_" + std::to_string(getpid()));
        std::filesystem::create_directories(d / "data/s");
        std::filesystem::create_directories(d / "data/templates");
        KSystem::setDataFolder(d.string());
        buildSinCosTables();
        // The screen globals are set by hand and must agree: 800 by 600 gives halves of 400 and
        // 300.
        screenWidth = screenFullWidth = screenNormalWidth = 800;
        screenHeight = 600;
        screenHalfWidth = 400;
        screenHalfHeight = 300;
        return d;
    }();
    return dir;
}

// Truncation leaves no tail of a longer earlier input. The temporary stream closes at the end of
// the statement, so the bytes are written out before the scene is loaded.
void put(const std::filesystem::path& p, const uint8_t* data, size_t size)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = folder();
    put(dir / "data/s/f.scene", data, size);
    put(dir / "data/s/inc.scene", data, size);
    put(dir / "data/templates/t.scene", data, size);
    put(dir / "data/s/a.anim", data, size);

    VoEngine engine;
    engine.resources = new VoResourceManager(&engine);
    // Deleted by hand at the end, while the local engine it points to is still alive.
    VoContent* content = new VoContent(&engine, "main", "main");
    VoScene* s = new VoScene(content);
    s->setName("f");
    s->folder = engine.intern("data/s");
    s->fileName = engine.intern("f");
    s->zoomZone = 1;
    content->addScene(s);
    s->load();
    // A member dropped from the update order, or entered twice, would make the counts differ.
    check(s->updateOrder.count == s->mainGroup.members.count);
    for (NSceneElement* e : s->mainGroup.members) {
        // Checked before the loop below uses the count as its bound for indexing hotspots.
        check(e->hotspotCount >= 0 && e->hotspotCount <= 100);
        for (int h = 0; h < e->hotspotCount; h++)
            check(e->hotspots[h].pointCount >= 0 && e->hotspots[h].pointCount <= 100);
        check(e->clothColumns >= 0 && e->clothColumns <= 10 && e->clothRows >= 0 && e->clothRows <= 10);
    }
    // A count above the capacity would mean keys stored past the track's room.
    for (NSceneElementProperty* t : s->tracks)
        check(t->count <= t->capacity && t->capacity <= 10000);
    s->init();
    s->update();
    delete content;
    return 0;
}
