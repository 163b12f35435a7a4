// The demo's hall as its scene file and art stand: the lantern answers on
// its glass through its ".hit" mask but not on its transparent corner, and
// the slanted study door by its four-point outline, not its whole box.

#include "SceneTest.h"
#include "SpineAnimation.h"
#include "VoParticleSystemInstance.h"
#include "VoScriptCommandTable.h"

#include <sstream>

using namespace vo_scene_test;

namespace {

struct DemoHall : SceneTest {
    VoScene* loadHall()
    {
        KSystem::setDataFolder(std::string(VO_SOURCE_DIR) + "/demo");
        VoScene* s = new VoScene(content);
        s->setName("hall");
        s->folder = engine->intern("data/main/data/scenes/hall");
        s->fileName = engine->intern("hall");
        content->addScene(s);
        s->load();
        s->init();
        return s;
    }
};

}  // namespace

TEST_F(DemoHall, LanternByItsMaskAndTheStudyDoorByItsOutline)
{
    VoScene* s = loadHall();
    NSceneElement* lantern = element(s, "lantern");
    NSceneElement* door = element(s, "study_door");
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(door, nullptr);
    lantern->loadResources();
    ASSERT_NE(lantern->hitMask, nullptr) << "lantern.hit is read with the picture";
    EXPECT_EQ(lantern->hitMaskWidth, 96);
    EXPECT_EQ(lantern->hitMaskHeight, 160);
    // The lantern is 96 x 160 centred on (200, 230); the door 140 x 270 on
    // (830, 335), its far edge 25 pixels shorter at either end.
    const struct {
        NSceneElement* e;
        float x, y;
        bool hit;
        const char* what;
    } cases[] = {
        {lantern, 200, 250, true, "the lantern's glass"},
        {lantern, 200, 155, true, "its hook"},
        {lantern, 157, 155, false, "its transparent top corner"},
        {lantern, 245, 300, false, "beside its base, in the box"},
        {door, 830, 335, true, "the door's middle"},
        {door, 775, 205, true, "the near edge's top"},
        {door, 895, 205, false, "above the far edge, in the box"},
        {door, 895, 465, false, "below the far edge, in the box"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.e->hitTest(KVector2{c.x, c.y}), c.hit) << c.what;
    lantern->unloadResources();
}

// What the cat's waking asks of its skeleton: both skins, a "stretch" that
// plays once with its "paw" event half-way, a blanket slot to take off and a
// "collar" slot a bell can ride.
TEST_F(DemoHall, TheCatHasWhatItsWakingNeeds)
{
    static int paws = 0;
    paws = 0;
    VoSceneServices::callScriptFunction = [](VoScriptFunction*, const NValue*) { paws++; };
    VoScene* s = loadHall();
    NSceneElement* cat = element(s, "cat");
    NSceneElement* key = element(s, "key");
    ASSERT_NE(cat, nullptr);
    ASSERT_NE(key, nullptr);
    SpineAnimation* a = cat->skeleton;
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->setSkin("awake"));
    EXPECT_TRUE(a->setSkin("asleep"));
    EXPECT_TRUE(a->showSlot("blanket", false));
    EXPECT_TRUE(a->showSlot("blanket", true));
    a->attachElement(key, "collar");
    EXPECT_EQ(a->attachedElements.count, 1);
    a->detachElement(key);
    static VoScriptFunction* const kPaw = reinterpret_cast<VoScriptFunction*>(1);
    ASSERT_TRUE(a->onEvent("paw", kPaw));
    ASSERT_TRUE(a->playAnimation("stretch", false, -1));
    for (int tick = 0; tick < 400; tick++)
        a->update(0.01f);
    EXPECT_EQ(paws, 1) << "one paw, and the stretch does not loop";
    VoSceneServices::callScriptFunction = nullptr;
}

// The hall's script names its things for the pointer by workbook keys; the
// study door's name changes once it is unlocked.
TEST_F(DemoHall, TheHallsThingsHaveTheirTooltipKeys)
{
    VoScriptCommandTable::setParameterCounts();
    VoScene* s = loadHall();
    VoScript* script = s->script;
    ASSERT_NE(script, nullptr);
    script->loadSceneScripts();
    script->linkAndDeclare();
    script->runInitBlocks();
    std::ifstream file(std::string(VO_SOURCE_DIR) + "/demo/data/texts/Localization.xml");
    std::stringstream workbook;
    workbook << file.rdbuf();
    const struct {
        const char* element;
        const char* key;
    } cases[] = {
        {"lantern", "hall_lantern"},
        {"key", "hall_key"},
        {"study_door", "hall_study_door"},
    };
    for (const auto& c : cases) {
        NSceneElement* e = element(s, c.element);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->tooltipKey, nullptr) << c.element;
        EXPECT_STREQ(e->tooltipKey, c.key);
        EXPECT_NE(workbook.str().find(std::string(">") + c.key + "<"), std::string::npos) << c.key << " is in the workbook";
    }
    script->findFunction("unlock_study_door")->call(true, nullptr);
    EXPECT_STREQ(element(s, "study_door")->tooltipKey, "study");
    EXPECT_NE(workbook.str().find(">study<"), std::string::npos);
}

// The dust in the window's light: its definition is found, and its first
// tick pre-emits a full drift of motes.
TEST_F(DemoHall, DustDriftsInTheWindowLight)
{
    VoScene* s = loadHall();
    NSceneElement* dust = element(s, "dust");
    ASSERT_NE(dust, nullptr);
    ASSERT_EQ(dust->particlesAttached, 1) << "data/particles/hall_dust.particles is read";
    s->update();
    ASSERT_NE(dust->emitter, nullptr);
    EXPECT_EQ(dust->emitter->running, 1);
    EXPECT_GT(dust->emitter->particles.count, 30);
    EXPECT_LT(dust->emitter->particles.count, 400);
}
