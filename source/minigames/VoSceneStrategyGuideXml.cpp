// The strategy guide's data: guide.xml read into chapters, pages and the
// table of contents under the step and picture budgets, the limits applied
// again once the content has started, the table-of-contents entries laid out
// from their template, and the screenshots named in the texture list.

#include "VoSceneStrategyGuide.h"

#include "KTrueText.h"
#include "NFileBuffer.h"
#include "NSceneElement.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScript.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Turns the guide document into chapters of pages plus a contents list, and cuts it to two budgets
// that scripts hold in variables. loadChaptersFrom empties the guide before parsing, so a failed
// read leaves no chapters but still a contents object with one blank page. applyLimits later trims
// the same data in place and can only remove from it. buildTocEntries needs the contents lines
// already read, while registerScreenshots parses the file again on its own. Picture names pass
// through screenPath before they are kept or listed.
const char* const kGuidePath = "data/strategy_guide/guide.xml";
const char* const kScreensFormat = "data/strategy_guide/screens/%s";

// A budget variable: its truncated number when at least 1, else -1 (none).
int budget(VoScript* script, const char* variable)
{
    VoScriptVariable* v = script ? script->findVariable(variable) : nullptr;
    if (!v || !v->value || !v->value->isNumber() || !std::isfinite(v->value->number))
        return -1;
    const float n = std::trunc(v->value->number);
    // A value of 0.9 truncates to 0 and so means no limit, while 3.7 means 3. The loader counts a
    // limit down to 0 and stops there, which -1 never reaches.
    if (n < 1)
        return -1;
    // Capped before the cast, because converting a float beyond the int range is undefined.
    return n > 2.0e9f ? 2000000000 : static_cast<int>(n);
}

// The text of an "li" or "h2": its first text or CDATA child, else empty.
const char* internedText(pugi::xml_node node)
{
    // Interned because the parsed document, and its strings with it, is gone once the loader
    // returns. A missing node reads as an empty string.
    return theEngine ? theEngine->intern(node.child_value()) : nullptr;
}

// Parses the guide's bytes; false (with one log line) when they do not parse.
bool parseGuide(pugi::xml_document& document, const char* data, int size)
{
    // A negative size is taken as zero; cast directly to size_t it would become a huge length.
    const pugi::xml_parse_result parsed =
        document.load_buffer(data, static_cast<size_t>(size > 0 ? size : 0), pugi::parse_default, pugi::encoding_auto);
    if (parsed)
        return true;
    if (theEngine)
        theEngine->log("Strategy guide: %s does not parse: %s at offset %lld", kGuidePath, parsed.description(),
                       static_cast<long long>(parsed.offset));
    return false;
}
}  // namespace

// Writes the full path to out and returns true only if the name is accepted and fits. The loader
// and registerScreenshots use it as a filter, loadPageImages for the path itself.
bool VoSceneStrategyGuide::screenPath(const char* file, char* out, int outSize)
{
    if (!file)
        return false;
    // guide.xml is the game maker's: its names stay inside the screens folder.
    if (file[0] == '/' || std::strchr(file, '\\') || std::strchr(file, ':'))
        return false;
    // Refuses ".." only as a whole path part: "../a.png" and "b/../a.png" fail, while "a..b.png"
    // passes. Reading p[2] stays within the string, since after two matched characters it is at
    // worst the terminator.
    for (const char* p = file; (p = std::strstr(p, "..")) != nullptr; p += 2) {
        const bool partStart = p == file || p[-1] == '/';
        const bool partEnd = p[2] == 0 || p[2] == '/';
        if (partStart && partEnd)
            return false;
    }
    const int n = std::snprintf(out, static_cast<size_t>(outSize), kScreensFormat, file);
    // A result as long as the buffer or longer was cut short, so it is refused instead of naming a
    // different file.
    return n > 0 && n < outSize;
}

bool VoSceneStrategyGuide::loadChapters()
{
    NFileBuffer file;
    if (!file.read(kGuidePath)) {
        clearChapters();
        // Gives the contents the same shape as after a failed parse: one page with no lines.
        toc = new StrategyGuideChapter();
        toc->pages.append(new StrategyGuidePage());
        if (theEngine)
            theEngine->log("Strategy guide: %s cannot be read", kGuidePath);
        return false;
    }
    return loadChaptersFrom(file.data, file.size);
}

bool VoSceneStrategyGuide::loadChaptersFrom(const char* data, int size)
{
    clearChapters();
    toc = new StrategyGuideChapter();
    StrategyGuidePage* tocPage = new StrategyGuidePage();
    // Appended at once so that the contents object owns the page on the early returns below.
    toc->pages.append(tocPage);
    if (!theEngine)
        return false;
    pugi::xml_document document;
    if (!parseGuide(document, data, size))
        return false;
    const pugi::xml_node root = document.child("xml");
    if (!root) {
        theEngine->log("Strategy guide: %s has no \"xml\" root element", kGuidePath);
        return false;
    }
    // Both budgets run across the whole guide, not per page. With 5 steps and pages of 3 and 4
    // lines, the pages keep 3 and 2, and later pages get no line and are dropped.
    int steps = budget(script, "#e_limit_guide_steps");
    int pictures = budget(script, "#e_limit_guide_imgs");
    for (pugi::xml_node c : root.child("guide").children("chapter")) {
        StrategyGuideChapter* chapter = new StrategyGuideChapter();
        chapter->title = internedText(c.child("h2"));
        for (pugi::xml_node p : c.children("page")) {
            StrategyGuidePage* page = new StrategyGuidePage();
            for (pugi::xml_node li : p.child("ul").children("li")) {
                if (steps == 0)
                    break;
                page->lines.append(internedText(li));
                if (steps > 0)
                    steps--;
            }
            // A page without a line is dropped, and its pictures do not count.
            if (page->lines.count == 0) {
                delete page;
                continue;
            }
            bool reported = false;
            for (pugi::xml_node img : p.children("img")) {
                if (pictures == 0)
                    break;
                // Five image elements show a page: the rest are not kept and
                // do not use up the budget.
                if (page->images.count == kImageCount) {
                    if (!reported)
                        theEngine->log("Strategy guide: a page of \"%s\" has more than %d pictures; the first %d are kept",
                                       chapter->title ? chapter->title : "", kImageCount, kImageCount);
                    reported = true;
                    break;
                }
                const char* src = img.attribute("src").value();
                char path[600];
                // The path built here is discarded and only the bare name is kept. A refused
                // picture is skipped before the countdown, so it costs no budget.
                if (!screenPath(src, path, sizeof path)) {
                    theEngine->log("Strategy guide: the picture \"%s\" is outside the screens folder; skipped", src);
                    continue;
                }
                page->images.append(theEngine->intern(src));
                if (pictures > 0)
                    pictures--;
            }
            chapter->pages.append(page);
        }
        // Keeps the rule that a stored chapter has at least one page; showPage and nativePrevPage
        // index into pages relying on it.
        if (chapter->pages.count == 0) {
            delete chapter;
            continue;
        }
        chapters.append(chapter);
    }
    const pugi::xml_node tocNode = root.child("toc");
    // Only reported, not a failure: a null node has no children, so the loop below does not run
    // and the contents stay blank.
    if (!tocNode)
        theEngine->log("Strategy guide: %s has no table of contents (\"toc\")", kGuidePath);
    toc->title = tocNode ? internedText(tocNode.child("h2")) : nullptr;
    for (pugi::xml_node li : tocNode.child("ul").children("li")) {
        // Lines pair with chapters by position, so there can be no more of them than chapters
        // kept: 8 lines with 5 chapters leave the first 5.
        if (tocPage->lines.count >= chapters.count)
            break;
        tocPage->lines.append(internedText(li));
    }
    tocVisible = tocPage->lines.count;
    return true;
}

// Run again with the same budgets it changes nothing. A budget raised since the reading brings
// nothing back; that takes a new loadChapters.
void VoSceneStrategyGuide::applyLimits()
{
    const int steps = budget(script, "#e_limit_guide_steps");
    if (steps > 0) {
        int seen = 0;
        for (int c = 0; c < chapters.count; c++) {
            StrategyGuideChapter* chapter = chapters[c];
            for (int p = 0; p < chapter->pages.count; p++) {
                StrategyGuidePage* page = chapter->pages[p];
                // Strictly less, so a page that exactly reaches the limit is treated as the last
                // one. With a limit of 5, pages of 3 and 4 lines give 3 < 5, then 7, and the
                // second page is cut to 2. As seen is still below the limit here, the last page
                // keeps at least one line.
                if (seen + page->lines.count < steps) {
                    seen += page->lines.count;
                    continue;
                }
                // The limit falls on this page: nothing after its line stays.
                page->lines.count = steps - seen;
                // Taken off the end, so the positions of the pages and chapters that stay do not
                // shift.
                while (chapter->pages.count > p + 1)
                    delete chapter->pages.removeAt(chapter->pages.count - 1);
                while (chapters.count > c + 1)
                    delete chapters.removeAt(chapters.count - 1);
                seen = steps;
                break;
            }
            // The inner break left only the page loop; this one ends the walk over chapters that
            // have just been deleted.
            if (seen >= steps)
                break;
        }
        // Entries show from the start of the list, one per chapter kept.
        const int lines = toc && toc->pages.count > 0 ? toc->pages[0]->lines.count : 0;
        tocVisible = lines < chapters.count ? lines : chapters.count;
    }
    const int pictures = budget(script, "#e_limit_guide_imgs");
    if (pictures > 0) {
        // The guide holds only that many pictures: every later one goes.
        int seen = 0;
        for (StrategyGuideChapter* chapter : chapters)
            for (StrategyGuidePage* page : chapter->pages) {
                // With a limit of 4 and pages holding 3, 2 and 1 pictures, they keep 3, 1 and 0. A
                // page left without pictures stays, unlike one without lines.
                const int keep = pictures - seen < page->images.count ? pictures - seen : page->images.count;
                page->images.count = keep > 0 ? keep : 0;
                seen += page->images.count;
            }
    }
}

// Makes one element per contents line, styled after the template and stacked downwards from its
// position. The position in tocEntries matches the line's, which is how showPage refreshes the
// texts.
void VoSceneStrategyGuide::buildTocEntries()
{
    tocEntries.count = 0;
    NSceneElement* model = findElement("sg_toc_text");
    const StrategyGuidePage* lines = toc && toc->pages.count > 0 ? toc->pages[0] : nullptr;
    if (!model || !lines || !theEngine)
        return;
    KTrueText* font = theEngine->getFont(model->fontIndex);
    // Zero when there is no font or no positive scale, which avoids a division by zero; the
    // entries then share one y.
    const float lineHeight = font && textScale > 0 ? font->getHeight() / textScale : 0;
    auto num = [](const NValue& v, float fallback) { return v.isNumber() ? v.number : fallback; };
    const float x = num(model->x, 0) + num(model->textOffsetX, 0);
    // Starts from the template's top edge and adds half a line, because the entries are centred on
    // their y. With y 100, height 40, scale 1, cy 0.5, no offset and lines of 20, the entries fall
    // at 90, 110 and so on.
    float y = num(model->y, 0) - model->baseHeight * num(model->sy, 1) * model->world.cy +
              num(model->textOffsetY, 0) + lineHeight / 2;
    for (int i = 0; i < lines->lines.count; i++) {
        char entryName[32];
        std::snprintf(entryName, sizeof entryName, "e_sg_toc_%02d", i + 1);
        NSceneElement* e = addElement(entryName);
        updateOrder.append(e);
        e->ordered = 1;
        char variable[40];
        std::snprintf(variable, sizeof variable, "$%s", entryName);
        if (VoScriptVariable* v = script ? script->findVariable(variable, &e->selfValue) : nullptr)
            v->saved = 0;
        // "_" and two digits at the end of the name: the entry's number.
        const size_t n = std::strlen(entryName);
        // "e_sg_toc_07" gives 7. From the hundredth entry on, the name ends in three digits, the
        // underscore test fails and index is not set here.
        if (n >= 3 && entryName[n - 3] == '_' && entryName[n - 2] >= '0' && entryName[n - 2] <= '9' &&
            entryName[n - 1] >= '0' && entryName[n - 1] <= '9')
            e->index.setNumber(static_cast<float>((entryName[n - 2] - '0') * 10 + entryName[n - 1] - '0'));
        e->x.setNumber(x);
        e->y.setNumber(y);
        e->baseWidth = model->baseWidth;
        e->baseHeight = model->baseHeight;
        e->sx = model->sx;
        e->sy = model->sy;
        e->z = model->z;
        e->red = model->red;
        e->green = model->green;
        e->blue = model->blue;
        e->alpha = model->alpha;
        e->baseAlpha = model->baseAlpha;
        e->textColourR = model->textColourR;
        e->textColourG = model->textColourG;
        e->textColourB = model->textColourB;
        e->fontIndex = model->fontIndex;
        e->fitToQuad = model->fitToQuad;
        e->quadOptionA = model->quadOptionA;
        e->centred = model->centred;
        e->quadOptionB = model->quadOptionB;
        e->outlineFlag = model->outlineFlag;
        e->outlineThickness = model->outlineThickness;
        e->spacing = model->spacing;
        e->vspace = model->vspace;
        e->text.setString(lines->lines[i] ? lines->lines[i] : "");
        // Centred whatever the template uses, to match the half line added to the first y.
        e->world.cx = 0.5f;
        e->world.cy = 0.5f;
        tocEntries.append(e);
        y += lineHeight;
    }
}

// Works from the document and not from chapters, so it also lists pictures that a budget or the
// five-per-page cap left out.
void VoSceneStrategyGuide::registerScreenshots()
{
    VoConfiguration* list = theEngine ? theEngine->texturesConfig : nullptr;
    NFileBuffer file;
    if (!list || !file.read(kGuidePath))
        return;
    pugi::xml_document document;
    // A failed parse gives an empty node, so one test covers both that and a missing root.
    const pugi::xml_node root =
        document.load_buffer(file.data, static_cast<size_t>(file.size)) ? document.child("xml") : pugi::xml_node();
    if (!root)
        return;
    // Added in memory only, in one swap: the game's own textures.cfg is never
    // rewritten (a packed or read-only install, a name holding "=" or a line
    // break), and lookups on the main thread see the old list or the new.
    NArray<const char*> names;
    for (pugi::xml_node c : root.child("guide").children("chapter"))
        for (pugi::xml_node p : c.children("page"))
            for (pugi::xml_node img : p.children("img")) {
                char path[600];
                if (!screenPath(img.attribute("src").value(), path, sizeof path))
                    continue;
                const char* key = theEngine->intern(path);
                if (list->findInterned(key))
                    continue;
                bool listed = false;
                // Interned strings are equal exactly when their pointers are, so comparing
                // pointers is enough. A screenshot used on two pages is added once.
                for (const char* n : names)
                    listed = listed || n == key;
                if (!listed)
                    names.append(key);
            }
    list->addValues(names.data, names.count, "file");
}
