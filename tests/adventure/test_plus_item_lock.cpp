// Plus and group items on a bare content, by their references in the
// resource manager: the state pictures held once however often the bar asks
// for the lock, what an unlock gives back while the item's scene is open,
// the slot-size guard of the overlay's scale, and the group item's link and
// depth rules.

#include "NSceneElement.h"
#include "VoGroupInventoryItem.h"
#include "VoInventoryItem.h"
#include "VoParticleSystemInstance.h"
#include "VoPlusInventoryItem.h"
#include "VoSaveArchive.h"
#include "VoScriptCommandTable.h"
#include "VoTexture.h"
#include "scenes/SceneTest.h"

#include <string>
#include <vector>

namespace {

// Each test starts with a loaded game scene, two solid state pictures and an inventory list naming
// three lantern states. A test that needs other files writes them before it calls lantern(),
// because that is where the inventory gets loaded.
class PlusItemLock : public vo_scene_test::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        loadScene("game", "");
        const std::string icons = "data/main/data/interface/inventory/";
        writeSolidPng(icons + "lantern_s01.png", 4, 4, {255, 0, 0, 255});
        writeSolidPng(icons + "lantern_s03.png", 4, 4, {0, 0, 255, 255});
        // The list names lantern_s02 although no such picture is written, so the item also has to
        // cope with a state whose picture cannot be found.
        writeFile("data/main/data/inventory/inventory.cfg", "lantern_s01\nlantern_s02\nlantern_s03\n");
        writeFile("data/main/data/inventory/lantern/lantern.scene", "");
    }
    // Loads the items first and builds the bar from them, then looks the lantern up by its
    // interned name. The cast is unchecked, so the inventory list must keep giving the lantern
    // state names. The EXPECT does not stop the test on null, which is why callers assert the
    // result again.
    VoPlusInventoryItem* lantern()
    {
        content->loadInventoryItems();
        content->initInventoryBar();
        auto* item = static_cast<VoPlusInventoryItem*>(content->findInventoryItem(engine->intern("lantern")));
        EXPECT_NE(item, nullptr);
        return item;
    }
    // A lookup to read counts with. The tests rely on it adding no reference of its own, since
    // they expect exact counts of 1 and 0, and on it returning an object even for the missing
    // lantern_s02 picture.
    VoTexture* texture(const char* path) { return engine->resources->getTexture(engine->intern(path), true); }
};

// No inventory_plus scene exists here, so the lock cannot complete and each layout tries it again.
// If a retry took its references anew, the counts would climb towards a thousand instead of
// staying at one.
TEST_F(PlusItemLock, WithoutTheOverlayTheStatePicturesAreHeldOnceThroughAThousandTicks)
{
    makeScene("lantern", picture("glass", "glass.png", 10, 10, 8, 8), "data/main/data/inventory/lantern");
    VoPlusInventoryItem* item = lantern();
    ASSERT_NE(item, nullptr);
    item->take(1, 0);
    for (int i = 0; i < 1000; i++)
        item->layoutInBar();
    EXPECT_FALSE(item->locked);
    // Picture 2 is missing: two pictures, one reference each.
    ASSERT_EQ(item->stateTextures.count, 2);
    EXPECT_EQ(texture("data/main/data/interface/inventory/lantern_s01.png")->referenceCount, 1);
    EXPECT_EQ(texture("data/main/data/interface/inventory/lantern_s03.png")->referenceCount, 1);
    EXPECT_EQ(texture("data/main/data/interface/inventory/lantern_s02.png")->referenceCount, 0);
    // Used: nothing is kept.
    item->use();
    EXPECT_EQ(texture("data/main/data/interface/inventory/lantern_s01.png")->referenceCount, 0);
    EXPECT_EQ(item->stateTextures.count, 0);
}

// Instances on the content's free list: each one taken and not given back
// is missing from it.
int freeInstances(VoContent* content)
{
    int n = 0;
    // The instances are chained through their own nextFree pointers and the last one holds null,
    // so an empty list counts as 0.
    for (VoParticleSystemInstance* in = content->particles.freeInstances; in; in = in->nextFree)
        n++;
    return n;
}

// The lantern is a plus item and the key a plain one, so both kinds are held to the same rule: one
// instance taken on the first need, kept across layouts, and returned by use().
TEST_F(PlusItemLock, EachItemRunsOneHoverEffectHoweverOftenItIsLockedAndGivesItBackWhenUsed)
{
    writeFile("data/particles/hover.particles", "E 0\nC 1\nL 0.1\n");
    content->particlesScene = loadScene("particles", picture("inventory_hover:hover.particles", "red.png", 0, 0, 4, 4));
    content->hudScene = loadScene("hud", "");
    makeScene("lantern", "", "data/main/data/inventory/lantern");
    writeFile("data/main/data/inventory/inventory.cfg", "lantern_s01\nkey\n");
    // The pool is filled before the baseline is counted. Instances added later would raise the
    // free count and hide one that was never returned.
    content->particles.prefill(10, 100);
    const int before = freeInstances(content);
    VoPlusInventoryItem* item = lantern();
    ASSERT_NE(item, nullptr);
    VoInventoryItem* key = content->findInventoryItem(engine->intern("key"));
    ASSERT_NE(key, nullptr);
    item->take(1, 0);
    key->take(1, 0);
    // No overlay: the bar asks the plus item to lock on every layout.
    for (int i = 0; i < 1000; i++) {
        item->layoutInBar();
        key->layoutInBar();
    }
    ASSERT_NE(item->hoverEffect, nullptr);
    ASSERT_NE(key->hoverEffect, nullptr);
    EXPECT_NE(item->hoverEffect, key->hoverEffect);
    // Two thousand layouts may cost two instances in all, one for each item.
    EXPECT_EQ(freeInstances(content), before - 2);
    // At the slot's centre.
    EXPECT_EQ(item->hoverEffect->emitterOffsetX, item->rect[0] + item->rect[2] * 0.5f);
    item->use();
    key->use();
    EXPECT_EQ(item->hoverEffect, nullptr);
    EXPECT_EQ(key->hoverEffect, nullptr);
    EXPECT_EQ(freeInstances(content), before);
}

// The item's scene is loaded on its own first, so the lock and the scene hold the same glass
// picture. The unlock must then return only what the lock took.
TEST_F(PlusItemLock, AnUnlockLeavesTheOpenSceneItsPicturesAndAnUnlaidSlotScalesByOne)
{
    writeSolidPng("data/main/data/inventory/lantern/glass.png", 4, 4, {0, 255, 0, 255});
    VoScene* scene =
        makeScene("lantern", picture("glass", "glass.png", 10, 10, 8, 8), "data/main/data/inventory/lantern");
    scene->load();
    scene->init();
    VoScene* overlay = makeScene("inventory_plus", picture("ROOT", "glass.png", 10, 10, 48, 48));
    overlay->load();
    overlay->init();
    VoPlusInventoryItem* item = lantern();
    ASSERT_NE(item, nullptr);
    // Locked before any layout: the slot has no size yet.
    item->rect[2] = item->rect[3] = 0;
    item->lockTextures();
    ASSERT_TRUE(item->locked);
    EXPECT_EQ(item->scaleX, 1);
    EXPECT_EQ(item->scaleY, 1);
    VoTexture* glass = texture("data/main/data/inventory/lantern/glass.png");
    // The baseline is read after the lock, so it already includes what the lock holds. Opening the
    // scene adds one to it, and use() has to bring the count back down by exactly one.
    const int held = glass->referenceCount;
    EXPECT_GE(held, 1);
    scene->openResources();
    EXPECT_EQ(glass->referenceCount, held + 1);
    item->take(1, 0);
    item->use();
    EXPECT_FALSE(item->locked);
    EXPECT_EQ(glass->referenceCount, held);
    // A reference is still held, so the pixels must still be loaded for the scene that is showing
    // them.
    EXPECT_NE(glass->picture, nullptr);
    scene->releaseResources();
}

TEST_F(PlusItemLock, GroupLinksFollowParentsAndDepthSortsAreStable)
{
    // An O line opens an element and the P line after it names its parent. That makes b a child of
    // a, and a a child of root; loose has no parent, while c1 and c2 are each other's parent.
    VoScene* s = loadScene("links", "O root\nO a\nP root\nO b\nP a\nO loose\nO c1\nP c2\nO c2\nP c1\n");
    NSceneElement* root = element(s, "root");
    struct Row {
        const char* name;
        bool linked;
    };
    // The root counts as linked to itself, and b reaches it in two steps. The c1 row needs the
    // parent walk to notice that it is going round in a circle; without that the call would never
    // return.
    const Row rows[] = {{"root", true}, {"a", true}, {"b", true}, {"loose", false}, {"c1", false}};
    for (const Row& r : rows)
        EXPECT_EQ(VoGroupInventoryItem::isLinkedTo(root, element(s, r.name)), r.linked) << r.name;

    NSceneGroup* g = s->addGroup("g");
    const char* names[] = {"root", "a", "b", "loose"};
    // Two pairs of equal depths show the stability. Sorting upwards puts the two at depth 1 first
    // and the two at depth 5 last, and inside each pair the order of appending must survive: a
    // before loose, root before b.
    const float depths[] = {5, 1, 5, 1};
    for (int i = 0; i < 4; i++) {
        NSceneElement* e = element(s, names[i]);
        e->worldDepth = depths[i];
        g->members.append(e);
    }
    VoGroupInventoryItem::sortGroupByDepth(g);
    const char* sorted[] = {"a", "loose", "root", "b"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(g->members[i]->name, sorted[i]) << i;
}

}  // namespace

namespace {

// Writes the same item at the current version and at version 9, compares the sizes, then reads
// each record back with a separate item.
TEST_F(PlusItemLock, APlusItemsFourValuesRoundTripAheadOfTheItemBlock)
{
    makeScene("lantern", "", "data/main/data/inventory/lantern");
    VoPlusInventoryItem* item = lantern();
    ASSERT_NE(item, nullptr);
    item->state.setNumber(2);
    item->markActive.setNumber(1);
    item->disableScene.setNumber(1);
    item->disableTemplate.setNumber(0);
    item->picked.setNumber(1);
    item->count.setNumber(1);
    // The version is changed after openWrite has written the header, so it steers only the records
    // that follow. The bytes are copied out before the archive goes out of scope.
    auto write = [&](int version) {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        a.version = version;
        EXPECT_TRUE(item->serialize(&a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    };
    const std::vector<uint8_t> current = write(VoSaveArchive::kVersion);
    const std::vector<uint8_t> old = write(9);
    // Four plus values ahead of the plain block (four values, seventeen
    // bytes); a version-9 record holds neither.
    const std::vector<uint8_t> empty = [&] {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }();
    EXPECT_EQ(old.size(), empty.size());
    // A number value takes ten bytes, five for its kind and five for its payload, and a one-byte
    // record takes two with its check byte. Eight values and seventeen bytes come to 80 + 34 = 114
    // bytes on top of the bare header.
    EXPECT_EQ(current.size(), empty.size() + 8 * 10 + 17 * 2);

    // This item is never added to the content, so the values checked below can only have come from
    // the stream.
    VoPlusInventoryItem copy(content, "lantern_s01");
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(current.data(), current.size()));
    ASSERT_TRUE(copy.serialize(&r));
    EXPECT_EQ(copy.state.number, 2);
    EXPECT_EQ(copy.markActive.number, 1);
    EXPECT_EQ(copy.disableScene.number, 1);
    EXPECT_EQ(copy.disableTemplate.number, 0);
    EXPECT_EQ(copy.picked.number, 1);
    EXPECT_TRUE(copy.sceneDisabled());

    // A version-9 record holds no plus values: reading it leaves the item's
    // own and reads nothing past it.
    VoPlusInventoryItem fresh(content, "lantern_s01");
    // A state of 5 was never written, so finding it afterwards shows that the read did not touch
    // it.
    fresh.state.setNumber(5);
    VoSaveArchive r9(content);
    ASSERT_TRUE(r9.openReadBytes(old.data(), old.size()));
    r9.version = 9;  // what a version-9 header reads
    ASSERT_TRUE(fresh.serialize(&r9));
    EXPECT_EQ(fresh.state.number, 5);
    EXPECT_FALSE(fresh.sceneDisabled());
}

}  // namespace
