// The resource manager: reference counts with the load on first acquire and
// the reload only on a changed stamp, missing pictures, lookups keyed by
// kind, two threads acquiring one resource, the wait for the window, and the
// hot reload that keeps every user's resource.

#include "ResourceTest.h"

#include "KGraphic.h"
#include "VoAtlas.h"
#include "VoTexture.h"

#include <atomic>
#include <thread>

using namespace vo_res_test;

namespace {

// A resource whose load takes a while and counts itself, so that a second
// thread arriving during the load shows.
class SlowResource : public VoResource {
public:
    int loadKind() override { return kLoadAlways; }
    void load(VoResourceManager*) override
    {
        loads++;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        loaded = true;
    }
    void unload(VoResourceManager*) override
    {
        loaded = false;
        unloads++;
    }
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    std::atomic<bool> loaded{false};
};

class ManagerTest : public ResourceTest {};

}  // namespace

TEST_F(ManagerTest, CountsLoadOnFirstAcquireAndUnloadOnLastRelease)
{
    writeSolidPng("data/a.png", 4, 4, kRed);
    VoTexture* t = manager->getTexture("data/a.png", true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->picture, nullptr) << "created, not loaded";
    EXPECT_EQ(t->referenceCount, 0);

    manager->acquire(t);
    ASSERT_NE(t->picture, nullptr);
    EXPECT_EQ(t->width, 4);
    EXPECT_NE(t->fileStamp, 0u);

    // Rewritten while held: the second user gets the picture as it was.
    writeSolidPng("data/a.png", 8, 6, kGreen);
    bumpStamp("data/a.png");
    manager->acquire(t);
    EXPECT_EQ(t->referenceCount, 2);
    EXPECT_EQ(t->width, 4);

    manager->release(t);
    EXPECT_NE(t->picture, nullptr) << "one user left";
    manager->release(t);
    EXPECT_EQ(t->picture, nullptr);
    EXPECT_EQ(t->fileStamp, 0u);
    EXPECT_EQ(t->referenceCount, 0);

    // Rewritten while unused: the next acquire reads the new file.
    manager->acquire(t);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->height, 6);
    EXPECT_EQ(manager->getTexture("data/a.png", true), t) << "the object lives on";

    // A surplus release leaves the count at 0, so the next acquire loads.
    manager->release(t);
    manager->release(t);
    EXPECT_EQ(t->referenceCount, 0);
    manager->acquire(t);
    EXPECT_NE(t->picture, nullptr);
}

TEST_F(ManagerTest, ReloadRunsOnlyWhenTheStampChanged)
{
    writeSolidPng("data/b.png", 4, 4, kRed);
    VoTexture* t = manager->getTexture("data/b.png", true);
    manager->acquire(t);
    const auto original = stampOf("data/b.png");

    // Same stamp: the reload keeps what it has.
    writeSolidPng("data/b.png", 8, 8, kRed);
    setStamp("data/b.png", original);
    manager->reloadTextures();
    EXPECT_EQ(t->width, 4);

    // New stamp: loaded again, the count untouched.
    bumpStamp("data/b.png");
    manager->reloadTextures();
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->referenceCount, 1);
}

TEST_F(ManagerTest, MissingPictureStaysEmptyUntilItsFileAppears)
{
    VoTexture* t = manager->getTexture("data/late.png", true);
    manager->acquire(t);
    EXPECT_EQ(t->picture, nullptr);
    EXPECT_EQ(t->fileStamp, 0u);
    EXPECT_EQ(logCount("late.png"), 0) << "a missing file is not an error";
    t->drawBatched(std::vector<float>(16, 1.0f).data());  // nothing to draw, no crash

    // Held while the file appears: the hot reload finds it.
    writeSolidPng("data/late.png", 5, 5, kBlue);
    manager->reloadTextures();
    ASSERT_NE(t->picture, nullptr);
    EXPECT_EQ(t->width, 5);

    // Released, and missing again at the next acquire: empty again.
    manager->release(t);
    std::filesystem::remove(dir / "data/late.png");
    manager->acquire(t);
    EXPECT_EQ(t->picture, nullptr);
    manager->release(t);
    // Back: the next acquire loads it.
    writeSolidPng("data/late.png", 3, 3, kBlue);
    manager->acquire(t);
    EXPECT_EQ(t->width, 3);
}

TEST_F(ManagerTest, LookupsAreKeyedByNameAndKind)
{
    VoAtlasTexture* region = manager->getAtlasTexture("shared");
    VoTexture* plain = manager->getTexture("shared", false);
    VoConfiguration* config = manager->getConfiguration("shared", false);
    ASSERT_NE(region, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(config, nullptr);
    EXPECT_NE(static_cast<VoTexture*>(region), plain) << "an atlas texture never answers for a texture";
    EXPECT_EQ(region->type, VoResource::kAtlasTexture);
    EXPECT_EQ(plain->type, VoResource::kTexture);
    EXPECT_EQ(config->type, VoResource::kConfiguration);

    // Each kind finds its own again, whichever came first.
    EXPECT_EQ(manager->getAtlasTexture("shared"), region);
    EXPECT_EQ(manager->getTexture("shared", true), plain);
    EXPECT_EQ(manager->getTexture("shared", false), plain);
    EXPECT_EQ(manager->getConfiguration("shared", false), config);
    EXPECT_EQ(manager->findOfType("shared", VoResource::kAtlasTexture), region);
    // The name alone gives the newest.
    EXPECT_EQ(manager->find("shared"), config);
    EXPECT_EQ(manager->find("never made"), nullptr);

    // Names and paths: interned name, the path a copy of it.
    EXPECT_EQ(plain->name, engine->intern("shared"));
    EXPECT_STREQ(plain->path, "shared");
    EXPECT_NE(plain->path, plain->name);
}

TEST_F(ManagerTest, CreationOrderChainAndCount)
{
    const int before = manager->resourceCount;
    VoTexture* a = manager->getTexture("one", true);
    VoAtlasTexture* b = manager->getAtlasTexture("two");
    VoTexture* c = manager->getTexture("three", true);
    EXPECT_EQ(manager->resourceCount, before + 3);
    EXPECT_EQ(a->nextCreated, b);
    EXPECT_EQ(b->nextCreated, c);
    EXPECT_EQ(manager->lastCreated, c);
}

TEST_F(ManagerTest, SecondAcquirerWaitsForTheLoad)
{
    // Rounds of eight threads on one slow resource: each must come back
    // with it loaded, it loads once per round, and no count update is lost.
    SlowResource r;
    r.init(manager, "slow", VoResource::kConfiguration);
    constexpr int kThreads = 8;
    for (int round = 0; round < 5; round++) {
        std::atomic<int> sawUnloaded{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; i++)
            threads.emplace_back([&] {
                manager->acquire(&r);
                if (!r.loaded)
                    sawUnloaded++;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(sawUnloaded.load(), 0) << "round " << round;
        EXPECT_EQ(r.loads.load(), round + 1);
        EXPECT_EQ(r.referenceCount, kThreads);

        threads.clear();
        for (int i = 0; i < kThreads; i++)
            threads.emplace_back([&] { manager->release(&r); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(r.referenceCount, 0);
        EXPECT_FALSE(r.loaded.load());
        EXPECT_EQ(r.unloads.load(), round + 1);
    }
}

TEST_F(ManagerTest, ThreadsCreatingOneNameGetOneResource)
{
    std::vector<VoTexture*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&, i] { got[i] = manager->getTexture("data/race.png", true); });
    for (std::thread& t : threads)
        t.join();
    for (VoTexture* t : got)
        EXPECT_EQ(t, got[0]);
}

TEST_F(ManagerTest, ClosingWindowLeavesPicturesUnloadedButSoundsLoad)
{
    openWindow();
    writeSolidPng("data/w.png", 4, 4, kRed);
    KHarness::get().active = false;
    window->setQuitRequested(true);

    VoTexture* t = manager->getTexture("data/w.png", true);
    manager->acquire(t);
    EXPECT_EQ(t->picture, nullptr) << "nothing loads into a closing window";
    EXPECT_EQ(t->referenceCount, 1) << "the count stays raised";

    // Sounds load at once, whatever the window does.
    SlowResource sound;
    sound.init(manager, "sound", VoResource::kSound);
    manager->acquire(&sound);
    EXPECT_TRUE(sound.loaded.load());

    // An active window: no wait.
    KHarness::get().active = true;
    window->setQuitRequested(false);
    VoTexture* u = manager->getTexture("data/w.png", false);
    EXPECT_EQ(u, t);
    manager->release(t);
    manager->acquire(t);
    EXPECT_NE(t->picture, nullptr);
}

TEST_F(ManagerTest, LoaderThreadWaitsForTheWindowWithoutPumping)
{
    // A loader thread facing an inactive, closing window returns without
    // loading and without touching the window's events.
    openWindow();
    writeSolidPng("data/l.png", 4, 4, kRed);
    KHarness::get().active = false;
    window->setQuitRequested(true);
    VoTexture* t = manager->getTexture("data/l.png", true);
    std::thread loader([&] { manager->acquire(t); });
    loader.join();
    EXPECT_EQ(t->picture, nullptr);
    EXPECT_EQ(t->referenceCount, 1);
}

TEST_F(ManagerTest, UnloadGraphicsAndReloadTexturesKeepTheUsers)
{
    writeSolidPng("data/used.png", 4, 4, kRed);
    writeSolidPng("data/idle.png", 4, 4, kRed);
    VoTexture* used = manager->getTexture("data/used.png", true);
    VoTexture* idle = manager->getTexture("data/idle.png", true);
    VoConfiguration* config = manager->getConfiguration("data/c.cfg", true);
    manager->acquire(used);
    manager->acquire(used);

    manager->unloadGraphics();
    EXPECT_EQ(used->picture, nullptr);
    EXPECT_EQ(used->fileStamp, 0u);
    EXPECT_EQ(used->referenceCount, 2);
    EXPECT_EQ(config->referenceCount, 1) << "configurations are no pictures";

    writeSolidPng("data/used.png", 6, 6, kGreen);
    manager->reloadTextures();
    ASSERT_NE(used->picture, nullptr);
    EXPECT_EQ(used->width, 6);
    EXPECT_EQ(used->referenceCount, 2);
    EXPECT_EQ(idle->picture, nullptr) << "only pictures in use are loaded again";
}
