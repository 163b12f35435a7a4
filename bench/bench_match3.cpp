// The match-3 board: drawing a configured 10 x 10 board (the scene, then 100
// figures in their passes) against handing the same 100 figure quads to the
// engine's batch directly.

#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScenesMatch3.h"
#include "VoScript.h"
#include "VoScriptObject.h"
#include "VoTexture.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {
NValue* slot(VoScriptObject* o, const char* key)
{
    return &o->findProperty(theEngine->intern(key), true)->value;
}

// An array property of n new objects; the objects in order.
std::vector<VoScriptObject*> objectArray(VoScript* script, VoScriptObject* o, const char* key, int n)
{
    NValueArray* array = script->arrays().produce();
    slot(o, key)->setPointer(NVALUE_ARRAY, array);
    std::vector<VoScriptObject*> made;
    for (int i = 0; i < n; i++) {
        VoScriptObject* item = script->createObject(nullptr);
        NValue* cell = script->newValue();
        cell->setPointer(NVALUE_OBJECT, item);
        array->setAt(i, cell);
        made.push_back(item);
    }
    return made;
}
}  // namespace

static void BM_Match3DrawBoard10x10(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(640, 480, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    buildSinCosTables();
    screenWidth = screenFullWidth = screenNormalWidth = 640;
    screenHeight = 480;
    screenHalfWidth = 320;
    screenHalfHeight = 240;
    screenOffsetX = screenOffsetY = 0;
    const std::filesystem::path dir = vo_bench::tempFolder("vo_bench_match3_");
    std::vector<uint8_t> rgba(32 * 32 * 4, 200), png;
    KImage::encodePng(rgba.data(), 32, 32, png);
    vo_bench::writeFile(dir / "data/s/pic.png", std::string(png.begin(), png.end()));
    std::string text = "O board\nI pic.png\nW 400\nH 400\nX 1\nK 0 320\nY 1\nK 0 240\nR 1\nK 0 1\nS 1\nK 0 1\n";
    for (int t = 0; t < 3; t++)
        text += "O fig" + std::to_string(t) + "\nI pic.png\nW 40\nH 40\nX 1\nK 0 -100\nY 1\nK 0 -100\nR 1\nK 0 1\nS 1\nK 0 1\n";
    vo_bench::writeFile(dir / "data/s/m.scene", text);
    const std::string previousFolder = KSystem::dataFolder();
    KSystem::setDataFolder(dir.string());
    VoEngine* previous = theEngine;
    VoEngine* engine = new VoEngine();
    theEngine = engine;
    engine->resources = new VoResourceManager(engine);
    engine->createBatch();
    VoContent* content = new VoContent(engine, "main", "main");
    VoScenesMatch3* s = new VoScenesMatch3(content);
    s->setName("match3_bench");
    s->folder = engine->intern("data/s");
    s->fileName = engine->intern("m");
    content->addScene(s);
    s->load();
    s->init();
    s->openResources();

    VoScript* script = s->script;
    VoScriptObject* m = script->createObject("m");
    slot(m, "table")->setPointer(NVALUE_ELEMENT, s->findElement("board"));
    slot(m, "cols")->setNumber(10);
    slot(m, "rows")->setNumber(10);
    std::vector<VoScriptObject*> types = objectArray(script, m, "figures", 3);
    for (int t = 0; t < 3; t++) {
        const std::string name = "fig" + std::to_string(t);
        slot(types[t], "background")->setPointer(NVALUE_ELEMENT, s->findElement(name.c_str()));
        slot(types[t], "foreground")->setNumber(0);
        slot(types[t], "color")->setNumber(static_cast<float>(t + 1));
        slot(types[t], "type")->setNumber(0);
        slot(types[t], "drop_chance")->setNumber(10);
    }
    std::vector<VoScriptObject*> fields = objectArray(script, m, "fields", 100);
    for (int i = 0; i < 100; i++) {
        slot(fields[i], "figure")->setNumber(static_cast<float>(i % 3));
        for (const char* key : {"bottom", "top", "type"})
            slot(fields[i], key)->setNumber(0);
    }
    slot(m, "created")->setNumber(1);
    script->findVariable("#mg_match3Properties")->value->setPointer(NVALUE_OBJECT, m);
    s->update();
    if (!s->created) {
        state.SkipWithError("the board was not configured");
    } else {
        VoTexture* tex = engine->resources->getTexture("data/s/pic.png", true);
        std::vector<float> quads;
        for (int i = 0; i < s->cellCount; i++) {
            const VoScenesMatch3::Figure* f = s->cells[i].figure;
            const float q[16] = {0, 0, 32, 0, 32, 32, 0, 32, f->left, f->top, f->right, f->top,
                                 f->right, f->bottom, f->left, f->bottom};
            quads.insert(quads.end(), q, q + 16);
        }
        double boardTime = 0, batchTime = 0;
        for (auto _ : state) {
            window->beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            s->draw(1, nullptr, true);
            KRenderer::get()->finish();
            const auto t1 = std::chrono::steady_clock::now();
            engine->beginBatch(tex, VoTexture::kBlendNormal);
            for (size_t q = 0; q + 16 <= quads.size(); q += 16)
                tex->drawBatched(&quads[q]);
            engine->endBatch();
            KRenderer::get()->finish();
            const auto t2 = std::chrono::steady_clock::now();
            boardTime += std::chrono::duration<double>(t1 - t0).count();
            batchTime += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["board_us"] = boardTime / double(state.iterations()) * 1e6;
        state.counters["batch_us"] = batchTime / double(state.iterations()) * 1e6;
        state.counters["ratio"] = batchTime > 0 ? boardTime / batchTime : 0;
    }
    delete content;
    delete engine;
    theEngine = previous;
    KSystem::setDataFolder(previousFolder);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_Match3DrawBoard10x10)->Unit(benchmark::kMicrosecond);
