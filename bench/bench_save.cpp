// A saved game: the content's body built in the archive (scrambled records,
// check bytes) and written through the atomic writer, against one plain
// atomic write of the same bytes, timed side by side in the same run. The
// content has the demo house's scenes (one with 500 changed elements), every
// item picked and a profile list with kept variables in every profile.

#include "KSystem.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoSaveArchive.h"
#include "VoScene.h"
#include "VoScript.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SaveWorld {
    VoEngine engine;
    VoContent* content = nullptr;
    std::filesystem::path folder;

    SaveWorld()
    {
        folder = std::filesystem::temp_directory_path() / ("vo_bench_save_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        content = new VoContent(&engine, "main", "main");
        const struct {
            const char* name;
            uint8_t gameplay;
        } kScenes[] = {{"game", 0}, {"hud", 0},     {"hall", 1},     {"study", 1},
                       {"attic", 1}, {"zz_desk", 1}, {"zz_chest", 1}};
        for (const auto& row : kScenes) {
            VoScene* s = new VoScene(content);
            s->setName(row.name);
            s->gameplay = row.gameplay;
            content->addScene(s);
        }
        content->hudScene = content->findScene("hud");
        // A played hall: 500 elements moved, faded or switched off by scripts.
        VoScene* hall = content->findScene("hall");
        for (int i = 0; i < 500; i++) {
            NSceneElement* e = hall->addElement(("prop_" + std::to_string(i)).c_str());
            e->x.setNumber(static_cast<float>(i));
            e->alpha.setNumber(0.5f);
            e->active.setNumber(static_cast<float>(i % 2));
            e->saveFlag = 1;
        }
        for (int i = 0; i < 40; i++) {
            VoInventoryItem* item = content->addItem(new VoInventoryItem(content, ("item_" + std::to_string(i)).c_str(), 0));
            item->picked.setNumber(1);
            item->count.setNumber(static_cast<float>(i % 3));
        }
        for (int p = 1; p < VoContent::kProfileTables; p++) {
            VoProfileVariables& t = content->profileTables[p];
            t.name = content->values.produce();
            t.name->setString(engine.intern(("Player" + std::to_string(p)).c_str()));
            for (int v = 0; v < 50; v++)
                t.findVariable(("#&flag_" + std::to_string(v)).c_str())->value->setNumber(static_cast<float>(v));
        }
    }
    ~SaveWorld()
    {
        delete content;
        std::filesystem::remove_all(folder);
    }

    // The whole save: the body, then the profile list, each built and written.
    size_t save(const std::string& path)
    {
        VoSaveArchive game(content);
        game.openWrite();
        content->serialize(&game);
        content->serializeProfiles(&game);
        const size_t bytes = game.size();
        game.openFile(path.c_str());
        game.close();
        return bytes;
    }
};

void BM_SaveGame(benchmark::State& state)
{
    SaveWorld world;
    const std::string path = (world.folder / "profile_Player1_main.sav").string();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = world.save(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

// The floor: the same number of bytes in one atomic write.
void BM_SaveGamePlainWriteFloor(benchmark::State& state)
{
    SaveWorld world;
    const std::string path = (world.folder / "plain.sav").string();
    const size_t bytes = world.save((world.folder / "probe.sav").string());
    std::vector<uint8_t> image(bytes, 0x5a);
    for (auto _ : state)
        benchmark::DoNotOptimize(KSystem::writeFileAtomic(path, image.data(), image.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveGamePlainWriteFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
