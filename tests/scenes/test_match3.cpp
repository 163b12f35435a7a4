// The match-3 scene on a 3 x 3 board of solid colours drawn into the 64 x 48
// frame (board 36 x 36 at (32, 24): cells 12 wide, centres at (20 + 12c,
// 12 + 12r)): when the configuration is read, its two reported errors and
// the silent stops, figures that follow the board, sprite sheets by the
// content clock, particle figures, a configuration freed under the scene,
// the pool limit and the tutorial's cells.

#include "SceneTest.h"

#include "VoParticleSystemInstance.h"
#include "VoScenesMatch3.h"
#include "VoSceneImage.h"
#include "VoScriptCommandTable.h"
#include "VoScriptObject.h"

#include <set>
#include <sstream>

using namespace vo_scene_test;

namespace {

// Red, green and blue are the pictures of figure types 0, 1 and 2; yellow and magenta are the two
// halves of the sprite sheet. A grabbed pixel therefore tells which type, or which sheet cell, was
// drawn there.
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};
const Rgba kMagenta = {255, 0, 255, 255};

// One line of a configuration script; options change what the board reads.
struct Board3 {
    // The settings are kept as script text, not numbers, so that a case can write a value of the
    // wrong kind, such as "many" for cols or "5" for table.
    std::string created = "1";
    std::string table = "$board";
    // How many cell objects are written. It is independent of cols and rows, so 8 gives a 3 x 3
    // board with one field missing.
    int fields = 9;
    std::string cols = "3", rows = "3";
    // The type of each cell, row by row.
    std::vector<int> cellTypes = {0, 1, 2, 1, 2, 0, 2, 0, 1};
    // False leaves out the drop_chance line of figure type 1, so the property is absent rather
    // than zero.
    bool dropChanceOnSecond = true;
    // Script lines placed after the figures and fields but before "created". A later set of the
    // same property wins, so they can replace a foreground or drop_chance written above them.
    std::string extra;
    // The background element of each type.
    const char* pictures[3] = {"$red", "$green", "$blue"};
};

// Fixture for the match-3 scene. A test fills a Board3, configuration() turns it into script text,
// and scene() loads the elements and runs that script. The board is not read there: the scene
// picks the configuration up in update(), so a test calls ticks() before it looks at cells or
// figures.
class Match3Test : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        writeSolidPng("data/s/grey.png", 8, 8, {128, 128, 128, 255});
        writeSolidPng("data/s/red.png", 8, 8, kRed);
        writeSolidPng("data/s/green.png", 8, 8, kGreen);
        writeSolidPng("data/s/blue.png", 8, 8, kBlue);
        // Two 8 x 8 cells side by side: x 0..7 is yellow, x 8..15 magenta.
        writePng("data/s/sheet.png", 16, 8, [](int x, int) { return x < 8 ? kYellow : kMagenta; });
    }

    // The scene with its board, three figure pictures (and a sheet) kept off
    // screen, configured by the script text.
    // extraRecords: more elements, each bound to "$" and its name.
    VoScenesMatch3* scene(const std::string& scriptText, const std::string& extraRecords = "",
                          std::vector<std::string> extraNames = {})
    {
        // The figure pictures are 12 wide and centred at x -50, so they end at x -44, left of the
        // frame. Any red, green or blue in a grabbed frame thus comes from the board's figures and
        // not from these elements.
        std::string file = extraRecords + picture("board", "grey.png", 32, 24, 36, 36, 10) +
                           picture("red", "red.png", -50, -50, 12, 12) +
                           picture("green", "green.png", -50, -50, 12, 12) +
                           picture("blue", "blue.png", -50, -50, 12, 12) +
                           picture("sheet", "sheet.png", -50, -50, 12, 12) +
                           picture("t1", "red.png", -50, 10, 12, 12) + picture("t2", "green.png", -50, 10, 12, 12) +
                           picture("t3", "blue.png", -50, 10, 12, 12);
        writeFile("data/s/m3.scene", file);
        VoScenesMatch3* s = new VoScenesMatch3(content);
        // The counter gives each scene its own name, since several tests add more than one scene
        // to the same content. The scene file itself is simply overwritten each time.
        s->setName(("match3_test_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("m3");
        content->addScene(s);
        s->load();
        s->init();
        for (const char* name : {"board", "red", "green", "blue", "sheet", "t1", "t2", "t3"})
            extraNames.push_back(name);
        // Binds "$name" to the element's own value before the script is parsed and run, so that
        // "$board" or "$red" in the configuration refers to the element. The result of findElement
        // is used unchecked: every name in extraNames must have a record in extraRecords.
        for (const std::string& name : extraNames)
            s->script->findVariable(("$" + name).c_str(), &s->findElement(name.c_str())->selfValue);
        // Parse, link, then run the init blocks, which fill *m and publish it as
        // #mg_match3Properties. Functions that a test appends to the text are linked in the same
        // pass.
        s->script->parseText(scriptText.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        return s;
    }

    // Writes one init block: *f0 to *f2 are the figure types, *c0 onwards the cells, and *m the
    // configuration that lists both. The text of a Board3 goes in unchecked, because wrong values
    // are part of what is tested.
    static std::string configuration(const Board3& b)
    {
        std::ostringstream o;
        o << "init {\n";
        o << " set *m.table " << b.table << "\n set *m.cols " << b.cols << "\n set *m.rows " << b.rows << "\n";
        for (int t = 0; t < 3; t++) {
            o << " set *f" << t << ".background " << b.pictures[t] << "\n set *f" << t << ".foreground 0\n";
            o << " set *f" << t << ".color " << t + 1 << "\n set *f" << t << ".type 0\n";
            if (t != 1 || b.dropChanceOnSecond)
                o << " set *f" << t << ".drop_chance 10\n";
            o << " set *m.figures[" << t << "] *f" << t << "\n";
        }
        for (int i = 0; i < b.fields; i++) {
            // Fields beyond the end of cellTypes get type 0, so a larger field count needs no
            // matching list.
            const int type = i < static_cast<int>(b.cellTypes.size()) ? b.cellTypes[i] : 0;
            o << " set *c" << i << ".figure " << type << "\n set *c" << i << ".bottom 0\n set *c" << i
              << ".top 0\n set *c" << i << ".type 0\n set *m.fields[" << i << "] *c" << i << "\n";
        }
        o << b.extra;
        // "created" comes after the extra lines, so those cannot change it; only Board3::created
        // does.
        o << " set *m.created " << b.created << "\n set #mg_match3Properties *m\n}\n";
        return o.str();
    }

    // Reaches the same *m that the script filled, so a test can change or reset the configuration
    // the scene is using.
    VoScriptObject* config(VoScene* s) { return s->script->createObject("m"); }
    NValue* configValue(VoScene* s, const char* key)
    {
        return &config(s)->findProperty(engine->intern(key), true)->value;
    }

    void ticks(VoScene* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->update();
    }

    // Centre pixel of a cell on the unmoved board: column 2, row 1 is (44, 24).
    Rgba cell(int c, int r) { return at(20 + 12 * c, 12 + 12 * r); }

    int made = 0;
};

TEST_F(Match3Test, ReadWhenCreatedIsOneAndDrawnOverTheBoard)
{
    openWindow();
    Board3 b;
    b.created = "0";
    VoScenesMatch3* s = scene(configuration(b));
    s->openResources();
    ticks(s, 5);
    EXPECT_FALSE(s->created);
    drawAndGrab(s);
    EXPECT_TRUE(isGrey(cell(0, 0))) << "not read while created is 0";
    // Changes the live script object; no script is run again. The scene has to notice the new
    // value in its next updates.
    configValue(s, "created")->setNumber(1);
    ticks(s, 2);
    ASSERT_TRUE(s->created);
    drawAndGrab(s);
    const Rgba colours[3] = {kRed, kGreen, kBlue};
    // Cells are listed row by row: i = 5 is column 2, row 1, whose type 0 is red.
    for (int i = 0; i < 9; i++)
        EXPECT_TRUE(near(cell(i % 3, i / 3), colours[b.cellTypes[i]])) << "cell " << i;
    // The board spans x 14..50 and y 6..42, so (15, 7) is one pixel inside the corner of cell (0,
    // 0), and (12, 12) below is two pixels left of the board.
    EXPECT_TRUE(near(at(15, 7), kRed)) << "a figure covers its whole cell";
    EXPECT_TRUE(isGrey(at(12, 12))) << "nothing beyond the board";
}

TEST_F(Match3Test, WrongConfigurationsStopSilentlyOrReportOnce)
{
    const struct {
        const char* what;
        Board3 board;
        const char* message;  // null: silent
    } cases[] = {
        {"8 fields", [] { Board3 b; b.fields = 8; return b; }(), nullptr},
        {"table is a number", [] { Board3 b; b.table = "5"; return b; }(),
         "Error: #mg_match3Properties.table je nepostojeci element"},
        {"figures[1] without drop_chance", [] { Board3 b; b.dropChanceOnSecond = false; return b; }(),
         "Error: #mg_match3Properties.figures[1] je neispravno"},
        {"cols 0", [] { Board3 b; b.cols = "0"; return b; }(), nullptr},
        {"rows -3", [] { Board3 b; b.rows = "-3"; return b; }(), nullptr},
        {"cols 101", [] { Board3 b; b.cols = "101"; return b; }(), nullptr},
        {"cols a text", [] { Board3 b; b.cols = "many"; return b; }(), nullptr},
    };
    for (const auto& c : cases) {
        // The log and the error flag belong to the fixture and outlast a scene, so both are
        // cleared before each case.
        messages.clear();
        content->errorFlag = false;
        VoScenesMatch3* s = scene(configuration(c.board));
        // A hundred updates, so that an error reported on every update would show as more than one
        // log line.
        ticks(s, 100);
        EXPECT_FALSE(s->created) << c.what;
        int errors = 0;
        // Counts every error line except those that mention "root command", so an unexpected
        // second error fails the case as well.
        for (const std::string& m : messages)
            if (m.rfind("Error", 0) == 0 && m.find("root command") == std::string::npos)
                errors++;
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.what;
            EXPECT_EQ(errors, 1) << c.what;
            EXPECT_TRUE(content->errorFlag) << c.what;
        } else {
            EXPECT_EQ(errors, 0) << c.what;
        }
        // "match3_reset" forgets the report: the same object reports again.
        if (c.message) {
            // reportedProperties remembers which object was already reported. With it cleared, one
            // update reports again; the log was not cleared, so the count goes from 1 to 2.
            s->reportedProperties = nullptr;
            s->update();
            EXPECT_EQ(logged(c.message), 2) << c.what;
        }
    }
}

TEST_F(Match3Test, AParticleFigureFlowsAtItsCellUntilItGoesBack)
{
    openWindow();
    if (HasFatalFailure())
        return;
    writeSolidPng("data/s/white.png", 8, 8, {255, 255, 255, 255});
    // Cyan squares 6 wide born on the emitter, living half a second.
    writeFile("data/particles/spark.particles", "E 0\nC 1\nL 0.5\nQ 0 0 0.2\nS 0\nT 0\nX 6\nO A 1\nF 0 0\n"
                                               "R 0\nG 255\nB 255\n");
    Board3 b;
    b.pictures[0] = "$spark";
    // The emitter's element is called "spark", the part before the colon. Passing that name binds
    // $spark, which the configuration uses as the background of type 0.
    VoScenesMatch3* s =
        scene(configuration(b), picture("spark:spark.particles", "white.png", -50, -50, 12, 12, 0, "E 1\nK 1\n"),
              {"spark"});
    s->openResources();
    // Several updates, so that the emitters have time to bear particles before the count is
    // checked.
    ticks(s, 10);
    ASSERT_TRUE(s->created);
    VoScenesMatch3::Figure* f = s->cellAt(0, 0)->figure;
    ASSERT_NE(f, nullptr);
    VoParticleSystemInstance* flow = f->main.particles;
    ASSERT_NE(flow, nullptr) << "type 0 is an emitter: its figures flow";
    EXPECT_GT(flow->particles.count, 0);
    EXPECT_EQ(s->cellAt(1, 0)->figure->main.particles, nullptr) << "a picture type has none";
    drawAndGrab(s);
    const Rgba kCyan = {0, 255, 255, 255};
    EXPECT_TRUE(near(cell(0, 0), kCyan)) << "the flow at the figure's cell, not a picture";
    // Cell (2, 1) is index 5, also type 0: it must show a flow of its own, while cell (1, 0) of
    // type 1 stays a plain green picture.
    EXPECT_TRUE(near(cell(2, 1), kCyan)) << "each figure of the type has its own";
    EXPECT_TRUE(near(cell(1, 0), kGreen));

    // The flow's pointer was taken beforehand because freeing the figure clears main.particles.
    // The instance itself is not destroyed and can still be read.
    s->freeFigure(f);
    EXPECT_EQ(f->main.particles, nullptr);
    EXPECT_FALSE(flow->inUse) << "back on the content's free list";
}

TEST_F(Match3Test, AFigureIndexOutOfRangeLeavesItsCellEmpty)
{
    openWindow();
    Board3 b;
    // Only types 0 to 2 exist. The 9 at index 4 is cell (1, 1) and the -1 at index 8 is cell (2,
    // 2); neither stops the rest of the board from being created.
    b.cellTypes = {0, 1, 2, 1, 9, 0, 2, 0, -1};
    VoScenesMatch3* s = scene(configuration(b));
    s->openResources();
    ticks(s, 1);
    ASSERT_TRUE(s->created);
    drawAndGrab(s);
    EXPECT_TRUE(isGrey(cell(1, 1)));
    EXPECT_TRUE(isGrey(cell(2, 2)));
    EXPECT_TRUE(near(cell(0, 0), kRed));
    EXPECT_FALSE(s->cellAt(1, 1)->occupied);
}

TEST_F(Match3Test, FiguresFollowTheBoardsPlaceAndAngle)
{
    openWindow();
    {
        VoScenesMatch3* s = scene(configuration(Board3()));
        s->openResources();
        ticks(s, 1);
        ASSERT_TRUE(s->created);
        // Moved after set-up (as a shake moves it): the figures go along.
        s->findElement("board")->x.setNumber(40);
        drawAndGrab(s);
        // The board moved from x 32 to 40, so each centre shifts by 8: cell (0, 0) from (20, 12)
        // to (28, 12), and cell (2, 2) from (44, 36) to (52, 36).
        EXPECT_TRUE(near(at(28, 12), kRed));
        EXPECT_TRUE(near(at(52, 36), kGreen));
    }
    Board3 b;
    VoScenesMatch3* s = scene(configuration(b));
    // Here the angle is set before the board is read, unlike the move above. An offset (dx, dy)
    // from the centre becomes (dy, -dx): cell (0, 0) at (-12, -12) goes to (-12, 12), which is
    // pixel (20, 36).
    s->findElement("board")->angle.setNumber(90);
    s->openResources();
    ticks(s, 1);
    ASSERT_TRUE(s->created);
    drawAndGrab(s);
    // Turned a quarter counter-clockwise: the top row stands at the left.
    EXPECT_TRUE(near(at(20, 36), kRed)) << "cell (0, 0) at the bottom left";
    EXPECT_TRUE(near(at(20, 12), kBlue)) << "cell (2, 0) at the top left";
    EXPECT_TRUE(near(at(44, 36), kBlue)) << "cell (0, 2) at the bottom right";
}

TEST_F(Match3Test, SpriteSheetLayersStepByTheContentClock)
{
    openWindow();
    // The cell shown is the whole part of fps x seconds, wrapped to the two cells: 2 x 0.25 gives
    // 0, 2 x 0.5 gives 1, 2 x 1 wraps to 0. With -2 fps, half a second gives -1, which must wrap
    // to cell 1.
    const struct {
        float fps;
        double ms;
        Rgba shown;
    } cases[] = {
        {2, 0, kYellow},     // the first call only records the time
        {2, 250, kYellow},   // a quarter of the cycle: still the first cell
        {2, 500, kMagenta},  // half the cycle: the second cell
        {2, 1000, kYellow},  // a whole cycle wraps
        {-2, 500, kMagenta}, // backwards: a non-negative remainder
    };
    for (const auto& c : cases) {
        Board3 b;
        // The sheet is the foreground of type 0, drawn over its red background, so cell (0, 0)
        // shows yellow or magenta instead of red.
        b.extra = " set *f0.foreground $sheet\n";
        VoScenesMatch3* s = scene(configuration(b));
        VoSceneImage* sheet = static_cast<VoSceneImage*>(s->findElement("sheet")->content);
        sheet->columns = 2;
        sheet->rows = 1;
        sheet->framesPerSecond = c.fps;
        s->openResources();
        // The first draw happens at 1000 and records that time; the second draw is c.ms later, and
        // only this difference may step the sheet.
        content->clockMs = 1000;
        ticks(s, 1);
        ASSERT_TRUE(s->created);
        drawAndGrab(s);
        content->clockMs = 1000 + c.ms;
        drawAndGrab(s);
        EXPECT_TRUE(near(cell(0, 0), c.shown)) << c.fps << " fps after " << c.ms << " ms";
    }
}

TEST_F(Match3Test, AConfigurationResetUnderTheSceneIsReadByName)
{
    openWindow();
    Board3 b;
    b.extra = " set *m.movingSpeed 35\n set *m.hintTime 7\n";
    VoScenesMatch3* s = scene(configuration(b));
    s->openResources();
    ticks(s, 1);
    ASSERT_TRUE(s->created);
    EXPECT_FLOAT_EQ(s->movingSpeed(), 35);
    EXPECT_FLOAT_EQ(s->hintTime(), 7);
    configValue(s, "movingSpeed")->setString(engine->intern("fast"));
    EXPECT_FLOAT_EQ(s->movingSpeed(), 20) << "a text reads as the default";
    // Empties the configuration while the scene still refers to it. The settings are looked up on
    // each call and fall back to their defaults, 20 and 200, while the figures already created do
    // not depend on it.
    config(s)->reset();
    for (int i = 0; i < 100; i++) {
        s->update();
        drawAndGrab(s);
    }
    EXPECT_FLOAT_EQ(s->movingSpeed(), 20);
    EXPECT_FLOAT_EQ(s->hintTime(), 200);
    EXPECT_TRUE(near(cell(0, 0), kRed)) << "the board stays as it was read";
}

TEST_F(Match3Test, AFullPoolCreatesNothing)
{
    VoScenesMatch3* s = scene(configuration(Board3()));
    ticks(s, 1);
    ASSERT_TRUE(s->created);
    // Four more than the nine cells; the reset test at the end likewise gets 6 for two cells. The
    // cells use nine, the loop takes the other four, and the next calls must return null.
    EXPECT_EQ(s->figureCount, 13);
    for (int i = 0; i < 4; i++)
        EXPECT_NE(s->createFigure(0, -1, -1), nullptr) << i;
    EXPECT_EQ(s->createFigure(0, -1, -1), nullptr);
    EXPECT_EQ(s->createFigure(0, 1, 1), nullptr);
    // The refused call asked for type 0 at (1, 1). The pool must be checked before the cell is
    // touched, or the type 2 figure there would be lost.
    EXPECT_EQ(s->cellAt(1, 1)->figure->typeIndex, 2) << "the cell keeps its figure";
}

TEST_F(Match3Test, DropTableWeighsEachTypeByItsChance)
{
    // The table holds one entry per unit of chance, so its size is the sum of the accepted
    // chances: 200, 2 and -5 give 0 + 2 + 0 = 2, and 127, a text and 1 give 128.
    const struct {
        const char* chances[3];
        int size;
    } cases[] = {
        {{"10", "10", "10"}, 30},
        {{"1", "0", "3"}, 4},
        {{"200", "2", "-5"}, 2},  // outside 0 to 127 counts as none
        {{"127", "many", "1"}, 128},
    };
    for (const auto& c : cases) {
        Board3 b;
        for (int t = 0; t < 3; t++)
            b.extra += std::string(" set *f") + std::to_string(t) + ".drop_chance " + c.chances[t] + "\n";
        VoScenesMatch3* s = scene(configuration(b));
        ticks(s, 1);
        ASSERT_TRUE(s->created);
        EXPECT_EQ(s->dropTableSize, c.size) << c.chances[0];
        std::vector<int> counts(3, 0);
        for (int i = 0; i < s->dropTableSize; i++)
            counts[s->dropTable[i]]++;
        // Compared with the chance the scene stored after its range check, not with the script's
        // text, so a refused value must be stored as 0.
        for (int t = 0; t < 3; t++)
            EXPECT_EQ(counts[t], s->figureTypes[t].dropChance) << t;
    }
}

TEST_F(Match3Test, TheTutorialOpensItsCellsStepByStep)
{
    // A 6 x 8 board so that every tutorial cell exists.
    Board3 b;
    b.cols = "6";
    b.rows = "8";
    b.fields = 48;
    b.cellTypes.assign(48, 0);
    b.extra = " set *m.tutorial1 0\n set *m.tutorial2 1\n set *m.tutorial3 2\n";
    VoScenesMatch3* s = scene(configuration(b));
    ticks(s, 2);
    ASSERT_TRUE(s->created);
    // Collects the cells open to input as (column, row) pairs; a set makes the comparison
    // independent of the order of the cells.
    auto enabled = [s] {
        std::set<std::pair<int, int>> out;
        for (int i = 0; i < s->cellCount; i++)
            if (s->cells[i].inputEnabled)
                out.insert({s->cells[i].column, s->cells[i].row});
        return out;
    };
    using Cells = std::set<std::pair<int, int>>;
    // Each step frees the figure of the step before and expects the next pair of cells to open,
    // and no others. Freeing the third ends the tutorial.
    const struct {
        int freed;  // tutorial figure freed before this step, -1 none
        Cells expected;
        bool mode;
    } steps[] = {
        {-1, {{4, 3}, {4, 4}}, true},
        {0, {{3, 6}, {3, 7}}, true},
        {1, {{5, 5}, {5, 6}}, true},
        {2, {}, false},  // all of them
    };
    // Before any step only the first tutorial figure shows; the second exists already but is
    // hidden.
    EXPECT_TRUE(s->tutorialFigures[0]->main.visible);
    EXPECT_FALSE(s->tutorialFigures[1]->main.visible);
    for (const auto& step : steps) {
        if (step.freed >= 0)
            s->freeFigure(s->tutorialFigures[step.freed]);
        s->update();
        // An empty list with mode off stands for the whole board, so the expected set is built
        // from all 48 cells.
        const Cells expected = step.expected.empty() && !step.mode ? [s] {
            Cells all;
            for (int i = 0; i < s->cellCount; i++)
                all.insert({s->cells[i].column, s->cells[i].row});
            return all;
        }()
                                                                   : step.expected;
        EXPECT_EQ(enabled(), expected) << "after freeing " << step.freed;
        EXPECT_EQ(s->tutorialMode, step.mode) << step.freed;
    }
}

TEST_F(Match3Test, NativesResetEnableCellsAndReportNoHint)
{
    Board3 b;
    b.extra = " set *m.tutorial1 0\n set *m.tutorial2 1\n set *m.tutorial3 2\n";
    // Script functions that wrap the natives, so that the calls go through the script's own
    // argument passing. They follow the init block and run only when the test calls them.
    const std::string calls =
        "fun enable {\n call &match3_fieldInputEnable 2 1 0\n}\n"
        "fun hint {\n set #found 5\n call &match3_hintPosition #found #hx #hy\n}\n"
        "fun again {\n set *n.table $board\n set *n.cols 2\n set *n.rows 1\n call &match3_reset *n\n}\n";
    VoScenesMatch3* s = scene(configuration(b) + calls);
    ticks(s, 2);
    ASSERT_TRUE(s->created);
    ASSERT_TRUE(s->tutorialMode);
    s->script->findFunction("match3_skipTutorial")->call(true, nullptr);
    // The checks on the skipped tutorial come after one more update.
    s->update();
    EXPECT_FALSE(s->tutorialMode);
    EXPECT_EQ(s->tutorialFigures[0], nullptr);
    // The arguments are column 2, row 1 and 0 for closed. Cell (1, 1) is checked too, to show that
    // only the named cell changes.
    s->script->findFunction("enable")->call(true, nullptr);
    EXPECT_FALSE(s->cellAt(2, 1)->inputEnabled);
    EXPECT_TRUE(s->cellAt(1, 1)->inputEnabled);
    // #found starts at 5, so reading 0 afterwards proves that the native wrote it; all three
    // results must be the number 0 when there is no hint.
    s->script->findFunction("hint")->call(true, nullptr);
    for (const char* name : {"#found", "#hx", "#hy"}) {
        NValue* v = s->script->findVariable(name)->value;
        ASSERT_TRUE(v->isNumber()) << name;
        EXPECT_EQ(v->number, 0) << name;
    }
    // Resets to *n, which has only a table, cols and rows. The board is created within the call
    // itself: no update follows before the checks.
    s->script->findFunction("again")->call(true, nullptr);
    EXPECT_TRUE(s->created);
    EXPECT_EQ(s->columns, 2);
    EXPECT_EQ(s->rows, 1);
    EXPECT_EQ(s->figureCount, 6);
}

}  // namespace
