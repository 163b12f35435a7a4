// Shared by the scene tests: a temporary data folder the test fills itself
// (scene files as text, pictures written with the PNG encoder), a bare
// engine with its resource manager and a content, scenes made from files,
// fake closures for the script hooks, and a 64x48 window whose frame is read
// back for the drawing cases.
#pragma once

#include "KGraphic.h"
#include "KHarness.h"
#include "KImage.h"
#include "KResourceStore.h"
#include "KSystem.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneServices.h"
#include "VoScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vo_scene_test {

struct Rgba {
    int r, g, b, a;
};

// A stand-in for a script closure: the hooks below count what happens to it.
struct FakeClosure {
    int remaining = 0;
    bool nonBlocking = false;
    int* runs = nullptr;
    int* deletions = nullptr;
    // Run: re-arm another closure on this script (an idle loop).
    VoScript* rearmOn = nullptr;
};

inline VoScriptClosure* asClosure(FakeClosure* f)
{
    return reinterpret_cast<VoScriptClosure*>(f);
}
inline FakeClosure* asFake(VoScriptClosure* c)
{
    return reinterpret_cast<FakeClosure*>(c);
}

class SceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kGrey = 128;

    void SetUp() override
    {
        buildSinCosTables();
        screenWidth = screenFullWidth = screenNormalWidth = kWidth;
        screenHeight = kHeight;
        screenHalfWidth = kWidth / 2.0f;
        screenHalfHeight = kHeight / 2.0f;
        screenOffsetX = screenOffsetY = 0;
        textScale = 1;
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vo_scene_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data");
        previousFolder = KSystem::dataFolder();
        KSystem::setDataFolder(dir.string());
        KResourceStore::unmountAll();
        engine = new VoEngine();
        engine->resources = new VoResourceManager(engine);
        engine->setLogCallback(&SceneTest::collect, this);
        content = new VoContent(engine, "main", "main");
        VoSceneServices::deleteClosure = &deleteFake;
        VoSceneServices::runClosure = &runFake;
        VoSceneServices::closureNonBlocking = [](const VoScriptClosure* c) {
            return reinterpret_cast<const FakeClosure*>(c)->nonBlocking;
        };
        VoSceneServices::closureRemaining = [](const VoScriptClosure* c) {
            return reinterpret_cast<const FakeClosure*>(c)->remaining;
        };
        VoSceneServices::contentElement = [](VoContent*, int which) -> NSceneElement* {
            return which == VoSceneServices::kHovered ? hovered() : nullptr;
        };
        hovered() = nullptr;
        current() = this;
    }

    void TearDown() override
    {
        // The fakes are not script closures: the scripts must not delete them.
        for (VoScene* sc : content->scenes)
            if (sc && sc->script) {
                sc->script->afterClosures.count = 0;
                sc->script->waitClosures.count = 0;
            }
        delete content;
        content = nullptr;
        for (VoFont* f : ownFonts) {
            delete f->textRenderer;
            f->textRenderer = nullptr;
        }
        engine->fonts.count = 0;
        delete engine;
        engine = nullptr;
        for (FakeClosure* f : fakes)
            delete f;
        fakes.clear();
        for (VoFont* f : ownFonts)
            delete f;
        ownFonts.clear();
        delete window;
        window = nullptr;
        VoSceneServices::deleteClosure = nullptr;
        VoSceneServices::runClosure = nullptr;
        VoSceneServices::closureNonBlocking = nullptr;
        VoSceneServices::closureRemaining = nullptr;
        VoSceneServices::contentElement = nullptr;
        KSystem::setDataFolder(previousFolder);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // ---- closures ----
    FakeClosure* fake(int remaining = 0)
    {
        FakeClosure* f = new FakeClosure();
        f->remaining = remaining;
        f->runs = &runs;
        f->deletions = &deletions;
        fakes.push_back(f);
        return f;
    }
    static SceneTest*& current()
    {
        static SceneTest* t = nullptr;
        return t;
    }
    static NSceneElement*& hovered()
    {
        static NSceneElement* e = nullptr;
        return e;
    }
    static void deleteFake(VoScriptClosure* c)
    {
        FakeClosure* f = asFake(c);
        if (f->deletions)
            (*f->deletions)++;
    }
    static void runFake(VoScriptClosure* c)
    {
        FakeClosure* f = asFake(c);
        if (f->runs)
            (*f->runs)++;
        if (f->rearmOn && current()) {
            FakeClosure* again = current()->fake(f->remaining);
            again->rearmOn = f->rearmOn;
            f->rearmOn->afterClosures.append(asClosure(again));
        }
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
    void writePng(const std::string& relative, int w, int h, const Painter& paint)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const Rgba c = paint(x, y);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
            }
        std::vector<uint8_t> out;
        ASSERT_TRUE(KImage::encodePng(rgba.data(), w, h, out));
        writeFile(relative, std::string(out.begin(), out.end()));
    }
    void writeSolidPng(const std::string& relative, int w, int h, Rgba c)
    {
        writePng(relative, w, h, [c](int, int) { return c; });
    }

    // ---- scenes ----
    // A scene named name whose file is data/<folder>/<name>.scene.
    VoScene* makeScene(const std::string& name, const std::string& text, const std::string& folder = "data/s")
    {
        writeFile(folder + "/" + name + ".scene", text);
        VoScene* s = new VoScene(content);
        s->setName(name.c_str());
        s->folder = engine->intern(folder.c_str());
        s->fileName = engine->intern(name.c_str());
        content->addScene(s);
        return s;
    }
    VoScene* loadScene(const std::string& name, const std::string& text, const std::string& folder = "data/s")
    {
        VoScene* s = makeScene(name, text, folder);
        s->load();
        s->init();
        return s;
    }
    NSceneElement* element(VoScene* s, const char* name)
    {
        NSceneElement* e = s->findElement(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // The records of a picture element: placed with its centre at (x, y),
    // w by h, depth z, scale 1.
    static std::string picture(const std::string& name, const std::string& png, float x, float y, float w, float h,
                               float z = 0, const std::string& extra = "")
    {
        auto f = [](float v) { return std::to_string(v); };
        return "O " + name + "\nI " + png + "\nW " + f(w) + "\nH " + f(h) + "\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " +
               f(y) + "\nZ 1\nK 0 " + f(z) + "\nR 1\nK 0 1\nS 1\nK 0 1\n" + extra;
    }
    static float num(const NValue& v) { return v.isNumber() ? v.number : -12345.0f; }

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
    void newFrame()
    {
        window->beginFrame();
    }
    void drawAndGrab(VoScene* s, float alpha = 1)
    {
        newFrame();
        s->draw(alpha, nullptr, true);
        grab();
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
    static bool near(Rgba got, Rgba want, int tolerance = 4)
    {
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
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

    // ---- a font of solid 4x6 glyphs for every printable character, as
    // font 1 (the number 0 asks for it) ----
    void installBlockFont()
    {
        std::string table = "ktext 1 6 6 1\n";
        for (int c = 33; c < 127; c++)
            table += "g " + std::to_string(c) + " 0 0 0 4 6 0 0 5\n";
        table += "g 32 0 0 0 0 0 0 0 5\n";
        KTrueText* t = new KTrueText();
        ASSERT_TRUE(t->parseGlyphTable(table.data(), table.size(), "block"));
        KGraphic* page = new KGraphic();
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(page->createFromPixels(px.data(), 16, 16, false, true));
        page->setSmoothFiltering(false);
        t->setPage(0, page);
        VoFont* f = new VoFont();
        f->textRenderer = t;
        ownFonts.push_back(f);
        engine->fonts.setAt(1, f);
    }

    static void collect(const char* message, void* user)
    {
        static_cast<SceneTest*>(user)->messages.push_back(message);
    }
    int logged(const std::string& part) const
    {
        int n = 0;
        for (const std::string& m : messages)
            if (m.find(part) != std::string::npos)
                n++;
        return n;
    }

    std::filesystem::path dir;
    std::string previousFolder;
    VoEngine* engine = nullptr;
    VoContent* content = nullptr;
    KWindow* window = nullptr;
    std::vector<uint8_t> frame;
    std::vector<std::string> messages;
    std::vector<FakeClosure*> fakes;
    std::vector<VoFont*> ownFonts;
    int runs = 0;
    int deletions = 0;
};

}  // namespace vo_scene_test
