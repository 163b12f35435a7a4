// The ball-chain scene on a straight path (fixture Z: "pt_00" (0, 500) to
// "pt_01" (1000, 500), two 32-unit balls, gun at (400, 200)): the chain's
// speed and spawning reported through "first_ball_position", leaving at the
// end, the variables' defaults, reset, the path's sampling and markers, the
// refused configurations, the crawl while slowed, and the board's drawing
// order of markers between balls.

#include "ZumaTest.h"

#include <cmath>

namespace {

using namespace vo_zuma_test;

TEST_F(ZumaTest, LeadingBallFollowsTheChainSpeed)
{
    // The leads are path indices, one per tick, compared exactly. The first row advances 31 a tick
    // at start speed; the second advances 1 a tick, the default of #zuma_normal_speed.
    const struct {
        const char* name;
        const char* init;
        std::vector<float> leads;
    } cases[] = {
        {"start speed falling by 0.78 a ball", "", {140, 171, 202, 233, 264}},
        {"normal speed from the first ball", " set #zuma_normal_speed_after 0\n", {101, 102, 103}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureZ z;
        z.init = c.init;
        VoSceneZuma* s = fixture(z);
        prepare(s);
        // The lead is reported before the tick's push, so the first tick leaves #lead without a
        // value and the listed values begin with the second.
        ticks(s, 1);
        EXPECT_EQ(var(s, "#lead")->kind, NVALUE_NONE) << "reported before the first push";
        for (float want : c.leads) {
            ticks(s, 1);
            EXPECT_EQ(lead(s), want);
        }
    }
}

TEST_F(ZumaTest, LeadingBallLeavesOneHundredBeforeTheEnd)
{
    FixtureZ z;
    // 400 units sampled one unit apart give 401 points, index 0 to 400. Balls leave 100 before the
    // end, so at 300.
    z.endX = 400;
    VoSceneZuma* s = fixture(z);
    prepare(s);
    EXPECT_NEAR(s->pathPointCount, 401, 1);
    // The lead is reported before the tick's push: the push after the one
    // that brought it to 296 takes it off.
    for (int i = 0; i < 40 && lead(s) < 296; i++) {
        // -12345 is what num() gives here as long as the end event has not added to #reached, so a
        // ball leaving too early shows up at once.
        EXPECT_EQ(num(*var(s, "#reached")), -12345.0f) << "left early at lead " << lead(s);
        ticks(s, 1);
    }
    ASSERT_EQ(lead(s), 296);
    EXPECT_EQ(num(*var(s, "#reached")), 1);
    ticks(s, 1);
    // With the leader gone, the value reported is that of the ball behind it, which lies further
    // back on the path.
    EXPECT_LT(lead(s), 296);
}

TEST_F(ZumaTest, DisabledBoardTurnsTheGunOnly)
{
    FixtureZ z;
    z.init = " set #zuma_enable 0\n";
    z.script = "fun swap {\n call &swap_bullets\n}\n";
    VoSceneZuma* s = fixture(z);
    // The pointer is level with the gun at (400, 200) and to its left, which is -90 degrees. The
    // gun turns although the board is disabled.
    content->pointer = {300, 200};
    prepare(s);
    ticks(s, 10);
    EXPECT_EQ(var(s, "#lead")->kind, NVALUE_NONE);
    EXPECT_EQ(s->chain.count, 0);
    EXPECT_NEAR(num(s->findElement("gun")->angle), -90, 0.01);
    // The places show the first two colours.
    EXPECT_EQ(s->findElement("place_00")->contentSource, s->findElement("ball_00"));
    EXPECT_EQ(s->findElement("place_01")->contentSource, s->findElement("ball_01"));
    // "swap_bullets" and the secondary button both swap the two places.
    s->script->findFunction("swap")->call(false, nullptr);
    // The script's swap works on a disabled board as well. It exchanges the pictures in both
    // places together with currentColour and nextColour.
    EXPECT_EQ(s->findElement("place_00")->contentSource, s->findElement("ball_01"));
    EXPECT_EQ(s->currentColour, 1);
    EXPECT_EQ(s->nextColour, 0);
    // The secondary button is tried on an enabled board. The press lasts for one tick, because a
    // button left down here could be taken for another swap.
    var(s, "#zuma_enable")->setNumber(1);
    engine->buttonPressed[1] = 1;
    ticks(s, 1);
    engine->buttonPressed[1] = 0;
    EXPECT_EQ(s->findElement("place_00")->contentSource, s->findElement("ball_00"));
    EXPECT_EQ(s->currentColour, 0);
}

TEST_F(ZumaTest, DefaultsOnlyOverValuesThatAreNoNumbers)
{
    FixtureZ z;
    // Two numbers and a text. The 0 matters most: it is a number and must survive, so the defaults
    // may not treat it as unset.
    z.init = " set #zuma_bullet_speed 60\n set #zuma_special_chance 0\n set #zuma_normal_speed \"fast\"\n";
    z.script = "fun again {\n call &zuma_reset\n}\n";
    VoSceneZuma* s = fixture(z);
    EXPECT_EQ(num(*var(s, "#zuma_bullet_speed")), 60);
    EXPECT_EQ(num(*var(s, "#zuma_slow_duration")), 200);
    // A reset applies the defaults again, and the numbers the script chose must come through that
    // unchanged too.
    s->script->findFunction("again")->call(false, nullptr);
    EXPECT_EQ(num(*var(s, "#zuma_bullet_speed")), 60);
    EXPECT_EQ(num(*var(s, "#zuma_special_chance")), 0);
    EXPECT_EQ(num(*var(s, "#zuma_normal_speed")), 1) << "a text is no number";
    EXPECT_EQ(num(*var(s, "#zuma_bomb_radius")), 10);
}

TEST_F(ZumaTest, ResetClearsTheBoardAndPreparesAgain)
{
    FixtureZ z;
    z.script = "fun again {\n call &zuma_reset\n}\n";
    VoSceneZuma* s = fixture(z);
    prepare(s);
    ticks(s, 20);
    // The board must hold balls and markers before the reset, or the empty lists checked below
    // would prove nothing.
    ASSERT_GT(s->chain.count, 0);
    ASSERT_GT(s->markers.count, 0);
    // The first round clears a running board; the second and third reset one that is empty already
    // and must do no harm.
    for (int round = 0; round < 3; round++) {
        s->script->findFunction("again")->call(false, nullptr);
        EXPECT_FALSE(s->prepared);
        EXPECT_EQ(s->chain.count, 0);
        EXPECT_EQ(s->dying.count, 0);
        EXPECT_EQ(s->markers.count, 0);
        EXPECT_EQ(s->bullet, nullptr);
        EXPECT_EQ(s->pathPointCount, 0);
    }
    // Clearing the old lead makes sure the 140 below comes from the new chain. It is the first
    // value of a fresh board, reported in its second tick.
    var(s, "#lead")->clear();
    prepare(s);
    ticks(s, 2);
    EXPECT_EQ(lead(s), 140);
    // Left mid-game: the scene goes with its figures.
    ticks(s, 5);
    // The scene is the last one added. It leaves the content's list before it is deleted, so the
    // list keeps no pointer to a deleted scene.
    content->scenes.removeAt(content->scenes.count - 1);
    delete s;
}

TEST_F(ZumaTest, ResetFromAnEventStopsTheTick)
{
    FixtureZ z;
    z.endX = 400;
    // The event fires from inside the push, so the reset empties the chain while the push is still
    // walking it. The push has to notice this and stop.
    z.onEnd = " add #reached 1\n call &zuma_reset\n";
    VoSceneZuma* s = fixture(z);
    prepare(s);
    for (int i = 0; i < 40 && num(*var(s, "#reached")) != 1; i++)
        ticks(s, 1);
    ASSERT_EQ(num(*var(s, "#reached")), 1);
    EXPECT_FALSE(s->prepared);
    EXPECT_EQ(s->chain.count, 0) << "the push stopped with the board it walked";
    // The scene must be usable after such a reset: preparing it again and ticking twice gives two
    // balls.
    prepare(s);
    ticks(s, 2);
    EXPECT_EQ(s->chain.count, 2) << "a new chain rolls in";
}

TEST_F(ZumaTest, CurveSamplesAndPathPointsOneUnitApart)
{
    // Four control points for one stretch of curve, with the start and the end each given twice.
    // The result is a straight line, so its length must equal the distance, about 302.7.
    const float control[8] = {0, 0, 0, 0, 300, 40, 300, 40};
    // Room for 202 samples of x and y; the call is told that limit and fills 101 of them.
    float samples[2 * 202];
    float length = 0;
    EXPECT_EQ(VoSceneZuma::sampleCurve(control, 2, samples, 202, &length), 101);
    EXPECT_NEAR(length, std::hypot(300.0f, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(samples[0], 0);

    // The same slope as the curve above, now as a whole path from (0, 500) to (300, 540).
    FixtureZ z;
    z.endX = 300;
    z.endY = 540;
    VoSceneZuma* s = fixture(z);
    prepare(s);
    ASSERT_GT(s->pathPointCount, 290);
    for (int i = 1; i < s->pathPointCount; i++) {
        // Neighbouring points must be one unit apart everywhere, because the rules use differences
        // of path indices as distances: balls 32 wide touch when their indices differ by 32.
        const float* a = s->pathPoint(i - 1);
        const float* b = s->pathPoint(i);
        ASSERT_NEAR(std::hypot(b[0] - a[0], b[1] - a[1]), 1.0f, 0.001f) << i;
    }
    // The x difference comes first in atan2, so the angle is measured from the y axis. For 300
    // across and 40 down it is about 82.4 degrees.
    const float want = std::atan2(300.0f, 40.0f) * 57.29578f;
    EXPECT_NEAR(s->pathAngle(100), want, 0.1f);
    // Reads past either end stay on the path.
    EXPECT_EQ(s->pathPoint(-5), s->pathPoint(0));
    EXPECT_EQ(s->pathPoint(1 << 20), s->pathPoint(s->pathPointCount - 1));
}

TEST_F(ZumaTest, MarkersLandWhereTheirPointsAre)
{
    // pt_00, pt_01, pt_02 and pt_03 on a bent line: markers for the first
    // three, the last point keeps its values.
    std::string records = point("pt_00", 0, 500) + point("pt_01", 300, 500) + point("pt_02", 300, 200) +
                          point("pt_03", 700, 200) + picture("ball_00", "red.png", -100, -100, 32, 32) +
                          picture("ball_01", "blue.png", -100, -100, 32, 32) +
                          picture("render", "grey.png", 512, 384, 1024, 768) + picture("gun", "grey.png", 400, 200, 8, 8) +
                          picture("place_00", "grey.png", 400, 200, 8, 8) + picture("place_01", "grey.png", 420, 200, 8, 8);
    VoSceneZuma* s = scene(records, "init {\n set #zuma_main_points $pt\n}\n");
    prepare(s);
    ASSERT_EQ(s->markers.count, 3);
    const float want[3][2] = {{0, 500}, {300, 500}, {300, 200}};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const VoSceneZuma::Figure* m = s->markers[k];
        // A marker sits exactly on its control point, while the path point at its index may be up
        // to a unit away, because the path is sampled in steps of one unit.
        EXPECT_EQ(m->x, want[k][0]);
        EXPECT_EQ(m->y, want[k][1]);
        const float* p = s->pathPoint(m->pathIndex);
        EXPECT_NEAR(p[0], want[k][0], 1.0f);
        EXPECT_NEAR(p[1], want[k][1], 1.0f);
    }
    // The points that get a marker are changed by the scene: the first is hidden and the second
    // gets a z of 5000. The last point has no marker and keeps its z of 0.
    EXPECT_EQ(s->findElement("pt_00")->visible, 0);
    EXPECT_EQ(num(s->findElement("pt_01")->z), 5000);
    EXPECT_EQ(num(s->findElement("pt_03")->z), 0);
}

TEST_F(ZumaTest, LongPathsBuildAndUnplayableOnesAreRefusedOnce)
{
    // 400 points: beyond what a fixed buffer of 301 points held.
    std::string records;
    for (int i = 0; i < 400; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "pt_%03d", i);
        records += point(name, static_cast<float>(i * 3), 500);
    }
    // The array is filled entry by entry, with the numbers padded to three digits so that they
    // match the "pt_%03d" names above.
    std::string list = "init {\n";
    for (int i = 0; i < 400; i++)
        list += " set #points[" + std::to_string(i) + "] $pt_" + (i < 10 ? "00" : i < 100 ? "0" : "") +
                std::to_string(i) + "\n";
    list += " set #zuma_main_points #points\n}\n";
    records += picture("ball_00", "red.png", -100, -100, 32, 32) + picture("ball_01", "blue.png", -100, -100, 32, 32) +
               picture("render", "grey.png", 512, 384, 1024, 768) + picture("gun", "grey.png", 400, 200, 8, 8) +
               picture("place_00", "grey.png", 400, 200, 8, 8) + picture("place_01", "grey.png", 420, 200, 8, 8);
    VoSceneZuma* s = scene(records, list);
    prepare(s);
    // 399 stretches of 3 units make 1197 units, so 1198 points. Each control point but the last
    // gets a marker.
    EXPECT_NEAR(s->pathPointCount, 1198, 2);
    EXPECT_EQ(s->markers.count, 399);

    // Each row breaks one condition: the first path is too short, the second board has a single
    // ball template.
    const struct {
        const char* name;
        float endX;
        bool secondBall;
    } refused[] = {{"a path of 150 units", 150, true}, {"one template", 1000, false}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // The messages of the row before are dropped, so that the count below belongs to this
        // board.
        messages.clear();
        FixtureZ z;
        z.endX = r.endX;
        z.secondBall = r.secondBall;
        VoSceneZuma* bad = fixture(z);
        // Ten ticks give the scene ten chances to try again. It must stay unprepared and say so a
        // single time.
        ticks(bad, 10);
        EXPECT_FALSE(bad->prepared);
        EXPECT_EQ(bad->chain.count, 0);
        EXPECT_EQ(logged("the board is not prepared"), 1);
    }
}

TEST_F(ZumaTest, TwoTemplateArraysGiveTheSpecialBallsTheirLook)
{
    std::string records = point("pt_00", 0, 500) + point("pt_01", 1000, 500);
    for (const char* name : {"gear_00", "gear_01", "glow_00", "glow_01"})
        records += picture(name, "red.png", -100, -100, 32, 32);
    records += picture("spark", "green.png", -100, -100, 8, 8) + picture("render", "grey.png", 512, 384, 1024, 768) +
               picture("gun", "grey.png", 400, 200, 8, 8) + picture("place_00", "grey.png", 400, 200, 8, 8) +
               picture("place_01", "grey.png", 420, 200, 8, 8);
    // $ball[0] holds the looks of the colour balls and $ball[1] those of the special ones. With a
    // chance of 100, each ball after the first becomes special.
    VoSceneZuma* s = scene(records, "init {\n set #zuma_main_points $pt\n set $ball[0] $gear\n set $ball[1] $glow\n"
                                    " set #zuma_special_chance 100\n set #zuma_special_particle $spark\n"
                                    " set #zuma_enable 1\n}\n");
    prepare(s);
    EXPECT_EQ(s->findElement("place_01")->contentSource, s->findElement("gear_01"));
    ticks(s, 6);
    ASSERT_GE(s->chain.count, 3);
    // New balls enter at the front of the list, so the first one to roll in is the last entry and
    // chain[0] is the newest.
    const VoSceneZuma::Figure* first = s->chain[s->chain.count - 1];
    EXPECT_EQ(first->kind, VoSceneZuma::kColour) << "the first ball is always a colour ball";
    const VoSceneZuma::Figure* special = s->chain[0];
    EXPECT_EQ(special->kind, VoSceneZuma::kSpecial);
    EXPECT_EQ(std::string(special->element->name).substr(0, 5), "glow_");
    // The child is the "$spark" particle; its x has to follow the ball each time the ball is
    // placed.
    ASSERT_EQ(special->children.count, 1);
    EXPECT_EQ(special->children[0]->x, special->x) << "the particle rides on the ball";
}

TEST_F(ZumaTest, SlowedChainCrawlsOneUnitEveryFifthTick)
{
    VoSceneZuma* s = fixture();
    prepare(s);
    auto* ball = new VoSceneZuma::Figure(s, s->findElement("ball_00"));
    ball->kind = VoSceneZuma::kColour;
    ball->placeAt(110);
    s->chain.append(ball);
    // The test calls moveChain() itself, so each round counts the slow time down by one and
    // nothing else moves the ball.
    s->slowCountdown = 30;
    std::vector<int> at;
    for (int i = 0; i < 15; i++) {
        s->moveChain();
        at.push_back(ball->pathIndex);
    }
    // The ball advances on calls 5, 10 and 15, when the countdown has reached 25, 20 and 15.
    EXPECT_EQ(at, (std::vector<int>{110, 110, 110, 110, 111, 111, 111, 111, 111, 112, 112, 112, 112, 112, 113}));
    EXPECT_EQ(s->slowCountdown, 15);
    EXPECT_EQ(s->chain.count, 1) << "no ball enters while the first is too near";
}

TEST_F(ZumaTest, MarkerDrawsBetweenTheBallsAroundIt)
{
    // The path runs along y 24 from x -200: path point i lies at x -200 + i,
    // the middle point's marker (green) at index 225.
    screenWidth = screenFullWidth = screenNormalWidth = kWidth;
    screenHeight = kHeight;
    openWindow();
    std::string records = point("pt_00", -200, 24) + picture("pt_01", "green.png", 25, 24, 16, 16) +
                          point("pt_02", 300, 24) + picture("ball_00", "red.png", -100, -100, 16, 16) +
                          picture("ball_01", "blue.png", -100, -100, 16, 16) +
                          picture("render", "grey.png", 32, 24, 64, 48) + picture("gun", "grey.png", -50, 100, 8, 8) +
                          picture("place_00", "grey.png", -50, 100, 8, 8) + picture("place_01", "grey.png", -70, 100, 8, 8);
    VoSceneZuma* s = scene(records, "init {\n set #zuma_main_points $pt\n}\n");
    s->openResources();
    prepare(s);
    ASSERT_EQ(s->markers.count, 2);
    // The middle point lies at x 25, and 25 + 200 gives index 225. One unit of tolerance covers
    // the rounding of the sampling.
    ASSERT_NEAR(s->markers[1]->pathIndex, 225, 1);
    const char* names[2] = {"ball_00", "ball_01"};
    // At 16 units wide, the balls cover x 12 to 28 and 22 to 38, and the marker 17 to 33. Drawing
    // goes up the path index, 220, 225, 230, so each figure covers the one before it.
    const int where[2] = {220, 230};
    for (int b = 0; b < 2; b++) {
        auto* ball = new VoSceneZuma::Figure(s, s->findElement(names[b]));
        ball->kind = VoSceneZuma::kColour;
        ball->colour = b;
        ball->placeAt(where[b]);
        s->chain.append(ball);
    }
    newFrame();
    s->drawBoard(1);
    grab();
    // The samples lie at x 14 on the first ball alone, 20 where the marker overlaps it, 31 where
    // the second ball overlaps the marker, and 36 on the second ball alone.
    EXPECT_TRUE(near(at(14, 24), kRed)) << "the first ball alone";
    EXPECT_TRUE(near(at(20, 24), kGreen)) << "the marker over the ball behind it";
    EXPECT_TRUE(near(at(31, 24), kBlue)) << "the ball past the marker over it";
    EXPECT_TRUE(near(at(36, 24), kBlue));
}

}  // namespace
