// Hidden-object scenes: one tick of a 300-element search scene with 12
// items and four objects in flight, against the plain scene tick of the
// same scene, timed side by side. The "ratio" counter is the first over the
// second: what the search adds to a tick.

#include "KSystem.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoSceneHo.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The benchmark writes a generated scene to a temporary folder, loads it into a fresh engine and
// starts the search from a script, then times the search scene's tick against its base class tick.
// EngineScope guards the global theEngine meanwhile: the old pointer is saved by the member
// initialiser, which runs before the constructor body replaces it, and the destructor puts it
// back. Scopes must therefore end in the reverse of the order they began.
struct EngineScope {
    VoEngine* previous = theEngine;
    explicit EngineScope(VoEngine* e) { theEngine = e; }
    ~EngineScope() { theEngine = previous; }
};

// Forty objects (a few with partners and targets) among 260 plain elements.
std::string sceneRecords()
{
    std::string text;
    char record[256];
    for (int i = 0; i < 300; i++) {
        // Multiples of 7 from 0 to 273 are the forty objects; 280 and above fail the second test
        // because 280 / 7 is already 40.
        const bool object = i % 7 == 0 && i / 7 < 40;
        // X and Y stay inside the 800 x 600 screen: i = 21 gives X 777 and Y 533.
        std::snprintf(record, sizeof record, "O %s_%d\nI pic.png\nW 16\nH 16\nX 1\nK 0 %d\nY 1\nK 0 %d\nZ 1\nK 0 %d\n"
                      "R 1\nK 0 1\nS 1\nK 0 1\n",
                      object ? "ho_obj" : "plain", i, (i * 37) % 780, (i * 53) % 580, i);
        text += record;
        // An object's index is already a multiple of 7, so this picks multiples of 21: 0, 21 and
        // so on to 273. These 14 partners bring the file to 314 records.
        if (object && i % 3 == 0) {
            std::snprintf(record, sizeof record, "O picked_ho_obj_%d\nI pic.png\nW 16\nH 16\nR 1\nK 0 1\nS 1\nK 0 1\n", i);
            text += record;
        }
    }
    return text;
}

void setScreen(float w, float h)
{
    screenWidth = screenFullWidth = screenNormalWidth = w;
    screenHeight = h;
    screenHalfWidth = w / 2;
    screenHalfHeight = h / 2;
    screenOffsetX = screenOffsetY = 0;
    textScale = 1;
}

}  // namespace

static void BM_HoSceneUpdate(benchmark::State& state)
{
    buildSinCosTables();
    setScreen(800, 600);
    const std::filesystem::path dir = vo_bench::tempFolder("vo_bench_ho_");
    vo_bench::writeFile(dir / "data/s/ho_bench.scene", sceneRecords());
    const std::string previousFolder = KSystem::dataFolder();
    KSystem::setDataFolder(dir.string());
    VoEngine* engine;
    {
        // The global is put back straight after construction, so whatever the constructor does to
        // it, the EngineScope below saves the earlier engine and not this new one.
        VoEngine* previous = theEngine;
        engine = new VoEngine();
        theEngine = previous;
    }
    {
        // Lasts to the end of this block, so theEngine still points at this engine while the
        // content and the engine are deleted.
        EngineScope scope(engine);
        engine->resources = new VoResourceManager(engine);
        VoScriptCommandTable::setParameterCounts();
        VoContent* content = new VoContent(engine, "main", "main");
        VoSceneHo* s = new VoSceneHo(content);
        s->setName("ho_bench");
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("ho_bench");
        content->addScene(s);
        s->load();
        s->init();
        // A dissolve speed of 0 keeps the found objects flying for ever.
        const char* text = "init {\n set #e_ho_disappear_speed 0\n call ho_do_init 0 12\n}\n";
        // Linking follows parsing, and the init block runs last, setting the disappear speed
        // before it calls ho_do_init.
        s->script->parseText(text, &s->script->topBlock, "bench", false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        for (int i = 0; i < 3; i++)
            s->update();
        // Picks up the first element of up to four items; the count check covers a search that
        // ended up with fewer.
        for (int i = 0; i < 4 && i < s->items.count; i++)
            s->items[i]->elements[0]->pickUp();

        using Clock = std::chrono::steady_clock;
        double searchTime = 0, plainTime = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            s->update();
            const auto t1 = Clock::now();
            // The qualified name bypasses the override and runs the base tick on the same object,
            // so every iteration advances this scene twice, once by each path.
            s->VoScene::update();
            const auto t2 = Clock::now();
            searchTime += std::chrono::duration<double>(t1 - t0).count();
            plainTime += std::chrono::duration<double>(t2 - t1).count();
        }
        // Counted after the timing, to show in the results whether the picked objects were still
        // in flight when the loop ended.
        int flying = 0;
        for (NSceneElement* e : s->recordElements)
            flying += e->hoInfo && e->hoInfo->flying ? 1 : 0;
        state.counters["elements"] = s->mainGroup.members.count;
        state.counters["items"] = s->items.count;
        state.counters["flying"] = flying;
        state.counters["ratio"] = plainTime > 0 ? searchTime / plainTime : 0;
        state.counters["search_us"] = benchmark::Counter(searchTime * 1e6, benchmark::Counter::kAvgIterations);
        state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6, benchmark::Counter::kAvgIterations);
        // The content was built with a pointer to the engine, so it is deleted first.
        delete content;
        delete engine;
    }
    KSystem::setDataFolder(previousFolder);
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing, so leftover
    // files can't abort the benchmark run.
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HoSceneUpdate)->Unit(benchmark::kMicrosecond);
