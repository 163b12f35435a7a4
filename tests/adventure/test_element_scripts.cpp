// The scripts and links elements take from their names, on a content built
// from files the test writes: portals and their pointers, pick-ups and item
// totals (also after a clean rebuild), zoom zones found under the parent's
// name, mini-game and hidden-object entrances, and broken shared blocks.

#include "NSceneElement.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"
#include "VoScriptRecords.h"
#include "scenes/SceneTest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using vo_scene_test::SceneTest;

class ElementScripts : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        // Each block adds 1 to its own counter, such as ##bound_task_portal, so the number shows
        // how many elements included the block and had its init run.
        for (const char* block : {"task_portal", "task_inventory", "task_zz", "task_ho", "task_iz", "task_mho"})
            writeFile(std::string("data/scripts/") + block + ".script", "init {\n add ##bound_" +
                                                                            std::string(block) + " 1\n}\n");
    }

    // One element a line, each a 4 x 4 red picture.
    static std::string elements(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* n : names)
            text += picture(n, "red.png", 10, 10, 4, 4, 0, "");
        return text;
    }

    // Scenes by path under data/main/data/scenes ("hall", "hall/zz_box"),
    // with their elements; items by name; then the content's start steps
    // up to the scripts' init blocks.
    void build(const std::map<std::string, std::string>& scenes, std::initializer_list<const char*> items = {})
    {
        std::string list;
        for (const auto& [path, records] : scenes) {
            const std::string folder = "data/main/data/scenes/" + path;
            // The last path part names the file: "study/zz_box" gives "zz_box", and a path without
            // a slash is used whole. The tests then find that scene as "study_zz_box".
            const std::string local = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
            // The map is sorted, so a parent such as "study" is listed before "study/ho_desk", and
            // that before "study/zz_drawer".
            list += folder + "/" + local + "=\n";
            writeFile(folder + "/" + local + ".scene", records);
            writeSolidPng(folder + "/red.png", 4, 4, {255, 0, 0, 255});
        }
        writeFile("data/main/scenes.cfg", list);
        content->findSystemScenes();
        // Items come before initScenes(), so that pick-up elements can find them by name when the
        // scenes are set up.
        for (const char* item : items)
            content->addItem(new VoInventoryItem(content, item, 0));
        content->initScenes();
        // All scripts are linked before the first init block runs, because init blocks write to ##
        // variables that are held by the root scene's script and not their own.
        for (VoScene* s : content->scenes)
            if (s->script)
                s->script->linkAndDeclare();
        for (VoScene* s : content->scenes)
            if (s->script)
                s->script->runInitBlocks();
    }

    VoScene* scene(const char* name) { return content->findScene(engine->intern(name)); }
    NSceneElement* element(const char* sceneName, const char* name)
    {
        VoScene* s = scene(sceneName);
        return s ? s->findElement(engine->intern(name)) : nullptr;
    }
    NValue* property(const char* sceneName, const char* elementName, const char* property)
    {
        NSceneElement* e = element(sceneName, elementName);
        return e ? e->getProperty(property, false) : nullptr;
    }
    // Gives -1 when the variable is missing or holds no number, which no counter here can reach by
    // adding 1.
    float rootNumber(const char* name)
    {
        VoScriptVariable* v = content->rootScene->script->findVariable(name);
        return v && v->value && v->value->isNumber() ? v->value->number : -1;
    }
    // Matches any part of a message, so a short text also matches longer names that begin with it.
    bool logged(const std::string& text)
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ElementScripts, PortalsTakeTheirSceneAndThePointerOfTheirSpec)
{
    struct Case {
        const char* element;
        float pointer;  // -1: none
        bool back;
    };
    const Case cases[] = {
        {"portal_hall:up", 2, false},   {"portal_hall:down", 7, false}, {"portal_hall:left", 6, false},
        {"portal_hall:right", 3, false}, {"portal_hall:pick", 4, false}, {"portal_hall:back", 7, true},
        {"portal_hall", -1, false},      {"portal_hall:sideways", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // The framework has already run SetUp() once, so each case first takes that down and
        // starts on fresh content. The counter checked at the end is therefore 1 for each case and
        // does not add up over the eight.
        TearDown();
        SetUp();
        build({{"hall", elements({"lamp"})}, {"study", elements({c.element})}});
        // The part after the colon is not in the element's name: "portal_hall:up" is found as
        // "portal_hall".
        NSceneElement* portal = element("study", "portal_hall");
        ASSERT_NE(portal, nullptr);
        EXPECT_EQ(portal->portalScene, scene("hall"));
        NValue* target = portal->getProperty("portal_scene", false);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->kind, NVALUE_SCENE);
        EXPECT_EQ(target->pointer, scene("hall"));
        NValue* pointer = portal->getProperty("pointer_index", false);
        // Without a spec, or with an unknown one such as "sideways", the portal keeps its scene
        // link but has no pointer number; the property may be absent or hold something else.
        if (c.pointer < 0)
            EXPECT_TRUE(!pointer || !pointer->isNumber());
        else
            EXPECT_TRUE(pointer && pointer->isNumber() && pointer->number == c.pointer);
        // "back" and "down" share pointer 7, so only this flag tells them apart.
        EXPECT_EQ(portal->backPortal != 0, c.back);
        // The generated action includes the shared block.
        EXPECT_EQ(rootNumber("##bound_task_portal"), 1);
    }
}

TEST_F(ElementScripts, APortalToNoSceneKeepsAnEmptyLinkAndItsAction)
{
    build({{"study", elements({"portal_nowhere:up"})}});
    NSceneElement* portal = element("study", "portal_nowhere");
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->portalScene, nullptr);
    NValue* target = portal->getProperty("portal_scene", false);
    ASSERT_NE(target, nullptr);
    // The property must exist and be of the scene kind even with nothing to point to; a script
    // reading it then gets an empty scene and not a missing value.
    EXPECT_EQ(target->kind, NVALUE_SCENE);
    EXPECT_EQ(target->pointer, nullptr);
    EXPECT_EQ(rootNumber("##bound_task_portal"), 1);
}

TEST_F(ElementScripts, PickUpsMadeOfPartsRaiseTheirItemOnceAndNotAgainOnACleanRebuild)
{
    build({{"study", elements({"key_01:inventory", "key_02:inventory", "key_03:inventory", "coin:inventory",
                               "ghost:inventory"})}},
          {"key", "coin"});
    VoInventoryItem* key = content->findInventoryItem("key");
    VoInventoryItem* coin = content->findInventoryItem("coin");
    ASSERT_TRUE(key && coin);
    // key_01, key_02 and key_03 lose their number and all count towards "key", giving 3 and
    // marking it as made of parts. The single "coin" stays at 1 and unmarked.
    EXPECT_EQ(key->getTotalCount(), 3);
    EXPECT_TRUE(key->maxCount.isNumber() && key->maxCount.number == 3);
    EXPECT_EQ(key->madeOfParts, 1);
    EXPECT_EQ(coin->getTotalCount(), 1);
    EXPECT_EQ(coin->madeOfParts, 0);
    NSceneElement* part = element("study", "key_02");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->inventory.kind, NVALUE_ITEM);
    EXPECT_EQ(part->inventory.pointer, key);
    // An element whose item does not exist still gets its task.
    EXPECT_EQ(rootNumber("##bound_task_inventory"), 5);

    // Setting the elements up again must not count the parts twice, which would make the total 6.
    content->rebuildScene(scene("study"));
    EXPECT_EQ(key->getTotalCount(), 3);
    EXPECT_TRUE(key->maxCount.isNumber() && key->maxCount.number == 3);
    // Looked up afresh, since the rebuild may have replaced the element found before.
    part = element("study", "key_02");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->inventory.pointer, key);
}

TEST_F(ElementScripts, ZoomZonesAreFoundUnderTheSceneOrItsParentAndLinkTheirTask)
{
    // The drawer's zone lies under the study; the hidden-object scene's
    // own "zz_drawer" element finds it under its parent's name.
    build({{"study", elements({"zz_drawer"})},
           {"study/zz_drawer", elements({"lamp"})},
           {"study/ho_desk", elements({"zz_drawer", "ho_pen"})}});
    VoScene* zone = scene("study_zz_drawer");
    VoScene* ho = scene("study_ho_desk");
    ASSERT_TRUE(zone && ho);
    NSceneElement* entrance = element("study", "zz_drawer");
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->zoomZoneScene, zone);
    NSceneElement* inner = element("study_ho_desk", "zz_drawer");
    ASSERT_NE(inner, nullptr);
    // There is no scene "study_ho_desk_zz_drawer", so the match can only come from the parent's
    // name, "study_zz_drawer".
    EXPECT_EQ(inner->zoomZoneScene, zone);
    NValue* link = inner->getProperty("zz_scene", false);
    ASSERT_TRUE(link && link->kind == NVALUE_SCENE);
    EXPECT_EQ(link->pointer, zone);
    // The hidden-object scene binds after the study: the zone is its child.
    EXPECT_EQ(zone->parent, ho);
    VoScriptVariable* task = zone->script->findVariable("#zz_task");
    ASSERT_TRUE(task && task->value && task->value->kind == NVALUE_TASK);
    // Both scenes have a "zz_drawer" element, and the zone's task must be the one of the scene
    // that bound it last, not the study's.
    EXPECT_EQ(task->value->pointer, ho->script->findTask(engine->intern("zz_drawer")));
}

TEST_F(ElementScripts, EntrancesLinkMiniGamesAndHiddenObjectScenes)
{
    build({{"study", elements({"mg_puzzle", "ho_desk:ho", "mg_none"})},
           {"study/mg_puzzle", elements({"lamp"})},
           {"study/ho_desk", elements({"ho_pen"})}});
    NValue* game = property("study", "mg_puzzle", "goto_scene");
    ASSERT_TRUE(game && game->kind == NVALUE_SCENE);
    EXPECT_EQ(game->pointer, scene("study_mg_puzzle"));
    // "mg_none" has no scene behind it, yet still gets goto_scene as an empty scene value.
    NValue* none = property("study", "mg_none", "goto_scene");
    ASSERT_TRUE(none && none->kind == NVALUE_SCENE);
    EXPECT_EQ(none->pointer, nullptr);

    VoScene* desk = scene("study_ho_desk");
    ASSERT_NE(desk, nullptr);
    NSceneElement* entrance = element("study", "ho_desk");
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->hoScene, desk);
    VoScriptVariable* task = desk->script->findVariable("#ho_task");
    // The link runs both ways: the entrance points to the scene, and the scene's #ho_task points
    // back to the entrance's task in the study, which is named without ":ho".
    VoScriptTask* own = scene("study")->script->findTask(engine->intern("ho_desk"));
    ASSERT_TRUE(task && task->value && task->value->kind == NVALUE_TASK);
    EXPECT_EQ(task->value->pointer, own);
    // The task's init names the hidden-object scene.
    NValue* named = own->findMember("ho_scene");
    // The value may be held as a member or among the task's properties. Either will do, as the
    // kind and pointer checks below decide.
    if (!named)
        named = &own->properties.find(engine->intern("ho_scene"), true)->value;
    ASSERT_TRUE(named && named->kind == NVALUE_SCENE);
    EXPECT_EQ(named->pointer, desk);
    // Of the three elements only "ho_desk:ho" includes this block; the mini-game entrances do not.
    EXPECT_EQ(rootNumber("##bound_task_ho"), 1);
}

TEST_F(ElementScripts, HiddenObjectNamesAreLookedUpToTheirBar)
{
    build({{"house", elements({"lamp"})}, {"house/ho_room", elements({"ho_vase|ho_urn", "target_ho_vase", "lamp"})}});
    EXPECT_TRUE(logged("Missing localization for house_ho_vase")) << ::testing::PrintToString(messages);
    // The check above would also match a message naming the whole "ho_vase|ho_urn", so this one
    // rules out a key that runs on past the bar.
    EXPECT_FALSE(logged("Missing localization for house_ho_vase|"));
    // Accepts the element under its full name or under the part before the bar, as this test is
    // about the lookup and not the stored name.
    NSceneElement* vase = element("house_ho_room", "ho_vase|ho_urn");
    if (!vase)
        vase = element("house_ho_room", "ho_vase");
    ASSERT_NE(vase, nullptr);
    EXPECT_NE(vase->hoInfo, nullptr);
    NSceneElement* target = element("house_ho_room", "target_ho_vase");
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target->hoInfo, nullptr);
    // The plain "lamp" shows that hoInfo comes from the name and not from being in a hidden-object
    // scene.
    EXPECT_EQ(element("house_ho_room", "lamp")->hoInfo, nullptr);
}

TEST_F(ElementScripts, AMissingOrBrokenSharedBlockIsReportedAndTheLinksStay)
{
    // SetUp() has written working blocks, so one is removed and the other overwritten before
    // build() reads them.
    std::filesystem::remove(dir / "data/scripts/task_portal.script");
    writeFile("data/scripts/task_zz.script", "init {\n add ##x 1\n");
    build({{"hall", elements({"lamp"})},
           {"study", elements({"portal_hall:up", "zz_box"})},
           {"study/zz_box", elements({"lamp"})}});
    NSceneElement* portal = element("study", "portal_hall");
    ASSERT_NE(portal, nullptr);
    // The links come from the names alone, so they hold even when the task's block cannot be used.
    EXPECT_EQ(portal->portalScene, scene("hall"));
    EXPECT_EQ(element("study", "zz_box")->zoomZoneScene, scene("study_zz_box"));
    EXPECT_TRUE(logged("Error in script task_zz, line 2")) << ::testing::PrintToString(messages);
}

}  // namespace
