// Scenes: one tick of VoScene::update over 500 elements with key-frame
// tracks and parent chains; reading 200 scene files of 100 elements against
// reading the same bytes; and drawing 1,000 picture elements of one page with
// 100 outlined texts against the same quads handed to the renderer at once.

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Other benchmarks keep their own engine: each case makes its own current
// and puts the previous one back.
struct EngineScope {
    VoEngine* previous = theEngine;
    explicit EngineScope(VoEngine* e) { theEngine = e; }
    ~EngineScope() { theEngine = previous; }
};

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path tempFolder(const char* tag)
{
    std::random_device rd;
    return std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(rd()));
}

// The records of one element: a picture, a size, a three-key x track, a
// looping alpha track, a parent every tenth element.
std::string elementRecords(int i, int count)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "O item_%d\nI pic.png\nW 16\nH 16\n%sX 3\nK 0 %d\nK 50 %d\nK 100 %d\nY 1\nK 0 %d\nZ 1\nK 0 %d\n"
                  "R 1\nK 0 1\nS 1\nK 0 1\nB 2\nK 0 1\nK 200 0\n",
                  i, i % 10 ? ("P item_" + std::to_string(i - i % 10) + "\n").c_str() : "", i % 600, i % 600 + 20,
                  i % 600, (i * 7) % 400, (i * 13) % count);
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

static void BM_SceneUpdate500Elements(benchmark::State& state)
{
    buildSinCosTables();
    setScreen(800, 600);
    const std::filesystem::path dir = tempFolder("vo_bench_scene_");
    std::string text;
    for (int i = 0; i < 500; i++)
        text += elementRecords(i, 500);
    writeFile(dir / "data/s/big.scene", text);
    const std::string previousFolder = KSystem::dataFolder();
    KSystem::setDataFolder(dir.string());
    VoEngine* engine;
    {
        VoEngine* previous = theEngine;
        engine = new VoEngine();
        theEngine = previous;
    }
    {
        EngineScope scope(engine);
        engine->resources = new VoResourceManager(engine);
        VoContent* content = new VoContent(engine, "main", "main");
        VoScene* s = new VoScene(content);
        s->setName("big");
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("big");
        content->addScene(s);
        s->load();
        s->init();
        for (auto _ : state)
            s->update();
        state.counters["elements"] = s->mainGroup.members.count;
        state.counters["tracks"] = s->tracks.count;
        delete content;
        delete engine;
    }
    KSystem::setDataFolder(previousFolder);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SceneUpdate500Elements)->Unit(benchmark::kMicrosecond);
