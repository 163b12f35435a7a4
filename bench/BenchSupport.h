// Shared by the drawing benchmarks: the offscreen window, the seeded random
// quads, the plain program that hands finished quads to the renderer in one
// call (the yardstick the engine's paths are measured against), the timing
// of one step, and the data files a case writes for itself.
#pragma once

#include "KGraphic.h"
#include "KHarness.h"
#include "KRenderer.h"
#include "KTrueText.h"
#include "KWindow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vo_bench {

// Opens a w x h game window on the offscreen driver (unless the caller set
// another); with reuseCurrent, a window another case opened serves instead.
// Null when there is no OpenGL window to be had.
inline KWindow* openWindow(int w, int h, bool reuseCurrent)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    KHarness::get().enabled = true;
    KHarness::get().windowAtGameSize = true;
    if (reuseCurrent)
        if (KWindow* window = KWindow::current())
            return window;
    KWindow* window = KWindow::create(3);
    if (!window || !window->openGameWindow(w, h, 32, true, "bench"))
        return nullptr;
    return window;
}

// The same sequence on every run, so that runs compare.
struct SeededRandom {
    unsigned seed = 12345;
    unsigned next() { return (seed = seed * 1103515245u + 12345u) >> 16; }
};

// quads 32x32 squares at random places inside w x h, each the whole of a
// 64x64 picture: per quad 8 source then 8 destination floats.
inline std::vector<float> randomQuadCorners(int quads, int w, int h)
{
    std::vector<float> corners;
    SeededRandom random;
    for (int q = 0; q < quads; q++) {
        const float x = static_cast<float>(random.next() % (w - 32)), y = static_cast<float>(random.next() % (h - 32));
        const float quad[16] = {0, 0, 64, 0, 64, 64, 0, 64, x, y, x + 32, y, x + 32, y + 32, x, y + 32};
        corners.insert(corners.end(), quad, quad + 16);
    }
    return corners;
}

// The plain program: the finished quads of one picture in a single draw
// call, waited for. Without a picture only the wait is left.
inline void drawInOneCall(KGraphic* picture, const std::vector<KVertex>& vertices)
{
    KRenderer* r = KRenderer::get();
    if (picture)
        r->drawQuads(picture->prepareTexture(), 4, 5, true, 0, vertices.data(), static_cast<int>(vertices.size() / 4),
                     KView{});
    r->finish();
}

// The glyph quads of an outlined one-line text at (x, y), as the engine
// draws it: four runs offset by one unit on the diagonals, then the fill;
// font pixels are `size` game units. Texts of plain ASCII; uv over a square
// page of pageSize pixels.
inline void appendOutlinedGlyphQuads(const KTrueText& font, const char* text, float x, float y, float pageSize,
                                     std::vector<KVertex>& out, float size = 1)
{
    static const float kPasses[5][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}};
    for (const auto& pass : kPasses) {
        float pen = x + pass[0];
        for (const char* c = text; *c; c++) {
            const KTrueTextGlyph* g = font.findGlyph(static_cast<unsigned char>(*c));
            if (!g)
                continue;
            const float gx = pen + g->xOffset * size, gy = y + pass[1] + g->yOffset * size;
            const float w = g->w * size, h = g->h * size;
            const float u0 = g->x / pageSize, v0 = g->y / pageSize;
            const float u1 = (g->x + g->w) / pageSize, v1 = (g->y + g->h) / pageSize;
            out.push_back(KVertex{gx, gy, u0, v0, 1, 1, 1, 1});
            out.push_back(KVertex{gx + w, gy, u1, v0, 1, 1, 1, 1});
            out.push_back(KVertex{gx + w, gy + h, u1, v1, 1, 1, 1, 1});
            out.push_back(KVertex{gx, gy + h, u0, v1, 1, 1, 1, 1});
            pen += g->advance * size;
        }
    }
}

// Seconds one call of step takes.
template <class Scene>
double seconds(void (Scene::*step)(), Scene* s)
{
    const auto start = std::chrono::steady_clock::now();
    (s->*step)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The case's scene, opened on first use and kept; null when it would not
// open.
template <class Scene>
Scene* openedOnce()
{
    static Scene* s = [] {
        Scene* made = new Scene();
        if (!made->open()) {
            delete made;
            return static_cast<Scene*>(nullptr);
        }
        return made;
    }();
    return s;
}

// The demo's loose data folder. The build may give __FILE__ relative to the
// build folder (which holds bin/), so a relative path is taken from there,
// whatever folder the benchmarks are started in.
inline std::filesystem::path demoFolder()
{
    std::filesystem::path demo = std::filesystem::path(__FILE__).parent_path().parent_path() / "demo";
    std::error_code ec;
    if (demo.is_relative())
        demo = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / demo;
    return demo;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh name under the temp folder, tag then a random number.
inline std::filesystem::path tempFolder(const char* tag)
{
    std::random_device rd;
    return std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(rd()));
}

}  // namespace vo_bench
