// The engine object: construction, the start sequence, the frame's update,
// content records and the message hook.

#include "VoEngine.h"

#include "KSound.h"

#include "KSystem.h"
#include "KThread.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "TheoraVideo.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoVocabulary.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <cstring>

VoEngine* theEngine = nullptr;
std::string VoEngine::startSceneName;

namespace {
VoEngine::LogCallback defaultCallback = nullptr;
void* defaultCallbackUser = nullptr;

const char* const kHoColourKeys[4][3] = {
    {"ho.color.normal_r", "ho.color.normal_g", "ho.color.normal_b"},
    {"ho.color.complex_r", "ho.color.complex_g", "ho.color.complex_b"},
    {"ho.color.hidden_r", "ho.color.hidden_g", "ho.color.hidden_b"},
    {"ho.color.subzone_r", "ho.color.subzone_g", "ho.color.subzone_b"},
};

// Atlas page formats by their game.cfg name; any other text is "dds".
struct AtlasFormat {
    const char* name;
    int code;
};
const AtlasFormat kAtlasFormats[] = {{"dds", 0}, {"pvrt", 1}, {"png", 2}, {"pkm", 3}, {"tga", 4}};
}  // namespace

namespace {
uint32_t nextSerial = 1;
}

VoEngine::VoEngine() : serial(nextSerial++)
{
    theEngine = this;
    logCallback = defaultCallback;
    logUserData = defaultCallbackUser;
    frameLock = new KCriticalSection();
    // Shared by every content and kept across a restart otherwise: a
    // transition scene's wait or a linked fade's music flag left over from
    // the last engine would hold or skip the first switch of this one.
    VoContent::transitionSceneDelay = -1;
    VoContent::musicHandled = false;
}

VoEngine::VoEngine(VoGame* owner) : VoEngine()
{
    game = owner;
    // The vocabulary goes in before any configuration key, so that a key
    // equal to a vocabulary word is found under the word's own pointer.
    internVocabulary(this);
    resources = new VoResourceManager(this);
    gameConfig = resources->getConfiguration("data/game.cfg", true);
    linksConfig = resources->getConfiguration("links.cfg", true);
    textEncoding = gameConfig->getInt("localization.charset", 0);
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 3; k++)
            hoColours[c][k] = static_cast<float>(gameConfig->getInt(kHoColourKeys[c][k], 255)) * (1.0f / 255.0f);
    fullscreenApplied = false;
}

VoEngine::~VoEngine()
{
    joinLoaderThread();
    delete frameLock;
    frameLock = nullptr;
    loaded = false;
    shuttingDown = true;
    contents.deleteAll();
    generatedContents.deleteAll();
    // A content still waiting for the switch goes too (the preloaded one on
    // its way back is deleted once, below).
    if (VoContent* waiting = loadedContent.exchange(nullptr))
        if (waiting != next && waiting != preloaded)
            delete waiting;
    if (next && next != current && next != preloaded)
        delete next;
    next = nullptr;
    if (preloaded && preloaded != current)
        delete preloaded;
    preloaded = nullptr;
    delete current;
    current = nullptr;
    delete resources;
    resources = nullptr;
    deleteBatchAndAtlases();
    // After the resources, whose videos close their clips through it.
    delete videoManager;
    videoManager = nullptr;
    releaseLocalization();
    // The next engine's first sound opens the device again.
    KSound::shutDownAudio();
    if (game)
        game->releaseBuffers();
}

void VoEngine::start()
{
    if (!resources)
        return;
    if (!videoManager) {
        videoManager = new TheoraVideoManager();
        videoManager->setDefaultNumPrecachedFrames(1);
    }
    // Character sets and localisation join here.
    VoScriptCommandTable::setParameterCounts();
    KTrueText::setEncoding(textEncoding);
    const char* atlasFormat = gameConfig->getText("textures.atlas_format", "dds");
    char lower[32] = {};
    for (size_t i = 0; i + 1 < sizeof(lower) && atlasFormat[i]; i++)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(atlasFormat[i])));
    if (game) {
        game->atlasesEnabled = gameConfig->getInt("textures.atlas", 1) == 1;
        game->atlasFormat = 0;
        for (const AtlasFormat& f : kAtlasFormats)
            if (std::strcmp(lower, f.name) == 0)
                game->atlasFormat = f.code;
    }
    // The character sets come before the fonts, which report what they
    // lack of them; the table after the HUD fonts, before any content.
    loadCharacterSets();
    buildFonts();
    loadLocalization();
    createBatch();
    texturesConfig = resources->getConfiguration("data/textures.cfg", true);
    systemScenesConfig = resources->getConfiguration("data/systemScenes.cfg", true);
    contentConfig = resources->getConfiguration("data/content.cfg", true);
    for (const VoConfigurationValue* v : contentConfig->values()) {
        if (!v->key || !*v->key)
            continue;
        contents.append(new VoContentInfo{intern(v->key), intern(v->getText())});
    }
    // A list without "main" cannot start either: it stops the same way.
    if (contents.count == 0 || !contents.find(intern("main"))) {
        if (contents.count > 0)
            log("ERROR: The requested content \"%s\" does not exist!", "main");
        KSystem::log("Loading error: No content to load");
        KWindow* window = game ? game->window : nullptr;
        if (window && game->cursorHidden)
            window->setSystemCursorVisible(true);
        if (window)
            window->leaveFullScreen();
        KSystem::showMessageBox("No content to load", "Loading error.");
        if (window && game->cursorHidden)
            window->setSystemCursorVisible(false);
        quit = true;
        startSceneName.clear();
        return;
    }
    loadAtlases();
    if (!startMainContent())
        return;
    if (game && game->window)
        game->window->resetFrameClock();
    if (game)
        game->budget = 0;
}

void VoEngine::update()
{
    if (!current)
        return;
    takeLoadedContent();
    // A loader that ended without a content to switch to has no switch point
    // that would join it; its record must not block the next load.
    if (loader && !next && !loaderBusy.load(std::memory_order_acquire))
        joinLoaderThread();
    if (next && current->transitionState == 2) {
        // The new content goes on with the switch and its fade-in.
        VoContent* old = current;
        current = next;
        next = nullptr;
        current->transitionState = 2;
        // A popped content is current again: no longer the preloaded one.
        if (current == preloaded)
            preloaded = nullptr;
        // A pushed-away content stays alive as the preloaded one.
        if (old != preloaded)
            delete old;
    }
    KCriticalSectionLock hold(*frameLock);
    if (loading)
        publishLoadingPercent();
    if (!active || !game)
        return;
    pollInput();
    const long long before = current->tickCounter;
    current->update();
    tickCount += current->tickCounter - before;
    current->draw();
    writePendingScreenshots();
}

VoContentInfo* VoEngine::findContentInfo(const char* name)
{
    VoStringTable::VoStringTableEntry* e = findString(name);
    if (!e)
        return nullptr;
    if (VoContentInfo* info = contents.find(e->string))
        return info;
    NGeneratedContentInfo* generated = generatedContents.find(e->string);
    return generated ? contents.find(generated->source) : nullptr;
}

NGeneratedContentInfo* VoEngine::findGeneratedContent(const char* name)
{
    VoStringTable::VoStringTableEntry* e = name ? findString(name) : nullptr;
    return e ? generatedContents.find(e->string) : nullptr;
}

bool VoEngine::checkContent(const char* name)
{
    if (name && findContentInfo(intern(name)))
        return true;
    log("ERROR: The requested content \"%s\" does not exist!", name ? name : "");
    return false;
}

void VoEngine::openSurveyLink()
{
    if (!linksConfig)
        return;
    const VoConfigurationValue* v = linksConfig->find("survey_link");
    // A game without a survey page opens nothing.
    if (!v || !*v->getText())
        return;
    char link[256];
    std::snprintf(link, sizeof(link), "%s", v->getText());
    KSystem::openExternalLink(link);
}

void VoEngine::log(const char* format, ...)
{
    if (!logCallback || logLevel < 0)
        return;
    char message[2048];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // A longer line (a dumped text, say) is written whole, not cut.
    std::string longer;
    if (length >= static_cast<int>(sizeof(message))) {
        longer.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&longer[0], longer.size(), format, again);
        longer.resize(static_cast<size_t>(length));
    }
    va_end(again);
    const char* text = longer.empty() ? message : longer.c_str();
    logCallback(text, logUserData);
    KSystem::log("%s", text);
}

void VoEngine::setLogCallback(LogCallback callback, void* user)
{
    logCallback = callback;
    logUserData = user;
}

void VoEngine::setDefaultLogCallback(LogCallback callback, void* user)
{
    defaultCallback = callback;
    defaultCallbackUser = user;
}
