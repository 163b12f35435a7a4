// VoEngine: the central engine object, one per run of the game. It owns the
// interned names, the configuration, the resources and the contents, and runs
// each frame's input, update and drawing under its frame lock.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "VoStringTable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VoGame;
class VoContent;
class VoConfiguration;
class VoResourceManager;
class KCriticalSection;
class KThread;
class KGLContext;
// Pictures, the quad batch and the atlases (VoEngineBatch.cpp).
class KBatch;
class KGraphic;
class VoTexture;
class VoAtlas;
struct VoAtlasTextureInfo;
struct VoAtlasIndex;
class KTrueText;
class VoFont;
class TheoraVideoManager;

// One entry of "data/content.cfg": a content's name and its folder.
struct VoContentInfo {
    const char* name;    // interned
    const char* folder;  // interned
};

// A content made at run time by "generate_content": its source content cut
// down to the listed scenes (and the common ones).
struct NGeneratedContentInfo {
    const char* name;    // interned
    // The source's scene count; our content list records hold none.
    int32_t sceneCount = 0;
    const char* source;  // interned
    NArray<const char*> scenes;  // interned scene names, in order
};

class VoEngine {
public:
    using LogCallback = void (*)(const char* message, void* user);

    // A bare engine: names and the message hook only (tools and tests).
    VoEngine();
    // The game's engine: reads the game's configuration.
    explicit VoEngine(VoGame* game);
    ~VoEngine();
    VoEngine(const VoEngine&) = delete;
    VoEngine& operator=(const VoEngine&) = delete;

    void start();
    void update();

    // True when the content name is known; else the error goes to the log.
    bool checkContent(const char* name);
    // Opens links.cfg "survey_link" (nothing when it has none).
    void openSurveyLink();
    // The record a content of that name (interned or not) is loaded from:
    // its own, or for a generated content its source's; null when unknown.
    VoContentInfo* findContentInfo(const char* name);
    // The generated content of that name, or null.
    NGeneratedContentInfo* findGeneratedContent(const char* name);

    // Interned names.
    VoStringTable::VoStringTableEntry* findString(const char* s) const { return stringTable.findString(s); }
    const char* addString(const char* text) { return stringTable.addString(text); }
    const char* intern(const char* s) { return stringTable.intern(s); }

    // The message hook: drops messages while no callback is installed.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setLogCallback(LogCallback callback, void* user);
    // A callback every new engine installs at construction (the harness's),
    // so that it survives restarts.
    static void setDefaultLogCallback(LogCallback callback, void* user);

    // Tells engines apart even when a new one lands at a freed one's
    // address (a restart): caches of interned names or resources key on it.
    const uint32_t serial;

    VoGame* game = nullptr;
    bool loaded = false;
    bool active = false;
    bool quit = false;
    bool deleteOnQuit = false;
    bool shuttingDown = false;
    // Written by the loader thread while the main thread publishes them.
    std::atomic<float> loadingPercent{0};
    std::atomic<bool> loading{false};
    bool fullscreenApplied = false;
    int logLevel = 0;
    LogCallback logCallback = nullptr;
    void* logUserData = nullptr;

    // Input state (engine key index 0..99; buttons 0 primary, 1 secondary).
    void pollInput();
    void rollInput();
    void clearInput();
    unsigned char keyLatched[100] = {};
    unsigned char keyCurrent[100] = {};
    unsigned char keyPressed[100] = {};
    unsigned char buttonLatched[2] = {};
    unsigned char buttonCurrent[2] = {};
    unsigned char buttonPressed[2] = {};

    VoResourceManager* resources = nullptr;
    // Made by start; every video clip decodes through it.
    TheoraVideoManager* videoManager = nullptr;
    VoConfiguration* gameConfig = nullptr;
    VoConfiguration* linksConfig = nullptr;
    VoConfiguration* texturesConfig = nullptr;
    VoConfiguration* systemScenesConfig = nullptr;
    VoConfiguration* contentConfig = nullptr;
    NNamedArray<VoContentInfo*> contents;
    NNamedArray<NGeneratedContentInfo*> generatedContents;
    // Colours of the hidden-object list's names: normal, complex, hidden,
    // subzone; red, green, blue from 0 to 1.
    float hoColours[4][3] = {};
    int textEncoding = 0;
    KThread* loader = nullptr;
    // The scene the next start goes to ("restart" sets it; empty: game.cfg's).
    static std::string startSceneName;

    // ---- the player's exports (VoEngineExports.cpp) ----
    // "%s/%sGE" of the documents folder and the game's safe name, created
    // when missing; empty when there is no documents folder.
    std::string exportFolder();
    // A screenshot asked for by a script: taken after this frame's draw, so
    // no tick runs inside the asking script.
    void requestScreenshot(const std::string& path);
    // Reads the drawn frame and writes each pending request (the frame
    // loop, after the draw).
    void writePendingScreenshots();
    std::vector<std::string> pendingScreenshots;
    // ---- end of exports ----

    // ---- contents and the loader thread (VoEngineContent.cpp) ----
    // Starts the content "main" on this thread and goes to the start scene.
    bool startMainContent();
    // Keeps the current content as the preloaded one and loads name.
    void pushContent(const char* name);
    // Starts the one loader thread on name; refused (logged) while one runs.
    bool startLoaderThread(const char* name);
    // False (logged) while a loader runs or a loaded content waits.
    bool loaderAvailable(const char* name);
    void joinLoaderThread();
    // The current profile's saved game into the content waiting to be
    // switched in: "profile_loaded" on success, else "corrupted_profile"
    // and the waiting content is dropped (VoEngineProfiles.cpp).
    bool loadProfileSave();
    // The loader's body (also run on the main thread by "goto").
    void loadContent(const char* name);
    // Hands a finished content over to the main thread, which takes it at
    // the start of its next frame.
    void takeLoadedContent();
    // "#e_content_loading_percentage" of the running content's active scene
    // becomes the loading percentage.
    void publishLoadingPercent();
    // Applies the display options every content tick.
    void applyDisplaySettings();

    VoContent* current = nullptr;
    VoContent* next = nullptr;
    VoContent* preloaded = nullptr;
    // The loader's result, published once it is complete.
    std::atomic<VoContent*> loadedContent{nullptr};
    std::atomic<bool> loadedRaise{false};
    std::atomic<bool> loaderBusy{false};
    const char* loaderName = nullptr;
    KGLContext* loaderContext = nullptr;
    // The mode (0 or 1) whose switch failed, -1 when none: not retried until
    // the option settles and is asked again.
    int fullscreenFailedFor = -1;
    // ---- end of contents ----

    // ---- fonts and text drawing (VoEngineText.cpp) ----
    // The start's font steps: the font table from "data/texts/fonts.cfg",
    // then the four HUD fonts of game.cfg acquired for the engine's life.
    void buildFonts();
    // Fonts by number after redirection (0 is font 1); null when absent.
    VoFont* findFont(int number);
    KTrueText* getFont(int number);
    // Acquires (loading on the first user) or releases the font.
    void requestFont(int number, bool acquire);
    // The view scaled for text by textScale, and back.
    void pushView();
    void popView();
    // Text in the renderer's current encoding (drawText) or in the given
    // encoding (-1: current); colours are RGBA 0..1, alpha <= 0 not drawn;
    // maxChars -1 draws every character.
    void drawText(KTrueText* font, const char* text, int align, int align2, float x, float y, float unused1,
                  float unused2, const float* outline, const float* fill);
    void drawTextBox(KTrueText* font, const char* text, int encoding, float x1, float x2, float y,
                     const float* outline, const float* fill, float spacing, int thickness, int maxChars = -1);
    void drawTextBoxCentered(KTrueText* font, const char* text, int encoding, float x1, float x2, float y,
                             const float* outline, const float* fill, float spacing, int thickness,
                             int maxChars = -1);
    // corners: top-left, top-right, bottom-right, bottom-left (x, y pairs);
    // wrap and keepAspect are the element's two quad options.
    void drawTextQuad(KTrueText* font, const char* text, const float corners[8], float spacing, bool wrap,
                      bool centred, bool keepAspect);
    // The text-input box's text with its caret: drawn from (x1 + xOffset,
    // y1 + yOffset), the caret drawer called for character index caret.
    void drawTextWithCallback(KTrueText* font, const char* text, float x1, float y1, float x2, float y2,
                              float xOffset, float yOffset, float spacing, int caret, void* box);
    using CaretDrawer = void (*)(int index, float x1, float y1, float x2, float y2, void* box);
    // Installed by the text-input fields; null draws no caret.
    static CaretDrawer caretDrawer;
    NArray<VoFont*> fonts;
    NArray<int> fontRedirects;
    // ---- end of fonts and text drawing ----

    // ---- localisation and character sets (VoEngineLocalization.cpp) ----
    // One key and its text, both interned.
    struct VoLocalizationEntry {
        const char* key;
        const char* value;
    };
    // "characters1", "characters2" ... of "data/texts/Localization.cfg" (the
    // printable ASCII set when there is none) handed to the text renderer.
    void loadCharacterSets();
    // (Re)builds the table from "data/texts/Localization.xml", else the data
    // folder's "Localization.xml"; missing or broken leaves it empty.
    void loadLocalization();
    // The table from a file's bytes (either form, encoding detected); false
    // and an empty table when it does not parse.
    bool parseLocalization(const void* bytes, size_t size);
    // The first entry's text of a key in an encoding (1: the interned text
    // itself; others: a buffer of the calling thread, valid until that
    // thread's next conversion). Null for a null key, a never-interned key
    // and a key without entry. Any thread once the table is loaded.
    const char* getLocalText(const char* key, int encoding);
    // The destructor's step: the element-text hook no longer reads this
    // engine's table.
    void releaseLocalization();
    // The first entry of an interned key, or null; no text lookup.
    VoLocalizationEntry* findLocalization(const char* internedKey) const;
    NNamedArray<VoLocalizationEntry*> localisation;
    NArray<const char*> characterSets;
    // ---- end of localisation ----

    // ---- pictures: the quad batch and the atlases (VoEngineBatch.cpp) ----
    // The shared batch of 1,024 quads; clears the input state too.
    void createBatch();
    // Makes the texture's picture and blend mode current on the batch
    // (flushing another picture's quads first); then add quads to it.
    void beginBatch(VoTexture* texture, int blendMode);
    // Draws the quads held and forgets the picture.
    void endBatch();
    // The texture resource of a picture name: an atlas region when allowed,
    // atlases are on, "data/textures.cfg" does not list the name and a
    // region has it; else the plain texture. Not acquired.
    VoTexture* getTexture(const char* name, bool atlasAllowed);
    // Reads "data/atlas/atlas_map.cfg" and each atlas's ".map" (nothing when
    // game.cfg turned atlases off).
    void loadAtlases();
    void clearAtlases();
    // The first region of that name over the atlases in load order.
    VoAtlasTextureInfo* findAtlasTextureInfo(const char* name);
    // The hot reload when the picture set changes: every picture in use is
    // unloaded, the atlases read again, and the pictures loaded again.
    void reloadGraphics();
    // The destructor's steps for the batch and the atlases.
    void deleteBatchAndAtlases();
    KBatch* batch = nullptr;
    KGraphic* batchPicture = nullptr;
    int batchBlendMode = 0;
    NArray<VoAtlas*> atlases;
    VoConfiguration* atlasConfig = nullptr;
    VoAtlasIndex* atlasIndex = nullptr;
    // ---- end of pictures ----

    // Logic ticks run by this engine (the content's tick counter until
    // contents exist).
    long long tickCount = 0;

private:
    void indexLocalization();
    // Entries by interned key, the first occurrence of each (open
    // addressing; element texts look their key up every frame).
    struct LocalizationSlot {
        const char* key;
        VoLocalizationEntry* entry;
    };
    std::vector<LocalizationSlot> localisationIndex;
    NProducer<VoLocalizationEntry> localisationPool;
    VoStringTable stringTable;
    KCriticalSection* frameLock = nullptr;
};

extern VoEngine* theEngine;
