// The content at the size of a real room, and its memory: one content tick
// of a generated scene of 500 pictured elements (1,000 key-frame tracks, a
// parent every tenth element) whose script holds 50 tasks, as a share of the
// 10 ms a tick may take; and the demo's resident size above an empty game's
// against the decoded size of the pictures it shows.

#include "KImage.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"

#include "BenchEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kElements = 500;
constexpr int kTasks = 50;

// Two tracks an element: a three-key x track and a looping alpha track.
std::string elementRecords(int i)
{
    char text[400];
    const std::string parent = i % 10 ? "P e" + std::to_string(i - i % 10) + "\n" : "";
    std::snprintf(text, sizeof text,
                  "O e%d\nI pic.png\nW 16\nH 16\n%sX 3\nK 0 %d\nK 50 %d\nK 100 %d\nY 1\nK 0 %d\nR 1\nK 0 1\nS 1\n"
                  "K 0 1\nB 2\nK 0 1\nK 200 0\n",
                  i, parent.c_str(), i * 5 % 900, i * 5 % 900 + 20, i * 5 % 900, i * 7 % 700);
    return text;
}

// Tasks of the usual shape: a click handler and a use handler each.
std::string sceneScript()
{
    std::string text = "init {\n set #clicks 0\n}\n";
    char task[300];
    for (int t = 0; t < kTasks; t++) {
        std::snprintf(task, sizeof task,
                      "task t%d $e%d {\n on_click {\n  add #clicks 1\n }\n on !used_%d {\n  complete\n }\n}\n", t,
                      t * 10, t);
        text += task;
    }
    return text;
}

// The resident size of this process in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Starts the content of the current data folder's "data/<folder>" and opens
// the scene named room (its start scene without one).
VoContent* enterContent(VoEngine* engine, const char* folder = "main", const char* name = nullptr,
                        const char* room = nullptr)
{
    VoContent* content = vo_bench::startContent(engine, folder, name);
    content->gotoScene(room ? content->findScene(room) : nullptr);
    content->updateOneTick();
    return content;
}

}  // namespace

// "tick_us" and "tick_share" (of the 10 ms tick) of VoContent::updateOneTick
// with the generated room as the main scene.
static void BM_ContentTick500Elements(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    vo_bench::DataFolder data("vo_bench_room_");
    std::string elements;
    for (int i = 0; i < kElements; i++)
        elements += elementRecords(i);
    const std::string room = "data/main/data/scenes/room/";
    data.writePng(room + "pic.png", 16, 16, 180);
    data.write(room + "room.scene", elements);
    data.write(room + "room.script", sceneScript());
    data.write("data/main/scenes.cfg", "data/main/data/scenes/room/room=\n");
    data.write("data/content.cfg", "main=main\n");
    data.write("data/game.cfg", "startup=room\n");
    {
        vo_bench::BenchEngine made(true, vo_bench::BenchEngine::kGame);
        VoEngine* engine = made.engine;
        VoContent* content = enterContent(engine);
        VoScene* scene = content->mainScene;
        if (!scene || scene->mainGroup.members.count != kElements) {
            state.SkipWithError("the generated room did not open");
        } else {
            double tickTime = 0;
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                content->updateOneTick();
                tickTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            const double n = static_cast<double>(state.iterations());
            state.counters["elements"] = scene->mainGroup.members.count;
            state.counters["tracks"] = scene->tracks.count;
            state.counters["tick_us"] = tickTime / n * 1e6;
            state.counters["tick_share"] = tickTime / n / 0.010;
        }
        delete content;
    }
}
BENCHMARK(BM_ContentTick500Elements)->Unit(benchmark::kMicrosecond);

// "empty_mb": resident size with the window and an empty game's content
// (the GL driver's fixed cost); "demo_above_mb": what the demo's hall adds,
// opened and drawn; "pictures_mb": the decoded size (4 bytes a pixel) of
// every picture the demo's data holds; "ratio": the one over the other.
static void BM_DemoMemoryAbovePictures(benchmark::State& state)
{
    KWindow* window = vo_bench::openWindow(1024, 768, true);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    vo_bench::setScreen(1024, 768);
    const std::filesystem::path demo = vo_bench::demoFolder();
    std::error_code ec;
    vo_bench::DataFolder empty("vo_bench_empty_");
    empty.write("data/content.cfg", "main=main\n");
    empty.write("data/main/scenes.cfg", "");

    double pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(demo / "data", ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".png" && ext != ".tga" && ext != ".jpg")
            continue;
        KImage image;
        if (KImage::loadFile(entry.path().c_str(), image))
            pictures += 4.0 * image.width * image.height;
    }

    double emptyBytes = 0, demoBytes = 0;
    for (auto _ : state) {
        // Every pass measures both from the same process state.
        KSystem::setDataFolder(empty.dir.string());
        {
            vo_bench::BenchEngine made(true, vo_bench::BenchEngine::kGame);
            VoContent* content = enterContent(made.engine);
            window->beginFrame();
            content->draw();
            KRenderer::get()->finish();
            emptyBytes = residentBytes();
            delete content;
        }
        KSystem::setDataFolder(demo.string());
        {
            // The house, the demo's second content, in its first room.
            vo_bench::BenchEngine made(true, vo_bench::BenchEngine::kGame);
            VoContent* content = enterContent(made.engine, "main", "house", "hall");
            window->beginFrame();
            content->draw();
            KRenderer::get()->finish();
            demoBytes = residentBytes();
            if (!content->mainScene)
                state.SkipWithError("the demo's hall did not open");
            delete content;
        }
    }
    state.counters["empty_mb"] = emptyBytes / 1048576.0;
    state.counters["demo_above_mb"] = (demoBytes - emptyBytes) / 1048576.0;
    state.counters["pictures_mb"] = pictures / 1048576.0;
    state.counters["ratio"] = pictures > 0 ? (demoBytes - emptyBytes) / pictures : 0;
}
BENCHMARK(BM_DemoMemoryAbovePictures)->Unit(benchmark::kMillisecond)->Iterations(3);
