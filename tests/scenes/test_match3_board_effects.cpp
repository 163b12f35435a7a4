// Match-3 board effects on small boards written as text: the thunderbolt's
// cross (drawn arms read back from the frame), the bomb's neighbourhood and
// its delayed removal, the board shake and its extension, and resets and
// chains of bolts and bombs under the sanitizers. One frame is drawn per
// tick, the content clock 20 ms on each time.

#include "SceneTest.h"

#include "KInput.h"
#include "VoScenesMatch3.h"
#include "VoScenesMatch3Effects.h"
#include "VoScriptCommandTable.h"

#include <cmath>
#include <sstream>

using namespace vo_scene_test;

namespace {

using M3 = VoScenesMatch3;

const Rgba kWhite = {255, 255, 255, 255};

// One figure type of a layout. Its place in Layout::types is the number the configuration writes
// for it and the typeIndex the board's figures carry, so reordering a test's types changes each
// index that test names in its extra lines.
struct Type {
    char letter;
    int colour;
    unsigned flags;
    const char* picture;
};

// Figure flags as the configurations write them.
constexpr unsigned kImmune = 2, kSpecial = 0x10, kBomb = 0x20, kBolt = 0x40;

// The first row sets the column count, so there must be at least one row and every row must be at
// least as long as the first; configuration() indexes them without a check.
struct Layout {
    std::vector<Type> types;
    std::vector<std::string> rows;
    std::string extra;   // more configuration lines
    std::string script;  // more script text
    // The board element: centre, size.
    float x = 32, y = 24, w = 36, h = 36;
};

class Match3BoardEffectsTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        const struct {
            const char* name;
            Rgba colour;
        } pictures[] = {{"grey", {128, 128, 128, 255}}, {"red", {255, 0, 0, 255}},  {"green", {0, 255, 0, 255}},
                        {"blue", {0, 0, 255, 255}},     {"yellow", {255, 255, 0, 255}}, {"white", kWhite},
                        {"magenta", {255, 0, 255, 255}}};
        for (const auto& p : pictures)
            writeSolidPng(std::string("data/s/") + p.name + ".png", 8, 8, p.colour);
        KInput::setButton(0, false);
        KInput::setMousePosition(-100, -100);
    }
    void TearDown() override
    {
        KInput::setButton(0, false);
        SceneTest::TearDown();
    }

    // Gives -1 for a letter no type has. The dot relies on this: it is written into the
    // configuration as figure -1, which leaves the cell empty.
    static int typeOf(const Layout& l, char letter)
    {
        for (size_t t = 0; t < l.types.size(); t++)
            if (l.types[t].letter == letter)
                return static_cast<int>(t);
        return -1;
    }

    // Writes the init block that describes the board: size, then types, then cells in row order,
    // so cell i is column i % cols of row i / cols. Each drop chance is 0, so nothing refills and
    // an expected board holds only figures that were there at the start or were changed in place.
    static std::string configuration(const Layout& l)
    {
        const int rows = static_cast<int>(l.rows.size());
        const int cols = static_cast<int>(l.rows[0].size());
        std::ostringstream o;
        o << "init {\n set *m.table $board\n set *m.cols " << cols << "\n set *m.rows " << rows
          << "\n set *m.hintTime 0\n";
        for (size_t t = 0; t < l.types.size(); t++) {
            const Type& k = l.types[t];
            o << " set *f" << t << ".background $" << k.picture << "\n set *f" << t << ".foreground 0\n set *f" << t
              << ".color " << k.colour << "\n set *f" << t << ".type " << k.flags << "\n set *f" << t
              << ".drop_chance 0\n set *m.figures[" << t << "] *f" << t << "\n";
        }
        for (int i = 0; i < cols * rows; i++) {
            o << " set *c" << i << ".figure " << typeOf(l, l.rows[i / cols][i % cols]) << "\n set *c" << i
              << ".bottom 0\n set *c" << i << ".top 0\n set *c" << i << ".type 0\n set *m.fields[" << i << "] *c"
              << i << "\n";
        }
        o << l.extra << " set *m.created 1\n set #mg_match3Properties *m\n}\n";
        o << "fun onDestroyed %fl %ty {\n add #n_onDestroyed 1\n}\n";
        // The counting version is added only when the layout's script has none. The search text
        // ends in a space, so a script must write the function name followed by a space to replace
        // it.
        if (l.script.find("fun onStartDestroying ") == std::string::npos)
            o << "fun onStartDestroying {\n add #n_onStartDestroying 1\n}\n";
        o << l.script;
        return o.str();
    }

    // Builds a scene that is ready to play. The order matters: the pictures are loaded as
    // elements, their $ names are bound, and only then is the configuration that uses those names
    // parsed, linked and run. The update that follows reads the properties and sets created.
    M3* scene(const Layout& l)
    {
        std::string file = picture("board", "grey.png", l.x, l.y, l.w, l.h, 10);
        // The longer side of the layout decides the picture size: three rows on a board 36 high
        // give 36 / 3 = 12.
        const float cell = l.h / static_cast<float>(std::max<size_t>(l.rows.size(), l.rows[0].size()));
        const char* names[] = {"red", "green", "blue", "yellow", "white", "magenta"};
        // The figure pictures are placed at (-50, -50), outside the frame, so their colours reach
        // the drawn frame only through the board.
        for (const char* name : names)
            file += picture(name, std::string(name) + ".png", -50, -50, cell, cell);
        writeFile("data/s/m3.scene", file);
        M3* s = new M3(content);
        s->setName(("match3_fx_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("m3");
        content->addScene(s);
        s->load();
        s->init();
        s->script->findVariable("$board", &s->findElement("board")->selfValue);
        for (const char* name : names)
            s->script->findVariable((std::string("$") + name).c_str(), &s->findElement(name)->selfValue);
        const std::string text = configuration(l);
        s->script->parseText(text.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        s->update();
        EXPECT_TRUE(s->created);
        s->openResources();
        return s;
    }

    // A variable that was never set, or holds no number, reads as 0, so a counter whose event
    // never fired compares as zero calls.
    float variable(M3* s, const char* name)
    {
        NValue* v = s->script->findVariable(name)->value;
        return v && v->isNumber() ? v->number : 0;
    }

    // One tick and one drawn frame, the content clock 20 ms on.
    void frame(M3* s)
    {
        content->clockMs += 20;
        s->update();
        drawAndGrab(s);
    }
    void frames(M3* s, int n)
    {
        for (int i = 0; i < n; i++)
            frame(s);
    }

    // Reads the board back in the same form as Layout::rows, so a test can compare the two
    // directly. A cell shows a letter only while it is both occupied and has a figure.
    static std::vector<std::string> text(M3* s, const Layout& l)
    {
        std::vector<std::string> out(s->rows, std::string(s->columns, '.'));
        for (int i = 0; i < s->cellCount; i++) {
            const M3::Cell& c = s->cells[i];
            if (c.occupied && c.figure)
                out[c.row][c.column] = l.types[c.figure->typeIndex].letter;
        }
        return out;
    }

    // The numbers fit only the default board with three cells a side: its left edge is 32 - 18 =
    // 14 and its top 24 - 18 = 6. Cell (2, 1) gives 14 + 12 * 2.5 = 44 and 6 + 12 * 1.5 = 24.
    static void pointAt(int c, int r)
    {
        KInput::setMousePosition(14 + 12 * (static_cast<float>(c) + 0.5f), 6 + 12 * (static_cast<float>(r) + 0.5f));
    }
    // A swap by the live pointer on a 3 x 3 board, ticks without frames.
    static void drag(M3* s, int c1, int r1, int c2, int r2)
    {
        pointAt(c1, r1);
        KInput::setButton(0, true);
        // Each change of pointer or button gets its own update, because the scene reads the live
        // input once a tick and would miss a press that was released before it.
        s->update();
        pointAt(c2, r2);
        s->update();
        KInput::setButton(0, false);
        s->update();
    }

    static float boardX(M3* s) { return s->board->element->x.number; }
    static float boardY(M3* s) { return s->board->element->y.number; }

    // Numbers the scenes of one test so that their names, which are also handed to the script
    // parser, stay distinct.
    int made = 0;
};

const Type kRed = {'R', 1, 0, "red"};
const Type kGreen = {'G', 2, 0, "green"};
const Type kBlue = {'B', 3, 0, "blue"};
const Type kImmuneYellow = {'Y', 4, kImmune, "yellow"};
const Type kRedBolt = {'T', 1, kBolt, "red"};
// Only lends its picture to the bolt or the explosion. No other type here has colour 99, and a
// test names it by its index in the type list.
const Type kBoltPicture = {'W', 99, 0, "white"};
const Type kBombType = {'K', 5, kBomb, "magenta"};
const Type kRedSpecial = {'M', 1, kSpecial, "magenta"};

// The swap turns the bottom row into bolt, red, red, all of colour 1. The bolt's up arm then takes
// the green at (0, 1) but leaves the immune yellow at (0, 0), which drops two rows into the
// corner.
TEST_F(Match3BoardEffectsTest, ABoltFromACornerDrawsTwoArmsAndSparesTheImmune)
{
    openWindow();
    Layout l;
    l.types = {kRed, kRedBolt, kGreen, kBlue, kImmuneYellow, kBoltPicture};
    l.rows = {"YGB", "GBR", "TRB"};
    l.extra = " set *m.effectThunderbolt 5\n";
    M3* s = scene(l);
    ASSERT_NE(s->thunderboltFigure, nullptr);
    drag(s, 2, 1, 2, 2);
    // The bolt stands on (0, 2), centre (20, 36), 12 high: the up arm covers
    // x 14..26, y 12..36, the right arm x 20..44, y 30..42.
    int upFrames = 0, rightFrames = 0, boltsSeen = 0;
    // The two sample points lie well inside the arms, and the loop runs far past the bolt's 200
    // ms, so the same frames count how long the arms show and let the board settle for the checks
    // below.
    for (int i = 0; i < 200; i++) {
        frame(s);
        const bool up = near(at(20, 17), kWhite, 6);
        const bool right = near(at(40, 36), kWhite, 6);
        upFrames += up ? 1 : 0;
        rightFrames += right ? 1 : 0;
        for (M3::PointerList::Node* n = s->boardEffects.first; n; n = n->next)
            if (n->item->kind == M3::Effect::kThunderbolt) {
                const auto* b = static_cast<M3::EffectThunderbolt*>(n->item);
                boltsSeen++;
                EXPECT_TRUE(b->drawn[M3::EffectThunderbolt::kUp]);
                EXPECT_TRUE(b->drawn[M3::EffectThunderbolt::kRight]);
                // The bolt stands in the bottom left corner, so there are no cells below it or to
                // its left for these arms to cover.
                EXPECT_FALSE(b->drawn[M3::EffectThunderbolt::kDown]);
                EXPECT_FALSE(b->drawn[M3::EffectThunderbolt::kLeft]);
                // The scale counts cells: the up arm is 24 long and a cell is 12 high, which gives
                // 2.
                EXPECT_FLOAT_EQ(b->armScale[M3::EffectThunderbolt::kUp], 2);
            }
    }
    // 200 ms at 20 ms a frame, the frame that reaches the end included.
    EXPECT_GE(upFrames, 10);
    EXPECT_LE(upFrames, 11);
    EXPECT_EQ(rightFrames, upFrames);
    EXPECT_GE(boltsSeen, 9);
    EXPECT_EQ(s->boardEffects.count, 0);
    EXPECT_FALSE(s->thunderboltFigure->main.visible);
    EXPECT_EQ(variable(s, "#n_onDestroyed"), 4) << "the bolt, two reds and the green above it";
    EXPECT_EQ(text(s, l), (std::vector<std::string>{"...", ".GB", "YBB"})) << "the immune yellow fell, still here";
    EXPECT_FALSE(near(at(40, 36), kWhite, 6)) << "no bolt once it ended";
}

// Four in a line leave one special, and that starts the shake; the script's change at (0, 1) makes
// another. The counts add up to three removed reds plus two figures changed in place, five calls
// of onDestroyed.
TEST_F(Match3BoardEffectsTest, ANewSpecialShakesTheBoardAndASecondLengthensTheShake)
{
    openWindow();
    Layout l;
    l.types = {kRed, kGreen, kBlue, kRedSpecial};
    l.rows = {"RRBR", "GBRG"};
    // A board off the frame, 300 wide: shakes of 2 units.
    l.x = 400;
    l.y = 300;
    l.w = 300;
    l.h = 150;
    l.script = "fun second {\n call &match3_changeFigure 1 16 0 1\n}\n";
    M3* s = scene(l);
    // Swap (2, 0) and (2, 1) by the scene's own rule: four reds in the top row.
    s->trySwap(s->cellAt(2, 0)->figure, s->cellAt(2, 1));
    bool moved = false;
    M3::Effect* shake = nullptr;
    for (int i = 0; i < 150; i++) {
        frame(s);
        moved = moved || boardX(s) != 400 || boardY(s) != 300;
        // Only the first shake is kept. Its fields are read right after it is found still current;
        // once the loop is over the pointer is compared with null and nothing more, as the effect
        // has left the list by then.
        if (!shake && s->currentTableShake) {
            shake = s->currentTableShake;
            // A second special while it runs lengthens it.
            s->script->findFunction("second")->call(true, nullptr);
            frame(s);
            EXPECT_EQ(s->currentTableShake, shake);
            EXPECT_EQ(s->boardEffects.count, 1);
            EXPECT_EQ(static_cast<M3::EffectShakeTable*>(shake)->limit, 75);
        }
    }
    ASSERT_NE(shake, nullptr);
    EXPECT_TRUE(moved);
    EXPECT_EQ(s->currentTableShake, nullptr);
    EXPECT_EQ(s->boardEffects.count, 0);
    // Compared exactly: the shake has to put the board back on its starting position, without a
    // remainder from its steps.
    EXPECT_EQ(boardX(s), 400);
    EXPECT_EQ(boardY(s), 300);
    EXPECT_EQ(variable(s, "#n_onDestroyed"), 5) << "three removals, two changes";
    EXPECT_EQ(text(s, l), (std::vector<std::string>{"..M.", "MBBG"}));
}

// Of the eight cells around the bomb at (1, 2), seven hold figures that can go and one holds the
// immune yellow. The red from (0, 0) falls into the emptied area and is taken too, so with the
// bomb itself nine are destroyed.
TEST_F(Match3BoardEffectsTest, ABombClearsItsNeighboursAndWaitsBeforeItGoes)
{
    Layout l;
    l.types = {kRed, kGreen, kBlue, kImmuneYellow, kBombType, kBoltPicture};
    // The red on top falls into the bomb's neighbourhood while it runs.
    l.rows = {"R..", "GBG", "BKR", "GRY"};
    l.extra = " set *m.effectExplosion 5\n";
    M3* s = scene(l);
    M3::Figure* bomb = s->cellAt(1, 2)->figure;
    M3::Figure* yellow = s->cellAt(2, 3)->figure;
    s->destroyFigure(bomb, false, 0);
    ASSERT_EQ(bomb->effects.count, 1);
    EXPECT_EQ(bomb->effects.first->item->kind, M3::Effect::kBomb);
    s->update();
    EXPECT_EQ(bomb->drawPass, 2);
    // effectExplosion names type 5, so the overlay must show that type's background picture.
    EXPECT_EQ(bomb->overlay.element, s->figureTypes[5].background) << "the explosion shows";
    EXPECT_EQ(bomb->overlay.stepLimit, 50);
    EXPECT_TRUE(bomb->overlay.visible);
    int timerAt = -1, goneAt = -1;
    // The update above was step 0, so i is the number of the bomb's later steps. The loop ends as
    // soon as the bomb has left its cell.
    for (int i = 1; i < 400 && goneAt < 0; i++) {
        s->update();
        if (i < 99)
            EXPECT_EQ(bomb->effects.first->item->kind, M3::Effect::kBomb) << i;
        // Notes the first tick in which the timer heads the bomb's own effect list. From there
        // about 100 more ticks pass before the bomb goes, which the range of 99 to 101 checks.
        if (timerAt < 0 && !bomb->free && bomb->effects.first && bomb->effects.first->item->kind == M3::Effect::kTimer)
            timerAt = i;
        if (bomb->free || bomb->cell != s->cellAt(1, 2))
            goneAt = i;
    }
    ASSERT_GT(timerAt, 100) << "the shrinking follows the 100 steps";
    EXPECT_GE(goneAt - timerAt, 99);
    EXPECT_LE(goneAt - timerAt, 101);
    EXPECT_EQ(variable(s, "#n_onDestroyed"), 9) << "seven neighbours, the red that fell in, the bomb";
    EXPECT_FALSE(yellow->free);
    EXPECT_EQ(text(s, l), (std::vector<std::string>{"...", "...", "...", "..Y"}));
}

// The special shares colour 5 with the bomb and carries the flag passed to destroyFigure(), which
// is how type 2 is found. The figure keeps its slot and cell, and must be back at full scale when
// the effects are done.
TEST_F(Match3BoardEffectsTest, ABombWithASpecialTypeTurnsIntoIt)
{
    Layout l;
    const Type bombSpecial = {'S', 5, kSpecial, "white"};
    l.types = {kGreen, kBombType, bombSpecial};
    l.rows = {"...", ".K.", "..."};
    M3* s = scene(l);
    M3::Figure* bomb = s->cellAt(1, 1)->figure;
    s->destroyFigure(bomb, true, kSpecial);
    for (int i = 0; i < 150; i++)
        s->update();
    EXPECT_FALSE(bomb->free);
    EXPECT_EQ(bomb->typeIndex, 2);
    EXPECT_FLOAT_EQ(bomb->scaleX, 1);
}

// The bolt is started by hand and the shake by a scripted change at (2, 2). The reset must end
// both at once, before another tick runs, and the 30 frames afterwards show that neither goes on
// acting on the new board.
TEST_F(Match3BoardEffectsTest, ResetWhileABoltAndAShakeRun)
{
    openWindow();
    Layout l;
    l.types = {kRed, kRedBolt, kGreen, kBlue, kRedSpecial, kBoltPicture};
    l.rows = {"TGB", "GBR", "BGR"};
    l.extra = " set *m.effectThunderbolt 5\n";
    l.x = 200;
    l.w = 300;
    l.script = "fun special {\n call &match3_changeFigure 1 16 2 2\n}\nfun reset {\n call &match3_reset *m\n}\n";
    M3* s = scene(l);
    s->destroyFigure(s->cellAt(0, 0)->figure, false, 0);
    s->script->findFunction("special")->call(true, nullptr);
    frames(s, 3);
    ASSERT_EQ(s->boardEffects.count, 2) << "a bolt and a shake";
    ASSERT_NE(s->currentTableShake, nullptr);
    s->script->findFunction("reset")->call(true, nullptr);
    EXPECT_EQ(s->boardEffects.count, 0);
    EXPECT_EQ(s->currentTableShake, nullptr);
    EXPECT_EQ(boardX(s), 200) << "the board is back where the shake found it";
    EXPECT_EQ(boardY(s), 24);
    frames(s, 30);
    EXPECT_TRUE(s->created);
    EXPECT_EQ(text(s, l), l.rows) << "the new board, untouched by the old effects";
}

// The two bolts reach the top row and both side columns, seven cells in all. The remaining (1, 1)
// and (1, 2) are next to the bomb at (0, 2), so all nine go only if the first bolt sets off both
// the other bolt and the bomb.
TEST_F(Match3BoardEffectsTest, BoltsAndBombsSetEachOtherOff)
{
    openWindow();
    Layout l;
    l.types = {kRed, kRedBolt, kGreen, kBlue, kBombType, kBoltPicture};
    l.rows = {"TGT", "RGB", "KBR"};
    l.extra = " set *m.effectThunderbolt 5\n";
    M3* s = scene(l);
    s->destroyFigure(s->cellAt(0, 0)->figure, false, 0);
    // No tick has run since destroyFigure(), so the second bolt was started within that call.
    EXPECT_EQ(s->boardEffects.count, 2) << "the second bolt started from the first one's arm";
    frames(s, 400);
    EXPECT_EQ(variable(s, "#n_onDestroyed"), 9);
    EXPECT_EQ(text(s, l), (std::vector<std::string>{"...", "...", "..."}));
    EXPECT_EQ(s->boardEffects.count, 0);
}

TEST_F(Match3BoardEffectsTest, ABoltFigureWithoutABoltPictureIsStillRemoved)
{
    openWindow();
    Layout l;
    l.types = {kRed, kRedBolt, kGreen};
    l.rows = {"TGR", "GRG", "RGR"};
    M3* s = scene(l);
    ASSERT_EQ(s->thunderboltFigure, nullptr);
    M3::Figure* bolt = s->cellAt(0, 0)->figure;
    s->destroyFigure(bolt, false, 0);
    frames(s, 60);
    // A freed slot can be taken again by another figure, so a different type in it also counts as
    // removed.
    EXPECT_TRUE(bolt->free || bolt->typeIndex != 1);
    EXPECT_EQ(variable(s, "#n_onDestroyed"), 1) << "nothing else cleared";
    EXPECT_EQ(text(s, l)[0][0], '.');
}

// The third onStartDestroying comes while the first bolt is still destroying along its arms, and
// the reset replaces the board under that walk. The script tests for exactly 3, so later calls
// count on without another reset.
TEST_F(Match3BoardEffectsTest, AResetFromAnEventInsideABoltsArmStopsTheWalk)
{
    openWindow();
    Layout l;
    l.types = {kRed, kRedBolt, kGreen, kBombType, kBoltPicture};
    l.rows = {"TGT", "RGK", "KGR"};
    l.extra = " set *m.effectThunderbolt 4\n";
    l.script = "fun onStartDestroying {\n add #n_onStartDestroying 1\n if #n_onStartDestroying = 3 {\n call "
               "&match3_reset *m\n }\n}\n";
    M3* s = scene(l);
    s->destroyFigure(s->cellAt(0, 0)->figure, false, 0);
    frames(s, 30);
    EXPECT_TRUE(s->created);
    EXPECT_EQ(s->boardEffects.count, 0);
}

}  // namespace
