// Particle emitters on real elements: the cycle (duration, budget, loop
// restart, modes, a definition reloaded to no duration), the caps on bursts
// and pre-emits, the free lists that stop growing, elements going away, and
// the drawing read back from the frame (size, world option, fades, the
// colour override).

#include "SceneTest.h"

#include "KRandomSource.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoScriptCommandTable.h"

#include <cmath>

using namespace vo_scene_test;

namespace {

// The tests drive the ticks themselves: emitterScene puts a definition and a one-element scene on
// disk and loads it, started runs an instance beside the element's own emitter, and run feeds
// script text to the scene. Times in the definitions convert at 100 ticks a unit, so L 0.02 is a
// lifetime of 2 ticks and Q 0 0 1 a duration of 100.
class ParticleTest : public SceneTest {
protected:
    // The fixed seed makes the random draws repeat from run to run, and the parameter counts have
    // to be in place before run parses a command such as "emit fx fx 1 2".
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        KRandomSource::seed(40);
        writeSolidPng("data/p/dot.png", 4, 4, {255, 255, 255, 255});
    }

    // A scene with one emitter element "fx" at (x, y) on the definition text.
    VoScene* emitterScene(const std::string& definition, float x = 32, float y = 24, const std::string& extra = "")
    {
        // The counter goes up before it is used, so the first call writes fx1.particles and loads
        // scene s1. A test that builds several scenes gets a new definition and scene name for
        // each, and none of them meets text loaded earlier under the same name.
        writeFile("data/particles/fx" + std::to_string(++files) + ".particles", definition);
        const std::string spec = "fx" + std::to_string(files) + ".particles";
        std::string records = picture("fx:" + spec, "data/p/dot.png", x, y, 4, 4, 0, extra);
        VoScene* s = loadScene("s" + std::to_string(files), records);
        s->openResources();
        return s;
    }
    // The instance comes from the content's pool but is not stored in the element, so s->update()
    // is not needed and a test decides by in->update(mode) when a tick passes and of which kind.
    VoParticleSystemInstance* started(NSceneElement* e, bool loop)
    {
        VoParticleSystemInstance* in = content->newParticleInstance();
        in->start(e, loop, e->scene, e, 0, 0);
        return in;
    }
    void run(VoScene* s, const std::string& text)
    {
        // The text is parsed into a block of its own, and the block is linked to the scene's
        // script before it runs, so that the names in it refer to that scene's elements.
        VoScriptBlock* block = s->script->newBlock(false);
        s->script->parseText(text.c_str(), block, s->name, false);
        block->link(s->script);
        block->run(s->script);
    }
    int files = 0;
};

// Lifetimes of 2 ticks: after each update the list holds exactly the
// particles born in that tick.
const char* kOnePerTick = "E 0\nC 1\nL 0.02\n";

// The third number of Q is the duration. With 0 the start is refused even for a looping instance,
// and a later emitting update must not bring it to life.
TEST_F(ParticleTest, ADefinitionWithoutDurationNeverRuns)
{
    VoScene* s = emitterScene(std::string(kOnePerTick) + "Q 0 0 0\n");
    VoParticleSystemInstance* in = started(element(s, "fx"), true);
    EXPECT_EQ(in->running, 0);
    in->update(2);
    EXPECT_EQ(in->particles.count, 0);
}

TEST_F(ParticleTest, TheBudgetStopsAfterExactlyItsCountHoweverLargeTheBursts)
{
    // The first tick emits 7 and the second only the 3 that are left of the budget of 10. L 10 is
    // 1000 ticks, so no particle dies within the five updates and the list length equals the
    // number born.
    VoScene* s = emitterScene("Z 10\nC 7\nE 0\nL 10\n");
    VoParticleSystemInstance* in = started(element(s, "fx"), false);
    for (int i = 0; i < 5; i++)
        in->update(2);
    EXPECT_EQ(in->particles.count, 10);
    // The two flags differ: stopped says that nothing more will be emitted, while running stays
    // set as long as particles are alive and need updates.
    EXPECT_EQ(in->stopped, 1);
    EXPECT_EQ(in->running, 1) << "it ends with its last particle";
}

TEST_F(ParticleTest, ALoopingEmitterPausesUntilItsRestartAndBeginsAgainAtAgeZero)
{
    // The cycle emits up to its duration of 1, which is 100 ticks, and restarts at 1.5, which is
    // 150 ticks. A particle is listed only in its birth tick, so the count read after an update is
    // the number born in it.
    VoScene* s = emitterScene(std::string(kOnePerTick) + "Q 0 0 1 1.5\n");
    VoParticleSystemInstance* in = started(element(s, "fx"), true);
    std::vector<int> emitted;
    // 260 ticks reach past the active part of the second cycle, which has age 110 at the end, but
    // not its next restart, due at tick 300. The instance must still be running in that second
    // pause.
    for (int tick = 1; tick <= 260; tick++) {
        in->update(2);
        emitted.push_back(in->particles.count);
        if (tick == 150) {
            EXPECT_EQ(in->age, 0) << "the new cycle starts at age 0";
        }
    }
    int first = 0, paused = 0;
    // Tick n is stored at index n - 1, so indices 0 to 98 are ticks 1 to 99 and indices 99 to 148
    // are the 50 paused ticks 100 to 149.
    for (int i = 0; i < 99; i++)
        first += emitted[i];
    for (int i = 99; i < 149; i++)
        paused += emitted[i];
    EXPECT_EQ(first, 99) << "ages 1 to 99 of the first cycle emit";
    EXPECT_EQ(paused, 0) << "ages 100 to 149 pause";
    EXPECT_EQ(emitted[149], 1) << "tick 150 restarts and emits";
    EXPECT_EQ(in->running, 1);
}

TEST_F(ParticleTest, ModeOneAgesWithoutEmittingAndModeZeroRestartsTheCycle)
{
    // With a lifetime of 1000 ticks nothing dies here, so a change in the count could come only
    // from emission or from clearing.
    VoScene* s = emitterScene("E 0\nC 1\nL 10\n");
    VoParticleSystemInstance* in = started(element(s, "fx"), true);
    for (int i = 0; i < 30; i++)
        in->update(2);
    const int count = in->particles.count;
    const int oldest = in->particles[0]->age;
    // Mode 1 moves both clocks, the particles' ages and the cycle's own age from 30 to 31, but
    // adds no particle.
    in->update(1);
    EXPECT_EQ(in->particles.count, count);
    EXPECT_EQ(in->particles[0]->age, oldest + 1);
    EXPECT_EQ(in->age, 31);
    // Mode 0 puts the cycle back to age 0 and progress 0 and leaves the living particles in the
    // list.
    in->update(0);
    EXPECT_EQ(in->age, 0);
    EXPECT_EQ(in->particles.count, count);
    EXPECT_FLOAT_EQ(in->progress, 0);
}

TEST_F(ParticleTest, ADefinitionReloadedToNoDurationEndsWithItsLastParticle)
{
    VoScene* s = emitterScene("E 0\nC 1\nL 0.05\n");
    NSceneElement* e = element(s, "fx");
    VoParticleSystemInstance* in = started(e, true);
    for (int i = 0; i < 10; i++)
        in->update(2);
    ASSERT_GT(in->particles.count, 0);
    // The text is applied to the definition the running instance uses, so the instance meets a
    // duration of 0 in the middle of its cycle, with particles of 5 ticks still alive.
    e->particleSystem->applyText("Q 0 0 0");
    in->update(2);
    const int left = in->particles.count;
    // Ten rounds are twice the lifetime, so an instance that failed to end would fail the checks
    // below instead of looping for good. Progress is watched because a duration of 0 must not turn
    // it into a NaN.
    for (int i = 0; i < 10 && in->running; i++) {
        EXPECT_LE(in->particles.count, left) << "no new particles";
        EXPECT_FALSE(std::isnan(in->progress));
        in->update(2);
    }
    EXPECT_EQ(in->running, 0);
    EXPECT_EQ(in->particles.count, 0);
}

TEST_F(ParticleTest, HugeBurstsAndPreEmitsAreCutAndReportedOncePerDefinition)
{
    // Two ticks each ask for 20000 particles and are cut to 10000, yet the log line appears once
    // because both come from the same definition.
    VoScene* s = emitterScene("E 0.01\nC 20000\nL 1000\n");
    VoParticleSystemInstance* in = started(element(s, "fx"), true);
    in->update(2);
    EXPECT_EQ(in->particles.count, VoParticleSystemInstance::kBurstCap);
    in->update(2);
    EXPECT_EQ(logged("is cut to 10000"), 1);
    // C 0 lets the long pre-emit run without making particles. Its times of 1000 are 100000 ticks,
    // well over the cap of 30000, and the second preEmit call must not add a second log line.
    VoScene* quiet = emitterScene("E 0.01\nC 0\nL 1000\nQ 0 0 1000\n");
    in = started(element(quiet, "fx"), true);
    in->preEmit();
    EXPECT_EQ(in->age, VoParticleSystemInstance::kPreEmitCap);
    in->preEmit();
    EXPECT_EQ(logged("is cut to 10000"), 1);
    EXPECT_EQ(logged("is cut to 30000"), 1);
}

TEST_F(ParticleTest, AnglesOfAnySizeGiveTheirDirection)
{
    // Angles are in degrees and wrap: 450 is 90 and gives (0, 1), and -720 is 0 and gives (1, 0).
    // The huge angle has no meaningful direction left in a float, so its pair is (0, 0).
    const struct {
        const char* direction;
        float vx, vy;
    } cases[] = {
        {"D -90", 0, -1}, {"D 450", 0, 1}, {"D -720", 1, 0}, {"D 100000000000000000000", 0, 0},
    };
    for (const auto& c : cases) {
        VoScene* s = emitterScene(std::string("E 0\nC 1\nL 10\nV 100\n") + c.direction + "\n");
        VoParticleSystemInstance* in = started(element(s, "fx"), true);
        in->update(2);
        ASSERT_EQ(in->particles.count, 1) << c.direction;
        const VoParticle* p = in->particles[0];
        // V 100 is a speed of 1 a tick, so the velocity must have length 1 for the huge angle too.
        // A unit vector cannot be (0, 0), which lets that pair mark the case without an expected
        // direction.
        EXPECT_NEAR(std::hypot(p->velocityX, p->velocityY), 1, 1e-3) << c.direction;
        if (c.vx != 0 || c.vy != 0) {
            EXPECT_NEAR(p->velocityX, c.vx, 1e-3) << c.direction;
            EXPECT_NEAR(p->velocityY, c.vy, 1e-3) << c.direction;
        }
    }
}

TEST_F(ParticleTest, TheFreeListsStopGrowingOnceFilled)
{
    content->prefillParticles();
    // An effect emits for 10 ticks and its last particles live 5 more. With one new effect a tick,
    // about 15 overlap, holding about 15 particles each, which stays well inside the prefilled 100
    // instances and 1000 particles. Growth would therefore mean that something was not returned.
    VoScene* s = emitterScene("E 0\nC 3\nL 0.05\nQ 0 0 0.1\n");
    ASSERT_EQ(content->particles.producedInstances, 100);
    ASSERT_EQ(content->particles.producedParticles, 1000);
    for (int i = 0; i < 1000; i++) {
        run(s, "emit fx fx 1 2");
        content->updateParticleEffects();
    }
    // No effect is added now, and 50 ticks are far more than the roughly 15 that the youngest one
    // still needs.
    for (int i = 0; i < 50; i++)
        content->updateParticleEffects();
    EXPECT_EQ(content->particles.runningEffects.count, 0) << "one-shot effects end and go back";
    EXPECT_EQ(content->particles.producedInstances, 100);
    EXPECT_EQ(content->particles.producedParticles, 1000);
}

TEST_F(ParticleTest, AnEmitterElementStartsOnItsFirstTickAndPreEmits)
{
    // The last argument goes into the element's record in the scene and not into the definition,
    // where the same letters have other meanings.
    VoScene* s = emitterScene("E 0\nC 1\nL 0.5\n", 32, 24, "E 1\nK 0 1\n");
    NSceneElement* e = element(s, "fx");
    ASSERT_EQ(e->particlesAttached, 1);
    ASSERT_NE(e->emitter, nullptr);
    EXPECT_EQ(e->emitter->running, 0) << "not started before its first tick";
    s->update();
    EXPECT_EQ(e->emitter->running, 1);
    // At one particle a tick and a lifetime of 50 ticks the full flow is about 50, which a single
    // update can reach only by pre-emitting.
    EXPECT_GE(e->emitter->particles.count, 45) << "pre-emitted into full flow";
    // The negative value works as a one-time order: the update clears the particles and then sets
    // active to 0.
    e->active.setNumber(-1);
    s->update();
    EXPECT_EQ(e->emitter->particles.count, 0) << "a negative active value clears the particles";
    EXPECT_FLOAT_EQ(num(e->active), 0);
}

TEST_F(ParticleTest, AMissingDefinitionLeavesTheElementWithoutParticles)
{
    VoScene* s = loadScene("plain", picture("fx:gone.particles", "data/p/dot.png", 32, 24, 4, 4));
    NSceneElement* e = element(s, "fx");
    EXPECT_EQ(e->particlesAttached, 0);
    EXPECT_EQ(e->emitter, nullptr);
    // There is no expectation after this update: an element whose emitter is null just has to get
    // through its tick.
    s->update();
}

TEST_F(ParticleTest, ParticlesSwapsEffectsAndTheOldOneFadesOutAndGoesBack)
{
    VoScene* s = emitterScene("E 0\nC 1\nL 0.2\nQ 0 0 1\n");
    NSceneElement* fx = element(s, "fx");
    // The 0.1 is the fade time, 10 ticks. The element has two places, emitter for the current
    // effect and secondEmitter for the one fading out.
    run(s, "particles fx fx 0.1");
    VoParticleSystemInstance* first = fx->emitter;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->emitter, fx);
    for (int i = 0; i < 5; i++)
        s->update();
    run(s, "particles fx fx 0.1");
    EXPECT_EQ(fx->secondEmitter, first);
    // The old effect loses its loop so that it can run out instead of starting another cycle.
    EXPECT_EQ(first->loop, 0);
    EXPECT_NE(fx->emitter, first);
    // A third call while the second still fades returns that one first.
    VoParticleSystemInstance* second = fx->emitter;
    // The fading instance goes back before a new one is taken. In the other order fx->emitter
    // would be a third instance and not first again.
    run(s, "particles fx fx 0.1");
    EXPECT_EQ(fx->secondEmitter, second);
    EXPECT_EQ(fx->emitter, first) << "the effect that was fading went back and is taken first";
    for (int i = 0; i < 15; i++)
        s->update();
    EXPECT_EQ(fx->secondEmitter, nullptr) << "faded out over 10 ticks and went back";
    EXPECT_EQ(second->inUse, 0);
}

TEST_F(ParticleTest, EmitStartsAOneShotEffectAtTheElementThatEndsAndGoesBack)
{
    // The effect emits for 5 ticks and its particles live 3, so the 12 updates below outlast it.
    VoScene* s = emitterScene("E 0\nC 1\nL 0.03\nQ 0 0 0.05\nS 0\nT 0\n", 10, 10);
    s->update();
    run(s, "emit fx fx 5 6");
    ASSERT_EQ(content->particles.runningEffects.count, 1);
    VoParticleSystemInstance* in = content->particles.runningEffects[0];
    EXPECT_EQ(in->loop, 0);
    // A one-shot effect has no owner. It stays in runningEffects and moves on by
    // updateParticleEffects, not by the scene's update.
    EXPECT_EQ(in->owner, nullptr);
    // The offsets are the element's position plus the command's arguments: 10 + 5 and 10 + 6.
    EXPECT_FLOAT_EQ(in->startOffsetX, 15);
    EXPECT_FLOAT_EQ(in->startOffsetY, 16);
    for (int i = 0; i < 12; i++)
        content->updateParticleEffects();
    EXPECT_EQ(content->particles.runningEffects.count, 0);
    EXPECT_EQ(in->inUse, 0);
    run(s, "pre_emit fx");
}

TEST_F(ParticleTest, AnElementGoingAwayEndsTheInstancesThatReferToIt)
{
    VoScene* source = emitterScene("E 0\nC 1\nL 1\n");
    VoScene* host = loadScene("host", picture("h", "data/p/dot.png", 10, 10, 4, 4));
    NSceneElement* h = element(host, "h");
    // The host's element borrows the effect of an element in another scene, so its instance points
    // into a scene that can be cleared while the host lives on.
    h->setParticleEffect(element(source, "fx"), 50);
    ASSERT_NE(h->emitter, nullptr);
    h->emitter->update(2);
    run(source, "emit fx fx");
    ASSERT_EQ(content->particles.runningEffects.count, 1);
    VoParticleSystemInstance* held = h->emitter;
    // Clearing cuts the pointer and drops the particles at once, but the instances are returned
    // later, by the update of whoever holds them: the host element for one, updateParticleEffects
    // for the one-shot.
    source->clearForRebuild();
    EXPECT_EQ(held->emitter, nullptr) << "no pointer into the element that went away";
    EXPECT_EQ(held->particles.count, 0);
    host->update();
    EXPECT_EQ(h->emitter, nullptr) << "the ended instance went back";
    content->updateParticleEffects();
    EXPECT_EQ(content->particles.runningEffects.count, 0);
}

// ---- drawing ----

class ParticleDrawTest : public ParticleTest {
protected:
    // One particle at the emitter, square, width range w, no fades.
    static std::string single(float w, const std::string& more = "")
    {
        // The extra lines come last and take over from earlier ones with the same letter, so "L
        // 0.1" shortens the life from 1000 ticks to 10.
        return "E 0\nC 1\nZ 1\nL 10\nS 0\nT 0\nF 0 0\nO A 1\nX " + std::to_string(w) + "\n" + more;
    }
    // The first tick starts the emitter without its pre-emit (inactive);
    // the second emits the particle.
    NSceneElement* startQuietly(VoScene* s)
    {
        // A pre-emit could spend the budget of one particle, or age it, before the test looks at
        // it.
        NSceneElement* e = element(s, "fx");
        e->active.setNumber(0);
        s->update();
        e->active.setNumber(1);
        s->update();
        return e;
    }
    // The box holds left, top, right and bottom of the pixels that changed, so half the sum of the
    // first and third is the horizontal centre.
    std::vector<int> drawBox(VoScene* s)
    {
        drawAndGrab(s);
        return changedBox();
    }
};

TEST_F(ParticleDrawTest, AWidthRangeOfTwentyDrawsQuadsTenWide)
{
    openWindow();
    VoScene* s = emitterScene(single(20), 32, 24, "E 1\nK 0 1\n");
    startQuietly(s);
    const std::vector<int> box = drawBox(s);
    EXPECT_NEAR(box[2] - box[0], 10, 1);
    EXPECT_NEAR(box[3] - box[1], 10, 1);
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 32, 1);
    EXPECT_NEAR((box[1] + box[3]) / 2.0, 24, 1);
}

TEST_F(ParticleDrawTest, WithTheWorldOptionAParticleStaysWhereItWasBorn)
{
    openWindow();
    for (bool world : {false, true}) {
        VoScene* s = emitterScene(single(8, world ? "O B 1\n" : ""), 20, 24, "E 1\nK 0 1\n");
        NSceneElement* e = startQuietly(s);
        // The particle was born at x 20 before the element moves to 44. Without the world option
        // it is drawn relative to the element and moves along; with it the birth place stays.
        e->x.setNumber(44);
        s->update();
        const std::vector<int> box = drawBox(s);
        EXPECT_NEAR((box[0] + box[2]) / 2.0, world ? 20 : 44, 1) << (world ? "world" : "follows");
    }
}

TEST_F(ParticleDrawTest, AlphaFromOpaqueToClearFadesTheParticle)
{
    openWindow();
    VoScene* s = emitterScene(single(10, "A 255 0\nL 0.1\n"), 32, 24, "E 1\nK 0 1\n");
    startQuietly(s);
    std::vector<int> levels;
    // The frames are taken after 0, 4 and 8 further ticks of a 10-tick life, so the particle is
    // still there in the last one and its brightness must have dropped clearly between them.
    for (int tick = 0; tick < 9; tick++) {
        if (tick > 0)
            s->update();
        if (tick % 4 == 0) {
            drawAndGrab(s);
            levels.push_back(at(32, 24).r);
        }
    }
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_GT(levels[0], 220);
    EXPECT_GT(levels[0], levels[1] + 20);
    EXPECT_GT(levels[1], levels[2] + 20);
    EXPECT_LT(levels[2], 160);
}

TEST_F(ParticleDrawTest, TheColourOverrideWinsOverTheTint)
{
    openWindow();
    VoScene* s = emitterScene(single(10, "R 255\nG 0\nB 0\n"), 32, 24, "E 1\nK 0 1\n");
    startQuietly(s);
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0, 255})) << at(32, 24).g;
    NSceneElement* e = element(s, "fx");
    // The tint in the definition runs from 0 to 255 and the override from 0 to 1. The budget is
    // one particle, so the green pixel is the same particle that was red, recoloured after its
    // birth.
    e->colourOverride = 1;
    e->overrideRed = 0;
    e->overrideGreen = 1;
    e->overrideBlue = 0;
    e->overrideAlpha = 1;
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {0, 255, 0, 255})) << at(32, 24).r;
}

}  // namespace

namespace {

TEST_F(ParticleDrawTest, ThePunishmentEffectFollowsThePointerAndEmitsOnlyDuringThePause)
{
    openWindow();
    // "Z 0" lifts the budget of one from single, so particles can still come after the idle
    // updates. The element itself stands at (-50, -50), outside the frame, so a box near the
    // pointer shows that the effect does not use that place.
    writeFile("data/particles/punish.particles", single(6, "Z 0\nL 0.05\n"));
    VoScene* s = loadScene("particles", picture("ho_punishment:punish.particles", "data/p/dot.png", -50, -50, 4, 4));
    s->openResources();
    // The scene has to be set before the start, which finds the effect's element through it.
    content->particlesScene = s;
    content->startPunishmentEffect();
    VoParticleSystemInstance* in = content->punishmentEffect;
    ASSERT_NE(in, nullptr);
    content->pointer = {20, 14};
    for (int i = 0; i < 3; i++)
        content->updatePunishmentEffect();
    EXPECT_EQ(in->particles.count, 0) << "no over-click pause, no particles";
    content->overclickPause = 5;
    // The pointer moves in the same tick in which the pause begins, so the box must lie at the new
    // place (40, 30) and not at the earlier (20, 14).
    content->pointer = {40, 30};
    content->updatePunishmentEffect();
    EXPECT_GT(in->particles.count, 0);
    newFrame();
    content->drawPunishmentEffect();
    grab();
    const std::vector<int> box = changedBox();
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 40, 1);
    EXPECT_NEAR((box[1] + box[3]) / 2.0, 30, 1);
}

}  // namespace
