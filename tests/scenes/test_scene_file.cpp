// Scene files: the records through the element values they set, tracks,
// hotspots, includes and their guards, the limits on counts, and the scene
// pictures: sprite-sheet cells by time and ".anim" frame animations, drawn.

#include "SceneTest.h"

#include "NSceneElementProperty.h"
#include "VoAnimatedImage.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <chrono>

using namespace vo_scene_test;

namespace {

// Feeds scene text through the loader and checks the elements, groups, tracks and messages that
// come out of it. Most tests pass their records to read(), then look an element up by name and
// compare its values. The picture tests go on from there: they write PNG files, open the
// resources, set an element's time, update, draw, and compare single pixels. Messages pile up for
// the length of a test, so a test that reads several scenes notes the count before each read and
// checks the difference.
class SceneFileTest : public SceneTest {
protected:
    VoScene* read(const std::string& text)
    {
        // The running number gives each read of one test its own name (file_0, file_1, ...), so a
        // later text does not take the place of an earlier one.
        VoScene* s = makeScene("file_" + std::to_string(counter++), text);
        s->load();
        return s;
    }
    int counter = 0;
};

TEST_F(SceneFileTest, SelectorsKeysAndTracks)
{
    // The number after a selector announces its keys and each K line gives a time and a value.
    // Four selectors announce more than one key (b, c, d and e), and these give the four tracks in
    // file order; the lone keys of a only set its x.
    VoScene* s = read("O a\nX 1\nK 0 120\nO b\nX 3\nK 0 5\nK 10 6\nK 20 7\nO c\nY 4\nO d\nr 2\nK 0 255\nK 100 0\n"
                      "O e\nB 2\nK 0 1\nK 100 0\n");
    EXPECT_FLOAT_EQ(num(element(s, "a")->x), 120);
    EXPECT_FLOAT_EQ(num(element(s, "b")->x), 5) << "the first key also sets the value";
    ASSERT_EQ(s->tracks.count, 4) << "a single key makes no track";
    NSceneElementProperty* bx = s->tracks[0];
    EXPECT_EQ(bx->count, 3);
    EXPECT_EQ(bx->target, &element(s, "b")->x);
    EXPECT_EQ(element(s, "b")->cycleLength, 20);
    // A selector without keys: its track writes 0 once evaluated.
    NSceneElement* c = element(s, "c");
    // The announced 4 is enough to create the track; its count holds only the keys that were
    // really read.
    EXPECT_EQ(s->tracks[1]->count, 0);
    NSceneElement* d = element(s, "d");
    EXPECT_FLOAT_EQ(num(d->red), 1.0f) << "r keys are 0..255";
    EXPECT_FLOAT_EQ(s->tracks[2]->values[1], 0);
    NSceneElement* e = element(s, "e");
    // At 50 into a cycle of 100 the value is halfway from 1 to 0. The same evaluateTracks() call
    // also runs c's empty track, which is why c's y is checked after it.
    e->time = 150;
    s->evaluateTracks();
    EXPECT_FLOAT_EQ(num(c->y), 0);
    EXPECT_NEAR(num(e->baseAlpha), 0.5f, 1e-5) << "positive keys loop: 150 is 50 into the cycle";
    // d runs from 255 to 0, stored as 1.0 to 0, so half the cycle gives 0.5 and not 127.5.
    d->time = 50;
    s->evaluateTracks();
    EXPECT_NEAR(num(d->red), 0.5f, 1e-3);
}

TEST_F(SceneFileTest, NamesIndicesHotspotsAndFlags)
{
    // One hotspot with three points is announced, and the u and v lines then fill them pair by
    // pair: (1, 10), (2, 20), (3, 30).
    VoScene* s = read("O item_07\nO ab_7\nO key_picked\nO key_picked_2\nO shape\nq 1\nQ 3\nu 1\nv 10\nu 2\nv 20\n"
                      "u 3\nv 30\nF 001\nO ho_key|ho_key2.png\n");
    // The two digits of item_07 are read as 7, while ab_7 with its single digit stays at 0.
    EXPECT_FLOAT_EQ(num(element(s, "item_07")->index), 7);
    EXPECT_FLOAT_EQ(num(element(s, "ab_7")->index), 0);
    // The name ending in key_picked starts hidden. A further suffix makes it an ordinary element
    // again, so a test for the substring alone would hide too much.
    EXPECT_FALSE(element(s, "key_picked")->visible);
    EXPECT_TRUE(element(s, "key_picked_2")->visible);
    NSceneElement* shape = element(s, "shape");
    ASSERT_EQ(shape->hotspotCount, 1);
    ASSERT_EQ(shape->hotspots[0].pointCount, 3);
    EXPECT_FLOAT_EQ(shape->hotspots[0].points[0].y, -10) << "hotspot y is stored negated";
    EXPECT_FLOAT_EQ(shape->hotspots[0].points[2].x, 3);
    // F has three digits for nine flags, so they do not map one to one: 001 gives three zeros
    // followed by six ones.
    const uint8_t flags[9] = {0, 0, 0, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(shape->transformFlags[i], flags[i]) << i;
    // The name keeps both alternatives and loses only the extension. The spec takes the first
    // alternative and puts the extension from the end of the record back on it: ho_key plus .png.
    NSceneElement* key = element(s, "ho_key|ho_key2");
    EXPECT_STREQ(key->spec, "ho_key.png");
    // "$name" names the element and is not saved.
    VoScriptVariable* v = s->script->findVariable("$shape");
    EXPECT_EQ(v->value->as<NSceneElement>(), shape);
    EXPECT_EQ(v->saved, 0);
}

TEST_F(SceneFileTest, LineRulesAndLimits)
{
    const std::string longName(300, 'n');
    // The last line has no line end and still counts; blanks before a code
    // and inner blanks of a value are kept as the format says.
    VoScene* s = read("\r\n   O  spaced\nW\nO " + longName + "\nO last\nq 500\nQ -3\nQ 100000\nX 99999999\nW 7");
    EXPECT_NE(s->findElement("spaced"), nullptr);
    EXPECT_NE(s->findElement(std::string(255, 'n').c_str()), nullptr) << "values keep their first 255 characters";
    NSceneElement* last = element(s, "last");
    EXPECT_FLOAT_EQ(last->baseWidth, 7) << "the final record without a line end is carried out";
    EXPECT_EQ(last->hotspotCount, 100);
    // Each Q moves on to the next hotspot even when its own count is unusable: -3 becomes 0 points
    // for the first, and 100000 becomes 100 for the second.
    EXPECT_EQ(last->hotspots[0].pointCount, 0);
    EXPECT_EQ(last->hotspots[1].pointCount, 100);
    ASSERT_EQ(s->tracks.count, 1);
    // The limit applies to the announced number, before any key arrives, so a single short line
    // cannot ask for memory for 99999999 keys.
    EXPECT_LE(s->tracks[0]->capacity, 10000);
    EXPECT_GE(logged("cut to"), 2);
}

TEST_F(SceneFileTest, ClothGridsAboveTenAreReportedAndClamped)
{
    // Counting from the left, the first value is the columns, the second the column frequency and
    // the fourth the rows. Only the 12 is above ten.
    VoScene* s = read("O flag\nT 12 2 3 4 5 6\n");
    NSceneElement* flag = element(s, "flag");
    EXPECT_EQ(flag->clothColumns, 10);
    EXPECT_EQ(flag->clothRows, 4);
    EXPECT_FLOAT_EQ(flag->clothColumnFrequency, 2);
    // The record stops after six values; the colour mode is the seventh, so it keeps its default
    // of 1.
    EXPECT_EQ(flag->clothColourMode, 1);
    EXPECT_EQ(logged("Error: Cloth element \"flag\" has more than ten parts vertically or horizontally!"), 1);
    EXPECT_TRUE(content->errorFlag);
}

TEST_F(SceneFileTest, HugeAndNegativeIntegerTokensSaturate)
{
    const std::string huge = "99999999999999999999999";
    // A record sets either the cloth or the parallax values. The fields it does not touch are
    // expected at their defaults: colour mode 1 and 0 for the rest.
    struct Case {
        std::string record;
        int columns, rows, colourMode, shade, xOn, yOn;
        int reports;
    };
    // Tokens are first held to the int range and then to the field's own. A huge column count
    // becomes 2147483647 and then 10, with one report; a negative one becomes 0 without a report.
    // Colour mode stops at 255, while the shade has no narrower limit and keeps 2147483647.
    // Fractions are cut toward zero: 1.9 gives 1 and -0.5 gives 0. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"T " + huge + " 1 1 1 1 1 1 1", 10, 1, 1, 1, 0, 0, 1},
        {"T 1 1 1 1 1 1 " + huge + " " + huge, 1, 1, 255, 2147483647, 0, 0, 0},
        {"T -5 0 0 -3", 0, 0, 1, 0, 0, 0, 0},
        {"T -" + huge + " 0 0 " + huge, 0, 10, 1, 0, 0, 0, 1},
        {"p 0 " + huge + " -" + huge, 0, 0, 1, 0, 2147483647, -2147483647 - 1, 0},
        {"p 2.5 1.9 -0.5 1", 0, 0, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const size_t before = messages.size();
        VoScene* s = read("O a\n" + c.record + "\n");
        NSceneElement* a = element(s, "a");
        EXPECT_EQ(a->clothColumns, c.columns) << c.record;
        EXPECT_EQ(a->clothRows, c.rows) << c.record;
        EXPECT_EQ(a->clothColourMode, c.colourMode) << c.record;
        EXPECT_EQ(a->clothShadeColour, c.shade) << c.record;
        EXPECT_EQ(a->parallaxXOn, c.xOn) << c.record;
        EXPECT_EQ(a->parallaxYOn, c.yOn) << c.record;
        // All messages are counted, not only the cloth one, so an unexpected report of another
        // kind fails the case too.
        EXPECT_EQ(messages.size() - before, size_t(c.reports)) << c.record;
    }
}

TEST_F(SceneFileTest, IncludesFindTheirFilesAndRefuseCycles)
{
    // The three files cover three ways to be found: by a path relative to the scene's folder
    // data/s, by a bare name that exists only in data/templates, and by a bare name beside the
    // scene.
    writeFile("data/common/part.scene", "O from_parent_folder\n");
    writeFile("data/templates/shared.scene", "O from_templates\n");
    writeFile("data/s/self.scene", "O looped\nL self\n");
    writeFile("data/s/deep0.scene", "O deep\n");
    // The element after the refused include shows that reading goes on with the next line instead
    // of giving up the file.
    VoScene* s = read("O here\nL ../common/part.scene\nL shared\nL self\nO after\n");
    EXPECT_NE(s->findElement("from_parent_folder"), nullptr);
    EXPECT_NE(s->findElement("from_templates"), nullptr);
    EXPECT_NE(s->findElement("after"), nullptr);
    int looped = 0;
    // Names are interned, so equal names share one pointer and == is enough. Members are counted
    // because findElement() would not show a duplicate.
    for (NSceneElement* e : s->mainGroup.members)
        looped += e->name == engine->intern("looped");
    EXPECT_EQ(looped, 1) << "a file including itself is read once";
    EXPECT_EQ(logged("includes itself"), 1);
    // A missing file gives nothing and no message.
    const size_t before = messages.size();
    VoScene* none = makeScene("absent_scene", "");
    // makeScene() has just written this file; it is removed before load() so that the scene exists
    // but its file does not.
    std::filesystem::remove(dir / "data/s/absent_scene.scene");
    none->load();
    EXPECT_EQ(none->mainGroup.members.count, 0);
    EXPECT_EQ(messages.size(), before);
}

TEST_F(SceneFileTest, AFileNeverIncludesItselfByAnySpelling)
{
    std::filesystem::create_directories(dir / "data/s/sub");
    // The spellings differ by dot folders, by letter case and by a written extension, so comparing
    // the text of the include line is not enough to recognise the file.
    const char* const spellings[] = {"./loop", "../s/loop", "sub/../loop", "./././loop", "LOOP", "./Loop.scene"};
    for (const char* spelling : spellings) {
        const std::string line = std::string("L ") + spelling + "\n";
        // The include stands twice in the file. If a spelling slipped through, the reads would
        // double at each level, which the time limit below would show.
        writeFile("data/s/loop.scene", "O looped\n" + line + line);
        const size_t before = messages.size();
        const auto start = std::chrono::steady_clock::now();
        VoScene* s = read("L loop\n");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int looped = 0;
        for (NSceneElement* e : s->mainGroup.members)
            looped += e->name == engine->intern("looped");
        EXPECT_EQ(looped, 1) << spelling;
        // No message is accepted as well as one: where the file system tells upper from lower
        // case, LOOP may name no file, and a file that is not found is passed over silently.
        EXPECT_LE(messages.size() - before, 1u) << spelling << ": reported once";
        EXPECT_LT(seconds, 1.0) << spelling;
    }
}

TEST_F(SceneFileTest, IncludesDoublingAtEachLevelAreCappedAndReportedOnce)
{
    // Each file includes the next one twice: 2^15 reads without a cap,
    // all within the depth limit.
    for (int i = 0; i < 14; i++) {
        // Files 0 to 13 each hold one leaf and two includes of the next file; file 14 ends the
        // chain with a leaf only.
        const std::string next = "L tree" + std::to_string(i + 1) + "\n";
        writeFile("data/s/tree" + std::to_string(i) + ".scene", "O leaf\n" + next + next);
    }
    writeFile("data/s/tree14.scene", "O leaf\n");
    const size_t before = messages.size();
    const auto start = std::chrono::steady_clock::now();
    VoScene* s = read("L tree0\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    // Each file read adds one leaf, so the member count follows the number of reads. With a cap of
    // 256 it lands between the two bounds, while reading everything would give 32767.
    EXPECT_LE(s->mainGroup.members.count, 300);
    EXPECT_GT(s->mainGroup.members.count, 100) << "the includes under the cap are read";
    EXPECT_EQ(logged("more than 256"), 1);
    // Together with the line above this means that the cap message is the only one, although many
    // includes are refused after it.
    EXPECT_EQ(messages.size() - before, 1u);
    // The next top-level read starts a fresh count.
    VoScene* again = read("L tree13\n");
    EXPECT_EQ(again->mainGroup.members.count, 3);
}

TEST_F(SceneFileTest, AFileWithLinesButNoRecordIsReported)
{
    writeFile("data/s/part_a.scene", "O from_include\n");
    writeFile("data/s/part_b.scene", "#junk\n");
    struct Case {
        std::string text;
        int reports;
    };
    // A row expects a report only when the scene's own text has lines with something on them and
    // none is carried out as a record. In the part_b row the included file is just as empty of
    // records, yet it adds no report either.
    const Case cases[] = {
        {"", 0},                     // empty by intent
        {"\n\r\n   \n", 0},          // blank lines only
        {"O a\n", 0},
        {"L part_a\n", 0},          // the include is a record
        {"L part_b\n", 0},          // an include's own fault is not the scene's
        {"#junk\n; not a record\n", 1},
        {std::string("\x01\x02\x03\n\x7f\n", 6), 1},
        {"W\n", 1},                 // a code without value is not carried out
    };
    for (const Case& c : cases) {
        const size_t before = logged("holds no record");
        read(c.text);
        EXPECT_EQ(logged("holds no record") - before, size_t(c.reports)) << "\"" << c.text << "\"";
    }
}

TEST_F(SceneFileTest, GroupsTextAndStyle)
{
    // After font 2 and the centring flag, G gives the colour as 255 0 51 on a scale of 0 to 255,
    // so blue is 51 / 255 = 0.2. C opens a group, here with a range of 10 to 20, and the c lines
    // below add members to it.
    VoScene* s = read("O a\nt title_key\nG 2 1 255 0 51 1 0 1.5 1 3\nO b\nC anim:10:20\nc a\nc ghost\nc b\nC plain\n");
    NSceneElement* a = element(s, "a");
    ASSERT_TRUE(a->textKey.isString());
    EXPECT_STREQ(a->textKey.string, "title_key");
    EXPECT_EQ(a->fontIndex, 2);
    EXPECT_TRUE(a->centred);
    EXPECT_FLOAT_EQ(num(a->textColourG), 0);
    EXPECT_NEAR(num(a->textColourB), 0.2f, 1e-5);
    EXPECT_TRUE(a->fitToQuad);
    EXPECT_FLOAT_EQ(a->spacing, 1.5f);
    EXPECT_TRUE(a->quadOptionB);
    EXPECT_EQ(a->outlineThickness, 3);
    NSceneGroup* g = s->findGroup("anim");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->animationStart, 10);
    EXPECT_EQ(g->animationEnd, 20);
    // Three c lines but two members: no element is called ghost, and such a line is passed over.
    EXPECT_EQ(g->members.count, 2);
    EXPECT_NE(s->findGroup("plain"), nullptr);
}

// ---- pictures ----

TEST_F(SceneFileTest, SpriteSheetCellsFollowTime)
{
    // The image is set up by hand, without a scene. Eight cells at 8 frames per second take one
    // second, which is 100 ticks, so each cell lasts 12.5 ticks.
    VoSceneImage img;
    img.columns = 4;
    img.rows = 2;
    img.framesPerSecond = 8;
    VoTexture tex;
    KGraphic pic;
    // Only source rectangles are checked, so the pixel contents do not matter; 16 by 8 in a 4 by 2
    // sheet makes cells of 4 by 4.
    std::vector<uint32_t> px(16 * 8, 0xFFFFFFFFu);
    ASSERT_TRUE(pic.createFromPixels(px.data(), 16, 8, false, true));
    tex.picture = &pic;
    tex.width = 16;
    tex.height = 8;
    img.texture = &tex;
    // Turns the left and top of the source rectangle back into a cell number, row by row: left 8
    // and top 4 is column 2 in row 1, cell 6.
    auto frameAt = [&](int t) {
        float r[4];
        img.getSourceRect(t, r, false);
        return int(r[0] / 4) + 4 * int(r[1] / 4);
    };
    // The extra tick steps over the cut fraction: for k = 1, 12.5 is cut to 12, which still
    // belongs to cell 0, while 13 is in cell 1.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(frameAt(int(12.5f * k) + 1), k) << k;
    EXPECT_EQ(frameAt(-1), frameAt(99)) << "negative times are raised by whole cycles";
    img.startDelay = 50;
    EXPECT_EQ(frameAt(30), 0);
    EXPECT_EQ(frameAt(50 + 13), 1);
    int32_t cycle = 0;
    // 160 less the delay of 50 is 110, and taking off one whole cycle of 100 leaves 10.
    ASSERT_TRUE(img.getCycleTime(160, &cycle));
    EXPECT_EQ(cycle, 10);
    img.startDelay = 0;
    // At tick 1 the time alone gives cell 0; one cell back from there wraps round to the last
    // cell, 7.
    img.startFrame = -1;
    EXPECT_EQ(frameAt(1), 7) << "a negative start frame stays on the sheet";
    // With no cycle length to divide by, the picture rests on its start frame and getCycleTime()
    // returns false.
    img.framesPerSecond = 1e9f;  // a cycle that rounds to no length
    EXPECT_EQ(frameAt(5), 7);
    EXPECT_FALSE(img.getCycleTime(5, &cycle));
    // pic was declared after tex and is destroyed first, so the pointer is cleared before tex
    // could be left holding a picture that is gone.
    tex.picture = nullptr;
}

TEST_F(SceneFileTest, SheetRecordsAndHoverName)
{
    // w and h are the share of the sheet one cell takes: 0.25 gives 4 columns, and 0 counts as a
    // single row instead of being divided by. The delay d is in seconds, so 0.5 becomes 50 ticks.
    VoScene* s = read("O a\nI sheet.png\nw 0.25\nh 0\nf 8\ns 3\nd 0.5\nm 2\nO b\nI other/door\n");
    auto* img = static_cast<VoSceneImage*>(element(s, "a")->content);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->columns, 4);
    EXPECT_EQ(img->rows, 1);
    EXPECT_EQ(img->startFrame, 3);
    EXPECT_EQ(img->startDelay, 50);
    EXPECT_EQ(img->blendMode, 2);
    // A bare file name gets the scene's folder in front, while other/door already has a folder and
    // stays as it is. The hover name puts _h before the extension.
    EXPECT_STREQ(img->imageName, "data/s/sheet.png");
    EXPECT_STREQ(img->hoverTexture->name, "data/s/sheet_h.png");
    auto* door = static_cast<VoSceneImage*>(element(s, "b")->content);
    EXPECT_STREQ(door->imageName, "other/door");
    EXPECT_EQ(door->hoverTexture, door->texture) << "a name without \".\" is its own hover picture";
}

TEST_F(SceneFileTest, SpriteSheetDrawsTheCellOfTheTick)
{
    openWindow();
    // Four 4x4 cells side by side: red, green, blue, white.
    const Rgba cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    writePng("data/s/sheet.png", 16, 4, [&](int x, int) { return cells[x / 4]; });
    VoScene* s = loadScene("sheet_scene", picture("a", "sheet.png", 32, 24, 16, 16, 0, "w 0.25\nf 4\n"));
    s->openResources();
    NSceneElement* a = element(s, "a");
    for (int k = 0; k < 4; k++) {
        // Four cells at 4 frames per second last 25 ticks each. After the tick that update() adds,
        // the times are 3, 28, 53 and 78, each three ticks into its cell.
        a->time = float(k * 25 + 3) - 1;
        s->update();  // the playhead adds one tick
        drawAndGrab(s);
        EXPECT_TRUE(near(at(32, 24), cells[k])) << "cell " << k;
    }
}

TEST_F(SceneFileTest, AnimFilePlaysItsNamedAnimation)
{
    openWindow();
    writeSolidPng("data/s/walk_01.png", 4, 4, {255, 0, 0, 255});
    writeSolidPng("data/s/walk_02.png", 4, 4, {0, 255, 0, 255});
    writeSolidPng("data/s/idle.png", 4, 4, {0, 0, 255, 255});
    // The lines before the first Animation belong to the unnamed default, so the file holds four
    // animations. In walk_xx.png=1:2 the xx is replaced by each number of the range in two digits,
    // which gives walk_01.png and walk_02.png.
    writeFile("data/s/hero.anim",
              "Duration=1\nidle.png\nAnimation=walk\nDuration=0.5\nwalk_xx.png=1:2\nAnimation=nothing\n"
              "Animation=" + std::string(300, 'z') + "\nbroken.png=3\n");
    // The part after the colon names the .anim file, and the element itself is found as plain
    // hero.
    VoScene* s = loadScene("anim_scene", "O hero:hero.anim\nI x\nW 16\nH 16\nX 1\nK 0 32\nY 1\nK 0 24\nR 1\nK 0 1\n"
                                         "S 1\nK 0 1\n");
    NSceneElement* hero = element(s, "hero");
    ASSERT_NE(hero->content, nullptr);
    ASSERT_EQ(hero->content->kind, VoRenderable::kAnimatedImage);
    auto* anim = static_cast<VoAnimatedImage*>(hero->content);
    ASSERT_EQ(anim->animations.count, 4);
    EXPECT_EQ(std::strlen(anim->animations[3]->name), 99u) << "long names are cut to the record";
    EXPECT_EQ(anim->animations[3]->frames.count, 0) << "a name without xx adds nothing";
    EXPECT_EQ(logged("Texture name must have defined xx substring."), 1);
    s->openResources();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {0, 0, 255})) << "default animation";
    NValue walk{};
    walk.setString("walk");
    ASSERT_TRUE(hero->setSpriteAnimation(&walk));
    // Half a second is 50 ticks for two frames, 25 each: tick 10 falls in the first and tick 35 in
    // the second.
    hero->time = 9;
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0})) << "walk frame 1 at tick 10";
    hero->time = 34;
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {0, 255, 0})) << "walk frame 2 at tick 35";
    // An animation without frames or duration draws nothing and does not
    // divide by zero; its error is reported once.
    NValue none{};
    none.setString("nothing");
    ASSERT_TRUE(hero->setSpriteAnimation(&none));
    // Drawing three times shows that the error is not repeated with each frame.
    for (int i = 0; i < 3; i++)
        drawAndGrab(s);
    EXPECT_TRUE(isGrey(at(32, 24)));
    EXPECT_EQ(logged("Error i anim file: data/s/hero.anim"), 1);
}

}  // namespace
