// The bubble shooter's board: level lines read from the scene's script (and
// the malformed ones refused whole), the grid and the set-up seen in frame
// grabs, the variables' defaults, the configuration's silent and told
// stops, the losing sequence and resets, and the place locks under
// run-time loading.

#include "BubbleShooterTest.h"

#include "VoSceneImage.h"
#include "VoTexture.h"

#include <cstring>

using namespace vo_scene_test;

namespace {

// True within 4 of pure red, green or blue. The white table, places and burst do not count, so a
// false result means that no bubble covers the probed pixel.
bool isBubble(Rgba c)
{
    const Rgba colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (const Rgba& k : colours)
        if (vo_test::near(c, k, 4))
            return true;
    return false;
}

// Checks the contract of parseLevelLine: a good line yields a new Level that the caller deletes,
// while a bad one yields false and a null level, with nothing kept from the part read before the
// fault.
TEST(BubbleShooterLevels, LinesAreReadOrRefusedWhole)
{
    using Level = VoSceneBubbleShooter::Level;
    int index = -1;
    Level* level = nullptr;
    const char* error = nullptr;
    // Index 3, width 9 and height 30 give 9 * 30 = 270 cells. The triples put 1 at (0, 20) and 2
    // at (1, 20); cells not named, such as (2, 20), stay 255.
    ASSERT_TRUE(VoSceneBubbleShooter::parseLevelLine("3|9|30|0|20|1|1|20|2|\n", &index, &level, &error));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(level->width, 9);
    EXPECT_EQ(level->height, 30);
    EXPECT_EQ(level->size, 270);
    EXPECT_EQ(level->firstRow, 20);
    EXPECT_EQ(level->lastRow, 20);
    EXPECT_EQ(level->at(0, 20), 1);
    EXPECT_EQ(level->at(1, 20), 2);
    EXPECT_EQ(level->at(2, 20), 255);
    delete level;

    // Reading stops at the line end, here with a carriage return, so "next" is not taken for
    // trailing text. With no triples firstRow is 6 and lastRow 0, and first above last marks an
    // empty level.
    ASSERT_TRUE(VoSceneBubbleShooter::parseLevelLine("7|4|6|\r\nnext", &index, &level, &error));
    EXPECT_EQ(level->firstRow, 6) << "no triples: first row = height";
    EXPECT_EQ(level->lastRow, 0);
    for (int i = 0; i < level->size; i++)
        EXPECT_EQ(level->cells[i], 255);
    delete level;

    // The entries sit close to the limits: column 9 of width 9 and row 30 of height 30 are the
    // first ones outside, and 128 and 254 are both ends of the refused range, with 255 still
    // allowed as empty.
    const char* refused[] = {
        "100|9|30|",          // index past 99
        "3|9|30",             // a number without its "|"
        "3|9|3x|",            // other than digits
        "3||30|",             // no digits
        "3|0|30|",            // width 0
        "3|9|1001|",          // height past 1,000
        "3|99999999999|9|",   // huge width
        "3|9|30|0|20|128|",   // value from 128 to 254
        "3|9|30|0|20|254|",
        "3|9|30|9|20|1|",     // column outside
        "3|9|30|0|30|1|",     // row outside
        "3|9|30|0|20|",       // half a triple
        "3|9|30|0|20|1| 4",   // trailing text
    };
    for (const char* line : refused) {
        // A non-null dummy, so the null check below proves that the parser cleared the pointer
        // itself. It is never dereferenced.
        level = reinterpret_cast<Level*>(1);
        EXPECT_FALSE(VoSceneBubbleShooter::parseLevelLine(line, &index, &level, &error)) << line;
        EXPECT_EQ(level, nullptr) << line;
    }
}

class BubbleShooterBoard : public BubbleShooterTest {};

// The table spans x 220 to 580 and starts at y 50, so column c of an unshifted row is centred at
// 240 + 40c: columns 1 to 4 are at 280, 320, 360 and 400. Row 30 of this level is the board's top
// row, centred at y 70.
TEST_F(BubbleShooterBoard, TheLevelIsSetUpOnTheGrid)
{
    openWindow();
    if (HasFatalFailure())
        return;
    VoSceneBubbleShooter* s = shooter();
    ticks(s, 3);
    ASSERT_TRUE(s->configured);
    // 360 / 40 gives 9 columns. Rows packed 40 * 0.866 = 34.64 apart leave room for 13 more below
    // the first, as (500 - 40) / 34.64 is 13.3, which makes 14.
    EXPECT_EQ(s->columns, 9);
    EXPECT_EQ(s->rows, 14);
    EXPECT_EQ(s->board.count, 2);
    drawGame(s);
    EXPECT_TRUE(near(game(280, 70), kGreen));
    EXPECT_TRUE(near(game(320, 70), kGreen));
    EXPECT_FALSE(isBubble(game(240, 70)));
    EXPECT_FALSE(isBubble(game(360, 70))) << "value 7 names no template";
    EXPECT_FALSE(isBubble(game(400, 70))) << "255 is empty";
    EXPECT_TRUE(near(game(310, 500), kGreen)) << "only green may be loaded";
    EXPECT_TRUE(near(game(360, 530), kGreen));

    ShooterSetup outside;
    // Row 31 is the board's second row, shifted right by half a bubble. Column 8 would be centred
    // at 240 + 320 + 20 = 580, on the table's right edge, with half of it outside.
    outside.levels = ";###0|9|45|8|31|1|\n";
    VoSceneBubbleShooter* o = shooter(outside);
    ticks(o, 3);
    ASSERT_TRUE(o->configured);
    EXPECT_EQ(o->board.count, 0) << "the last field of a shifted row holds nothing";
    drawGame(o);
    EXPECT_FALSE(isBubble(game(580, 105)));
}

// Width 380 is exactly 9 * 40 + 20, enough for a shifted row of nine, yet the last field of such a
// row still counts as outside. The test pins this down: 9 usable fields in row 0 and 8 in row 1.
TEST_F(BubbleShooterBoard, ATableNineAndAHalfDiametersWide)
{
    ShooterSetup setup;
    setup.extraRecords = picture("narrow", "white.png", 400, 300, 380, 500, 10);
    setup.init = " set #_table $narrow\n";
    VoSceneBubbleShooter* s = shooter(setup);
    ticks(s, 3);
    ASSERT_TRUE(s->configured);
    EXPECT_EQ(s->columns, 9);
    int usable[2] = {0, 0};
    for (VoSceneBubbleShooter::Field* f : s->fields)
        if (f->row < 2 && !f->outside)
            usable[f->row]++;
    EXPECT_EQ(usable[0], 9);
    EXPECT_EQ(usable[1], 8);
}

TEST_F(BubbleShooterBoard, ShortOrMissingLevelsGiveAnEmptyBoard)
{
    // Every case still configures, but with no bubbles. A level that is too short or malformed is
    // reported; an empty slot 0 or a level narrower than the 9 columns is passed over without a
    // word.
    const struct {
        const char* levels;
        const char* message;  // null: silent
    } cases[] = {
        {";###0|9|39|0|30|1|\n", "BubbleShooter: level 0 has fewer than 40 rows"},  // 26 + 14 > 39
        {";###1|9|45|0|30|1|\n", nullptr},                                            // slot 0 empty
        {";###0|8|45|0|30|1|\n", nullptr},                                            // narrower than the board
        {";###0|9|45|0|30|200|\n", "BubbleShooter: level 0 rejected: a value from 128 to 254"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the counts below belong to one scene.
        messages.clear();
        ShooterSetup setup;
        setup.levels = c.levels;
        VoSceneBubbleShooter* s = shooter(setup);
        ticks(s, 5);
        ASSERT_TRUE(s->configured) << c.levels;
        EXPECT_EQ(s->board.count, 0) << c.levels;
        int said = 0;
        // rfind with position 0 matches at the start only, so this counts the shooter's own
        // messages and ignores others in the log. Together with the check on the text, it proves
        // that the expected message came once in five ticks and no second one with it.
        for (const std::string& m : messages)
            said += m.rfind("BubbleShooter", 0) == 0 ? 1 : 0;
        EXPECT_EQ(said, c.message ? 1 : 0) << c.levels;
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.levels;
        }
    }
}

// A 0 set by init is kept at first, but a reset replaces zeros with the defaults: the bullet speed
// goes from 0 to 20 and "#_new_bubbles_after" from 0 back to 5, while the drop speed of 7
// survives.
TEST_F(BubbleShooterBoard, VariablesKeepAnInitsValueUntilTheNextReset)
{
    ShooterSetup setup;
    setup.init = " set #_bullet_speed 0\n set #_drop_speed 7\n";
    setup.script = "fun again {\n call &bubbleshooter_reset\n}\n";
    VoSceneBubbleShooter* s = shooter(setup);
    ticks(s, 5);
    EXPECT_EQ(var(s, "#_bullet_speed"), 0);
    EXPECT_EQ(var(s, "#_drop_speed"), 7);
    EXPECT_EQ(var(s, "#_new_bubbles_after"), 5);
    s->script->findVariable("#_new_bubbles_after")->value->setNumber(0);
    // The reset happens inside this call: "#resets" and configured have changed before another
    // tick runs, and the next tick configures the board again.
    s->script->findFunction("again")->call(true, nullptr);
    EXPECT_EQ(var(s, "#resets"), 1);
    EXPECT_FALSE(s->configured);
    EXPECT_EQ(var(s, "#_bullet_speed"), 20);
    EXPECT_EQ(var(s, "#_drop_speed"), 7);
    EXPECT_EQ(var(s, "#_new_bubbles_after"), 5);
    ticks(s, 1);
    EXPECT_TRUE(s->configured) << "configured again, the levels read again";
    EXPECT_EQ(s->board.count, 2);
}

TEST_F(BubbleShooterBoard, ConfigurationStopsSilentlyOrTellsOnce)
{
    openWindow();
    if (HasFatalFailure())
        return;
    ShooterSetup noPlace;
    noPlace.secondPlace = false;
    VoSceneBubbleShooter* s = shooter(noPlace);
    // Many ticks, because configuration is tried again and must neither succeed nor log anything
    // on a later try.
    ticks(s, 50);
    EXPECT_FALSE(s->configured);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    drawGame(s);
    EXPECT_FALSE(isBubble(game(280, 70)));

    ShooterSetup none;
    // Red and blue are already disabled, so this takes the last template away from the gun. The
    // board is still set up, current is -1 and the first place is hidden.
    none.loadable = false;
    s = shooter(none);
    ticks(s, 10);
    ASSERT_TRUE(s->configured) << "no loadable template: configured all the same";
    EXPECT_EQ(s->current, -1);
    EXPECT_FALSE(s->places[0]->visible) << "the gun is empty";
    EXPECT_EQ(logged("BubbleShooter: no template can be loaded into the gun"), 1);

    messages.clear();
    ShooterSetup tiny;
    // The first template sets the diameter. Put at the head of the list, this 0.5 wide dot stops
    // the configuration, and 30 ticks must still log the reason once.
    tiny.extraRecords = picture("dot", "red.png", -100, -100, 0.5f, 0.5f, 1);
    tiny.templates = "$dot $bubble_01";
    s = shooter(tiny);
    ticks(s, 30);
    EXPECT_FALSE(s->configured);
    EXPECT_EQ(logged("BubbleShooter: the first template's diameter 0.5 is below 1"), 1);
}

TEST_F(BubbleShooterBoard, ALostGameResetsAndDrawsTheLevelAgain)
{
    openWindow();
    if (HasFatalFailure())
        return;
    ShooterSetup setup;
    setup.placeY = 200;
    setup.gunY = 230;  // the line at 430: fields from row 11 on
    // Row 42 lies 12 rows below row 30, so it becomes board row 12, already past the losing line.
    // The bubble in row 30 is there to be probed after the reset.
    setup.levels = ";###0|9|45|0|42|1|1|30|1|\n";
    setup.extraRecords = picture("burst", "white.png", -100, -100, 20, 20, 1);
    setup.init = " set #_destroying_element $burst\n";
    VoSceneBubbleShooter* s = shooter(setup);
    ticks(s, 2);
    ASSERT_TRUE(s->configured);
    // Fields are numbered row by row, 9 to a row, so row 11 begins at 99. The bubble at column 0
    // of row 12 is field 108 and loses the game.
    EXPECT_EQ(s->dangerField, 11 * 9);
    EXPECT_EQ(var(s, "#starts"), 1) << "lost on the first tick";
    const int startedAt = s->tick;
    // The limit of 400 ends the test if no reset comes; the losing sequence should take about 200
    // ticks, as checked below.
    for (int i = 0; i < 400 && var(s, "#resets") == 0; i++)
        s->update();
    EXPECT_EQ(var(s, "#starts"), 1);
    EXPECT_EQ(var(s, "#resets"), 1);
    EXPECT_NEAR(s->tick - startedAt, 200, 1);
    // One tick both configures the board and loses again, which is why "#starts" reads 2 at the
    // end.
    ticks(s, 1);
    ASSERT_TRUE(s->configured) << "configured again";
    drawGame(s);
    // Beside the burst each given-up bubble carries over its centre.
    EXPECT_TRUE(near(game(294, 70), kGreen)) << "the level is drawn again";
    // Board row 12 is centred near 70 + 12 * 34.64 = 485.7 and column 0 at x 240. The probe at 254
    // is past the burst, which ends at 250, and inside the bubble, which ends at 260.
    EXPECT_TRUE(near(game(254, 485), kGreen)) << "and is lost again at once";
    EXPECT_TRUE(near(game(280, 70), kWhite)) << "the burst";
    EXPECT_EQ(var(s, "#starts"), 2);
}

TEST_F(BubbleShooterBoard, EffectResetLosesAtOnceAndTheBoardContentStaysOne)
{
    openWindow();
    if (HasFatalFailure())
        return;
    ShooterSetup setup;
    setup.extraRecords = picture("burst", "white.png", -100, -100, 20, 20, 1);
    setup.init = " set #_destroying_element $burst\n";
    VoSceneBubbleShooter* s = shooter(setup);
    ticks(s, 2);
    ASSERT_TRUE(s->configured);
    // Taken after the first configuration and compared after three resets, so a reset that built
    // another board content would show up as a different pointer.
    VoRenderable* boardContent = s->render->content;
    for (int round = 0; round < 3; round++) {
        // The script function starts the losing sequence within the call: both bubbles have left
        // board for removal before any tick, each with one burst as its child.
        s->script->findFunction("bubbleshooter_effect_reset")->call(true, nullptr);
        EXPECT_EQ(s->board.count, 0);
        EXPECT_EQ(s->removal.count, 2);
        EXPECT_EQ(s->busy, 3);
        EXPECT_EQ(s->removal[0]->children.count, 1) << "the burst over the bubble";
        // Runs until the reset clears configured; the single tick after the loop sets the board up
        // for the next round.
        for (int i = 0; i < 400 && s->configured; i++)
            s->update();
        ticks(s, 1);
        ASSERT_TRUE(s->configured);
    }
    EXPECT_EQ(var(s, "#starts"), 3);
    EXPECT_EQ(var(s, "#resets"), 3);
    EXPECT_EQ(s->render->content, boardContent) << "one board content for the scene";
    drawGame(s);
    EXPECT_TRUE(near(game(280, 70), kGreen)) << "bubbles still draw after the resets";
}

TEST_F(BubbleShooterBoard, EachPlaceHoldsOneLockUnderRuntimeLoading)
{
    ShooterSetup setup;
    setup.init = " set #runtime_loading 1\n";
    setup.script = "fun again {\n call &bubbleshooter_reset\n}\n";
    VoSceneBubbleShooter* s = shooter(setup);
    // Green is the one loadable template, so this texture is the one the places show after each
    // configuration.
    VoTexture* green = static_cast<VoSceneImage*>(s->findElement("bubble_01")->content)->texture;
    ASSERT_NE(green, nullptr);
    ticks(s, 3);
    ASSERT_TRUE(s->configured);
    // The baseline is read after the first configuration, when the places already hold their
    // locks.
    const int16_t once = green->referenceCount;
    for (int i = 0; i < 5; i++) {
        s->script->findFunction("again")->call(true, nullptr);
        ticks(s, 1);
        ASSERT_TRUE(s->configured);
    }
    // If a place took a new lock without giving up its old one, the count would climb with each of
    // the five rounds.
    EXPECT_EQ(green->referenceCount, once) << "each configuration shows the places again";
}

}  // namespace
