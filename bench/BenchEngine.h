// Shared by the benchmarks that run the engine itself: the screen globals of
// a game size, a data folder of the case's own files, a plain picture file,
// and an engine made current for the length of a case.
#pragma once

#include "BenchSupport.h"

#include "KImage.h"
#include "KSystem.h"
#include "SinCosTables.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoContent.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vo_bench {

// The screen globals of a w x h game, at text scale 1; the sine tables are
// built too, as every element transform reads them.
inline void setScreen(float w, float h)
{
    buildSinCosTables();
    screenWidth = screenFullWidth = screenNormalWidth = w;
    screenHeight = h;
    screenHalfWidth = w / 2;
    screenHalfHeight = h / 2;
    screenOffsetX = screenOffsetY = 0;
    textScale = 1;
}

// A fresh folder under the temp folder that the engine reads its data from
// while this lives; afterwards the previous data folder is back and the
// files are gone.
struct DataFolder {
    explicit DataFolder(const char* tag) : dir(tempFolder(tag)) { KSystem::setDataFolder(dir.string()); }
    ~DataFolder()
    {
        KSystem::setDataFolder(previous);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    void write(const std::string& relative, const std::string& bytes) const { writeFile(dir / relative, bytes); }
    // A w x h PNG whose every byte (colour and alpha) is value.
    void writePng(const std::string& relative, int w, int h, uint8_t value = 200) const
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, value), png;
        KImage::encodePng(rgba.data(), w, h, png);
        write(relative, std::string(png.begin(), png.end()));
    }

    std::filesystem::path dir;
    std::string previous = KSystem::dataFolder();
};

// A new engine (and, withBatch, its quad batch), current while this lives:
// other cases keep their own engine, which comes back afterwards. A bare
// engine gets a resource manager and reads no configuration; a game's
// engine knows the script vocabulary and reads the data folder's game.cfg,
// so it is made once the case's files are written. Whatever the case made
// on the engine (contents, fonts) goes before this does.
struct BenchEngine {
    enum Kind { kBare, kGame };
    explicit BenchEngine(bool withBatch = false, Kind kind = kBare)
        : engine(kind == kGame ? new VoEngine(nullptr) : new VoEngine())
    {
        theEngine = engine;
        if (kind == kBare)
            engine->resources = new VoResourceManager(engine);
        if (withBatch)
            engine->createBatch();
    }
    ~BenchEngine()
    {
        delete engine;
        theEngine = previous;
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    VoEngine* previous = theEngine;
    VoEngine* engine;
};

// The scene data/s/<name>.scene of the case's data folder, added to the
// content and loaded.
inline VoScene* loadScene(VoContent* content, VoEngine* engine, const char* name)
{
    VoScene* s = new VoScene(content);
    s->setName(name);
    s->folder = engine->intern("data/s");
    s->fileName = engine->intern(name);
    content->addScene(s);
    s->load();
    return s;
}

// loadScene, then initialised, its resources open and ticked once.
inline VoScene* openScene(VoContent* content, VoEngine* engine, const char* name)
{
    VoScene* s = loadScene(content, engine, name);
    s->init();
    s->openResources();
    s->update();
    return s;
}

// The content of the data folder's "data/<folder>", named contentName (the
// folder's name without one), made and started: its scenes listed, loaded
// and initialised; no scene is entered yet.
inline VoContent* startContent(VoEngine* engine, const char* folder = "main", const char* contentName = nullptr)
{
    VoScriptCommandTable::setParameterCounts();
    VoContent* content = new VoContent(engine, engine->intern(folder), engine->intern(contentName ? contentName : folder));
    content->start();
    return content;
}

}  // namespace vo_bench
