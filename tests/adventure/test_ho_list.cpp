// The hidden-object list and the silhouette bar: where the names sit, what
// they say (localised text, remaining count), their colours and strike-outs
// drawn with a font of solid blocks; the silhouette switch, the refill by
// pages or by free places, the counter; the failures that must not stop
// a search; and the demo attic's silhouette round.

#include "HoSceneTest.h"

#include "NTextParse.h"
#include "VoGame.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace vo_ho_test;

namespace {
// A window-sized list: one column centred on x 32, cells 32 by 12, the
// struck-out grey darker than the test's background, the line 2 below the
// text's top; objects fly for 70 ticks.
const char* kSmallList =
    "hud.inventory_ho.x=32\nhud.inventory_ho.y=30\nhud.inventory_ho.w=32\nhud.inventory_ho.h=12\n"
    "hud.ho.found_alpha=0.25\nhud.ho.strikeout_offset_y=2\nhud.ho.disappear_type=2\n";
using vo_test::Rgba;
const Rgba kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255}, kFoundGrey{64, 64, 64, 255};
}  // namespace

class HoList : public HoSceneTest {
protected:
    void SetUp() override
    {
        HoSceneTest::SetUp();
        writeSolidPng("data/s/white.png", 4, 2, {255, 255, 255, 255});
        // Normal red, complex green, hidden blue, subzone yellow.
        const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        std::memcpy(engine->hoColours, colours, sizeof colours);
    }

    // A search scene; a zoom-zone one has its flag before the search starts.
    VoSceneHo* makeSearch(const std::string& records, const std::string& scriptText, const char* name, bool zone)
    {
        writeFile(std::string("data/s/") + name + ".scene", records);
        VoSceneHo* s = new VoSceneHo(content);
        s->setName(name);
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(name);
        s->zoomZone = zone ? 1 : 0;
        content->addScene(s);
        s->load();
        s->init();
        s->script->parseText(scriptText.c_str(), &s->script->topBlock, name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        return s;
    }

    // The window, the block font and a HUD holding the strike-out line (a
    // white picture 2 units high), with s as the main scene.
    void openList(VoSceneHo* s, bool strikeLine = true)
    {
        openWindow();
        if (HasFatalFailure())
            return;
        installBlockFont();
        VoScene* hud = loadScene("hud", strikeLine ? picture("ho_strikeout", "white.png", 200, 200, 4, 2)
                                                   : picture("other", "white.png", 200, 200, 4, 2));
        hud->openResources();
        content->hudScene = hud;
        content->mainScene = s;
    }

    void drawList()
    {
        newFrame();
        content->hudScene->drawHud();
        grab();
    }
    // Ticks, the list drawn after each as the game does.
    void play(VoSceneHo* s, int n)
    {
        for (int i = 0; i < n; i++) {
            s->update();
            drawList();
        }
    }
    // The left edge and baseline the name of item is drawn at.
    static int leftOf(const VoSceneHOItem* item) { return roundToInt(item->x - item->label.width * 0.5f); }
    static int baselineOf(const VoSceneHOItem* item) { return roundToInt(item->y - 10); }
    static std::string textOf(const VoSceneHOItem* item) { return item->label.text.c_str(); }
    // Objects "ho_o00" ... each with its 20 x 10 silhouette "sil_o00" ...,
    // but the one named missing.
    static std::string silhouetteRecords(int n, const char* missing = nullptr)
    {
        std::string records;
        for (int i = 0; i < n; i++) {
            const std::string name = "ho_o" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            records += object(name, float(i * 4), 45);
            if (!missing || name != missing)
                records += picture("sil_" + name.substr(3), "red.png", 0, 0, 20, 10);
        }
        return records;
    }
};

// ---- where the names sit ----

TEST_F(HoList, SlotsFollowTheListGeometry)
{
    const struct {
        const char* config;
        int items;
        const char* script;  // before the search
        int index;
        float x, y;
    } cases[] = {
        {"", 1, "", 0, 512, 711},  // baseline 701
        {"", 5, "", 0, 344, 722.5f},
        {"", 5, "", 4, 512, 699.5f},
        {"", 10, "", 0, 260, 734},
        {"", 10, "", 9, 428, 688},
        {"", 5, " set #e_inventory_ho_w 100\n", 0, 412, 722.5f},
        {"hud.inventory_ho.x=100\nhud.inventory_ho.y=50\nhud.inventory_ho.h=10\n", 4, "", 3, 184, 45},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, item " + std::to_string(c.index) + " " + c.config + c.script);
        useConfig(c.config);
        std::string records;
        for (int i = 0; i < c.items; i++)
            records += object("ho_o" + std::to_string(i), float(i));
        VoSceneHo* s = makeHo(records, std::string("init {\n") + c.script + " call ho_do_init 1 12\n}\n",
                              ("ho_geo" + std::to_string(round++)).c_str());
        ASSERT_EQ(s->items.count, c.items);
        const VoSceneHOItem* item = s->items[c.index];
        EXPECT_EQ(item->slot, c.index);
        EXPECT_FLOAT_EQ(item->x, c.x);
        EXPECT_FLOAT_EQ(item->y, c.y);
        EXPECT_FLOAT_EQ(item->homeX, c.x);
        EXPECT_FLOAT_EQ(item->homeY, c.y);
    }
}

TEST_F(HoList, ASmallScreenGridAndAZoomZoneLayOutTheirOwnWay)
{
    // The small-screen edition: six columns over the HUD's "_ho_hud_list"
    // (centre 300, 100; 600 by 40).
    VoGame* game = new VoGame();
    theGame = game;
    game->gameInfo.iPhone = true;
    content->hudScene = loadScene("hud", picture("_ho_hud_list", "red.png", 300, 100, 600, 40));
    content->hudScene->update();
    std::string records;
    for (int i = 0; i < 8; i++)
        records += object("ho_o" + std::to_string(i), float(i));
    VoSceneHo* s = makeHo(records, "init {\n call ho_do_init 1 12\n}\n", "ho_small");
    ticks(s, 3);
    const struct {
        int index;
        float x, y;
    } grid[] = {{0, 50, 110}, {5, 550, 110}, {6, 50, 90}, {7, 150, 90}};
    for (const auto& g : grid) {
        SCOPED_TRACE(g.index);
        EXPECT_FLOAT_EQ(s->items[g.index]->x, g.x);
        EXPECT_FLOAT_EQ(s->items[g.index]->y, g.y);
        EXPECT_FLOAT_EQ(s->items[g.index]->cellWidth, 100);
        EXPECT_FLOAT_EQ(s->items[g.index]->cellHeight, 20);
    }
    theGame = nullptr;
    delete game;

    // A zoom-zone search: the grid about its background's centre (500,
    // 300), five names in three columns of 168 and two rows of 23.
    records.clear();
    for (int i = 0; i < 5; i++)
        records += object("ho_z" + std::to_string(i), float(i));
    VoSceneHo* z = makeSearch(picture("inventory_mho_background", "red.png", 500, 300, 200, 100) + records,
                              "init {\n call ho_do_init 1 12\n}\n", "mho_zone", true);
    ASSERT_EQ(z->items.count, 5);
    EXPECT_FLOAT_EQ(z->items[4]->x, 500) << "assigned about the background too";
    ticks(z, 3);
    const struct {
        int index;
        float x, y;
    } zone[] = {{0, 332, 311.5f}, {2, 668, 311.5f}, {3, 332, 288.5f}, {4, 500, 288.5f}};
    for (const auto& g : zone) {
        SCOPED_TRACE(g.index);
        EXPECT_FLOAT_EQ(z->items[g.index]->x, g.x);
        EXPECT_FLOAT_EQ(z->items[g.index]->y, g.y);
    }
    EXPECT_NE(element(z, "inventory_mho_background")->drawCallback, nullptr) << "the list draws from it";
}

// ---- what the names say ----

TEST_F(HoList, ANameShowsItsLocalisedTextElseItsNameLessHo)
{
    useConfig(kSmallList);
    VoSceneHo* s = makeHo(object("ho_cup", 5, 45), "init {\n call ho_do_init 0 12\n}\n", "ho_cups");
    s->parent = makeScene("attic", "");
    openList(s);
    if (HasFatalFailure())
        return;
    play(s, 3);
    VoSceneHOItem* cup = s->items[0];
    EXPECT_EQ(textOf(cup), "cup");
    // Three blocks of 4 at a pitch of 5, centred on 32: 15 wide from 25.
    EXPECT_EQ(changedBox(), (std::vector<int>{25, 20, 39, 26}));
    EXPECT_TRUE(near(at(25, 20), kRed));

    // Another main scene: the HUD draws no list.
    content->mainScene = s->parent;
    drawList();
    EXPECT_EQ(changedCount(), 0);
    content->mainScene = s;

    // A language with the key: the next frame shows its text.
    const std::string xml = "<LOCALIZATION><TEXT><TEXT_KEY>attic_ho_cup</TEXT_KEY><TEXT_VALUE>a cup</TEXT_VALUE>"
                            "</TEXT></LOCALIZATION>";
    ASSERT_TRUE(engine->parseLocalization(xml.data(), xml.size()));
    play(s, 1);
    EXPECT_EQ(textOf(cup), "a cup");
    EXPECT_EQ(changedBox(), (std::vector<int>{20, 20, 44, 26}));
}

TEST_F(HoList, AlternativesCountDownThenTheNameIsStruckOut)
{
    useConfig(kSmallList);
    VoSceneHo* s = makeHo(object("ho_candle|1", 2, 45) + object("ho_candle|2", 8, 45) + object("ho_candle|3", 14, 45),
                          "init {\n call ho_do_init 0 12\n}\n", "ho_candles");
    openList(s);
    if (HasFatalFailure())
        return;
    play(s, 3);
    VoSceneHOItem* candle = s->items[0];
    EXPECT_EQ(textOf(candle), "candle (3)");
    element(s, "ho_candle|2")->pickUp();
    play(s, 150);
    EXPECT_EQ(textOf(candle), "candle (2)");
    element(s, "ho_candle|3")->pickUp();
    play(s, 150);
    EXPECT_EQ(textOf(candle), "candle (1)");
    EXPECT_FALSE(s->finished);

    // The last one: once it has flown, the line runs along the name and the
    // characters it has passed turn grey.
    NSceneElement* last = element(s, "ho_candle|1");
    last->pickUp();
    play(s, 70 + 15);
    const float g = last->hoInfo->strikeProgress;
    ASSERT_GT(g, 20.0f);
    const int left = leftOf(candle), baseline = baselineOf(candle);
    const float a = candle->label.width + 20;
    const int greyed = static_cast<int>((g - 10) * 10 / a);
    ASSERT_GT(greyed, 0);
    ASSERT_LT(greyed, 9);
    EXPECT_TRUE(near(at(left + 1, baseline), kFoundGrey)) << "a passed character";
    EXPECT_TRUE(near(at(left + 5 * greyed + 1, baseline), kRed)) << "the first character not passed";
    EXPECT_TRUE(near(at(left + static_cast<int>(g) - 2, baseline + 2), kWhite)) << "the line's tip";
    EXPECT_TRUE(near(at(left + static_cast<int>(g) + 3, baseline + 4), kRed)) << "beyond the tip, under the line";
    EXPECT_FALSE(near(at(left + static_cast<int>(g) + 3, baseline + 2), kWhite));

    // The line passes the end: the item is done, the whole name grey (no
    // count any more) and struck through.
    play(s, 60);
    EXPECT_EQ(candle->doneCount, 3);
    EXPECT_EQ(textOf(candle), "candle");
    const int newLeft = leftOf(candle);
    EXPECT_TRUE(near(at(newLeft + 26, baseline), kFoundGrey)) << "the last character";
    EXPECT_TRUE(near(at(newLeft + 1, baseline + 2), kWhite));
    EXPECT_TRUE(near(at(newLeft + 40, baseline + 2), kWhite)) << "the line runs 20 past the name's start";
    play(s, 20);
    EXPECT_TRUE(s->finished);
}

TEST_F(HoList, NamesTakeTheColourOfTheirKind)
{
    useConfig(kSmallList);
    const std::string records = object("ho_cup", 2, 45) + object("ho_fuse", 8, 45) + object("target_ho_fuse", 14, 45) +
                                object("ho_moth", 20, 45) + object("ho_bell", 26, 45) + object("ho_lamp", 32, 45);
    VoSceneHo* s = makeHo(records,
                          "init {\n set $ho_moth.concealed 1\n set $ho_bell.subzone 1\n set $ho_lamp.subzone 0\n"
                          " call ho_do_init 1 12\n}\n",
                          "ho_colours");
    openList(s);
    if (HasFatalFailure())
        return;
    const struct {
        const char* name;
        Rgba colour;
    } cases[] = {
        {"ho_cup", kRed},                 // normal
        {"ho_fuse", {0, 255, 0, 255}},    // complex: it has a target
        {"ho_moth", {0, 0, 255, 255}},    // hidden: concealed
        {"ho_bell", {255, 255, 0, 255}},  // subzone above 0
        {"ho_lamp", {255, 255, 0, 255}},  // any subzone value marks the name
    };
    play(s, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One name drawn at a time, each at the same place.
        for (VoSceneHOItem* item : s->items) {
            item->x = 32;
            item->y = 30;
            item->nameAlpha = std::strcmp(item->name, c.name) == 0 ? 1.0f : 0.0f;
        }
        drawList();
        VoSceneHOItem* item = s->findItem(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(near(at(leftOf(item) + 1, baselineOf(item) + 1), c.colour));
    }
}

// ---- silhouettes ----

namespace {
const char* kEnableCounter = "fun e_on_enable_ho_item %n {\n add #enabled 1\n set #last_enabled %n\n}\n";
}  // namespace

TEST_F(HoList, SilhouettesNeedOneForEveryItemElseTheNamesReturn)
{
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(silhouetteRecords(3, "ho_o01"), "init {\n set #ho_is_siluete 1\n call ho_do_init 0 12\n}\n",
                          "ho_sil_missing");
    ticks(s, 5);
    EXPECT_EQ(var(s, "#ho_is_siluete"), 0.0f);
    EXPECT_FALSE(s->silhouetteMode);
    for (VoSceneHOItem* item : s->items)
        EXPECT_TRUE(item->enabled) << item->name;
    EXPECT_EQ(s->findItem("ho_o00")->silhouette, element(s, "sil_o00")) << "\"sil_\" and the name less \"ho_\"";
}

TEST_F(HoList, PagesOfSilhouettesFollowEachOtherAfterTheDelay)
{
    useConfig("hud.ho.disappear_type=2\nhud.inventory_ho.x=32\nhud.inventory_ho.sil_w=10\nhud.inventory_ho.sil_h=10\n"
              "hud.inventory_ho.sil_dist=2\nhud.inventory_ho.scroll_speed=1000\n");
    VoSceneHo* s = makeHo(silhouetteRecords(12),
                          std::string(kEnableCounter) +
                              "init {\n set #ho_is_siluete 1\n set #ho_next_slot_delay 100\n call ho_do_init 1 12\n}\n",
                          "ho_sil_pages");
    ticks(s, 5);
    ASSERT_TRUE(s->silhouetteMode);
    ASSERT_EQ(s->visibleSilhouettes.count, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(s->visibleSilhouettes[i], s->items[i]);
    EXPECT_EQ(var(s, "#enabled"), 5.0f);
    EXPECT_FALSE(s->items[5]->enabled) << "only the bar's items can be found";
    s->items[5]->elements[0]->pickUp();
    EXPECT_FALSE(s->items[5]->elements[0]->hoInfo->found);

    // The bar: five cells of 10 with gaps of 2 about x 32, at the bar's y;
    // each 20 x 10 silhouette fitted into its cell.
    const float targets[] = {8, 20, 32, 44, 56};
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(s->items[k]->x, targets[k]);
        EXPECT_FLOAT_EQ(s->items[k]->y, 0);
        NSceneElement* sil = s->items[k]->silhouette;
        EXPECT_FLOAT_EQ(num(sil->absX), targets[k]);
        EXPECT_FLOAT_EQ(sil->world.w, 10);
        EXPECT_FLOAT_EQ(sil->world.h, 5);
    }

    for (int i = 0; i < 5; i++)
        s->items[i]->elements[0]->pickUp();
    int emptyFrom = -1, refilledAt = -1;
    for (int t = 0; t < 400 && refilledAt < 0; t++) {
        s->update();
        if (emptyFrom < 0 && s->visibleSilhouettes.count == 0)
            emptyFrom = s->tick;
        if (emptyFrom >= 0 && s->visibleSilhouettes.count > 0)
            refilledAt = s->tick;
    }
    ASSERT_GT(emptyFrom, 0);
    ASSERT_GT(refilledAt, 0);
    // The tick after the bar emptied arms the delay; the next page joins
    // once the scene tick has passed it.
    EXPECT_EQ(refilledAt - emptyFrom, 102);
    ASSERT_EQ(s->visibleSilhouettes.count, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(s->visibleSilhouettes[i], s->items[5 + i]);
    EXPECT_EQ(var(s, "#enabled"), 10.0f);
    EXPECT_EQ(s->silhouetteTimer, 0);

    // Any value but 1 leaves silhouette mode (2 would otherwise keep the
    // items disabled for good): the names come back to their cells.
    s->isSilhouette->setNumber(2);
    ticks(s, 1);
    EXPECT_FLOAT_EQ(s->items[7]->x, s->items[7]->homeX);
    EXPECT_TRUE(s->items[11]->enabled);
}

TEST_F(HoList, RefreshAfterRefillsOnceEnoughPlacesAreFree)
{
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(silhouetteRecords(8), "init {\n set #ho_is_siluete 1\n set #sil_refresh_after 2\n"
                                                 " call ho_do_init 1 12\n}\n",
                          "ho_sil_refresh");
    ticks(s, 5);
    ASSERT_EQ(s->visibleSilhouettes.count, 5);
    auto findAndSettle = [&](int index) {
        s->items[index]->elements[0]->pickUp();
        ticks(s, 75);
    };
    findAndSettle(0);
    EXPECT_EQ(s->visibleSilhouettes.count, 4) << "one free place is not enough";
    findAndSettle(1);
    ASSERT_EQ(s->visibleSilhouettes.count, 5);
    EXPECT_EQ(s->visibleSilhouettes[3], s->items[5]);
    EXPECT_EQ(s->visibleSilhouettes[4], s->items[6]);
}

TEST_F(HoList, ASilhouetteCountsItsAlternatives)
{
    useConfig("hud.ho.disappear_type=2\nhud.inventory_ho.x=32\nhud.inventory_ho.sil_w=10\nhud.inventory_ho.sil_h=10\n"
              "hud.sil_inventory.num.counter.y=40\n");
    VoSceneHo* s = makeHo(object("ho_shard|1", 2, 45) + object("ho_shard|2", 6, 45) + object("ho_shard|3", 10, 45) +
                              picture("sil_shard", "red.png", 0, 0, 20, 20),
                          "init {\n set #ho_is_siluete 1\n call ho_do_init 0 12\n}\n", "ho_sil_count");
    openList(s);
    if (HasFatalFailure())
        return;
    play(s, 5);
    VoSceneHOItem* shard = s->items[0];
    EXPECT_STREQ(shard->label.counter.c_str(), "0/3");
    element(s, "ho_shard|1")->pickUp();
    play(s, 75);
    EXPECT_STREQ(shard->label.counter.c_str(), "1/3");
    EXPECT_GT(changedCount(), 0) << "the silhouette and its counter";
}

// ---- failures ----

TEST_F(HoList, ASearchCompletesWhateverTheListCanDraw)
{
    const struct {
        const char* what;
        const char* config;
        bool strikeLine;
        int drawnTicks;  // then the list is drawn no more
    } cases[] = {
        {"no names font", "hud.ho.inventory_font=9\n", true, 1000},
        {"no strike-out line", "", false, 1000},
        {"the HUD stops drawing", "", true, 76},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useConfig(std::string(kSmallList) + c.config);
        VoSceneHo* s = makeHo(object("ho_cup", 5, 45), "init {\n call ho_do_init 0 12\n}\n",
                              ("ho_fail" + std::to_string(round)).c_str());
        if (round++ == 0) {
            openList(s, c.strikeLine);
            if (HasFatalFailure())
                return;
        }
        content->mainScene = s;
        VoScene* hud = content->hudScene;
        if (NSceneElement* line = hud->findElement("ho_strikeout"))
            line->name = c.strikeLine ? line->name : engine->intern("not_the_line");
        play(s, 3);
        element(s, "ho_cup")->pickUp();
        int t = 0;
        for (; t < 400 && !s->finished; t++) {
            s->update();
            if (t < c.drawnTicks)
                drawList();
        }
        EXPECT_TRUE(s->finished);
        if (c.drawnTicks < 400)
            continue;
        drawList();
        const VoSceneHOItem* cup = s->items[0];
        if (std::strstr(c.config, "font")) {
            EXPECT_EQ(changedCount(), 0) << "nothing to draw with";
        } else {
            EXPECT_TRUE(near(at(leftOf(cup) + 1, baselineOf(cup) + 2), kFoundGrey)) << "grey, no line";
            EXPECT_EQ(changedBox()[2], leftOf(cup) + 14);
        }
    }
}

TEST_F(HoList, AZoomZoneSearchWithoutItsBackgroundReportsOnce)
{
    VoSceneHo* s = makeSearch(object("ho_cup", 5, 45) + silhouetteRecords(2),
                              "init {\n call ho_do_init 0 12\n}\n", "mho_bare", true);
    ticks(s, 50);
    s->isSilhouette->setNumber(1);
    ticks(s, 50);
    EXPECT_EQ(logged("Missing element \"inventory_mho_background\" in scene mho_bare"), 1);
}

TEST_F(HoList, AVisibleCountOfZeroShowsOneSilhouette)
{
    const struct {
        const char* config;
        const char* script;
    } cases[] = {
        {"hud.inventory_ho.sil_visible_items=0\n", ""},
        {"", " set #e_ho_siluete_visible_items_count 0\n"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.script);
        useConfig(c.config);
        VoSceneHo* s = makeHo(silhouetteRecords(3) + picture("sil_empty", "red.png", 0, 0, 0, 0),
                              std::string("init {\n set #ho_is_siluete 1\n") + c.script + " call ho_do_init 1 12\n}\n",
                              ("ho_sil_zero" + std::to_string(round++)).c_str());
        ticks(s, 5);
        EXPECT_EQ(s->visibleSilhouettes.count, 1);
        EXPECT_TRUE(std::isfinite(s->silhouetteCellWidth));
    }
}

// A silhouette picture without a size keeps its size; nothing divides by it.
TEST_F(HoList, ASilhouetteWithoutSizeIsNotFitted)
{
    VoSceneHo* s = makeHo(object("ho_flat", 5, 45) + picture("sil_flat", "red.png", 0, 0, 0, 0),
                          "init {\n set #ho_is_siluete 1\n call ho_do_init 0 12\n}\n", "ho_sil_flat");
    ticks(s, 5);
    ASSERT_EQ(s->visibleSilhouettes.count, 1);
    NSceneElement* sil = element(s, "sil_flat");
    EXPECT_TRUE(std::isfinite(sil->world.w));
    EXPECT_TRUE(std::isfinite(sil->world.h));
}

// ---- the element drawing's cut ----

TEST_F(HoList, AnObjectOfTheFirstDisappearanceIsCutAtItsDissolveEdge)
{
    openWindow();
    if (HasFatalFailure())
        return;
    useConfig("hud.ho.disappear_scale=0\n");
    VoSceneHo* s = makeHo(picture("ho_box", "red.png", 32, 24, 20, 20), "init {\n call ho_do_init 0 12\n}\n",
                          "ho_cut");
    s->openResources();
    ticks(s, 3);
    NSceneElement* box = element(s, "ho_box");
    box->pickUp();
    auto firstRed = [this]() {
        for (int x = 0; x < kWidth; x++)
            if (near(at(x, 24), kRed))
                return x;
        return -1;
    };
    ticks(s, 60);
    drawAndGrab(s);
    EXPECT_EQ(firstRed(), 22) << "whole before the dissolve starts";
    // Counter 30: 30 % of the 20 units gone (speed 1 per 100 ticks of w).
    ticks(s, 40);
    ASSERT_EQ(box->hoInfo->animCounter, 30);
    drawAndGrab(s);
    EXPECT_NEAR(num(*box->getNamedProperty("x1")), 6.0f / 20.0f, 1e-5);
    EXPECT_EQ(firstRed(), 28);
}

// ---- the demo's attic ----

// The attic's own scene and script: once the first round is found, the
// second shows silhouettes, one for every object, five at a time.
TEST_F(HoList, TheDemoAtticsSecondRoundShowsSilhouettes)
{
    const std::string folder = std::string(VO_SOURCE_DIR) + "/demo/data/main/data/scenes/hall/ho_attic/";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string records = read(folder + "ho_attic.scene");
    const std::string scriptText = read(folder + "hall_ho_attic.script");
    ASSERT_FALSE(records.empty());
    ASSERT_FALSE(scriptText.empty());
    VoSceneHo* s = makeSearch(records, scriptText, "hall_ho_attic", false);
    ticks(s, 3);
    ASSERT_EQ(s->currentIteration, 1);
    EXPECT_FALSE(s->silhouetteMode);
    for (VoSceneHOItem* item : s->items)
        for (NSceneElement* e : item->elements) {
            // The fuse is carried to its box in the game; here it is found
            // where it lies.
            if (e->hoInfo->target)
                e->hoInfo->target->visible = 0;
            e->markFound();
        }
    for (int t = 0; t < 600 && s->currentIteration < 2; t++)
        s->update();
    ASSERT_EQ(s->currentIteration, 2);
    ticks(s, 3);
    EXPECT_EQ(s->items.count, 6);
    EXPECT_TRUE(s->silhouetteMode) << "every object of the round has its silhouette";
    EXPECT_EQ(s->visibleSilhouettes.count, 5);
    for (VoSceneHOItem* item : s->items)
        EXPECT_NE(item->silhouette, nullptr) << item->name;
}
