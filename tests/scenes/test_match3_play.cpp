// Match-3 play on small boards written as text (one letter a figure, "."
// empty) in the 64 x 48 frame: board 36 x 36 at (32, 24), so a 3 x 3 board
// has cells 12 wide centred at (20 + 12c, 12 + 12r). Swaps by the live
// pointer and button, matches, falls, hints, the tutorial, the effects one
// by one, and scripts that reset the board from its own events.

#include "SceneTest.h"

#include "KInput.h"
#include "VoScenesMatch3.h"
#include "VoScenesMatch3Effects.h"
#include "VoScriptCommandTable.h"
#include "VoScriptObject.h"

#include <cmath>
#include <sstream>

using namespace vo_scene_test;

namespace {

using M3 = VoScenesMatch3;

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};

// The figure types, by letter: colour, flags, picture.
const struct {
    char letter;
    int colour;
    unsigned flags;
    const char* picture;
} kTypes[] = {
    {'R', 1, 0, "$red"},    {'G', 2, 0, "$green"},     {'B', 3, 0, "$blue"},   {'Y', 4, 0, "$yellow"},
    {'X', 9, 1, "$white"},  // fixed
    {'N', 1, 0x100, "$white"},  // not selectable (red's colour)
    {'S', 2, 16, "$white"},  // green's special
};
// configuration() reads one digit of Layout::chances for each type, so a new row in the table
// needs a longer default string there and in every test that sets its own.
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Gives -1 for a letter outside the table. The dot depends on it, since figure -1 in the
// configuration means an empty cell.
int typeOf(char letter)
{
    for (int t = 0; t < kTypeCount; t++)
        if (kTypes[t].letter == letter)
            return t;
    return -1;
}

// When kinds is not empty it needs a digit for every cell of rows, and chances needs one for every
// type, because configuration() indexes both without checking lengths.
struct Layout {
    std::vector<std::string> rows;
    std::vector<std::string> kinds;  // digits: cell kind flags; empty = all 0
    std::string chances = "0000000";  // drop chance of each type, one digit each
    std::string extra;                // more configuration lines
    std::string script;               // more script text after the configuration
};

// Every scene here gets the same table of types, so a figure's typeIndex can be looked up in
// kTypes directly. The tests run the board by update() and draw only where they compare pixels.
class Match3PlayTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        writeSolidPng("data/s/grey.png", 8, 8, {128, 128, 128, 255});
        writeSolidPng("data/s/red.png", 8, 8, kRed);
        writeSolidPng("data/s/green.png", 8, 8, kGreen);
        writeSolidPng("data/s/blue.png", 8, 8, kBlue);
        writeSolidPng("data/s/yellow.png", 8, 8, kYellow);
        writeSolidPng("data/s/white.png", 8, 8, {255, 255, 255, 255});
        KInput::setButton(0, false);
        KInput::setMousePosition(-100, -100);
    }
    void TearDown() override
    {
        KInput::setButton(0, false);
        SceneTest::TearDown();
    }

    // Builds the script a scene starts from: the init block with the board, then functions that
    // count the board's events in #n_ variables. onClick and hint are written every time, so a
    // layout's script must not define them; the other events step aside for a version in the
    // script.
    static std::string configuration(const Layout& l)
    {
        const int rows = static_cast<int>(l.rows.size());
        const int cols = static_cast<int>(l.rows[0].size());
        std::ostringstream o;
        o << "init {\n set *m.table $board\n set *m.cols " << cols << "\n set *m.rows " << rows
          << "\n set *m.hintTime 0\n";
        for (int t = 0; t < kTypeCount; t++) {
            o << " set *f" << t << ".background " << kTypes[t].picture << "\n set *f" << t << ".foreground 0\n";
            o << " set *f" << t << ".color " << kTypes[t].colour << "\n set *f" << t << ".type " << kTypes[t].flags
              << "\n set *f" << t << ".drop_chance " << l.chances[t] << "\n set *m.figures[" << t << "] *f" << t
              << "\n";
        }
        for (int i = 0; i < cols * rows; i++) {
            const int type = typeOf(l.rows[i / cols][i % cols]);
            // The digit is used as the flag value itself. In the tests below 1 makes a cell a
            // generator, 2 closes it and 4 locks it.
            const int kind = l.kinds.empty() ? 0 : l.kinds[i / cols][i % cols] - '0';
            o << " set *c" << i << ".figure " << type << "\n set *c" << i << ".bottom 0\n set *c" << i
              << ".top 0\n set *c" << i << ".type " << kind << "\n set *m.fields[" << i << "] *c" << i << "\n";
        }
        o << l.extra << " set *m.created 1\n set #mg_match3Properties *m\n}\n";
        // Every event counts its calls; onClick and onDestroyed keep their
        // parameters.
        for (const char* e : {"onDroped", "onSelected", "onMove", "onStartDestroying", "onResetFigures"})
            if (l.script.find(std::string("fun ") + e + " ") == std::string::npos)
                o << "fun " << e << " {\n add #n_" << e << " 1\n}\n";
        o << "fun onClick %fl %ty %x %y %c %r {\n add #n_onClick 1\n set #click_c %c\n set #click_r %r\n}\n";
        if (l.script.find("fun onDestroyed ") == std::string::npos)
            o << "fun onDestroyed %fl %ty %x %y {\n add #n_onDestroyed 1\n set #last_type %ty\n}\n";
        // Puts the answer into three variables the tests can read: whether a move was found, and
        // where on the screen it is.
        o << "fun hint {\n call &match3_hintPosition #found #hx #hy\n}\n";
        o << l.script;
        return o.str();
    }

    // Loads the pictures, binds their $ names, then parses and runs the configuration that refers
    // to them; the update at the end creates the board. Resources are not opened here, so a test
    // that compares pixels calls openResources() itself.
    M3* scene(const Layout& l)
    {
        std::string file = picture("board", "grey.png", 32, 24, 36, 36, 10);
        const int rows = static_cast<int>(l.rows.size());
        // The longer side sets the cell size, so a board of five rows and three columns gets cells
        // of 36 / 5 = 7.2.
        const float cell = 36.0f / static_cast<float>(std::max<int>(rows, static_cast<int>(l.rows[0].size())));
        for (const char* name : {"red", "green", "blue", "yellow", "white"})
            file += picture(name, std::string(name) + ".png", -50, -50, cell, cell);
        writeFile("data/s/m3.scene", file);
        M3* s = new M3(content);
        s->setName(("match3_play_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("m3");
        content->addScene(s);
        s->load();
        s->init();
        for (const char* name : {"board", "red", "green", "blue", "yellow", "white"}) {
            std::string variable = std::string("$") + name;
            s->script->findVariable(variable.c_str(), &s->findElement(name)->selfValue);
        }
        const std::string text = configuration(l);
        s->script->parseText(text.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        s->update();
        EXPECT_TRUE(s->created);
        return s;
    }

    // An event that never fired has no number in its counter yet and reads as 0.
    float count(M3* s, const char* event)
    {
        NValue* v = s->script->findVariable((std::string("#n_") + event).c_str())->value;
        return v && v->isNumber() ? v->number : 0;
    }
    // Gives -999 when no number was set, which keeps an unset variable apart from a real 0, a
    // value several tests expect.
    float variable(M3* s, const char* name)
    {
        NValue* v = s->script->findVariable(name)->value;
        return v && v->isNumber() ? v->number : -999;
    }

    static void ticks(M3* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->update();
    }

    // The board as text: each cell's figure letter, "." for empty.
    static std::vector<std::string> text(M3* s)
    {
        std::vector<std::string> out(s->rows, std::string(s->columns, '.'));
        for (int i = 0; i < s->cellCount; i++) {
            const M3::Cell& c = s->cells[i];
            if (c.occupied && c.figure)
                out[c.row][c.column] = kTypes[c.figure->typeIndex].letter;
        }
        return out;
    }

    // The pointer over a cell's centre of a board with n cells a side.
    static void pointAt(int c, int r, int n = 3)
    {
        // With ten cells a side a cell is 3.6 wide, so (4, 3) is pointed at by 14 + 3.6 * 4.5 =
        // 30.2 and 6 + 3.6 * 3.5 = 18.6.
        const float w = 36.0f / static_cast<float>(n);
        KInput::setMousePosition(14 + w * (static_cast<float>(c) + 0.5f), 6 + w * (static_cast<float>(r) + 0.5f));
    }
    // Leaves the button down after its one update. A click needs release() afterwards, and a drag
    // moves the pointer in between.
    static void press(M3* s, int c, int r, int n = 3)
    {
        pointAt(c, r, n);
        KInput::setButton(0, true);
        s->update();
    }
    static void release(M3* s)
    {
        KInput::setButton(0, false);
        s->update();
    }
    // Press, move and release each get an update, as the scene sees the pointer and button only
    // once a tick. It uses the default of three cells a side; larger boards spell the steps out.
    static void drag(M3* s, int c1, int r1, int c2, int r2)
    {
        press(s, c1, r1);
        pointAt(c2, r2);
        s->update();
        release(s);
    }

    Rgba cellColour(int c, int r) { return at(20 + 12 * c, 12 + 12 * r); }

    int made = 0;
};

// Swapping (2, 1) and (2, 2) makes the bottom row three reds. They go, and each column drops by
// one row, so the old top row becomes the middle one and the top is left empty.
TEST_F(Match3PlayTest, ADraggedSwapThatMatchesRemovesThreeAndTheRestFall)
{
    openWindow();
    M3* s = scene({{"GBY", "BGR", "RRB"}});
    s->openResources();
    drag(s, 2, 1, 2, 2);
    for (int i = 0; i < 120; i++) {
        s->update();
        drawAndGrab(s);
    }
    EXPECT_EQ(count(s, "onStartDestroying"), 3);
    EXPECT_EQ(count(s, "onDestroyed"), 3);
    EXPECT_EQ(count(s, "onMove"), 1);
    EXPECT_EQ(text(s), (std::vector<std::string>{"...", "GBY", "BGB"}));
    // The empty top row shows the grey of the board picture itself.
    const Rgba want[3][3] = {{{128, 128, 128, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
                             {kGreen, kBlue, kYellow},
                             {kBlue, kGreen, kBlue}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_TRUE(near(cellColour(c, r), want[r][c], 6)) << c << ", " << r;
    EXPECT_EQ(s->selectedFigure, nullptr);
    EXPECT_GE(count(s, "onDroped"), 3) << "the three that fell bounce";
}

// After the swap the lower rows would read BGB and RBR, which is no line, so both figures return.
// Neither a removal nor a move may be reported for it.
TEST_F(Match3PlayTest, ASwapWithoutMatchGoesAndComesBack)
{
    Layout l{{"GBY", "BGR", "RBB"}};
    l.extra = " set *m.movingSpeed 3\n";
    M3* s = scene(l);
    M3::Figure* a = s->cellAt(2, 1)->figure;
    M3::Figure* b = s->cellAt(2, 2)->figure;
    press(s, 2, 1);
    pointAt(2, 2);
    s->update();
    EXPECT_EQ(s->secondFigure, b);
    // The dragged figure is drawn in a later pass than the one it changes places with; once both
    // are back the pass returns to 0.
    EXPECT_EQ(a->drawPass, 2);
    EXPECT_EQ(b->drawPass, 1);
    KInput::setButton(0, false);
    float lowest = a->y;
    for (int i = 0; i < 60; i++) {
        s->update();
        lowest = std::max(lowest, a->y);
    }
    // The way back starts in the tick the way there ends: one step short
    // of the other cell is the lowest a tick shows.
    EXPECT_FLOAT_EQ(lowest, s->cellAt(2, 2)->centreY - 3) << "A went all the way";
    EXPECT_EQ(text(s), (std::vector<std::string>{"GBY", "BGR", "RBB"}));
    EXPECT_FLOAT_EQ(a->y, s->cellAt(2, 1)->centreY);
    EXPECT_FLOAT_EQ(b->y, s->cellAt(2, 2)->centreY);
    EXPECT_EQ(count(s, "onStartDestroying"), 0);
    EXPECT_EQ(count(s, "onMove"), 0);
    EXPECT_EQ(s->selectedFigure, nullptr);
    EXPECT_EQ(s->secondFigure, nullptr);
    EXPECT_EQ(a->drawPass, 0);
    release(s);
    press(s, 0, 0);
    EXPECT_EQ(s->selectedFigure, s->cellAt(0, 0)->figure) << "a new press selects again";
    EXPECT_EQ(count(s, "onSelected"), 2);
}

// A press and release on one cell is a click and keeps that figure selected; a second click on its
// neighbour then swaps them with the same result as the drag.
TEST_F(Match3PlayTest, TwoClicksOnNeighboursSwap)
{
    M3* s = scene({{"GBY", "BGR", "RRB"}});
    press(s, 2, 1);
    release(s);
    EXPECT_EQ(count(s, "onClick"), 1);
    EXPECT_EQ(variable(s, "#click_c"), 2);
    EXPECT_EQ(variable(s, "#click_r"), 1);
    press(s, 2, 2);
    release(s);
    ticks(s, 60);
    EXPECT_EQ(count(s, "onMove"), 1);
    EXPECT_EQ(text(s), (std::vector<std::string>{"...", "GBY", "BGB"}));
}

// Moving the green at (2, 1) up fills the gap between two pairs and makes the whole top row green.
// Five removals start, but the moved figure is turned into the type of its colour with flag 16
// instead of leaving, so its slot and pointer stay valid.
TEST_F(Match3PlayTest, ALineOfFiveTurnsTheMovedFigureIntoTheSpecial)
{
    M3* s = scene({{"GGYGG", "RBGBR", "BRBRB", "YRYRY", "RYRYR"}});
    M3::Figure* moved = s->cellAt(2, 1)->figure;
    // Five cells a side: cells 7.2 wide.
    press(s, 2, 1, 5);
    pointAt(2, 0, 5);
    s->update();
    release(s);
    ticks(s, 80);
    EXPECT_EQ(count(s, "onStartDestroying"), 5);
    ASSERT_FALSE(moved->free);
    EXPECT_EQ(moved->cell, s->cellAt(2, 0));
    EXPECT_EQ(moved->typeIndex, typeOf('S'));
    EXPECT_EQ(moved->flags, 16u);
    EXPECT_FLOAT_EQ(moved->scaleX, 1);
    EXPECT_FALSE(moved->destroying);
    EXPECT_EQ(count(s, "onDestroyed"), 5) << "four removed, one changed";
    EXPECT_EQ(text(s)[0], "..S..");
}

// The probe is created at (-1, -1), off the board, and is only asked what line it would form at
// the given cell. The answer is the number of the pattern that fits, or kNoPattern.
TEST_F(Match3PlayTest, HintPatternsWalkTheBoardByColumnAndRow)
{
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int column, row;  // where a red figure would stand
        int pattern;
    } cases[] = {
        {"two to the left", {"RR.", "...", "..."}, 2, 0, 28},
        {"the row above's end is not a neighbour", {"..RR", "....", "...."}, 0, 1, M3::kNoPattern},
        {"the largest match is pattern 0", {"R..", "R..", ".RR", "R..", "R.."}, 0, 2, 0},
        {"a line of three above", {"R..", "R..", "..."}, 0, 2, 31},
        {"other colours break it", {"RG.", "...", "..."}, 2, 0, M3::kNoPattern},
        {"off the board", {"RR.", "...", "..."}, 3, 0, M3::kNoPattern},
    };
    for (const auto& c : cases) {
        Layout l{c.rows};
        M3* s = scene(l);
        M3::Figure* probe = s->createFigure(typeOf('R'), -1, -1);
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(s->findHintPattern(probe, c.column, c.row), c.pattern) << c.what;
    }
}

// A closed cell or a fixed figure cuts off the cells below it, so figures may slide in diagonally:
// the green goes from (0, 1) to (1, 2) and the red drops into its place. While the column is open,
// or has a generator on top, the stack stays where it is, even if nothing is there to fall.
TEST_F(Match3PlayTest, AFigureUnderAClosedCellSlidesOnlyWhereNothingFallsIn)
{
    const struct {
        const char* what;
        std::vector<std::string> rows, kinds, after;
    } cases[] = {
        {"under a closed cell", {"R..", "G..", "B.."}, {"020", "000", "000"}, {"...", "R..", "BG."}},
        {"an open column fills from above", {"R..", "G..", "B.."}, {"000", "000", "000"}, {"R..", "G..", "B.."}},
        {"a generator fills it", {"R..", "G..", "B.."}, {"010", "000", "000"}, {"R..", "G..", "B.."}},
        {"under a fixed figure", {"RX.", "G..", "B.."}, {"000", "000", "000"}, {".X.", "R..", "BG."}},
        {"a closed cell takes nothing", {"R..", "...", "..."}, {"000", "200", "000"}, {"R..", "...", "..."}},
    };
    for (const auto& c : cases) {
        Layout l{c.rows};
        l.kinds = c.kinds;
        M3* s = scene(l);
        ticks(s, 60);
        EXPECT_EQ(text(s), c.after) << c.what;
        // A board at rest must have each figure exactly on its cell's centre, so a move that stops
        // short fails here although the letters are right.
        for (int i = 0; i < s->cellCount; i++)
            if (s->cells[i].figure) {
                EXPECT_FLOAT_EQ(s->cells[i].figure->x, s->cells[i].centreX) << c.what << " cell " << i;
                EXPECT_FLOAT_EQ(s->cells[i].figure->y, s->cells[i].centreY) << c.what << " cell " << i;
            }
    }
}

// Only the red at (2, 1) can complete the bottom row, so the hint must be that cell's centre: 20 +
// 12 * 2 = 44 and 12 + 12 * 1 = 24.
TEST_F(Match3PlayTest, TheOnlyMoveIsHinted)
{
    M3* s = scene({{"GBY", "BGR", "RRB"}});
    s->script->findFunction("hint")->call(true, nullptr);
    EXPECT_EQ(variable(s, "#found"), 1);
    EXPECT_FLOAT_EQ(variable(s, "#hx"), 44);
    EXPECT_FLOAT_EQ(variable(s, "#hy"), 24);
}

// Each row and column holds every colour once, so one swap brings at most two of a colour into
// line. The hint call itself resets all nine figures, and as every drop chance is 0 nothing takes
// their place and the board ends empty.
TEST_F(Match3PlayTest, NoMoveLeftReshufflesAndReportsNone)
{
    M3* s = scene({{"RGB", "GBR", "BRG"}});
    s->script->findFunction("hint")->call(true, nullptr);
    EXPECT_EQ(variable(s, "#found"), 0);
    EXPECT_EQ(variable(s, "#hx"), 0);
    EXPECT_EQ(variable(s, "#hy"), 0);
    EXPECT_EQ(count(s, "onResetFigures"), 9);
    ticks(s, 120);
    EXPECT_EQ(text(s), (std::vector<std::string>{"...", "...", "..."}));
    EXPECT_EQ(count(s, "onDestroyed"), 9);
}

// The one possible move takes the figure at (2, 1) down to (2, 2). Each case after the first
// blocks either that target or the mover; N has red's colour, so the line would match and only its
// flag rules it out.
TEST_F(Match3PlayTest, HintsSkipClosedLockedAndUnselectableCells)
{
    const struct {
        const char* what;
        std::vector<std::string> kinds;
        const char* third;  // the figure at (2, 1)
        float found;
    } cases[] = {
        {"open", {"000", "000", "000"}, "R", 1},
        {"target locked", {"000", "000", "004"}, "R", 0},
        {"target closed", {"000", "000", "002"}, "R", 0},
        {"the mover cannot be selected", {"000", "000", "000"}, "N", 0},
    };
    for (const auto& c : cases) {
        Layout l{{"GBY", std::string("BG") + c.third, "RRB"}};
        l.kinds = c.kinds;
        M3* s = scene(l);
        s->script->findFunction("hint")->call(true, nullptr);
        EXPECT_EQ(variable(s, "#found"), c.found) << c.what;
    }
}

// The press gives the figure a shake instead of a selection, and the shake must return it to the x
// it started from.
TEST_F(Match3PlayTest, AnUnselectableFigureShakesAndSelectsNothing)
{
    M3* s = scene({{"NGB", "GBR", "BRG"}});
    M3::Figure* f = s->cellAt(0, 0)->figure;
    const float x0 = f->x;
    press(s, 0, 0);
    EXPECT_EQ(s->selectedFigure, nullptr);
    EXPECT_EQ(count(s, "onSelected"), 0);
    ASSERT_EQ(f->effects.count, 1);
    EXPECT_EQ(f->effects.first->item->kind, M3::Effect::kShake);
    float furthest = 0;
    for (int i = 0; i < 20; i++) {
        s->update();
        furthest = std::max(furthest, std::fabs(f->x - x0));
    }
    EXPECT_GT(furthest, 4);
    EXPECT_NEAR(f->x, x0, 1e-3);
}

// Along a row the letters differ from cell to cell, and down a column two of them alternate, so
// the layout holds no line of three. In tutorial mode clicks count only on (4, 3) and (4, 4) of
// the cells tried, until the script function ends the mode.
TEST_F(Match3PlayTest, TheTutorialTakesClicksOnlyOnItsCells)
{
    Layout l;
    for (int r = 0; r < 10; r++) {
        std::string row;
        for (int c = 0; c < 10; c++)
            row += "RGBY"[(c + 2 * r) % 4];
        l.rows.push_back(row);
    }
    l.extra = " set *m.tutorial1 0\n set *m.tutorial2 1\n set *m.tutorial3 2\n";
    M3* s = scene(l);
    s->update();
    ASSERT_TRUE(s->tutorialMode);
    const struct {
        int c, r;
        bool takes;
    } clicks[] = {{4, 3, true}, {4, 4, true}, {0, 0, false}, {5, 5, false}, {3, 7, false}};
    float expected = 0;
    for (const auto& k : clicks) {
        press(s, k.c, k.r, 10);
        release(s);
        // The two accepted clicks fall on neighbours, which can start a swap; the ticks give it
        // time to end before the next click is judged.
        ticks(s, 40);
        expected += k.takes ? 1 : 0;
        EXPECT_EQ(count(s, "onClick"), expected) << k.c << ", " << k.r;
    }
    s->script->findFunction("hint")->call(true, nullptr);
    EXPECT_EQ(variable(s, "#found"), 1);
    EXPECT_FLOAT_EQ(variable(s, "#hx"), s->cellAt(4, 4)->figure->screenX);
    EXPECT_FLOAT_EQ(variable(s, "#hy"), s->cellAt(4, 4)->figure->screenY);
    s->script->findFunction("match3_skipTutorial")->call(true, nullptr);
    s->update();
    press(s, 0, 0, 10);
    release(s);
    EXPECT_EQ(count(s, "onClick"), expected + 1) << "after skipping, every cell";
}

// The effects are stepped by hand without scene updates, so nothing else moves the figure.
// Position and moving flag are put back between the parts, because each part measures from x0 and
// y0.
TEST_F(Match3PlayTest, EffectsOnOneFigure)
{
    M3* s = scene({{"R..", "...", "..."}});
    M3::Figure* f = s->cellAt(0, 0)->figure;
    const float x0 = f->x, y0 = f->y;

    // A target within 1.5 x speed is reached at the first step.
    M3::EffectMove* close = new M3::EffectMove(s, f, x0 + 29, y0, 20);
    s->queue(close, f);
    EXPECT_TRUE(f->moving);
    close->step();
    EXPECT_TRUE(close->done);
    EXPECT_FLOAT_EQ(f->x, x0 + 29);
    f->effects.deleteAll();
    f->x = x0;

    // Shake 30 / 5: 6 steps right, 10 left, 9 right ... and back to the start.
    M3::EffectShake shake(s, f, 30, 5);
    float most = x0, least = x0;
    int steps = 0;
    while (!shake.done && steps < 100) {
        shake.step();
        most = std::max(most, f->x);
        least = std::min(least, f->x);
        steps++;
    }
    // The step is 30 / 5 = 6: six steps reach +36, and ten back the other way reach 36 - 60 = -24.
    EXPECT_NEAR(most - x0, 36, 1e-3);
    EXPECT_NEAR(x0 - least, 24, 1e-3);
    EXPECT_NEAR(f->x, x0, 1e-3);

    // A move queued on a bouncing figure ends the bounce.
    M3::EffectPingPong* bounce = new M3::EffectPingPong(s, f);
    s->queue(bounce, f);
    bounce->step();
    s->queue(new M3::EffectMove(s, f, x0, y0, 20), f);
    // The ended bounce is still in the figure's list at this point, so it can be read; deleteAll()
    // on the next line makes the pointer invalid.
    EXPECT_TRUE(bounce->done);
    f->effects.deleteAll();
    f->x = x0;
    f->y = y0;
    f->moving = false;

    // A bounce alone rises and settles where it began.
    M3::EffectPingPong alone(s, f);
    float top = y0;
    for (int i = 0; i < 200 && !alone.done; i++) {
        alone.step();
        top = std::min(top, f->y);
    }
    EXPECT_TRUE(alone.done);
    EXPECT_FLOAT_EQ(f->y, y0);
    // The y axis points down, so rising by at least 10 means a smaller y.
    EXPECT_LE(top, y0 - 10);
}

TEST_F(Match3PlayTest, ARemovalIntoASpecialHandsImplodeChangeAndExpandOver)
{
    M3* s = scene({{"...", "...", "G.."}});
    M3::Figure* f = s->cellAt(0, 2)->figure;
    s->destroyFigure(f, true, 16);
    EXPECT_TRUE(f->destroying);
    // The change starts in the tick the shrinking ends and takes scale 1,
    // so the growth after it ends at its first step.
    std::vector<int> kinds;
    float smallestBeforeChange = 1, previousScale = 0;
    bool changed = false, grewSteadily = true;
    for (int i = 0; i < 80; i++) {
        // Taken before each update, with 0 for an empty list, and stored only when it differs from
        // the last one. An effect that starts and ends within one tick therefore does not appear
        // in the sequence.
        const int k = f->effects.first ? f->effects.first->item->kind : 0;
        if (kinds.empty() || kinds.back() != k)
            kinds.push_back(k);
        s->update();
        if (!changed && f->typeIndex == typeOf('S')) {
            changed = true;
            previousScale = f->scaleX;
        } else if (!changed) {
            smallestBeforeChange = std::min(smallestBeforeChange, f->scaleX);
        } else {
            grewSteadily = grewSteadily && f->scaleX >= previousScale;
            previousScale = f->scaleX;
        }
    }
    EXPECT_EQ(kinds, (std::vector<int>{M3::Effect::kImplode, 0}));
    ASSERT_TRUE(changed);
    EXPECT_LE(smallestBeforeChange, 0.1f + 1e-4f);
    EXPECT_TRUE(grewSteadily);
    EXPECT_FLOAT_EQ(f->scaleX, 1);
    EXPECT_FALSE(f->destroying);
    EXPECT_EQ(count(s, "onStartDestroying"), 1);
    EXPECT_EQ(count(s, "onDestroyed"), 1);
    EXPECT_EQ(variable(s, "#last_type"), typeOf('G')) << "onDestroyed tells the old type";
}

// With 0 or a negative value taken as it stands the swap would never arrive. The board must finish
// as with a good speed, and the lock on input must have passed by then.
TEST_F(Match3PlayTest, ABadMovingSpeedMovesAtTwentyAndIsLoggedOnce)
{
    for (const char* speed : {"0", "-4"}) {
        // The messages gather across both speeds, so they are cleared for each to count its own.
        messages.clear();
        Layout l{{"GBY", "BGR", "RRB"}};
        l.extra = std::string(" set *m.movingSpeed ") + speed + "\n";
        M3* s = scene(l);
        drag(s, 2, 1, 2, 2);
        ticks(s, 80);
        EXPECT_EQ(text(s), (std::vector<std::string>{"...", "GBY", "BGB"})) << speed;
        EXPECT_LT(s->inputLock, s->tickCounter) << speed;
        int logs = 0;
        for (const std::string& m : messages)
            logs += m.find("movingSpeed") != std::string::npos ? 1 : 0;
        EXPECT_EQ(logs, 1) << speed;
    }
}

// The reset throws away the figures while the scene is still in the middle of handling them. The
// starting board has no line in it, so once it has been read again it must stay exactly as
// written.
TEST_F(Match3PlayTest, ScriptsResettingTheBoardFromItsEvents)
{
    const struct {
        const char* what;
        const char* event;
    } cases[] = {{"from onMove", "onMove"}, {"from onDestroyed", "onDestroyed"},
                 {"from onStartDestroying", "onStartDestroying"}, {"from onDroped", "onDroped"}};
    for (const auto& c : cases) {
        Layout l{{"GBY", "BGR", "RRB"}};
        l.script = std::string("fun ") + c.event + " {\n add #resets 1\n call &match3_reset *m\n}\n";
        M3* s = scene(l);
        drag(s, 2, 1, 2, 2);
        ticks(s, 100);
        EXPECT_GE(variable(s, "#resets"), 1) << c.what;
        EXPECT_TRUE(s->created) << c.what;
        EXPECT_EQ(text(s), (std::vector<std::string>{"GBY", "BGR", "RRB"})) << c.what << ": the board read again";
    }
}

// Both cells of the top row are generators. With a chance only for blue they fill all four cells;
// with no chances at all the table is empty and the generators must leave the board as it is.
TEST_F(Match3PlayTest, GeneratorsRefillFromTheDropTable)
{
    const struct {
        const char* what;
        std::string chances;
        bool filled;
    } cases[] = {{"a table of blues", "0010000", true}, {"no drop chance at all", "0000000", false}};
    for (const auto& c : cases) {
        // Two by two: no line of three can form.
        Layout l{{"..", ".."}};
        l.kinds = {"11", "00"};
        l.chances = c.chances;
        M3* s = scene(l);
        ticks(s, 100);
        const std::vector<std::string> want =
            c.filled ? std::vector<std::string>{"BB", "BB"} : std::vector<std::string>{"..", ".."};
        EXPECT_EQ(text(s), want) << c.what;
    }
}

// Fixed figures fill the nine upper rows and the only generator is (4, 9), so each new figure
// there comes from the tutorial's sequence and not from a fall.
TEST_F(Match3PlayTest, TutorialSpawnsFollowTheSequenceWrappedIntoTheTable)
{
    Layout l;
    for (int r = 0; r < 10; r++)
        l.rows.push_back(std::string(10, r == 9 ? '.' : 'X'));
    l.kinds.assign(10, std::string(10, '0'));
    l.kinds[9] = "0000100000";
    l.rows[9] = "..........";
    l.chances = "1230000";  // table: R, G, G, B, B, B
    l.extra = " set *m.tutorial1 0\n set *m.tutorial2 1\n set *m.tutorial3 2\n";
    M3* s = scene(l);
    s->update();
    ASSERT_TRUE(s->tutorialMode);
    ASSERT_EQ(s->dropTableSize, 6);
    // The numbers are wrapped by the table size of 6: 120 gives 0, a red, 230 gives 2, a green,
    // and 501 gives 3, a blue.
    const int sequence[] = {120, 5, 230, 501, 501, 1, 340, 120, 5, 120};
    M3::Cell* g = s->cellAt(4, 9);
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(g->occupied) << i;
        EXPECT_EQ(g->figure->typeIndex, s->dropTable[sequence[i] % 6]) << "spawn " << i;
        // Emptying the cell makes the generator supply the next figure of the sequence in the
        // following update.
        s->freeFigure(g->figure);
        s->update();
    }
}

// Each row is made of pairs of one colour and each column runs through all three, so there is no
// line yet but many single moves make one. Generators along the top keep the board full while the
// pointer wanders and the button changes every three ticks.
TEST_F(Match3PlayTest, ABoardFullOfMovesPlaysOnUnderTheSanitizers)
{
    Layout l;
    for (int r = 0; r < 10; r++) {
        std::string row;
        for (int c = 0; c < 10; c++)
            row += "RGB"[(c / 2 + r) % 3];
        l.rows.push_back(row);
    }
    l.kinds.assign(10, std::string(10, '0'));
    l.kinds[0] = "1111111111";
    l.chances = "3330000";
    l.extra = " set *m.hintTime 5\n";
    M3* s = scene(l);
    for (int i = 0; i < 400; i++) {
        pointAt(i % 10, (i / 7) % 10, 10);
        KInput::setButton(0, (i / 3) % 2 == 0);
        s->update();
        // Cells and figures always agree about who stands where.
        for (int k = 0; k < s->cellCount; k++) {
            const M3::Cell& c = s->cells[k];
            if (c.occupied) {
                ASSERT_NE(c.figure, nullptr) << i;
                ASSERT_FALSE(c.figure->free) << i;
                ASSERT_EQ(c.figure->cell, &c) << i;
            }
        }
        // The same link checked from the figure's side. A figure in use may have no cell at the
        // time, so only those with one are compared.
        for (int k = 0; k < s->figureCount; k++) {
            const M3::Figure& f = s->figures[k];
            if (!f.free && f.cell)
                ASSERT_EQ(f.cell->figure, &f) << i;
        }
    }
    EXPECT_GT(count(s, "onStartDestroying"), 0);
}

}  // namespace

namespace {

// Moving any inner figure one cell puts it between two of its own colour: a red that goes right
// lands where reds stand above and below. The board is never updated between the calls, so all
// twenty search the same full set of moves.
TEST_F(Match3PlayTest, ACheckerboardFillsAHintBucketWithoutOverrun)
{
    // Every figure makes a line with any neighbour: cells add up to four
    // entries each, so one bucket fills long before the board ends.
    Layout l;
    for (int r = 0; r < 10; r++) {
        std::string row;
        for (int c = 0; c < 10; c++)
            row += (c + r) % 2 ? 'G' : 'R';
        l.rows.push_back(row);
    }
    M3* s = scene(l);
    for (int i = 0; i < 20; i++) {
        M3::Figure* f = s->findHint();
        ASSERT_NE(f, nullptr) << i;
        EXPECT_NE(f->cell, nullptr);
    }
    EXPECT_EQ(count(s, "onResetFigures"), 0);
}

// The parameters are colour, flags, column and row. Only the first case names both an existing
// type and a cell with a figure; the others must leave the green untouched. The change is queued,
// so it needs a few ticks before the board shows it.
TEST_F(Match3PlayTest, ChangeFigureQueuesAChangeIntoTheNamedType)
{
    const struct {
        const char* what;
        const char* call;
        char after;  // the letter at (1, 2)
    } cases[] = {
        {"green's special", "call &match3_changeFigure 2 16 1 2", 'S'},
        {"no type of that colour and flags", "call &match3_changeFigure 3 16 1 2", 'G'},
        {"an empty cell", "call &match3_changeFigure 2 16 0 0", 'G'},
        {"off the board", "call &match3_changeFigure 2 16 7 7", 'G'},
        {"not numbers", "call &match3_changeFigure 2 16 x 2", 'G'},
    };
    for (const auto& c : cases) {
        Layout l{{"...", "...", ".G."}};
        l.script = std::string("fun change {\n ") + c.call + "\n}\n";
        M3* s = scene(l);
        s->script->findFunction("change")->call(true, nullptr);
        ticks(s, 3);
        EXPECT_EQ(text(s)[2][1], c.after) << c.what;
    }
}

}  // namespace
