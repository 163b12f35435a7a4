// Contents: the start of a content of 100 scenes of 100 elements each (scene
// list, scripts, scene files, generated element tasks, link and init passes,
// bindings) against the time to read and decode its files alone (scene
// records and script text), and against splitting the same bytes with the
// standard library.

#include "KSystem.h"
#include "NFileBuffer.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kScenes = 100;
constexpr int kElements = 100;

// The element's name: most are plain, three in ten take generated scripts
// from their names (a portal, a pick-up made of parts, a zoom zone).
std::string elementName(int i)
{
    switch (i % 10) {
    case 1: return "portal_s" + std::to_string(i % kScenes) + "_" + std::to_string(i) + ":right";
    case 2: return "gem" + std::to_string(i) + "_01:inventory";
    case 3: return "zz_box" + std::to_string(i);
    default: return "e" + std::to_string(i);
    }
}

// The records of one element: a size, an x and y track, rotation and scale,
// a looping alpha track, a parent every tenth element (no pictures: the
// start opens no gameplay scene's resources).
std::string elementRecords(int i)
{
    char text[500];
    const std::string parent = i % 10 ? "P e" + std::to_string(i - i % 10) + "\n" : "";
    std::snprintf(text, sizeof text,
                  "O %s\nW 16\nH 16\n%sX 3\nK 0 %d\nK 50 %d\nK 100 %d\nY 1\nK 0 %d\nR 1\nK 0 1\nS 1\nK 0 1\n"
                  "B 2\nK 0 1\nK 200 0\n",
                  elementName(i).c_str(), parent.c_str(), i * 5 % 600, i * 5 % 600 + 20, i * 5 % 600, i * 7 % 400);
    return text;
}

// A scene script of the usual shape: an init block, a function, handlers.
std::string sceneScript(int s)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "init {\n set #visits 0\n set #name s%d\n}\n"
                  "fun &count %%n {\n add #visits %%n\n}\n"
                  "on !entered {\n call &count 1\n}\n"
                  "on !leave {\n set #left 1\n}\n",
                  s);
    return text;
}

std::string sceneFolder(int s)
{
    return "data/main/data/scenes/s" + std::to_string(s);
}

// The floor that owes nothing to the engine's readers: the file read whole
// with the standard library, split into lines and blank-separated words,
// each word read as a number with strtof. Returns a sum so none of it is
// optimised away.
double splitWithStandardLibrary(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double sum = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        const char* p = line.c_str();
        while (*p) {
            while (*p == ' ')
                p++;
            char* after = nullptr;
            sum += std::strtof(p, &after);
            while (*after && *after != ' ')
                after++;
            p = after;
        }
        start = end + 1;
    }
    return sum;
}

}  // namespace

// "start_ms": one VoContent::start of the whole content; "decode_ms": every
// scene file through the scene reader and every script through the parser,
// each into a fresh scene; "bytes_ms": the files read whole; "ratio": start
// over decode (the load goal is at most 1.5); "split_ms": the files read and
// split into lines and numbers by the standard library alone, and
// "split_ratio": start over that.
static void BM_ContentStart100Scenes(benchmark::State& state)
{
    vo_bench::DataFolder data("vo_bench_content_");
    std::string elements;
    for (int i = 0; i < kElements; i++)
        elements += elementRecords(i);
    std::string list;
    for (int s = 0; s < kScenes; s++) {
        const std::string folder = sceneFolder(s), name = "s" + std::to_string(s);
        list += folder + "/" + name + "=\n";
        data.write(folder + "/" + name + ".scene", elements);
        data.write(folder + "/" + name + ".script", sceneScript(s));
    }
    data.write("data/main/scenes.cfg", list);
    data.write("data/content.cfg", "main=main\n");
    data.write("data/game.cfg", "startup=s0\n");
    data.write("data/game.script", "fun &on_startup {\n set #started 1\n}\n");
    // The shared blocks the generated element tasks include.
    for (const char* block : {"task_portal", "task_inventory", "task_zz"})
        data.write(std::string("data/scripts/") + block + ".script",
                   "init {\n enable\n}\non_click {\n set ##clicked 1\n}\n");
    {
        vo_bench::BenchEngine made(false, vo_bench::BenchEngine::kGame);
        VoEngine* engine = made.engine;
        VoScriptCommandTable::setParameterCounts();
        const char* folder = engine->intern("main");
        double startTime = 0, decodeTime = 0, byteTime = 0, splitTime = 0;
        int scenes = 0;
        char path[300], name[32];
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            VoContent* content = new VoContent(engine, folder, folder);
            content->start();
            const auto t1 = std::chrono::steady_clock::now();
            scenes = content->scenes.count;
            delete content;

            // The same files, only read and decoded.
            const auto t2 = std::chrono::steady_clock::now();
            VoContent* bare = new VoContent(engine, folder, folder);
            for (int s = 0; s < kScenes; s++) {
                std::snprintf(name, sizeof name, "s%d", s);
                const std::string sceneDir = sceneFolder(s);
                VoScene* scene = new VoScene(bare);
                scene->readSceneFile(sceneDir.c_str(), name);
                VoScript* script = new VoScript(bare, scene);
                std::snprintf(path, sizeof path, "%s/%s.script", sceneDir.c_str(), name);
                script->loadFile(path, &script->topBlock, name);
                delete script;
                delete scene;
            }
            delete bare;
            const auto t3 = std::chrono::steady_clock::now();

            for (int s = 0; s < kScenes; s++) {
                const std::string base = sceneFolder(s) + "/s" + std::to_string(s);
                for (const char* ext : {".scene", ".script"}) {
                    NFileBuffer b;
                    b.read((base + ext).c_str());
                    benchmark::DoNotOptimize(b.data);
                }
            }
            const auto t4 = std::chrono::steady_clock::now();
            for (int s = 0; s < kScenes; s++) {
                const std::string base = sceneFolder(s) + "/s" + std::to_string(s);
                for (const char* ext : {".scene", ".script"})
                    benchmark::DoNotOptimize(splitWithStandardLibrary(data.dir / (base + ext)));
            }
            const auto t5 = std::chrono::steady_clock::now();
            startTime += std::chrono::duration<double>(t1 - t0).count();
            decodeTime += std::chrono::duration<double>(t3 - t2).count();
            byteTime += std::chrono::duration<double>(t4 - t3).count();
            splitTime += std::chrono::duration<double>(t5 - t4).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["scenes"] = scenes;
        state.counters["start_ms"] = startTime / n * 1e3;
        state.counters["decode_ms"] = decodeTime / n * 1e3;
        state.counters["bytes_ms"] = byteTime / n * 1e3;
        state.counters["ratio"] = decodeTime > 0 ? startTime / decodeTime : 0;
        state.counters["split_ms"] = splitTime / n * 1e3;
        state.counters["split_ratio"] = splitTime > 0 ? startTime / splitTime : 0;
    }
}
BENCHMARK(BM_ContentStart100Scenes)->Unit(benchmark::kMillisecond)->Iterations(10);
