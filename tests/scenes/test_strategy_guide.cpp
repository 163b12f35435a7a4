// The strategy guide on a small guide.xml the test writes: two chapters
// (one page without lines), a table of contents, solid-colour screenshots
// drawn into the 64 x 48 frame; page turns, the limits, bad data and the
// texture list's in-memory registration.

#include "SceneTest.h"

#include "VoConfiguration.h"
#include "VoRenderable.h"
#include "VoSceneStrategyGuide.h"
#include "VoScriptCommandTable.h"

#include <atomic>
#include <thread>

using namespace vo_scene_test;

namespace {

// Each picture file gets a colour of its own, so the colour found at an image place tells which
// file is shown there. kGreyBg is what the tests expect at a place where no picture is drawn.
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};
const Rgba kGreyBg = {128, 128, 128, 255};

// Chapter B is written with two pages, but its first has a picture and no lines, and the tests
// expect that page to be dropped. The guide as loaded therefore has four lines (1 and 2, then 3,
// then 4) and three pictures (a1, b1, b2), and the expected counts below rest on this. The fourth
// line is CDATA, so that form of text is read too.
const char* const kGuide =
    "<?xml version=\"1.0\"?>\n<xml>\n <guide>\n"
    "  <chapter><h2>Chapter A</h2>\n"
    "   <page><ul><li>Line 1</li><li>Line 2</li></ul><img src=\"a1.png\"/></page>\n"
    "   <page><ul><li>Line 3</li></ul></page>\n"
    "  </chapter>\n"
    "  <chapter><h2>Chapter B</h2>\n"
    "   <page><img src=\"b0.png\"/></page>\n"
    "   <page><ul><li><![CDATA[Line 4]]></li></ul><img src=\"b1.png\"/><img src=\"b2.png\"/></page>\n"
    "  </chapter>\n"
    " </guide>\n"
    " <toc><h2>Contents</h2><ul><li>A</li><li>B</li></ul></toc>\n"
    "</xml>\n";

// Image element i sits at (6 + 12 i, 40), 10 x 8.
int imageX(int i)
{
    // Places are 12 apart for elements 10 wide, which leaves a gap of 2 between neighbours. The
    // last of the five, i = 4, is at 54, inside the 64-wide frame.
    return 6 + 12 * i;
}

class StrategyGuideTest : public SceneTest {
protected:
    // The pictures and guide.xml are on disk before a test calls guide(). A test that wants other
    // data overwrites guide.xml first, either before guide() or before it opens the scene again.
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        installBlockFont();
        writeSolidPng("data/strategy_guide/screens/a1.png", 4, 4, kRed);
        writeSolidPng("data/strategy_guide/screens/b0.png", 4, 4, kGreen);
        writeSolidPng("data/strategy_guide/screens/b1.png", 4, 4, kBlue);
        writeSolidPng("data/strategy_guide/screens/b2.png", 4, 4, kYellow);
        writeFile("data/strategy_guide/guide.xml", kGuide);
    }

    // Builds the text of one element record. The numbers go through std::to_string, so 32 is
    // written as "32.000000". The caller's extra lines come last and must bring their own line
    // end, because the next record is appended directly after them.
    static std::string placed(const std::string& name, float x, float y, float w, float h, const std::string& extra)
    {
        auto f = [](float v) { return std::to_string(v); };
        return "O " + name + "\nW " + f(w) + "\nH " + f(h) + "\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " + f(y) +
               "\nZ 1\nK 0 0\nR 1\nK 0 1\nS 1\nK 0 1\n" + extra;
    }

    // The nine elements (skip: one left out; imageThree: the third image's
    // own records).
    static std::string sceneFile(const std::string& skip = "", const std::string& imageThree = "")
    {
        std::string text;
        const std::string font = "G 1 0 255 255 255\n";
        const struct {
            const char* name;
            float x, y;
        } texts[] = {{"sg_title", 32, 4}, {"sg_text", 32, 14}, {"sg_toc_title", 32, 4}, {"sg_toc_text", 32, 16}};
        // The title and the table's title share one place, as do roughly the two texts, so the
        // tests check the visible flags to tell which pair is showing.
        for (const auto& t : texts)
            if (skip != t.name)
                text += placed(t.name, t.x, t.y, 60, 8, font);
        for (int i = 0; i < VoSceneStrategyGuide::kImageCount; i++) {
            // Element names count from 1 while the loop counts from 0: i = 0 gives "sg_image_01"
            // and i = 2 gives "sg_image_03".
            const std::string name = "sg_image_0" + std::to_string(i + 1);
            if (skip == name)
                continue;
            // Only i = 2, the third image, can be replaced. The skip test comes first, so leaving
            // out "sg_image_03" would win over records given for it.
            if (i == 2 && !imageThree.empty())
                text += imageThree;
            else
                text += placed(name, static_cast<float>(imageX(i)), 40, 10, 8, "");
        }
        return text;
    }

    // Builds a loaded but unopened scene; the test calls onOpen() itself. The scene file is
    // overwritten on each call, while the scene's name takes a new number, so one test can make
    // several guides. The scene is handed to content, and the tests never delete it.
    VoSceneStrategyGuide* guide(const std::string& file = sceneFile(), const std::string& initScript = "")
    {
        writeFile("data/s/guide.scene", file);
        VoSceneStrategyGuide* s = new VoSceneStrategyGuide(content);
        s->setName(("guide_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern("guide");
        content->addScene(s);
        // These small functions let the tests reach the guide's commands through the script, as a
        // real scene would. "go" passes #c and #p, which go() below has to fill in before the
        // call.
        const std::string calls = "fun next {\n call &e_sg_next_page\n}\nfun prev {\n call &e_sg_prev_page\n}\n"
                                  "fun toc {\n call &e_sg_goto_toc\n}\nfun go {\n call &e_sg_goto_page #c #p\n}\n";
        // The order matters: the text is parsed, then linked, then its init blocks run, and only
        // then is the guide loaded. Limits that initScript sets are thus in place when guide.xml
        // is read. Run after load(), they would come too late for that reading.
        s->script->parseText((calls + initScript).c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        s->load();
        s->init();
        return s;
    }

    void call(VoScene* s, const char* function) { s->script->findFunction(function)->call(true, nullptr); }
    // Chapter and page count from 0 and are floats, so that a test can pass fractions and see how
    // the command rounds them.
    void go(VoScene* s, float chapter, float page)
    {
        variable(s, "#c")->setNumber(chapter);
        variable(s, "#p")->setNumber(page);
        call(s, "go");
    }
    // The name must be one the scene's script already knows, since the variable found is used
    // directly.
    NValue* variable(VoScene* s, const char* name) { return s->script->findVariable(name)->value; }
    float current(VoScene* s) { return num(*variable(s, "#e_sg_chapter_current_page")); }
    float total(VoScene* s) { return num(*variable(s, "#e_sg_chapter_total_pages")); }
    static std::string textOf(NSceneElement* e) { return e && e->text.isString() ? e->text.string : "<none>"; }

    // The colours of the five image places in a frame.
    std::vector<Rgba> images(VoScene* s)
    {
        // Draws one new frame and reads one pixel per place from it, so the colours belong
        // together. The tests open the window before they use it.
        drawAndGrab(s);
        std::vector<Rgba> out;
        for (int i = 0; i < VoSceneStrategyGuide::kImageCount; i++)
            out.push_back(at(imageX(i), 40));
        return out;
    }

    // Number of guides made by this test so far; it keeps the scene names apart.
    int made = 0;
};

TEST_F(StrategyGuideTest, PageTurnsAcrossChaptersAndTheTable)
{
    openWindow();
    VoSceneStrategyGuide* s = guide();
    ASSERT_TRUE(s->hasElements());
    s->onOpen();
    // Opening shows the table of contents.
    EXPECT_EQ(current(s), -1);
    EXPECT_EQ(textOf(s->tocTitleElement), "Contents");
    NSceneElement* e1 = s->findElement("e_sg_toc_01");
    NSceneElement* e2 = s->findElement("e_sg_toc_02");
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(s->findElement("e_sg_toc_03"), nullptr);
    EXPECT_EQ(textOf(e1), "A");
    EXPECT_EQ(textOf(e2), "B");
    // The index on a table row counts from 1, unlike chapterIndex, which counts from 0.
    EXPECT_EQ(num(e1->index), 1);
    EXPECT_EQ(num(e2->index), 2);
    EXPECT_TRUE(e1->visible && e2->visible && s->tocTitleElement->visible);
    EXPECT_FALSE(s->titleElement->visible);
    const float line = engine->getFont(1)->getHeight();
    EXPECT_GT(line, 0);
    // Rows of the table are spaced by the font's own line height, so the second sits exactly one
    // line below the first.
    EXPECT_FLOAT_EQ(num(e2->y) - num(e1->y), line);
    // The script variable points at the element's own value and is no copy of it. It is also
    // marked as not saved.
    EXPECT_EQ(s->script->findVariable("$e_sg_toc_01")->value, &e1->selfValue);
    EXPECT_EQ(s->script->findVariable("$e_sg_toc_01")->saved, 0);
    // "next" from the table opens chapter A's first page.
    call(s, "next");
    EXPECT_EQ(s->chapterIndex, 0);
    EXPECT_EQ(s->pageIndex, 0);

    call(s, "toc");
    EXPECT_EQ(current(s), -1);
    call(s, "prev");  // nothing from the table
    EXPECT_EQ(s->chapterIndex, -1);

    go(s, 0, 0);
    EXPECT_EQ(textOf(s->titleElement), "Chapter A");
    // Every line of a page ends with a line feed, the last one included.
    EXPECT_EQ(textOf(s->textElement), "Line 1\nLine 2\n");
    // The script sees pages counted from 1, with -1 for the table, while pageIndex counts from 0.
    // Page index 0 of chapter A is thus shown as 1 of 2.
    EXPECT_EQ(current(s), 1);
    EXPECT_EQ(total(s), 2);
    std::vector<Rgba> shown = images(s);
    EXPECT_TRUE(near(shown[0], kRed)) << shown[0].r << "," << shown[0].g << "," << shown[0].b;
    EXPECT_TRUE(near(shown[1], kGreyBg));
    EXPECT_FALSE(s->tocTitleElement->visible || e1->visible);

    // Next twice: the page without lines is gone with its picture.
    call(s, "next");
    call(s, "next");
    EXPECT_EQ(textOf(s->titleElement), "Chapter B");
    EXPECT_EQ(textOf(s->textElement), "Line 4\n");
    EXPECT_EQ(current(s), 1);
    EXPECT_EQ(total(s), 1);
    shown = images(s);
    // A page's pictures fill the places from the first onwards: b1.png is blue in place 0, b2.png
    // yellow in place 1, and place 2 stays empty.
    EXPECT_TRUE(near(shown[0], kBlue));
    EXPECT_TRUE(near(shown[1], kYellow));
    EXPECT_TRUE(near(shown[2], kGreyBg));
    call(s, "next");  // the last page: nothing
    EXPECT_EQ(s->chapterIndex, 1);
    EXPECT_EQ(s->pageIndex, 0);

    // Going back over a chapter's start lands on the last page of the chapter before, so the count
    // reads 2 of 2 and not 1 of 2.
    call(s, "prev");
    EXPECT_EQ(textOf(s->textElement), "Line 3\n");
    EXPECT_EQ(current(s), 2);
    EXPECT_EQ(total(s), 2);
    shown = images(s);
    EXPECT_TRUE(near(shown[0], kGreyBg));

    go(s, 0, 7);  // a page out of range means the first
    EXPECT_EQ(textOf(s->textElement), "Line 1\nLine 2\n");
    go(s, 5, 0);  // a chapter out of range changes nothing
    EXPECT_EQ(s->chapterIndex, 0);
    go(s, 0.6f, 0.6f);  // rounded
    EXPECT_EQ(s->chapterIndex, 1);
    EXPECT_EQ(textOf(s->textElement), "Line 4\n");
    go(s, 1, 0);
    call(s, "prev");
    call(s, "prev");
    call(s, "prev");  // chapter 0, page 0: nothing more
    EXPECT_EQ(s->chapterIndex, 0);
    EXPECT_EQ(s->pageIndex, 0);
    s->onClosed();
}

TEST_F(StrategyGuideTest, LimitsCutLinesChaptersAndPictures)
{
    struct Case {
        // Run as an init block by guide(), so the limits hold before the guide is read.
        const char* script;
        int chapters;
        std::string lastText;  // of the last page of the first chapter
        int pictures;          // in the whole guide
    } cases[] = {
        {"init {\n set #e_limit_guide_steps 3\n}\n", 1, "Line 3\n", 1},
        {"init {\n set #e_limit_guide_imgs 1\n}\n", 2, "Line 3\n", 1},
        {"init {\n set #e_limit_guide_steps 0\n set #e_limit_guide_imgs -4\n}\n", 2, "Line 3\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        VoSceneStrategyGuide* s = guide(sceneFile(), c.script);
        s->onOpen();
        EXPECT_EQ(s->chapters.count, c.chapters);
        // The table shows no more rows than there are chapters left, although guide.xml lists two.
        EXPECT_EQ(s->tocVisible, c.chapters);
        int pictures = 0;
        for (StrategyGuideChapter* ch : s->chapters)
            for (StrategyGuidePage* p : ch->pages)
                pictures += p->images.count;
        EXPECT_EQ(pictures, c.pictures);
        go(s, 0, 1);
        EXPECT_EQ(textOf(s->textElement), c.lastText);
        call(s, "next");
        // The scene stood on the first chapter's last page. With two chapters "next" moves to
        // index 1; with one it stays at 0. Both equal chapters - 1.
        EXPECT_EQ(s->chapterIndex, c.chapters - 1);
        s->onClosed();
    }
}

TEST_F(StrategyGuideTest, LimitsSetAfterLoadingCutOnStart)
{
    VoSceneStrategyGuide* s = guide();
    ASSERT_EQ(s->chapters.count, 2);
    variable(s, "#e_limit_guide_steps")->setNumber(2);
    variable(s, "#e_limit_guide_imgs")->setNumber(1);
    s->onStarted();
    ASSERT_EQ(s->chapters.count, 1);
    EXPECT_EQ(s->chapters[0]->pages.count, 1);
    EXPECT_EQ(s->chapters[0]->pages[0]->lines.count, 2);
    EXPECT_EQ(s->chapters[0]->pages[0]->images.count, 1);
    EXPECT_EQ(s->tocVisible, 1);
}

TEST_F(StrategyGuideTest, BadDataIsReportedAndSkipped)
{
    // Six pictures on one page against five image places: the first five are kept and the sixth is
    // reported.
    const std::string six = "<xml><guide><chapter><h2>C</h2><page><ul><li>x</li></ul>"
                            "<img src=\"a1.png\"/><img src=\"b0.png\"/><img src=\"b1.png\"/><img src=\"b2.png\"/>"
                            "<img src=\"a1.png\"/><img src=\"b0.png\"/></page></chapter></guide>"
                            "<toc><h2>T</h2><ul><li>C</li></ul></toc></xml>";
    // Two of the three paths lead out of the screens folder and are refused, one by climbing up
    // and one by being absolute. The page and its third picture stay.
    const std::string outside = "<xml><guide><chapter><h2>C</h2><page><ul><li>x</li></ul>"
                                "<img src=\"../../game.cfg\"/><img src=\"/etc/passwd\"/><img src=\"b1.png\"/>"
                                "</page></chapter></guide><toc><h2>T</h2><ul><li>C</li></ul></toc></xml>";
    const std::string noToc = "<xml><guide><chapter><h2>C</h2><page><ul><li>x</li></ul></page></chapter></guide></xml>";
    struct Case {
        const char* name;
        std::string xml;  // empty: no guide.xml
        std::string file;
        const char* logLine;
        int chapters;
        int pictures;  // of the first page
        // Whether hasElements() holds. It depends on the scene file and not on guide.xml, so a
        // guide without chapters can still have all its elements.
        bool elements;
    } cases[] = {
        {"frame animation as image", kGuide, sceneFile("", placed("sg_image_03.anim", 30, 40, 10, 8, "I x\n")),
         "Error Strategy guide: sg_image should be image objects", 2, 1, true},
        {"six pictures", six, sceneFile(), "more than 5 pictures", 1, 5, true},
        {"outside the screens", outside, sceneFile(), "outside the screens folder", 1, 1, true},
        {"no toc", noToc, sceneFile(), "no table of contents", 1, 0, true},
        {"missing", "", sceneFile(), "cannot be read", 0, 0, true},
        {"truncated", std::string(kGuide).substr(0, 120), sceneFile(), "does not parse", 0, 0, true},
        {"not xml root", "<guide/>", sceneFile(), "no \"xml\" root", 0, 0, true},
        {"element missing", kGuide, sceneFile("sg_image_04"), "has no element \"sg_image_04\"", 2, 1, false},
    };
    writeFile("data/s/sg_image_03.anim", "");
    openWindow();
    // The first 120 characters of kGuide, used by the "truncated" row, end inside the first page's
    // img tag, with the elements around it still open. Cases that cannot be parsed leave no
    // chapters; the others lose only the bad part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The file of the row before must go, or the "missing" row would find it and load a good
        // guide.
        std::filesystem::remove(dir / "data/strategy_guide/guide.xml");
        if (!c.xml.empty())
            writeFile("data/strategy_guide/guide.xml", c.xml);
        VoSceneStrategyGuide* s = guide(c.file);
        EXPECT_GE(logged(c.logLine), 1);
        EXPECT_EQ(s->chapters.count, c.chapters);
        EXPECT_EQ(s->hasElements(), c.elements);
        // Without a chapter there is no first page to look at.
        if (c.chapters > 0) {
            EXPECT_EQ(s->chapters[0]->pages[0]->images.count, c.pictures);
        }
        messages.clear();
        s->onOpen();
        // The whole round of commands and a drawn frame run in every case, also with no chapters
        // or with an element missing, where they must do nothing.
        call(s, "next");
        call(s, "prev");
        go(s, 0, 0);
        drawAndGrab(s);
        s->onClosed();
        // Both chapters and elements are needed to leave the table. The "element missing" row
        // loads two chapters and still stays at -1.
        if (c.chapters > 0 && c.elements) {
            EXPECT_EQ(s->chapterIndex, 0);
        } else {
            EXPECT_EQ(s->chapterIndex, -1);
        }
    }
    // The six pictures are reported once for their page.
    writeFile("data/strategy_guide/guide.xml", six);
    messages.clear();
    // This guide is not opened, so the second reading that onOpen() makes cannot add to the count.
    // The loop above could only ask for at least one message.
    guide();
    EXPECT_EQ(logged("more than 5 pictures"), 1);
}

TEST_F(StrategyGuideTest, AFrameAnimationKeepsItsContent)
{
    writeFile("data/s/sg_image_03.anim", "");
    VoSceneStrategyGuide* s = guide(sceneFile("", placed("sg_image_03.anim", 30, 40, 10, 8, "I x\n")));
    NSceneElement* e = s->findElement("sg_image_03");
    ASSERT_NE(e->content, nullptr);
    EXPECT_EQ(e->content->kind, VoRenderable::kAnimatedImage);
    // Slot 2 belongs to sg_image_03. It stays null because the animation was left with its
    // element, whereas a plain image's content moves from the element into the guide's array.
    EXPECT_EQ(s->imageContents[2], nullptr);
    // The other image elements gave theirs to the guide.
    EXPECT_NE(s->imageContents[0], nullptr);
    EXPECT_EQ(s->imageElements[0]->content, nullptr);
}

TEST_F(StrategyGuideTest, ReopeningReadsTheGuideAfresh)
{
    VoSceneStrategyGuide* s = guide();
    s->onOpen();
    go(s, 0, 0);
    EXPECT_EQ(textOf(s->textElement), "Line 1\nLine 2\n");
    s->onClosed();
    // The new file is shorter in every way: one chapter, one page and one table row. Anything kept
    // from the first reading would show up in the checks below.
    writeFile("data/strategy_guide/guide.xml",
              "<xml><guide><chapter><h2>New</h2><page><ul><li>Fresh</li></ul></page></chapter></guide>"
              "<toc><h2>Index</h2><ul><li>N</li></ul></toc></xml>");
    s->onOpen();
    // The chapter shown before is still in range: its page is read again.
    EXPECT_EQ(textOf(s->titleElement), "New");
    EXPECT_EQ(textOf(s->textElement), "Fresh\n");
    EXPECT_EQ(total(s), 1);
    call(s, "toc");
    EXPECT_EQ(textOf(s->tocTitleElement), "Index");
    EXPECT_EQ(textOf(s->findElement("e_sg_toc_01")), "N");
    // The second row's element, made for the first guide, still exists but is hidden, since the
    // new table has one entry.
    EXPECT_FALSE(s->findElement("e_sg_toc_02")->visible);
    s->onClosed();
}

TEST_F(StrategyGuideTest, ScreenshotsJoinTheTextureListInMemoryOnly)
{
    const std::string onDisk = "data/other.png=file\n";
    writeFile("data/textures.cfg", onDisk);
    // The list has to be in place before guide() runs, because loading the guide is what adds the
    // screenshots to it.
    engine->texturesConfig = engine->resources->getConfiguration("data/textures.cfg", true);
    openWindow();
    VoSceneStrategyGuide* s = guide();
    VoConfiguration* list = engine->texturesConfig;
    // b0.png is expected as well, although its page is dropped from the guide.
    for (const char* name : {"a1.png", "b0.png", "b1.png", "b2.png"}) {
        const std::string key = std::string("data/strategy_guide/screens/") + name;
        VoConfigurationValue* v = list->find(key.c_str());
        ASSERT_NE(v, nullptr) << key;
        EXPECT_STREQ(v->getText(), "file");
    }
    EXPECT_NE(list->find("data/other.png"), nullptr);
    // A second guide adds nothing twice.
    const int count = list->values().count;
    guide();
    EXPECT_EQ(list->values().count, count);
    // The file is compared byte for byte with what the test wrote, so writing the longer list back
    // would be noticed.
    std::ifstream in(dir / "data/textures.cfg", std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, onDisk);
    s->onOpen();
    call(s, "next");
    EXPECT_TRUE(near(images(s)[0], kRed));
    s->onClosed();
    engine->resources->release(engine->texturesConfig);
    // The engine must not keep pointing at a list that has been released.
    engine->texturesConfig = nullptr;
}

// The loading thread adds keys while the main thread looks them up: every
// lookup sees a whole list, old or new (run under the thread sanitizer too).
TEST_F(StrategyGuideTest, TextureListGrowsSafelyUnderLookups)
{
    writeFile("data/textures.cfg", "data/first.png=file\n");
    VoConfiguration* list = engine->resources->getConfiguration("data/textures.cfg", true);
    // findInterned() takes an interned name. All names are interned here, before the reader
    // starts, so the two threads share only the list and the two atomics.
    const char* first = engine->intern("data/first.png");
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++)
        names.push_back("data/strategy_guide/screens/s" + std::to_string(i) + ".png");
    std::vector<const char*> keys;
    for (const std::string& n : names)
        keys.push_back(engine->intern(n.c_str()));
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    // In this test the roles are swapped: the extra thread looks up and the main thread adds. The
    // key sought was in the list from the start, so a single miss means that a lookup met a
    // half-changed list.
    std::thread reader([&] {
        while (!done.load())
            if (!list->findInterned(first))
                misses++;
    });
    // One key per call makes the list grow 200 times, giving the reader many chances to meet a
    // change. With the entry from the file this comes to 201.
    for (const char* k : keys)
        list->addValues(&k, 1, "file");
    // This has to come before join(), as the reader loops until it sees the flag. The misses are
    // read only after the thread has ended.
    done = true;
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(list->values().count, 201);
    EXPECT_NE(list->findInterned(keys.back()), nullptr);
    engine->resources->release(list);
}

}  // namespace
