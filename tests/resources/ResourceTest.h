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
#include "support/FrameGrab.h"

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

using Rgba = vo_test::Rgba;

class ResourceTest : public ::testing::Test, protected vo_test::FrameGrab {
protected:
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
        closeWindow();
        KHarness::get().active = true;
        KSystem::setLogListener(nullptr, nullptr);
        KSystem::setDataFolder(previousFolder);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // ---- files ----

    void writeFile(const std::string& relative, const std::string& bytes)
    {
        vo_test::writeFileUnder(dir, relative, bytes);
    }

    using Painter = vo_test::Painter;
    static std::string pngBytes(int w, int h, const Painter& paint)
    {
        std::string bytes;
        EXPECT_TRUE(vo_test::paintPng(w, h, paint, bytes));
        return bytes;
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
        openTestWindow(kGrey / 255.0f, true);
        if (HasFatalFailure())
            return;
        engine->createBatch();
    }
    void grab()
    {
        engine->endBatch();
        FrameGrab::grab();
    }
    static bool near(Rgba got, Rgba want, int tolerance = 3) { return vo_test::near(got, want, tolerance); }

    std::filesystem::path dir;
    std::string previousFolder;
    VoEngine* engine = nullptr;
    VoResourceManager* manager = nullptr;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

inline const Rgba kRed{255, 0, 0, 255};
inline const Rgba kGreen{0, 255, 0, 255};
inline const Rgba kBlue{0, 0, 255, 255};
inline const Rgba kClear{0, 0, 0, 0};

}  // namespace vo_res_test
