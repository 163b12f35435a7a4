// The particles of a hidden-object disappearance: the dissolve systems the
// shrinking flight carries and the dissolving one trails along its edge,
// their end at the landing, the strike-out's sparkle in the HUD, a completed
// silhouette's sand and sparkle, and the
// systems the particles scene does not have, which start nothing.

#include "HoSceneTest.h"

#include "VoEffect.h"
#include "VoParticleSystemInstance.h"

#include <cmath>

using namespace vo_ho_test;

namespace {

class HoParticles : public HoSceneTest {
protected:
    void SetUp() override
    {
        HoSceneTest::SetUp();
        writeFile("data/particles/dissolve.particles", "E 0\nC 1\nL 0.1\n");
        writeFile("data/particles/found.particles", "E 0\nC 1\nL 0.1\nQ 0 0 0.2\n");
        // Only the first dissolve system, the sparkle and the silhouette's
        // sparkle exist.
        content->particlesScene =
            loadScene("particles", picture("ho_dissolve:dissolve.particles", "red.png", 0, 0, 4, 4) +
                                       picture("ho_found:found.particles", "red.png", 0, 0, 4, 4) +
                                       picture("ho_siluete_found:found.particles", "red.png", 0, 0, 4, 4));
        content->hudScene = loadScene("hud", "");
    }
    bool running(VoParticleSystemInstance* in)
    {
        for (VoParticleSystemInstance* r : content->particles.runningEffects)
            if (r == in)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(HoParticles, TheShrinkingFlightCarriesTheDissolveSystemsUntilItLands)
{
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(object("ho_box", 20, 20, 8), "init {\n call ho_do_init 0 12\n}\n");
    ticks(s, 3);
    NSceneElement* box = element(s, "ho_box");
    box->pickUp();
    ticks(s, 1);
    VoSceneElementHoInfo* r = box->hoInfo;
    ASSERT_EQ(r->animCounter, -69);
    VoParticleSystemInstance* d = r->dissolveEffects[0];
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(running(d));
    EXPECT_EQ(d->owner, box) << "attached to the flying element";
    EXPECT_EQ(d->scene, s);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(r->dissolveEffects[i], nullptr) << "a missing system starts nothing";
    ticks(s, 69);
    EXPECT_EQ(r->dissolveEffects[0], nullptr) << "landed";
    EXPECT_EQ(d->stopped, 1);
    for (int i = 0; i < 20; i++)
        content->updateParticleEffects();
    EXPECT_FALSE(running(d)) << "it ended with its last particle and went back";
}

TEST_F(HoParticles, TheDissolveFollowsItsEdgeAndTheStrikeOutSparkles)
{
    useConfig("hud.ho.disappear_type=1\n");
    VoSceneHo* s = makeHo(object("ho_box", 20, 20, 8), "init {\n call ho_do_init 0 12\n}\n");
    ticks(s, 3);
    NSceneElement* box = element(s, "ho_box");
    box->pickUp();
    VoSceneElementHoInfo* r = box->hoInfo;
    ticks(s, 70);
    ASSERT_EQ(r->animCounter, 0);
    VoParticleSystemInstance* d = r->dissolveEffects[0];
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->owner, nullptr) << "unattached";
    ticks(s, 1);
    ASSERT_EQ(r->dissolveEffects[0], d) << "still dissolving one tick on";
    {
        EXPECT_GT(r->dissolveProgress, 0);
        EXPECT_FLOAT_EQ(d->emitterOffsetX, r->boxLeft + r->dissolveProgress);
        EXPECT_FLOAT_EQ(d->emitterOffsetY, (r->boxTop + r->boxBottom) * 0.5f);
        EXPECT_FLOAT_EQ(d->limitY, (r->boxRight - r->boxLeft) * 0.5f);
        EXPECT_NEAR(d->emissionFactor, std::sqrt(0.2f * (r->boxBottom - r->boxTop)) * 3.5f, 1e-4);
    }
    for (int i = 0; i < 200 && r->dissolveEffects[0]; i++)
        s->update();
    EXPECT_EQ(r->dissolveEffects[0], nullptr) << "landed";
    EXPECT_EQ(d->stopped, 1);
    // Without a list drawer the strike-out ends at once and stops the
    // sparkle, which still runs out among the content's effects.
    VoParticleSystemInstance* sparkle = nullptr;
    for (VoParticleSystemInstance* in : content->particles.runningEffects)
        if (in->scene == content->hudScene)
            sparkle = in;
    ASSERT_NE(sparkle, nullptr) << "the sparkle of the strike-out";
    EXPECT_EQ(sparkle->loop, 0);
    EXPECT_FLOAT_EQ(sparkle->startOffsetX, r->item->x - r->item->cellWidth * 0.5f + 10);
    EXPECT_FLOAT_EQ(sparkle->startOffsetY, r->item->y);
}

TEST_F(HoParticles, ACompletedSilhouetteCrumblesIntoSandAndSparklesUntilTheSandEnds)
{
    openWindow();
    if (HasFatalFailure())
        return;
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(object("ho_box", 20, 20, 8) + picture("sil_box", "red.png", 0, 0, 20, 10),
                          "init {\n set #ho_is_siluete 1\n call ho_do_init 0 12\n}\n");
    s->openResources();
    ticks(s, 5);
    ASSERT_EQ(s->visibleSilhouettes.count, 1);
    NSceneElement* sil = element(s, "sil_box");
    element(s, "ho_box")->pickUp();
    for (int i = 0; i < 200 && !sil->effect; i++) {
        s->update();
        content->updateParticleEffects();
    }
    ASSERT_NE(sil->effect, nullptr) << "the sand starts once the item is complete";
    EXPECT_EQ(sil->effect->kind, EFFECT_SAND);
    ASSERT_EQ(s->particleEffects.count, 1);
    VoParticleSystemInstance* sparkle = s->particleEffects[0];
    EXPECT_EQ(sparkle->owner, sil);
    EXPECT_EQ(sparkle->scene, nullptr) << "drawn by the bar, not by a scene";

    int sandTicks = 0;
    while (sandTicks < 1000 && s->visibleSilhouettes.count > 0) {
        s->update();
        content->updateParticleEffects();
        sandTicks++;
    }
    EXPECT_EQ(s->visibleSilhouettes.count, 0) << "the item leaves once the sand ends";
    EXPECT_GE(sandTicks, 140) << "about a second and a half of sand";
    // The next tick tells the sparkle of a silhouette gone from the bar to
    // end, and forgets it once it has.
    for (int i = 0; i < 100 && s->particleEffects.count > 0; i++) {
        s->update();
        content->updateParticleEffects();
    }
    EXPECT_EQ(s->particleEffects.count, 0);
    EXPECT_FALSE(running(sparkle) && sparkle->owner == sil);
}
