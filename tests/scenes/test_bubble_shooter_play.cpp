// The bubble shooter's play on the 800 x 600 fixture (table 360 x 500 at
// (400, 300), bubbles 40 wide, the gun at (310, 530), only green loadable
// unless a case says otherwise): aiming, the contact distance below and at
// the top, walls and the sticky ceiling, the chance weights, groups, cut-off
// bubbles, bombs, cannonballs, new rows, the exchange, the give-up of a
// stuck bullet and a long run of shots under the sanitizers.

#include "BubbleShooterTest.h"

#include "VoContent.h"
#include "VoEngine.h"
#include "VoMiniGameFigures.h"

#include <cmath>

using namespace vo_scene_test;

namespace {

// Plays shots against a scripted bubble shooter scene and checks the outcome through the script's
// counters, the scene's lists of board, removal and falling bubbles and, where a window is opened,
// the drawn pixels. A test composes a board with level(), lets ready() load and configure it, aims
// with pointAt(), fires with click() and ticks with fly() until the bullet is gone. Board and
// removal lists change at the hit itself, while shrinking and falling take further ticks, so the
// order of checks and ticks matters. Some cases call a rule or a script function directly instead
// of shooting.
class BubbleShooterPlay : public BubbleShooterTest {
protected:
    // Only stores the position. The gun turns to it in the next update(), so a test ticks once
    // before it checks the aim.
    void pointAt(float x, float y)
    {
        content->pointer.x = x;
        content->pointer.y = y;
    }
    // The flag is up for exactly one tick; left set, it could fire again once the gun has
    // reloaded.
    void click(VoSceneBubbleShooter* s)
    {
        content->clicked = true;
        s->update();
        content->clicked = false;
    }
    // Ticks until the bullet is gone (at most limit).
    void fly(VoSceneBubbleShooter* s, int limit = 200)
    {
        // Running into the limit is not reported, so a test that needs the bullet gone has to
        // check that itself.
        for (int i = 0; i < limit && s->bullet; i++)
            s->update();
    }
    // The pointer at (310, 200) is straight above the gun, so shots go vertically up at x 310
    // unless a test aims anew. The check is an EXPECT because GoogleTest's ASSERT macros cannot be
    // used in a function that returns a value; after a failure the test still runs on with the
    // scene.
    VoSceneBubbleShooter* ready(const ShooterSetup& setup)
    {
        VoSceneBubbleShooter* s = shooter(setup);
        pointAt(310, 200);
        ticks(s, 3);
        EXPECT_TRUE(s->configured);
        return s;
    }
    // Each triple is column|row|template, with a closing bar. Level row 30 stands in board row 0,
    // so "1|31|1|" puts a green (template 1) in field (1, 1), as fieldAt() takes the row first.
    // Rows below 30 are off the board until new rows bring them in.
    static ShooterSetup level(const std::string& triples, const std::string& init = "")
    {
        ShooterSetup setup;
        setup.levels = ";###0|9|45|" + triples + "\n";
        setup.init = init;
        return setup;
    }
    bool isBubble(Rgba c) { return near(c, kRed) || near(c, kGreen) || near(c, kBlue); }
};

TEST_F(BubbleShooterPlay, AGroupOfThreeBurstsAndShrinksAway)
{
    openWindow();
    // A failed ASSERT inside openWindow() leaves only that function, so the test has to stop
    // itself before it draws.
    if (HasFatalFailure())
        return;
    // The greens are centred on (280, 70) and (320, 70). The bullet comes up between them and
    // settles below in field (1, 1), centred on (300, 105), which makes the group three.
    VoSceneBubbleShooter* s = ready(level("1|30|1|2|30|1|"));
    click(s);
    ASSERT_NE(s->bullet, nullptr);
    fly(s);
    EXPECT_EQ(var(s, "#hits"), 1);
    EXPECT_EQ(var(s, "#wall"), 0);
    // The group leaves the board at the hit. "#del" and busy are checked only after the 300 ticks,
    // when the shrinking has ended.
    EXPECT_EQ(s->board.count, 0);
    ticks(s, 300);
    EXPECT_EQ(var(s, "#del"), 3);
    EXPECT_EQ(s->busy, 0);
    drawGame(s);
    for (auto p : {std::pair{280, 70}, {320, 70}, {300, 105}})
        EXPECT_FALSE(isBubble(game(p.first, p.second))) << p.first << ", " << p.second;
}

TEST_F(BubbleShooterPlay, AtTheTopAWholeDiameterMakesContact)
{
    openWindow();
    if (HasFatalFailure())
        return;
    // The bullet at x 310 passes the green at (280, 70) with 30 between them sideways. At y 90 the
    // centres are 36 apart, less than the diameter of 40, yet that is no hit; contact comes only
    // at y 70.
    VoSceneBubbleShooter* s = ready(level("1|30|1|"));
    click(s);
    fly(s);
    EXPECT_EQ(var(s, "#hits"), 1);
    EXPECT_NEAR(var(s, "#hits_y"), 70, 0.5) << "the hit comes once the top edge reached the table's top";
    ASSERT_NE(s->fieldAt(0, 2)->bubble, nullptr) << "the bullet takes field (0, 2)";
    ticks(s, 10);
    // Two greens side by side are too few to burst, so both stay on the board.
    EXPECT_EQ(var(s, "#del"), 0);
    drawGame(s);
    EXPECT_TRUE(near(game(320, 70), kGreen));
    EXPECT_FALSE(isBubble(game(300, 105)));
}

TEST_F(BubbleShooterPlay, TheTopBouncesOrHoldsWithAStickyCeiling)
{
    openWindow();
    if (HasFatalFailure())
        return;
    // With an empty board nothing can stop the bullet: it bounces once off the top, comes straight
    // back down and is lost. That still counts as a shot, so a limit of 1 brings in a row.
    VoSceneBubbleShooter* s = ready(level("", " set #_new_bubbles_after 1\n"));
    click(s);
    fly(s);
    EXPECT_EQ(var(s, "#wall"), 1);
    EXPECT_EQ(var(s, "#rows"), 1) << "the bullet left through the bottom after one shot";
    EXPECT_TRUE(s->places[0]->visible) << "the gun loaded again";

    VoSceneBubbleShooter* sticky = ready(level("", " set #_sticky_ceiling 1\n"));
    click(sticky);
    fly(sticky);
    // Sticking to the ceiling counts neither as a hit on a bubble nor as a bounce. From x 310 the
    // bullet settles in column 2 at x 320, which is nearer than column 1 at 280.
    EXPECT_EQ(var(sticky, "#hits"), 0);
    EXPECT_EQ(var(sticky, "#wall"), 0);
    drawGame(sticky);
    EXPECT_TRUE(near(game(320, 70), kGreen));
}

TEST_F(BubbleShooterPlay, AimingClampsTheAngleAndWallsKeepTheSpeed)
{
    VoSceneBubbleShooter* s = ready(level(""));
    const struct {
        float x, y, angle;
    } aims[] = {{210, 530, 260.1f}, {410, 530, 99.9f}, {310, 200, 180}};
    // Angles run from 90 (right) over 180 (up) to 270 (left). The first two pointers are level
    // with the gun and would give 270 and 90; the gun stops 80.1 degrees to either side of
    // straight up, at 260.1 and 99.9.
    for (const auto& a : aims) {
        pointAt(a.x, a.y);
        s->update();
        EXPECT_NEAR(num(s->gun->angle), a.angle, 0.001) << a.x << ", " << a.y;
    }
    pointAt(220, 400);
    s->update();
    EXPECT_NEAR(s->aimX, 220, 0.01) << "cut with the left edge";
    EXPECT_NEAR(s->aimY, 400, 0.01);
    click(s);
    int measured = 0;
    for (int i = 0; i < 200 && s->bullet; i++) {
        // Position and counter are copied before the tick, because the tick moves the bullet and
        // may end its flight.
        const float x = s->bullet->x, y = s->bullet->y, walls = var(s, "#wall");
        s->update();
        // A tick without a bounce covers the whole speed.
        if (walls == 4 && var(s, "#wall") == 4 && s->bullet) {
            EXPECT_NEAR(std::hypot(s->bullet->x - x, s->bullet->y - y), 20, 0.05) << "the same speed";
            measured++;
        }
    }
    // Keeps the speed check from passing without a single measured tick.
    EXPECT_GT(measured, 2);
    EXPECT_EQ(s->bullet, nullptr);
    EXPECT_EQ(var(s, "#wall"), 4) << "left, top, right and left again";
    EXPECT_EQ(var(s, "#hits"), 0);
}

// A choice is its chance, whether its template is present, and whether it is disabled. Given
// chances come first, and what is left of 100 is shared evenly by the present, enabled ones
// without a chance: 60 leaves 40, so 20 each. If one of these is already the next bubble, it gets
// 0 and the other all 40. Chances above 100 in sum are scaled down, 100 of 150 to 66.667. A
// disabled choice takes nothing from the 100.
TEST(BubbleShooterGun, ChanceWeights)
{
    using Choice = VoSceneBubbleShooter::GunChoice;
    const struct {
        const char* what;
        std::vector<Choice> choices;
        int next;
        std::vector<float> weights;
    } cases[] = {
        {"60 and two present others", {{60, true, false}, {0, true, false}, {0, true, false}}, -1, {60, 20, 20}},
        {"the next one is counted", {{60, true, false}, {0, true, false}, {0, true, false}}, 1, {60, 0, 40}},
        {"an absent one is counted", {{0, false, false}, {0, true, false}, {0, true, false}}, -1, {0, 50, 50}},
        {"a sum of 150", {{100, true, false}, {50, true, false}, {0, true, false}}, -1, {66.667f, 33.333f, 0}},
        {"all counted", {{0, false, false}, {0, false, false}}, -1, {0, 0}},
        {"disabled with chance 50", {{50, true, true}, {0, true, false}, {0, true, false}}, -1, {0, 50, 50}},
    };
    for (const auto& c : cases) {
        std::vector<float> w(c.choices.size());
        VoSceneBubbleShooter::chanceWeights(c.choices.data(), static_cast<int>(c.choices.size()), c.next, w.data());
        for (size_t m = 0; m < w.size(); m++)
            EXPECT_NEAR(w[m], c.weights[m], 0.01) << c.what << " template " << m;
    }
    // Draws: the running total passes the roll; none: the first loadable.
    const Choice three[] = {{0, true, true}, {30, true, false}, {70, true, false}};
    // The running totals are 0, 30 and 100, and the total must exceed the roll. So a roll of 0
    // skips the zero weight at index 0, 29 still picks index 1, and 30 moves on to index 2.
    const float weights[] = {0, 30, 70};
    EXPECT_EQ(VoSceneBubbleShooter::pickWeighted(three, weights, 3, 0), 1);
    EXPECT_EQ(VoSceneBubbleShooter::pickWeighted(three, weights, 3, 29), 1);
    EXPECT_EQ(VoSceneBubbleShooter::pickWeighted(three, weights, 3, 30), 2);
    const float none[] = {0, 0, 0};
    EXPECT_EQ(VoSceneBubbleShooter::pickWeighted(three, none, 3, 50), 1) << "the first loadable, not the first";
    const Choice disabled[] = {{0, true, true}, {10, true, true}};
    // With all choices disabled there is nothing to fall back on, and the result is -1 instead of
    // an index.
    EXPECT_EQ(VoSceneBubbleShooter::pickWeighted(disabled, none, 2, 5), -1);
}

TEST_F(BubbleShooterPlay, ABurstCutsOffWhatHungFromIt)
{
    // Greens at (1, 1) and (0, 2); the bullet lands at (2, 2) beside them.
    // The red at (1, 2) hangs only from them; the blue at (2, 1) too, but it
    // is "nodrop".
    ShooterSetup setup = level("1|31|1|2|30|1|2|31|0|1|32|2|", " set $bubble_02.nodrop 1\n");
    VoSceneBubbleShooter* s = ready(setup);
    ASSERT_EQ(s->board.count, 4);
    click(s);
    fly(s);
    EXPECT_EQ(var(s, "#hits"), 1);
    EXPECT_EQ(var(s, "#drop"), 1);
    EXPECT_EQ(var(s, "#drop_t"), 0) << "the red falls";
    // Only the blue is left: the bullet and two greens burst, and the red has moved to the falling
    // list.
    ASSERT_EQ(s->board.count, 1);
    EXPECT_EQ(s->board[0]->type, 2) << "the nodrop blue stays";
    EXPECT_EQ(s->fieldAt(2, 1)->bubble, s->board[0]);
    // "#drop" counts at the start of a fall and "#droped" at its end, so the second needs these
    // ticks.
    ticks(s, 40);
    EXPECT_EQ(var(s, "#droped"), 1);
    EXPECT_EQ(s->falling.count, 0);
}

TEST_F(BubbleShooterPlay, ABombTakesWhatLiesNearNearestFirst)
{
    // Green is a bomb of 1.5 (reach 1.6 d = 64); it lands at (2, 2), (320,
    // 139.3). Within reach: the blues at (1, 1) and (2, 3) and the red "god"
    // at (1, 2); beyond: the blues at (0, 2) and (0, 0).
    ShooterSetup setup = level("1|31|2|2|31|0|3|32|2|2|30|2|0|30|2|",
                               " set $bubble_01.bomb 1.5\n set $bubble_00.god 1\n");
    // Centre distances from (320, 139.3): the blues at (1, 1) and (2, 3) and the god at (1, 2) are
    // 40 away, within 64. Field (0, 2) is 69.3 away and (0, 0) about 106.
    VoSceneBubbleShooter* s = ready(setup);
    ASSERT_EQ(s->board.count, 5);
    click(s);
    fly(s);
    ASSERT_EQ(s->removal.count, 3) << "the bomb itself and two blues";
    for (int i = 1; i < s->removal.count; i++)
        EXPECT_LE(s->removal[i - 1]->distance, s->removal[i]->distance);
    // The bomb is at distance 0 from itself, so it leads the sorted list.
    EXPECT_EQ(s->removal[0]->type, 1);
    EXPECT_EQ(s->busy, 3);
    EXPECT_NE(s->fieldAt(1, 2)->bubble, nullptr) << "the god bubble stays";
    EXPECT_NE(s->fieldAt(0, 2)->bubble, nullptr);
    EXPECT_NE(s->fieldAt(0, 0)->bubble, nullptr);
    EXPECT_EQ(s->board.count, 3);
}

TEST_F(BubbleShooterPlay, ACannonballClearsItsPathAndLeavesThroughAWall)
{
    // Aimed at (220, 400) it reaches the left wall at y 422; on its way the
    // blue at (11, 0) and the red "god" at (10, 0) (kept "nodrop").
    ShooterSetup setup = level("0|41|2|0|40|0|", " set $bubble_01.cannonball 1\n set $bubble_00.god 1\n"
                                                 " set $bubble_00.nodrop 1\n");
    // Neither bubble is connected to the top. Without "nodrop" the god could fall as a cut-off
    // bubble, and the test could not tell that from being shot away.
    VoSceneBubbleShooter* s = ready(setup);
    ASSERT_EQ(s->board.count, 2);
    pointAt(220, 400);
    // This tick turns the gun to the new pointer before the click's own tick.
    s->update();
    click(s);
    EXPECT_TRUE(s->cannonball);
    fly(s);
    EXPECT_EQ(var(s, "#wall"), 0) << "it leaves, no bounce";
    ASSERT_EQ(s->board.count, 1);
    EXPECT_EQ(s->board[0]->type, 0) << "the god bubble is left";
    ASSERT_EQ(s->removal.count, 2) << "the blue and the cannonball";
    EXPECT_EQ(s->busy, 2);
    EXPECT_TRUE(s->places[0]->visible) << "the gun loaded";
}

TEST_F(BubbleShooterPlay, NewRowsAfterFiveShotsAndForTheMinimum)
{
    openWindow();
    if (HasFatalFailure())
        return;
    // The red in column 4 is 90 to the side of the bullet's path, so each of the five shots misses
    // it, bounces off the top and leaves through the bottom. The board is still unchanged when the
    // new row comes in.
    VoSceneBubbleShooter* s = ready(level("4|30|0|"));
    for (int shot = 0; shot < 5; shot++) {
        click(s);
        fly(s);
    }
    EXPECT_EQ(var(s, "#rows"), 1);
    ASSERT_NE(s->fieldAt(1, 4)->bubble, nullptr) << "row 0's bubble one row lower";
    drawGame(s);
    // Pushing the board down swaps which rows are shifted: the old row 0 is now row 1 but keeps
    // its x, so column 4 is still at 400. The new row 0 has its column 4 at 420.
    EXPECT_TRUE(near(game(400, 105), kRed));
    // The new row is shifted; its pattern row wrapped to the level's last.
    EXPECT_TRUE(near(game(428, 70), kRed));
    EXPECT_FALSE(isBubble(game(380, 70)));

    // Rows come in until row 3 holds a bubble.
    VoSceneBubbleShooter* m = ready(level("0|30|0|0|29|2|0|28|2|0|27|2|", " set #_minimum_rows 3\n"));
    // Three rows enter without a shot, level rows 29, 28 and 27, which moves the red of row 30
    // from board row 0 to row 3.
    ticks(m, 5);
    EXPECT_EQ(var(m, "#rows"), 3);
    ASSERT_NE(m->fieldAt(3, 0)->bubble, nullptr);
    EXPECT_EQ(m->fieldAt(3, 0)->bubble->type, 0);
}

TEST_F(BubbleShooterPlay, ANewRowDropsWhatStandsInTheBottomRow)
{
    std::string triples;
    // Rows 30 to 43 fill the 14 board rows, and row 29 waits above as the next to come in. Shifted
    // rows have eight fields, so their ninth triple finds no place: 9 * 14 - 7 = 119 bubbles.
    for (int row = 29; row < 44; row++)
        for (int column = 0; column < 9; column++)
            triples += std::to_string(column) + "|" + std::to_string(row) + "|2|";
    ShooterSetup setup = level(triples, " set #_new_bubbles_after 0\n");
    setup.script = "fun more {\n call &e_new_row\n}\n";
    VoSceneBubbleShooter* s = ready(setup);
    const int before = s->board.count;
    ASSERT_EQ(before, 9 * 14 - 7);
    // Calling the event from a script function brings in exactly one row without a shot, whose
    // bullet could alter the counts.
    s->script->findFunction("more")->call(true, nullptr);
    EXPECT_EQ(var(s, "#rows"), 1);
    EXPECT_EQ(var(s, "#drop"), 8) << "the shifted bottom row's eight bubbles";
    int held = 0;
    for (VoSceneBubbleShooter::Field* f : s->fields) {
        if (!f->bubble)
            continue;
        held++;
        // Field and bubble point at each other, so a push has to move both links together.
        EXPECT_EQ(f->bubble->field, f);
        EXPECT_NE(f->row, 14);
    }
    EXPECT_EQ(held, s->board.count) << "every board bubble has its field";
    EXPECT_EQ(s->board.count, before - 8 + 8) << "the new, shifted row holds eight";
    // A falling bubble must have let go of its field, which may hold another bubble by now.
    for (VoSceneBubbleShooter::Figure* b : s->falling)
        EXPECT_EQ(b->field, nullptr);
    ticks(s, 40);
    EXPECT_EQ(var(s, "#droped"), 8);
}

TEST_F(BubbleShooterPlay, TheSecondaryPressExchangesThePlaces)
{
    openWindow();
    if (HasFatalFailure())
        return;
    VoSceneBubbleShooter* s = ready(level("", " set $bubble_00.gunshot_disable 0\n"));
    // With two colours loadable the gun's draw is not fixed, so both places are set by hand. The
    // pictures are set separately from the current and next indices, and both must agree for the
    // pixel checks.
    s->current = 0;
    s->next = 1;
    s->placeImages.setElementImageFrom(s->places[0], s->templates[0]);
    s->placeImages.setElementImageFrom(s->places[1], s->templates[1]);
    drawGame(s);
    EXPECT_TRUE(near(game(310, 500), kRed));
    EXPECT_TRUE(near(game(360, 530), kGreen));
    // As with click(), the press lasts one tick; a second tick with it still set could exchange
    // the places back.
    engine->buttonPressed[1] = 1;
    s->update();
    engine->buttonPressed[1] = 0;
    EXPECT_EQ(var(s, "#changes"), 1);
    EXPECT_EQ(s->current, 1);
    drawGame(s);
    EXPECT_TRUE(near(game(310, 500), kGreen));
    EXPECT_TRUE(near(game(360, 530), kRed));
    click(s);
    ASSERT_NE(s->bullet, nullptr);
    engine->buttonPressed[1] = 1;
    s->update();
    engine->buttonPressed[1] = 0;
    EXPECT_EQ(var(s, "#changes"), 1) << "nothing while a bullet flies";
}

TEST_F(BubbleShooterPlay, AStuckBulletIsGivenUpAfter500Ticks)
{
    VoSceneBubbleShooter* s = ready(level("", " set #_bullet_speed 0.5\n"));
    click(s);
    ASSERT_NE(s->bullet, nullptr);
    const float y = s->bullet->y;
    // Read after the shot, so the later difference of 1 is the reload alone.
    const float added = var(s, "#added");
    // The click's own tick and these 499 make 500, with the bullet still there; the next three
    // ticks must end it.
    ticks(s, 499);
    ASSERT_NE(s->bullet, nullptr);
    EXPECT_EQ(s->bullet->y, y) << "below 1 it does not move";
    ticks(s, 3);
    EXPECT_EQ(s->bullet, nullptr);
    EXPECT_EQ(var(s, "#added"), added + 1) << "the gun loaded";
    EXPECT_TRUE(s->places[0]->visible);
}

TEST_F(BubbleShooterPlay, ThirtyShotsWithBombsCannonballsAndALoss)
{
    openWindow();
    if (HasFatalFailure())
        return;
    ShooterSetup setup = level("0|30|0|1|30|1|2|30|2|3|30|0|4|30|1|5|30|2|6|30|0|7|30|1|8|30|2|"
                               "0|31|1|1|31|2|2|31|0|3|31|1|4|31|2|5|31|0|6|31|1|7|31|2|",
                               " set $bubble_00.gunshot_disable 0\n set $bubble_02.gunshot_disable 0\n"
                               " set $bubble_01.bomb 1.5\n set $bubble_02.cannonball 1\n");
    VoSceneBubbleShooter* s = ready(setup);
    const float aims[] = {230, 260, 300, 340, 380, 420, 470, 520, 570, 250};
    for (int shot = 0; shot < 30; shot++) {
        if (shot == 15)
            s->script->findFunction("bubbleshooter_effect_reset")->call(true, nullptr);
        // A click counts only with a configured board, no removal running and a bubble in the gun,
        // so each shot waits for all three, but for 400 ticks at most so that a hang cannot block
        // the run.
        for (int i = 0; i < 400 && (!s->configured || s->busy > 0 || !s->places[0]->visible); i++)
            s->update();
        pointAt(aims[shot % 10], 250);
        s->update();
        click(s);
        // The limit is above the 500 ticks after which a stuck bullet is given up, so even such a
        // bullet is gone before the next shot.
        fly(s, 600);
    }
    EXPECT_GE(var(s, "#fired"), 25);
    EXPECT_EQ(var(s, "#resets"), 1);
    // A fresh board shows whether the template pictures outlived all the bubbles that were made
    // from them and removed.
    s->script->findFunction("bubbleshooter_reset")->call(true, nullptr);
    ticks(s, 1);
    ASSERT_TRUE(s->configured);
    drawGame(s);
    const Rgba row0[3] = {kRed, kGreen, kBlue};
    for (int c = 0; c < 3; c++)
        EXPECT_TRUE(near(game(240 + 40 * c, 70), row0[c])) << "template " << c << " still draws";
}

TEST_F(BubbleShooterPlay, OnAFullBoardTheBulletIsGivenUpAtTheTop)
{
    // Every field taken: no hit finds a free field, so the bullet passes up
    // to the sticky top, where there is no place either.
    std::string triples;
    for (int row = 30; row < 44; row++)
        for (int column = 0; column < 9; column++)
            triples += std::to_string(column) + "|" + std::to_string(row) + "|2|";
    // No new row may come in after the shot: it would drop the bottom row and change the count
    // checked at the end.
    VoSceneBubbleShooter* s = ready(level(triples, " set #_sticky_ceiling 1\n set #_new_bubbles_after 0\n"));
    ASSERT_EQ(s->board.count, 9 * 14 - 7);
    click(s);
    fly(s);
    EXPECT_EQ(s->bullet, nullptr);
    ASSERT_EQ(s->removal.count, 1) << "given up as an old bullet is";
    EXPECT_EQ(s->removal[0]->type, 1);
    EXPECT_EQ(s->busy, 1);
    EXPECT_TRUE(s->places[0]->visible) << "the gun loaded";
    EXPECT_EQ(s->board.count, 9 * 14 - 7);
}

TEST_F(BubbleShooterPlay, ALossWithABulletInFlightStillCompletes)
{
    VoSceneBubbleShooter* s = ready(level("1|30|1|"));
    // At 1 a tick the bullet is still far below the green when the loss is called.
    s->script->findVariable("#_bullet_speed")->value->setNumber(1);
    click(s);
    ASSERT_NE(s->bullet, nullptr);
    s->script->findFunction("bubbleshooter_effect_reset")->call(true, nullptr);
    EXPECT_EQ(s->bullet, nullptr) << "given up with the board";
    for (int i = 0; i < 400 && var(s, "#resets") == 0; i++)
        s->update();
    EXPECT_EQ(var(s, "#resets"), 1);
    EXPECT_EQ(var(s, "#del"), 0) << "bubbles given up by a loss raise no onDestroyed";
}

TEST_F(BubbleShooterPlay, AHugeGroupIsWalkedWithoutRecursion)
{
    // Bubbles 2 wide: 180 x 288 fields, all one kind, all in one group.
    ShooterSetup setup = level("");
    setup.extraRecords = picture("speck", "green.png", -100, -100, 2, 2, 1);
    setup.templates = "$speck $bubble_01";
    VoSceneBubbleShooter* s = ready(setup);
    // 360 / 2 gives 180 columns. With 288 rows, half of them shifted and one field shorter, that
    // is 180 * 288 - 144 = 51696 fields.
    ASSERT_GT(s->fields.count, 50000);
    for (VoSceneBubbleShooter::Field* f : s->fields)
        s->placeBubble(0, f);
    // Taken before the rule runs, because the rule empties the board. A walk that called itself
    // for each bubble could go over 50000 calls deep here and exhaust the stack.
    const int all = s->board.count;
    s->groupRule(s->board[all - 1]);
    EXPECT_EQ(s->removal.count, all);
    EXPECT_EQ(s->board.count, 0);
    EXPECT_EQ(s->busy, all);
}

}  // namespace
