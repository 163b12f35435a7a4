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
#include "support/FrameGrab.h"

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

using Rgba = vo_test::Rgba;

// A stand-in for a script closure: the hooks below count what happens to it.
struct FakeClosure {
    // Handed to the script by the closureRemaining hook; a rearmed fake starts with the same
    // value.
    int remaining = 0;
    bool nonBlocking = false;
    // Points at the fixture's counter, as deletions does; when null, the hook skips the counting.
    int* runs = nullptr;
    int* deletions = nullptr;
    // Run: re-arm another closure on this script (an idle loop).
    VoScript* rearmOn = nullptr;
};

// Changes the pointer's type and nothing else. There is no VoScriptClosure behind it, so the
// result may be handed to code that reaches closures through the VoSceneServices hooks, but must
// not be used as a real one.
inline VoScriptClosure* asClosure(FakeClosure* f)
{
    return reinterpret_cast<VoScriptClosure*>(f);
}
inline FakeClosure* asFake(VoScriptClosure* c)
{
    return reinterpret_cast<FakeClosure*>(c);
}

// Builds a fresh engine and content for each test and takes them down in reverse. The hooks and
// screen sizes are process-wide, so SetUp sets them anew instead of relying on what the previous
// test left. Derived fixtures call this SetUp before their own steps.
class SceneTest : public ::testing::Test, protected vo_test::FrameGrab {
protected:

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
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() / ("vo_scene_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir / "data");
        // Kept before the switch so that TearDown can put the old folder back.
        previousFolder = KSystem::dataFolder();
        KSystem::setDataFolder(dir.string());
        // Stores mounted by an earlier test are dropped, so that files are looked up in this
        // test's folder.
        KResourceStore::unmountAll();
        engine = new VoEngine();
        engine->resources = new VoResourceManager(engine);
        // The fixture travels as the user pointer; collect() casts it back and appends to
        // messages.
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
        // Answers for the hovered element alone, with whatever the test put into hovered(); other
        // requests get null.
        VoSceneServices::contentElement = [](VoContent*, int which) -> NSceneElement* {
            return which == VoSceneServices::kHovered ? hovered() : nullptr;
        };
        // Function-local statics outlive the fixture, so both are set again here, or a test would
        // see the element and fixture of the one before.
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
        // The content goes while the engine it was built on and the hooks still exist.
        delete content;
        content = nullptr;
        // The renderers are deleted while the window is still open, and the pointer is cleared so
        // that the VoFont deleted further down no longer refers to one.
        for (VoFont* f : ownFonts) {
            delete f->textRenderer;
            f->textRenderer = nullptr;
        }
        // Empties the engine's list first, because ownFonts owns these fonts and deletes them
        // below; otherwise two owners would hold the same objects.
        engine->fonts.count = 0;
        delete engine;
        engine = nullptr;
        // Freed after the scripts that held pointers to them are gone.
        for (FakeClosure* f : fakes)
            delete f;
        fakes.clear();
        for (VoFont* f : ownFonts)
            delete f;
        ownFonts.clear();
        // Comes after the engine, content and fonts, since graphics objects need a live GL context
        // to release what they hold there.
        closeWindow();
        VoSceneServices::deleteClosure = nullptr;
        VoSceneServices::runClosure = nullptr;
        VoSceneServices::closureNonBlocking = nullptr;
        VoSceneServices::closureRemaining = nullptr;
        VoSceneServices::contentElement = nullptr;
        KSystem::setDataFolder(previousFolder);
        std::error_code ec;
        // The error code overload does not throw, so a file that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(dir, ec);
    }

    // ---- closures ----
    FakeClosure* fake(int remaining = 0)
    {
        FakeClosure* f = new FakeClosure();
        f->remaining = remaining;
        // Both pointers lead to counters shared by all fakes of the test, so runs and deletions
        // are totals, not counts for one closure.
        f->runs = &runs;
        f->deletions = &deletions;
        // The fixture owns the fake until TearDown, whatever the script does with it.
        fakes.push_back(f);
        return f;
    }
    // Lets the static runFake(), which receives nothing but the closure, reach the running fixture
    // to make another fake.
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
    // Counts the deletion but frees nothing, so a test can still read the fake afterwards and
    // TearDown can delete it once.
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
            // A new fake is appended instead of the one that just ran, and it carries rearmOn on.
            // Each run therefore leaves another closure waiting, and the loop does not end by
            // itself.
            FakeClosure* again = current()->fake(f->remaining);
            again->rearmOn = f->rearmOn;
            f->rearmOn->afterClosures.append(asClosure(again));
        }
    }

    // ---- files ----
    void writeFile(const std::string& relative, const std::string& bytes)
    {
        vo_test::writeFileUnder(dir, relative, bytes);
    }
    using Painter = vo_test::Painter;
    void writePng(const std::string& relative, int w, int h, const Painter& paint)
    {
        std::string bytes;
        // A failed ASSERT leaves this helper, not the test that called it; a caller that depends
        // on the picture has to check HasFatalFailure().
        ASSERT_TRUE(vo_test::paintPng(w, h, paint, bytes));
        writeFile(relative, bytes);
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
        // The content takes the scene over: TearDown deletes the content and not the scenes, so
        // tests must not delete them either.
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
        // A missing element fails the test but does not stop it, and null is returned, so callers
        // that go on to use the result need their own check.
        NSceneElement* e = s->findElement(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // The records of a picture element: placed with its centre at (x, y),
    // w by h, depth z, scale 1.
    static std::string picture(const std::string& name, const std::string& png, float x, float y, float w, float h,
                               float z = 0, const std::string& extra = "")
    {
        // Numbers are written with six decimals, 0.5 as 0.500000. The extra text follows the
        // element's last record, so it adds to this element unless it opens a new one.
        auto f = [](float v) { return std::to_string(v); };
        return "O " + name + "\nI " + png + "\nW " + f(w) + "\nH " + f(h) + "\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " +
               f(y) + "\nZ 1\nK 0 " + f(z) + "\nR 1\nK 0 1\nS 1\nK 0 1\n" + extra;
    }
    // The odd value keeps a variable that holds no number from passing for a real 0 in a
    // comparison.
    static float num(const NValue& v) { return v.isNumber() ? v.number : -12345.0f; }

    // ---- window and frame ----
    void openWindow()
    {
        // The batch is created once the window exists. If opening fails this returns early, and
        // the caller must test HasFatalFailure() as well before it draws.
        openTestWindow(kGrey / 255.0f, true);
        if (HasFatalFailure())
            return;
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
        // Ending the batch comes first, so that the quads still collected in it are in the frame
        // when the pixels are read back.
        engine->endBatch();
        FrameGrab::grab();
    }
    static bool near(Rgba got, Rgba want, int tolerance = 4) { return vo_test::near(got, want, tolerance); }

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
        // One opaque white page serves every glyph, and with smoothing off the glyph edges stay
        // hard, so probes meet full colour or background.
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(page->createFromPixels(px.data(), 16, 16, false, true));
        page->setSmoothFiltering(false);
        t->setPage(0, page);
        VoFont* f = new VoFont();
        f->textRenderer = t;
        // Listed in ownFonts for deletion and in the engine for lookup; TearDown relies on both
        // entries.
        ownFonts.push_back(f);
        engine->fonts.setAt(1, f);
    }

    static void collect(const char* message, void* user)
    {
        static_cast<SceneTest*>(user)->messages.push_back(message);
    }
    int logged(const std::string& part) const
    {
        // Counts messages that contain the text anywhere, one for each message even if the text
        // occurs twice in it.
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
    std::vector<std::string> messages;
    std::vector<FakeClosure*> fakes;
    std::vector<VoFont*> ownFonts;
    int runs = 0;
    int deletions = 0;
};

}  // namespace vo_scene_test
