// The strategy guide's scene: its lifecycle (the image contents kept apart
// from their elements while closed), the page shown and its pictures, and
// the four page-turning natives. The reading of guide.xml is in
// VoSceneStrategyGuideXml.cpp.

#include "VoSceneStrategyGuide.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoSceneImage.h"
#include "VoSceneServices.h"
#include "VoScript.h"

#include <cmath>
#include <cstdio>

namespace {
// Shows one guide page at a time, or the table of contents, in elements looked up by name. The
// position is the pair chapterIndex and pageIndex, with a negative chapter standing for the
// contents; the natives change the pair and call showPage, which corrects it, fills the elements
// and swaps the pictures. The picture objects stay in imageContents while the scene is closed and
// are lent to the elements by attachImages on entering or opening. Nothing is shown unless init
// has found the full set of elements, which hasElements reports.
const char* const kImageNames[VoSceneStrategyGuide::kImageCount] = {
    "sg_image_01", "sg_image_02", "sg_image_03", "sg_image_04", "sg_image_05",
};

NValue* argument(VoScript* script, VoScriptCommand* statement, int k)
{
    return statement ? script->resolve(statement->param(k), false) : nullptr;
}

// Leaves *out untouched on failure. The finite test is needed because a NaN would pass the size
// comparison, and the 2.0e9 bound keeps the rounded value within an int.
bool readIndex(const NValue* v, int* out)
{
    if (!v || !v->isNumber() || !std::isfinite(v->number) || std::fabs(v->number) > 2.0e9f)
        return false;
    *out = roundToInt(v->number);
    return true;
}

void setVisible(NSceneElement* e, bool on)
{
    if (e)
        e->visible = on ? 1 : 0;
}

// ---- the natives, each with the call statement's arguments from slot 1 ----
void nativeNextPage(VoScript* script, VoScriptCommand*)
{
    VoSceneStrategyGuide* g = VoSceneStrategyGuide::of(script);
    if (!g || g->chapters.count == 0)
        return;
    // From the table of contents the guide opens at its first page.
    if (g->chapterIndex < 0 || g->chapterIndex >= g->chapters.count) {
        g->chapterIndex = 0;
        g->pageIndex = 0;
        g->showPage();
        return;
    }
    // With chapters of two and three pages the order is (0,0), (0,1), (1,0), (1,1), (1,2).
    if (g->pageIndex + 1 < g->chapters[g->chapterIndex]->pages.count) {
        g->pageIndex++;
    } else if (g->chapterIndex + 1 < g->chapters.count) {
        g->chapterIndex++;
        g->pageIndex = 0;
    } else {
        // On the last page of the last chapter the call returns without a redraw, so the pictures
        // are not loaded again.
        return;
    }
    g->showPage();
}

void nativePrevPage(VoScript* script, VoScriptCommand*)
{
    VoSceneStrategyGuide* g = VoSceneStrategyGuide::of(script);
    if (!g || g->chapterIndex < 0 || g->chapterIndex >= g->chapters.count)
        return;
    if (g->pageIndex > 0) {
        g->pageIndex--;
    } else if (g->chapterIndex > 0) {
        g->chapterIndex--;
        // This cannot become -1: the loader drops chapters without pages, and applyLimits leaves
        // at least one page in a chapter it keeps.
        g->pageIndex = g->chapters[g->chapterIndex]->pages.count - 1;
    } else {
        return;
    }
    g->showPage();
}

void nativeGotoToc(VoScript* script, VoScriptCommand*)
{
    VoSceneStrategyGuide* g = VoSceneStrategyGuide::of(script);
    if (!g)
        return;
    // A negative chapter is what showPage draws as the contents, and what makes nativeNextPage
    // start at the first chapter.
    g->chapterIndex = -1;
    g->pageIndex = 0;
    g->showPage();
}

// Both arguments count from zero. A bad chapter cancels the call, while a missing or bad page
// falls back to the first: (1, 99) on a two-page chapter opens chapter 1 at page 0.
void nativeGotoPage(VoScript* script, VoScriptCommand* statement)
{
    VoSceneStrategyGuide* g = VoSceneStrategyGuide::of(script);
    int chapter = 0, page = 0;
    if (!g || !readIndex(argument(script, statement, 1), &chapter))
        return;
    if (chapter < 0 || chapter >= g->chapters.count)
        return;
    if (!readIndex(argument(script, statement, 2), &page) || page < 0 ||
        page >= g->chapters[chapter]->pages.count)
        page = 0;
    g->chapterIndex = chapter;
    g->pageIndex = page;
    g->showPage();
}

const struct {
    const char* name;
    VoScriptFunction::NativeCallback callback;
} kNatives[] = {
    {"e_sg_next_page", &nativeNextPage},
    {"e_sg_prev_page", &nativePrevPage},
    {"e_sg_goto_toc", &nativeGotoToc},
    {"e_sg_goto_page", &nativeGotoPage},
};
}  // namespace

VoSceneStrategyGuide::VoSceneStrategyGuide(VoContent* owner) : VoScene(owner) {}

VoSceneStrategyGuide::~VoSceneStrategyGuide()
{
    clearChapters();
}

// The cast yields null for a script whose scene is of another type or is null, so the natives test
// the result before using it.
VoSceneStrategyGuide* VoSceneStrategyGuide::of(VoScript* script)
{
    return script ? dynamic_cast<VoSceneStrategyGuide*>(script->scene) : nullptr;
}

// Frees the pages too, through the chapter destructor, so page pointers taken earlier are dead
// after this. The indices are left alone; showPage checks them against the new chapters.
void VoSceneStrategyGuide::clearChapters()
{
    chapters.deleteAll();
    chapters.count = 0;
    delete toc;
    toc = nullptr;
    tocVisible = 0;
}

StrategyGuidePage* VoSceneStrategyGuide::pageAt(int chapter, int page) const
{
    if (chapter < 0 || chapter >= chapters.count)
        return nullptr;
    const StrategyGuideChapter* c = chapters[chapter];
    return page >= 0 && page < c->pages.count ? c->pages[page] : nullptr;
}

void VoSceneStrategyGuide::setVariable(const char* variable, float value)
{
    if (!script)
        return;
    VoScriptVariable* v = script->findVariable(variable);
    if (v && v->value)
        v->value->setNumber(value);
}

// ---- the lifecycle ----

void VoSceneStrategyGuide::load()
{
    VoScene::load();
    loadChapters();
    // Must follow loadChapters, since it makes one element for each contents line just read. The
    // reload in onOpen makes no further elements.
    buildTocEntries();
}

void VoSceneStrategyGuide::init()
{
    VoScene::init();
    struct Slot {
        const char* name;
        NSceneElement** slot;
    };
    const Slot slots[] = {
        {"sg_title", &titleElement},   {"sg_text", &textElement},
        {"sg_toc_title", &tocTitleElement}, {"sg_toc_text", &tocTemplate},
        {kImageNames[0], &imageElements[0]}, {kImageNames[1], &imageElements[1]},
        {kImageNames[2], &imageElements[2]}, {kImageNames[3], &imageElements[3]},
        {kImageNames[4], &imageElements[4]},
    };
    for (const Slot& s : slots) {
        *s.slot = findElement(s.name);
        if (*s.slot)
            continue;
        if (theEngine)
            theEngine->log("Strategy guide: the scene \"%s\" has no element \"%s\"", name ? name : "", s.name);
        // Without all nine the scene stays a plain scene: no natives, no pictures.
        titleElement = textElement = tocTitleElement = tocTemplate = nullptr;
        for (NSceneElement*& e : imageElements)
            e = nullptr;
        return;
    }
    for (int i = 0; i < kImageCount; i++) {
        NSceneElement* e = imageElements[i];
        // An element with no content gets an image from the pool, but only imageContents holds it
        // until attachImages runs.
        if (!e->content) {
            imageContents[i] = imagePool.produce();
        } else if (e->content->kind == VoRenderable::kSceneImage) {
            imageContents[i] = static_cast<VoSceneImage*>(e->content);
            e->content = nullptr;
        } else {
            // The element keeps its foreign content. The null slot makes attachImages,
            // loadPageImages and unloadPageImages pass over it.
            imageContents[i] = nullptr;
            if (theEngine)
                theEngine->log("Error Strategy guide: sg_image should be image objects");
        }
    }
    bindNatives();
    registerScreenshots();
}

void VoSceneStrategyGuide::bindNatives()
{
    if (!script)
        return;
    for (const auto& n : kNatives)
        script->bindNative(n.name, n.callback);
}

void VoSceneStrategyGuide::onStarted()
{
    // Cuts the chapters already read by the budget variables as they stand now; the loader used
    // the values they had when it ran.
    applyLimits();
}

// Detaching only clears the elements' pointers; imageContents still holds the images, so repeated
// calls in either direction do no harm.
void VoSceneStrategyGuide::attachImages(bool attach)
{
    if (!hasElements())
        return;
    for (int i = 0; i < kImageCount; i++)
        if (imageContents[i])
            imageElements[i]->content = attach ? imageContents[i] : nullptr;
}

void VoSceneStrategyGuide::releaseResources()
{
    // The elements must not release the page's pictures with their own.
    attachImages(false);
    VoScene::releaseResources();
}

void VoSceneStrategyGuide::onEnter()
{
    VoScene::onEnter();
    attachImages(true);
    showPage();
}

void VoSceneStrategyGuide::onOpen()
{
    VoScene::onOpen();
    // Frees the pages read before, yet the chapter and page indices survive, so the guide reopens
    // where it was if that page still exists. showPage handles the case where it does not.
    loadChapters();
    attachImages(true);
    showPage();
}

void VoSceneStrategyGuide::onLeave()
{
    // Taken from the elements before the base release, which would release
    // the page's pictures a second time through them.
    attachImages(false);
    VoScene::onLeave();
    unloadPageImages(shownChapter, shownPage);
}

void VoSceneStrategyGuide::onClosed()
{
    attachImages(false);
    // The base clears the content's pointer to a scene being closed, runs
    // the release on close and raises "closed".
    VoScene::onClosed();
    // Does nothing if onLeave has already unloaded the pictures, because the loaded count is then
    // zero.
    unloadPageImages(shownChapter, shownPage);
}

// ---- the page shown ----

void VoSceneStrategyGuide::showPage()
{
    if (!hasElements())
        return;
    // Everything is hidden first, so the two branches below need only turn on what they use.
    for (NSceneElement* e : {titleElement, textElement, tocTitleElement, tocTemplate})
        setVisible(e, false);
    for (NSceneElement* e : imageElements)
        setVisible(e, false);
    for (NSceneElement* e : tocEntries)
        setVisible(e, false);

    // A guide read afresh may hold fewer chapters than the one shown.
    if (chapterIndex >= chapters.count)
        chapterIndex = -1;
    if (chapterIndex >= 0 && !pageAt(chapterIndex, pageIndex))
        pageIndex = 0;

    int pictures = 0;
    if (chapterIndex < 0) {
        tocTitleElement->textKey = NValue{};
        tocTitleElement->text.setString(toc && toc->title ? toc->title : "");
        setVisible(tocTitleElement, true);
        setVisible(tocTemplate, true);
        const StrategyGuidePage* lines = toc && toc->pages.count > 0 ? toc->pages[0] : nullptr;
        // The elements date from load, while tocVisible follows the latest reading and limits. If
        // six lines are now allowed but four elements exist, four are shown.
        const int shown = tocVisible < tocEntries.count ? tocVisible : tocEntries.count;
        for (int i = 0; i < shown; i++) {
            // The lines of a guide read again when the scene opened.
            if (lines && i < lines->lines.count)
                tocEntries[i]->text.setString(lines->lines[i]);
            setVisible(tocEntries[i], true);
        }
        // Scripts see -1 for the contents and a page number from 1 otherwise. The total is not
        // updated here and keeps its last value.
        setVariable("#e_sg_chapter_current_page", -1);
    } else {
        const StrategyGuideChapter* c = chapters[chapterIndex];
        const StrategyGuidePage* g = c->pages[pageIndex];
        titleElement->textKey = NValue{};
        titleElement->text.setString(c->title ? c->title : "");
        textBuffer.clear();
        for (const char* line : g->lines) {
            textBuffer += line ? line : "";
            textBuffer += '\n';
        }
        textElement->textKey = NValue{};
        textElement->text.setString(textBuffer.c_str());
        setVisible(titleElement, true);
        setVisible(textElement, true);
        pictures = g->images.count < kImageCount ? g->images.count : kImageCount;
        for (int i = 0; i < pictures; i++)
            setVisible(imageElements[i], true);
        setVariable("#e_sg_chapter_current_page", static_cast<float>(pageIndex + 1));
        setVariable("#e_sg_chapter_total_pages", static_cast<float>(c->pages.count));
    }
    // The old pictures go first because the same image objects are reused for the new page. For
    // the contents nothing is loaded afterwards, and the unload leaves the shown pair at -1.
    unloadPageImages(shownChapter, shownPage);
    if (chapterIndex >= 0) {
        loadPageImages(chapterIndex, pageIndex);
        shownChapter = chapterIndex;
        shownPage = pageIndex;
    }
}

void VoSceneStrategyGuide::loadPageImages(int chapter, int page)
{
    const StrategyGuidePage* g = pageAt(chapter, page);
    if (!g)
        return;
    const int n = g->images.count < kImageCount ? g->images.count : kImageCount;
    for (int i = 0; i < n; i++) {
        VoSceneImage* image = imageContents[i];
        char path[600];
        // A skipped picture leaves its slot unused instead of moving the later ones up, so picture
        // i stays with image element i.
        if (!image || !screenPath(g->images[i], path, sizeof path))
            continue;
        image->setImage(path);
        image->lock();
    }
    // Counts slots gone through, skipped ones included, so that unloadPageImages reaches the last
    // one loaded.
    imagesLoadedCount = n;
}

void VoSceneStrategyGuide::unloadPageImages(int, int)
{
    // By what was loaded, not by the page: a guide read again since then
    // has freed the page these pictures came from.
    for (int i = 0; i < imagesLoadedCount && i < kImageCount; i++) {
        VoSceneImage* image = imageContents[i];
        if (!image || !image->texture)
            continue;
        // Undoes loadPageImages in reverse: unlock while the picture is still set, then clear it.
        image->unlock();
        image->setImage(nullptr);
    }
    imagesLoadedCount = 0;
    shownChapter = shownPage = -1;
}
