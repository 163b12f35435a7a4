// Shared by the sound tests: the mixer on the virtual clock (no device, so
// timing is exact), a temporary data folder, the platform's log lines, and
// an engine with a game, a resource manager and a content for the
// resource-level cases.
#pragma once

#include "KHarness.h"
#include "KResourceStore.h"
#include "KSound.h"
#include "KSystem.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoSound.h"
#include "support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vo_sound_test {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KSound::shutDownAudio();
        KSound::cardErrorShown = false;
        KHarness::get().virtualFrameMs = 10;
        KSound::setRecording(true);
        KSystem::setLogListener(&MixerTest::collect, this);
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vo_sound_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data" / "sounds");
        previousFolder = KSystem::dataFolder();
        KSystem::setDataFolder(dir.string());
        KResourceStore::unmountAll();
    }

    void TearDown() override
    {
        KSound::setRecording(false);
        KSound::shutDownAudio();
        KHarness::get().virtualFrameMs = 0;
        KSystem::setLogListener(nullptr, nullptr);
        KSystem::setDataFolder(previousFolder);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeFile(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path p = dir / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::string resolved(const std::string& relative) { return KSystem::resolveDataPath(relative.c_str()); }

    // Mixes n frames and returns them (2 floats a frame).
    static std::vector<float> mix(int frames)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        KSound::mixFrames(out.data(), frames);
        return out;
    }

    // Runs the virtual clock in 10 ms frames until the sound stops sounding
    // or limit ms passed; the ms it took.
    static int msUntilSilent(const KSound& s, int limit)
    {
        int ms = 0;
        while (s.isSounding() && ms < limit) {
            KSound::advanceVirtualClock(10);
            ms += 10;
        }
        return ms;
    }

    int logLinesWith(const std::string& part) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }

    static void collect(const char* line, void* user) { static_cast<MixerTest*>(user)->lines.push_back(line); }

    std::filesystem::path dir;
    std::string previousFolder;
    std::vector<std::string> lines;
};

// With an engine: a game (its options), a resource manager, a current content.
class SoundResourceTest : public MixerTest {
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        game = new VoGame();
        engine = new VoEngine();
        engine->game = game;
        engine->setLogCallback(&SoundResourceTest::collectEngine, this);
        engine->resources = new VoResourceManager(engine);
        manager = engine->resources;
        content = new VoContent(engine, "main", "main");
        VoContent::installSoundServices();
        engine->current = content;
    }

    void TearDown() override
    {
        engine->current = nullptr;
        delete content;
        delete engine;
        delete game;
        MixerTest::TearDown();
    }

    // Recreates the manager, so that volumes.cfg written by the test is read.
    void restartManager()
    {
        delete engine->resources;
        engine->resources = new VoResourceManager(engine);
        manager = engine->resources;
    }

    bool engineLogged(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m == text)
                return true;
        return false;
    }

    static void collectEngine(const char* message, void* user)
    {
        static_cast<SoundResourceTest*>(user)->messages.push_back(message);
    }

    VoGame* game = nullptr;
    VoEngine* engine = nullptr;
    VoResourceManager* manager = nullptr;
    VoContent* content = nullptr;
    std::vector<std::string> messages;
};

}  // namespace vo_sound_test
