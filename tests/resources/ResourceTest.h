// Shared by the resource tests: a temporary data folder the test fills
// itself (pictures written with the PNG encoder, atlas descriptions as
// text), a bare engine owning a resource manager, the log lines the platform
// reports, and, for drawing cases, a 64x48 window whose frame is read back.
#pragma once

#include "KHarness.h"
#include "KImage.h"
#include "KResourceStore.h"
#include "KSystem.h"
#include "KWindow.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace vo_res_test {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class ResourceTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kGrey = 128;

    void SetUp() override
    {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vo_res_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data" / "atlas");
        previousFolder = KSystem::dataFolder();
        KSystem::setDataFolder(dir.string());
        KResourceStore::unmountAll();
        KSystem::setLogListener(&ResourceTest::collect, this);
        engine = new VoEngine();
        engine->resources = new VoResourceManager(engine);
        manager = engine->resources;
    }

    void TearDown() override
    {
        // The engine deletes its manager, batch and atlases.
        delete engine;
        engine = nullptr;
        delete window;
        window = nullptr;
        KHarness::get().active = true;
        KSystem::setLogListener(nullptr, nullptr);
        KSystem::setDataFolder(previousFolder);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // ---- files ----

    void writeFile(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path p = dir / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    using Painter = std::function<Rgba(int x, int y)>;
    static std::string pngBytes(int w, int h, const Painter& paint)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const Rgba c = paint(x, y);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
            }
        std::vector<uint8_t> out;
        EXPECT_TRUE(KImage::encodePng(rgba.data(), w, h, out));
        return std::string(out.begin(), out.end());
    }
    void writePng(const std::string& relative, int w, int h, const Painter& paint)
    {
        writeFile(relative, pngBytes(w, h, paint));
    }
    void writeSolidPng(const std::string& relative, int w, int h, Rgba c)
    {
        writePng(relative, w, h, [c](int, int) { return c; });
    }

    // Moves a file's modification time by seconds, so that a rewrite within
    // the clock's resolution still shows as a change (or, with a saved time,
    // so that a rewrite does not).
    std::filesystem::file_time_type stampOf(const std::string& relative)
    {
        return std::filesystem::last_write_time(dir / relative);
    }
    void setStamp(const std::string& relative, std::filesystem::file_time_type t)
    {
        std::filesystem::last_write_time(dir / relative, t);
    }
    void bumpStamp(const std::string& relative, int seconds = 5)
    {
        setStamp(relative, stampOf(relative) + std::chrono::seconds(seconds));
    }

    // ---- log ----

    static void collect(const char* line, void* user)
    {
        ResourceTest* self = static_cast<ResourceTest*>(user);
        std::lock_guard<std::mutex> hold(self->logMutex);
        self->logLines.push_back(line);
    }
    int logCount(const std::string& part)
    {
        std::lock_guard<std::mutex> hold(logMutex);
        int n = 0;
        for (const std::string& l : logLines)
            if (l.find(part) != std::string::npos)
                n++;
        return n;
    }

    // ---- window and frame ----

    void openWindow()
    {
        KHarness::get().enabled = true;
        KHarness::get().windowAtGameSize = true;
        KHarness::get().active = true;
        window = KWindow::create(3);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->openGameWindow(kWidth, kHeight, 32, true, "t"));
        window->setViewTransform(0, 0, 0, 1, 0);
        const float g = kGrey / 255.0f;
        window->setBackgroundColour(g, g, g, 1);
        window->beginFrame();
        engine->createBatch();
    }
    void grab()
    {
        engine->endBatch();
        int w = 0, h = 0;
        ASSERT_TRUE(window->readFrame(frame, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }
    Rgba at(int x, int y) const
    {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    static bool isGrey(Rgba c)
    {
        return std::abs(c.r - kGrey) <= 2 && std::abs(c.g - kGrey) <= 2 && std::abs(c.b - kGrey) <= 2;
    }
    // Bounding box (x1, y1, x2 exclusive, y2 exclusive) of the pixels that
    // differ from the background; all -1 when none do.
    std::vector<int> changedBox() const
    {
        std::vector<int> box = {-1, -1, -1, -1};
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                if (isGrey(at(x, y)))
                    continue;
                if (box[0] < 0 || x < box[0]) box[0] = x;
                if (box[1] < 0 || y < box[1]) box[1] = y;
                if (x + 1 > box[2]) box[2] = x + 1;
                if (y + 1 > box[3]) box[3] = y + 1;
            }
        return box;
    }
    static bool near(Rgba got, Rgba want, int tolerance = 3)
    {
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }

    std::filesystem::path dir;
    std::string previousFolder;
    VoEngine* engine = nullptr;
    VoResourceManager* manager = nullptr;
    KWindow* window = nullptr;
    std::vector<uint8_t> frame;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

inline const Rgba kRed{255, 0, 0, 255};
inline const Rgba kGreen{0, 255, 0, 255};
inline const Rgba kBlue{0, 0, 255, 255};
inline const Rgba kClear{0, 0, 0, 0};

}  // namespace vo_res_test
