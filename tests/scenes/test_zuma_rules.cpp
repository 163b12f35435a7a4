// The ball-chain rules on fixture Z: firing and the two alternating colours,
// barriers, a hit and its insertion, the click-ignore region, then chains
// placed by the test for matches, gaps, slow and bomb balls, the gap index
// that follows its figure, the dying countdowns, and a long scripted game
// with resets and a scene left mid-insertion.

#include "ZumaTest.h"

#include <cmath>

namespace {

using namespace vo_zuma_test;

// Script callbacks that count what the scene reports. The gun's also keeps the colour and position
// of the last shot, and have_special keeps its last argument. The last two functions let a test
// call the scene's swap and reset by script.
const char* const kCounters =
    "fun onGunFired %k %c %x %y {\n add #fired 1\n set #fc %c\n set #fx %x\n set #fy %y\n}\n"
    "fun onHit %k %c %x %y {\n add #hit 1\n}\n"
    "fun onDestroyed %k %c %x %y {\n add #del 1\n}\n"
    "fun have_special %s {\n add #hs 1\n set #hs_last %s\n}\n"
    "fun swap {\n call &swap_bullets\n}\n"
    "fun again {\n call &zuma_reset\n}\n";

class ZumaRulesTest : public ZumaTest {
protected:
    // The fixture is taken by value, so adding the counters leaves the caller's copy as it was and
    // it can be used for a second scene.
    VoSceneZuma* counted(FixtureZ z = FixtureZ())
    {
        z.script += kCounters;
        VoSceneZuma* s = fixture(z);
        prepare(s);
        return s;
    }
    float count(VoScene* s, const char* name)
    {
        const NValue* v = var(s, name);
        // A counter whose event has not come yet holds no number and reads as 0, so tests can
        // compare with 0 directly.
        return v->isNumber() ? v->number : 0;
    }
    void click(VoSceneZuma* s, float x, float y)
    {
        content->pointer = {x, y};
        // The click lasts for one update. Left set, it would fire again in a later tick as soon as
        // the bullet is gone. The pointer stays where it was put.
        content->clicked = true;
        s->update();
        content->clicked = false;
    }
    // Ticks until the bullet is gone (at most limit ticks).
    void untilNoBullet(VoSceneZuma* s, int limit = 60)
    {
        // The limit ends the wait even if the bullet stays, so callers that depend on it being
        // gone check that themselves.
        for (int i = 0; i < limit && s->bullet; i++)
            s->update();
    }

    // A chain placed by the test: colour -1 rows are slow (kind 3) or bomb
    // (kind 4) balls by kind; every ball is 32 wide.
    struct Ball {
        int kind, colour, index;
    };
    void place(VoSceneZuma* s, const std::vector<Ball>& balls)
    {
        for (const Ball& b : balls) {
            // A colour of -1 takes the picture of ball_00; kind and colour decide the rules, not
            // the picture. Balls are appended, so a row must list them by rising path index.
            auto* f = new VoSceneZuma::Figure(s, s->findElement(b.colour == 1 ? "ball_01" : "ball_00"));
            f->kind = b.kind;
            f->colour = b.colour;
            f->placeAt(b.index);
            s->chain.append(f);
        }
    }
    // The gap figure in the chain at index, with a bullet of colour waiting
    // to take its place.
    void openGap(VoSceneZuma* s, int at, int pathIndex, int colour)
    {
        // Builds by hand the state a hit leaves behind: the gap figure sits in the chain at
        // gapIndex, the bullet waits and the gun's place is empty. These fields belong together,
        // and completeInsertion() relies on them.
        s->gapFigure->placeAt(pathIndex);
        s->gapFigure->setWidth(32);
        s->chain.insertAt(at);
        s->chain[at] = s->gapFigure;
        s->gapIndex = at;
        s->hitInProgress = 1;
        s->bullet = new VoSceneZuma::Figure(s, s->findElement(colour == 1 ? "ball_01" : "ball_00"));
        s->bullet->colour = colour;
        s->currentPlace->visible = 0;
    }
    // Path indices in chain order, from the newest ball to the leader.
    std::vector<int> indices(VoSceneZuma* s)
    {
        std::vector<int> out;
        for (const VoSceneZuma::Figure* f : s->chain)
            out.push_back(f->pathIndex);
        return out;
    }
};

TEST_F(ZumaRulesTest, ShotsAlternateTheTwoColours)
{
    FixtureZ z;
    // At normal speed the chain creeps along y 500, while the shots go up from the gun at y 200.
    // None can hit, so each bullet flies until it leaves the board.
    z.init = " set #zuma_normal_speed_after 0\n";
    VoSceneZuma* s = counted(z);
    click(s, 400, 0);
    ASSERT_NE(s->bullet, nullptr);
    EXPECT_EQ(count(s, "#fc"), 0);
    EXPECT_EQ(count(s, "#fx"), 400);
    EXPECT_EQ(count(s, "#fy"), 200);
    EXPECT_EQ(s->currentPlace->visible, 0) << "the loaded bullet left the gun";
    EXPECT_NEAR(s->bulletVelocityX, 0, 0.01);
    // The target is straight above the gun, so the whole speed of 40 units a tick goes into y,
    // negative because y grows downwards.
    EXPECT_NEAR(s->bulletVelocityY, -40, 0.01);
    click(s, 400, 0);
    EXPECT_EQ(count(s, "#fired"), 1) << "one bullet at a time";
    untilNoBullet(s);
    EXPECT_EQ(s->currentPlace->visible, 1);
    // The first shot had colour 0, so the next two must be 1 and 0: the gun loads the two colours
    // in turn.
    for (float want : {1.0f, 0.0f}) {
        click(s, 400, 0);
        EXPECT_EQ(count(s, "#fc"), want);
        untilNoBullet(s);
    }
    EXPECT_EQ(count(s, "#fired"), 3);
    EXPECT_EQ(count(s, "#hit"), 0);

    // Swapping before the first shot makes the second colour leave first.
    VoSceneZuma* swapped = counted(z);
    swapped->script->findFunction("swap")->call(false, nullptr);
    click(swapped, 400, 0);
    EXPECT_EQ(count(swapped, "#fc"), 1);
}

TEST_F(ZumaRulesTest, BarrierStopsTheShotAndTheNextOneLoads)
{
    FixtureZ z;
    // The wall covers y 90 to 110 right above the gun. The added lines put it into the container
    // "walls", which the init names as the barriers.
    z.records = picture("wall", "grey.png", 400, 100, 200, 20) + picture("chip", "green.png", -100, -100, 8, 8) +
                "C walls\nc wall\n";
    z.init = " set #zuma_barriers $$walls\n set #zuma_barrier_particle $chip\n";
    VoSceneZuma* s = counted(z);
    ASSERT_NE(s->barriers, nullptr);
    click(s, 400, 0);
    untilNoBullet(s, 10);
    EXPECT_EQ(s->bullet, nullptr) << "stopped within a few ticks";
    EXPECT_EQ(count(s, "#hit"), 0);
    ASSERT_EQ(s->dying.count, 1) << "the barrier's effect figure";
    // An effect figure starts at 400, and the dying list is counted down later in the same tick.
    EXPECT_EQ(s->dying[0]->removalCountdown, 399) << "counted down in the tick it appeared";
    // From y 200 at 40 units a tick, the bullet is at 120 after two moves. A ball 32 wide then
    // reaches up to 104, inside the wall, whose lower edge is at 110.
    EXPECT_NEAR(s->dying[0]->y, 120, 20.0f);
    click(s, 400, 0);
    EXPECT_EQ(count(s, "#fired"), 2);
    EXPECT_EQ(count(s, "#fc"), 1);
}

TEST_F(ZumaRulesTest, ShotIntoTheChainIsInserted)
{
    FixtureZ z;
    // The path now passes 100 units above the gun, so a shot straight up meets the chain once
    // enough balls have rolled past x 400.
    z.startY = z.endY = 100;
    VoSceneZuma* s = counted(z);
    ticks(s, 30);
    const int before = s->chain.count;
    ASSERT_GT(before, 5);
    click(s, 400, 0);
    for (int i = 0; i < 3 && count(s, "#hit") == 0; i++)
        ticks(s, 1);
    EXPECT_EQ(count(s, "#hit"), 1);
    EXPECT_EQ(s->hitInProgress, 1);
    // During an insertion the gap figure holds the bullet's place in the chain, and gapIndex must
    // point at it.
    ASSERT_GE(s->gapIndex, 0);
    EXPECT_EQ(s->chain[s->gapIndex], s->gapFigure);
    for (int i = 0; i < 20 && s->bullet; i++)
        ticks(s, 1);
    EXPECT_EQ(s->bullet, nullptr) << "the insertion ended";
    // -1 means that no gap is open. The gap figure has to be out of the chain by now, with a real
    // ball in its place.
    EXPECT_EQ(s->gapIndex, -1);
    for (const VoSceneZuma::Figure* f : s->chain)
        EXPECT_NE(f, s->gapFigure);
    // A further shot shows that the insertion released the gun.
    click(s, 400, 0);
    EXPECT_EQ(count(s, "#fired"), 2);
}

TEST_F(ZumaRulesTest, ClickOnTheIgnoreRegionFiresNothing)
{
    FixtureZ z;
    z.records = picture("pause", "grey.png", 700, 100, 60, 30);
    z.init = " set #click_ignore_region[0] $pause\n";
    VoSceneZuma* s = counted(z);
    click(s, 700, 100);
    EXPECT_EQ(count(s, "#fired"), 0);
    EXPECT_EQ(s->bullet, nullptr);
    // The region stops clicks on the picture; a click elsewhere still fires.
    click(s, 400, 0);
    EXPECT_EQ(count(s, "#fired"), 1);
}

TEST_F(ZumaRulesTest, MatchesOnPlacedChains)
{
    using Kind = VoSceneZuma::BallKind;
    const int C = Kind::kColour, S = Kind::kSlow, B = Kind::kBomb;
    // Balls 32 wide touch at 32 units, and a tenth more, 3.2, is allowed. So 232 to 267 (35) still
    // belongs to the run, and 232 to 268 (36) breaks it. In the last row the blue ball at 600 is
    // far enough from the bomb at 232 to stay.
    const struct {
        const char* name;
        std::vector<Ball> chain;
        int matchAt;  // -1: complete the insertion of a red at gap index 2
        int destroyed;
        std::vector<int> left;
    } cases[] = {
        {"two reds and an inserted red", {{C, 0, 200}, {C, 0, 232}, {C, 1, 296}}, -1, 3, {296}},
        {"a tenth of a ball apart still touches", {{C, 0, 200}, {C, 0, 232}, {C, 0, 267}}, 2, 3, {}},
        {"more than a tenth apart breaks the run", {{C, 0, 200}, {C, 0, 232}, {C, 0, 268}}, 2, 0, {200, 232, 268}},
        {"two of a colour do nothing", {{C, 0, 200}, {C, 0, 232}, {C, 1, 264}}, 1, 0, {200, 232, 264}},
        {"slow and bomb balls match each other", {{S, -1, 200}, {B, -1, 232}, {S, -1, 264}, {C, 1, 600}}, 1, 3,
         {600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoSceneZuma* s = counted();
        place(s, c.chain);
        if (c.matchAt < 0) {
            // The gap at 264 is one ball after the red at 232, so the inserted bullet completes
            // three reds and the blue at 296 stays.
            openGap(s, 2, 264, 0);
            EXPECT_EQ(s->completeInsertion(), c.destroyed);
            EXPECT_EQ(s->bullet, nullptr);
            EXPECT_EQ(s->hitInProgress, 0);
        } else {
            EXPECT_EQ(s->matchAt(c.matchAt), c.destroyed);
        }
        // The script is told of each destroyed ball once, and the figure moves from the chain to
        // the dying list.
        EXPECT_EQ(count(s, "#del"), c.destroyed);
        EXPECT_EQ(s->dying.count, c.destroyed);
        EXPECT_EQ(indices(s), c.left);
    }
}

TEST_F(ZumaRulesTest, HaveSpecialFollowsADestroyingTick)
{
    VoSceneZuma* s = counted();
    place(s, {{VoSceneZuma::kColour, 0, 200}, {VoSceneZuma::kSpecial, 0, 232}, {VoSceneZuma::kColour, 0, 264}});
    EXPECT_EQ(s->matchAt(0), 3) << "a special ball is the colour of its template";
    // The match alone does not call have_special; the next update does, with the number of special
    // balls destroyed, here one of three.
    s->update();
    EXPECT_EQ(count(s, "#hs"), 1);
    EXPECT_EQ(count(s, "#hs_last"), 1);
    s->update();
    EXPECT_EQ(count(s, "#hs"), 1) << "once per destroying tick";
}

TEST_F(ZumaRulesTest, GapClosesBackwardsWhenItsFacingBallsMatch)
{
    FixtureZ z;
    // Speed 0: the chain itself stands still.
    z.init = " set #zuma_normal_speed 0\n set #zuma_normal_speed_after 0\n";
    // The third ball is pulled back 5 units a call: after seven, 210 has become 175, one unit
    // short of touching 142 at 174. With another colour across the gap nothing pulls, and it stays
    // at 210.
    const struct {
        const char* name;
        int facingColour;
        std::vector<int> after7;
        int destroyed;
    } cases[] = {
        {"same colour: pulled back, then matched", 0, {110, 142, 175}, 3},
        {"another colour waits", 1, {110, 142, 210}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoSceneZuma* s = counted(z);
        // The first ball at 110 lets no new ball in.
        place(s, {{VoSceneZuma::kColour, 0, 110}, {VoSceneZuma::kColour, 0, 142},
                  {VoSceneZuma::kColour, c.facingColour, 210}, {VoSceneZuma::kColour, 1, 242}});
        for (int i = 0; i < 7; i++)
            s->moveChain();
        std::vector<int> now = indices(s);
        // The fourth ball is left out of the comparison and checked on its own: 175 + 32 gives
        // 207.
        now.resize(3);
        EXPECT_EQ(now, c.after7);
        if (c.destroyed)
            EXPECT_EQ(s->chain[3]->pathIndex, 207) << "the part after the gap follows at touching distance";
        // The eighth call closes the last unit, and the three reds then match.
        s->moveChain();
        EXPECT_EQ(count(s, "#del"), c.destroyed);
    }
}

TEST_F(ZumaRulesTest, DestroyedSlowBallMakesTheChainCrawl)
{
    VoSceneZuma* s = counted();
    const int C = VoSceneZuma::kColour;
    place(s, {{C, 0, 200}, {C, 0, 232}, {C, 0, 264}, {VoSceneZuma::kSlow, -1, 296}, {C, 1, 328}});
    // Three reds match, and the slow ball touching their run goes with them, which makes four. The
    // blue ball at 328 stays.
    EXPECT_EQ(s->matchAt(1), 4);
    // 200 is the default of #zuma_slow_duration, which this fixture leaves alone.
    EXPECT_EQ(s->slowCountdown, 200);
    EXPECT_EQ(indices(s), (std::vector<int>{328}));
}

TEST_F(ZumaRulesTest, BombTakesItsNeighboursAndSetsOffAnother)
{
    FixtureZ z;
    z.init = " set #zuma_bomb_radius 2\n";
    VoSceneZuma* s = counted(z);
    const int C = VoSceneZuma::kColour, B = VoSceneZuma::kBomb;
    // Within 2 places and 2 x 32 + 5 units of the bomb at 196, except the
    // ball at 126 (70 units away); the second bomb at 260 reaches 324.
    place(s, {{C, 1, 100}, {C, 1, 126}, {C, 1, 164}, {B, -1, 196}, {C, 0, 228}, {B, -1, 260}, {C, 1, 292},
              {C, 1, 324}, {C, 1, 356}, {C, 1, 388}});
    // The first bomb takes 164, 228 and the bomb at 260, 64 units away. That one adds 292 and 324,
    // so six balls go with the two bombs counted.
    s->destroyAt(3);
    EXPECT_EQ(count(s, "#del"), 6);
    // The script has already counted the six; this step takes them out of the chain and returns
    // how many left.
    EXPECT_EQ(s->removeDying(), 6);
    EXPECT_EQ(indices(s), (std::vector<int>{100, 126, 356, 388}));
    int animatingBombs = 0;
    // The comparison adds 1 for each bomb in the dying list that holds both full countdowns, so
    // each bomb must have been started and not merely removed.
    for (const VoSceneZuma::Figure* f : s->dying)
        animatingBombs += f->kind == B && f->removalCountdown == 400 && f->animationCountdown == 200;
    EXPECT_EQ(animatingBombs, 2);
}

TEST_F(ZumaRulesTest, GapIndexFollowsItsFigureWhenBallsBeforeItLeave)
{
    VoSceneZuma* s = counted();
    const int C = VoSceneZuma::kColour;
    place(s, {{C, 0, 100}, {C, 0, 132}, {C, 0, 164}, {C, 1, 196}, {C, 1, 260}});
    // The gap at 228 lies between the blues at 196 and 260, behind three reds in the list.
    openGap(s, 4, 228, 1);
    EXPECT_EQ(s->matchAt(0), 3);
    // Three balls before the gap are gone, so its index has to move from 4 to 1. A stale index
    // would point past the three entries left.
    ASSERT_EQ(s->gapIndex, 1);
    EXPECT_EQ(s->chain[1], s->gapFigure);
    // The blue bullet lands between the two blues: three of a colour.
    EXPECT_EQ(s->completeInsertion(), 3);
    EXPECT_EQ(s->chain.count, 0);
    EXPECT_EQ(count(s, "#del"), 6);
    EXPECT_EQ(s->bullet, nullptr);
}

TEST_F(ZumaRulesTest, TouchWithinTenUnitsCompletesAtOnce)
{
    FixtureZ z;
    z.init = " set #zuma_enable 0\n";
    VoSceneZuma* s = counted(z);
    place(s, {{VoSceneZuma::kColour, 1, 400}});
    s->bullet = new VoSceneZuma::Figure(s, s->findElement("ball_00"));
    // The bullet rests 5 units beside the ball at x 400 on the path, with no speed. The disabled
    // board neither rolls in balls nor moves the chain.
    s->bullet->setX(405);
    s->bullet->setY(500);
    s->bulletVelocityX = s->bulletVelocityY = 0;
    s->currentPlace->visible = 0;
    s->updateBullet();
    ASSERT_EQ(s->hitInProgress, 1);
    // A bullet this near needs no frames to slide into place, so the gap must open fully without
    // dividing by the frame count.
    EXPECT_EQ(s->insertFrames, 0);
    EXPECT_EQ(s->gapGrowth, 0) << "no frames to divide the growth by";
    s->updateBullet();
    EXPECT_EQ(s->bullet, nullptr);
    ASSERT_EQ(s->chain.count, 2);
    for (const VoSceneZuma::Figure* f : s->chain) {
        EXPECT_NE(f, s->gapFigure);
        // A division by zero frames would leave NaN or infinity in a position or a width.
        EXPECT_TRUE(std::isfinite(f->x) && std::isfinite(f->width));
    }
    EXPECT_EQ(s->currentPlace->visible, 1) << "the next bullet loaded";
}

TEST_F(ZumaRulesTest, DyingFiguresStopAnimatingThenLeave)
{
    VoSceneZuma* s = counted();
    auto* f = new VoSceneZuma::Figure(s, s->findElement("ball_00"));
    // The two countdowns run side by side: the animation stops first, and the figure stays until
    // the longer one has run out.
    f->removalCountdown = 300;
    f->animationCountdown = 50;
    s->dying.append(f);
    auto* later = new VoSceneZuma::Figure(s, s->findElement("ball_01"));
    later->removalCountdown = 400;
    s->dying.append(later);
    for (int i = 0; i < 50; i++)
        s->updateDying();
    EXPECT_EQ(f->animating, 1);
    // The 50th call brings the countdown to 0 and the 51st stops the animation. Removal works the
    // same way: 300 calls leave the figure in place and the 301st removes it.
    s->updateDying();
    EXPECT_EQ(f->animating, 0);
    for (int i = 51; i < 300; i++)
        s->updateDying();
    ASSERT_EQ(s->dying.count, 2);
    s->updateDying();
    ASSERT_EQ(s->dying.count, 1);
    EXPECT_EQ(s->dying[0], later) << "order kept";
}

TEST_F(ZumaRulesTest, LongGameWithBombsSlowBallsAndResets)
{
    FixtureZ z;
    z.startY = z.endY = 100;
    z.records = picture("bomb", "green.png", -100, -100, 32, 32) + picture("slow", "blue.png", -100, -100, 32, 32) +
                picture("spark", "green.png", -100, -100, 8, 8);
    z.init = " set #zuma_special_chance 0\n"
             " set #zuma_destroying_particle $spark\n set #zuma_bomb_particle $spark\n"
             " set #zuma_slow_particle $spark\n";
    z.onEnd = " add #reached 1\n call &zuma_reset\n";
    VoSceneZuma* s = counted(z);
    // A fixed seed gives the same run of random balls each time on the same C library.
    std::srand(7);
    for (int shot = 0; shot < 200; shot++) {
        // A mixed chain first, where colours match next to bombs and slow
        // balls; then every new ball a bomb, then every one a slow ball.
        if (shot == 0 || shot == 100 || shot == 150) {
            // At shot 100 both chances are 100 and the bomb has to win; at shot 150 the bomb
            // chance drops to 0, which leaves the slow balls.
            var(s, "#zuma_bomb_chanse")->setNumber(shot == 0 ? 20 : shot == 100 ? 100 : 0);
            var(s, "#zuma_slow_chanse")->setNumber(shot == 0 ? 20 : 100);
        }
        // The aim moves through x 300, 350, 400, 450 and 500, so the shots meet different parts of
        // the chain.
        click(s, 300.0f + static_cast<float>(shot % 5) * 50, 0);
        untilNoBullet(s);
        // A chain that reaches the end resets the board by script, and it must be prepared again
        // before the next shot can fire.
        if (!s->prepared)
            prepare(s);
    }
    // Not each of the 200 clicks has to fire, since a bullet may still be on the board or the
    // board may have been reset.
    EXPECT_GE(count(s, "#fired"), 150);
    EXPECT_GT(count(s, "#hit"), 50);
    EXPECT_GT(count(s, "#del"), 0);

    // A reset while a bullet is being inserted, then the scene left while
    // another one is.
    for (int round = 0; round < 2; round++) {
        s->script->findFunction("again")->call(false, nullptr);
        prepare(s);
        // Colour balls alone from here on, so no bomb or slow ball interferes with the insertion
        // the test needs.
        var(s, "#zuma_bomb_chanse")->setNumber(0);
        var(s, "#zuma_slow_chanse")->setNumber(0);
        ticks(s, 30);
        click(s, 400, 0);
        for (int i = 0; i < 5 && !s->hitInProgress; i++)
            ticks(s, 1);
        // At this moment the gap figure is reachable both from the chain and from gapFigure, the
        // state in which clearing must not release it twice. Round 0 ends it by a reset, round 1
        // by deleting the scene.
        ASSERT_EQ(s->hitInProgress, 1) << round;
        if (round == 0)
            s->script->findFunction("again")->call(false, nullptr);
    }
    content->scenes.removeAt(content->scenes.count - 1);
    delete s;
}

}  // namespace
