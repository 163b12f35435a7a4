// VoSceneStrategyGuide: the strategy guide's scene. It reads chapters of
// pages (text lines and up to five screenshots) and a table of contents from
// "data/strategy_guide/guide.xml", shows one page at a time in nine named
// elements, and turns pages through four natives its scripts call.
#pragma once

#include "NArray.h"
#include "VoScene.h"

#include <cstdint>
#include <string>

class VoSceneImage;
class VoScriptCommand;

struct StrategyGuidePage {
    NArray<const char*> images;  // interned file names under the screens folder
    NArray<const char*> lines;   // interned
};

struct StrategyGuideChapter {
    StrategyGuideChapter() = default;
    ~StrategyGuideChapter() { pages.deleteAll(); }
    StrategyGuideChapter(const StrategyGuideChapter&) = delete;
    StrategyGuideChapter& operator=(const StrategyGuideChapter&) = delete;

    const char* title = nullptr;  // interned
    NArray<StrategyGuidePage*> pages;  // owned
};

class VoSceneStrategyGuide : public VoScene {
public:
    static constexpr int kImageCount = 5;

    explicit VoSceneStrategyGuide(VoContent* owner);
    ~VoSceneStrategyGuide() override;

    // ---- the overridden operations, in slot order ----
    void load() override;
    void init() override;
    void onStarted() override;
    void releaseResources() override;
    void update() override { VoScene::update(); }
    bool runScripts() override { return VoScene::runScripts(); }
    void onEnter() override;
    void onLeave() override;
    void onOpen() override;
    void onClosed() override;
    // The base draw with the view transform set.
    virtual void drawWithView(float alpha, NSceneGroup* group) { VoScene::draw(alpha, group, true); }

    // Reads guide.xml into chapters and the table of contents; false when it
    // cannot be read or parsed (the guide is then empty).
    bool loadChapters();
    // Reads a guide document from memory (the file's bytes); the same
    // result and reports as loadChapters.
    bool loadChaptersFrom(const char* data, int size);
    void showPage();
    void loadPageImages(int chapter, int page);
    void unloadPageImages(int chapter, int page);

    // The guide scene a native's script belongs to, or null.
    static VoSceneStrategyGuide* of(VoScript* script);
    // True when the nine elements were found at init.
    bool hasElements() const { return titleElement != nullptr; }

    NArray<StrategyGuideChapter*> chapters;  // owned
    StrategyGuideChapter* toc = nullptr;     // owned
    NSceneElement* titleElement = nullptr;     // "sg_title"
    NSceneElement* textElement = nullptr;      // "sg_text"
    NSceneElement* tocTitleElement = nullptr;  // "sg_toc_title"
    NSceneElement* tocTemplate = nullptr;      // "sg_toc_text"
    NSceneElement* imageElements[kImageCount] = {};  // "sg_image_01" .. "_05"
    NArray<NSceneElement*> tocEntries;
    VoSceneImage* imageContents[kImageCount] = {};
    int32_t chapterIndex = -1;
    int32_t pageIndex = 0;
    int32_t tocVisible = 0;
    int32_t shownChapter = -1;
    int32_t shownPage = -1;
    std::string textBuffer;

private:
    void clearChapters();
    void buildTocEntries();
    void applyLimits();
    void registerScreenshots();
    void bindNatives();
    // The image contents go back to their elements, or leave them.
    void attachImages(bool attach);
    StrategyGuidePage* pageAt(int chapter, int page) const;
    void setVariable(const char* name, float value);
    // The picture path of a screenshot file name, false when the name would
    // leave the screens folder.
    static bool screenPath(const char* file, char* out, int outSize);

    int32_t imagesLoadedCount = 0;  // pictures locked for the shown page
};
