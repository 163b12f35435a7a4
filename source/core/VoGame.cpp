// The game shell: construction, the frame loop, pause and resume, shutdown.

#include "VoGame.h"

#include "KImage.h"
#include "KSound.h"
#include "NArchiveResourceLoader.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "KSystem.h"
#include "KThread.h"
#include "KWindow.h"
#include "SinCosTables.h"
#include "VoConfiguration.h"
#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoScript.h"
#include "VoEngine.h"
#include "VoEngineInput.h"
#include "VoTextInput.h"
#include "VoSplashScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <ctime>

// Runs the whole process through one global VoGame. Its constructor opens the base archive and
// derives the screen geometry, and main() reads the options, opens the window and repeats step()
// until a quit request has been carried out by shutdown(). Each running step updates the splash
// or, once that is gone, the engine, and then presents the frame. Window events reach the same
// object through a thunk and pause or resume it. The option array is the shared state: option
// methods read their setting from it, so a caller changes the option before it applies it.
VoGame* theGame = nullptr;

float screenWidth = 0;
float screenHeight = 0;
float screenHalfWidth = 0;
float screenHalfHeight = 0;
float screenFullWidth = 0;
float screenNormalWidth = 0;
float screenOffsetX = 0;
float screenOffsetY = 0;
float textScale = 1.0f;

// The left and top edges count as inside, the right and bottom ones do not. With an offset of 256
// and a width of 2048, x = 256 is inside and x = 2304 is outside.
bool isInGameArea(float x, float y)
{
    return x >= screenOffsetX && x < screenOffsetX + screenWidth && y >= 0 && y < screenHeight;
}

namespace {
// Pictures are read through the archives and the data folder.
bool readGameFile(const char* path, std::vector<uint8_t>& out)
{
    NFileBuffer file;
    if (!file.read(path))
        return false;
    // The bytes are copied out because the file buffer ends with this function.
    out.assign(file.data, file.data + file.size);
    return true;
}

// The window takes a plain function, so user carries the VoGame that createWindow() registered
// with it.
bool windowEventThunk(KEvent* event, void* user)
{
    return static_cast<VoGame*>(user)->onWindowEvent(event);
}

// The seven stored options: integers are clamped to 0 or 1, volumes to 0..1.
struct StoredOption {
    const char* key;
    VoOption option;
    bool isFloat;
};
// The keys must match those that saveOptions() writes. OPTION_MUSIC_FADE_OFF has no entry, so
// reading the file leaves it at the value the constructor set.
const StoredOption kStoredOptions[] = {
    {"fullscreen", OPTION_FULLSCREEN, false},
    {"hardware_cursor", OPTION_HARDWARE_CURSOR, false},
    {"music", OPTION_MUSIC, true},
    {"sfx", OPTION_SFX, true},
    {"voice", OPTION_VOICE, true},
    {"fixed_aspect_ratio", OPTION_FIXED_ASPECT_RATIO, false},
    {"hd_graphics", OPTION_HD_GRAPHICS, false},
};
}  // namespace

namespace {
// The focused text box of the content's active scene, or null.
VoTextInput* focusedTextInput(VoEngine* engine)
{
    // An engine that is still starting counts as having no content, so events that arrive during
    // the start find no box.
    VoContent* c = engine && engine->loaded ? engine->current : nullptr;
    NSceneElement* e = c && c->activeScene ? c->activeScene->findFocusedTextInput() : nullptr;
    return e ? e->textInput : nullptr;
}
}  // namespace

int gameMain()
{
    std::srand(KSystem::startSeed());
    // theGame is still null while the constructor runs, so code reached from there cannot use it.
    theGame = new VoGame();
    theGame->prepareStateFolder();
    if (theGame->window) {
        delete theGame->window;
        theGame->window = nullptr;
    }
    theGame->main();
    delete theGame;
    theGame = nullptr;
    return 0;
}

// Option defaults come first so that a missing or partial options file still leaves usable values.
// No window exists yet: the geometry set here is the full design size, which createWindow() may
// narrow to suit the desktop.
VoGame::VoGame()
{
    for (NValue& o : options)
        o.clear();
    gameInfo.setDefaults();
    KSystem::startUp();
    KImage::setFileReader(readGameFile);
    options[OPTION_FULLSCREEN].setNumber(1);
    options[OPTION_HARDWARE_CURSOR].setNumber(0);
    options[OPTION_MUSIC].setNumber(0.75f);
    options[OPTION_SFX].setNumber(0.75f);
    options[OPTION_VOICE].setNumber(0.75f);
    options[OPTION_FIXED_ASPECT_RATIO].setNumber(0);
    options[OPTION_HD_GRAPHICS].setNumber(1);
    options[OPTION_MUSIC_FADE_OFF].setNumber(0);
    // This replaces the default description with the one that was read, so the fields copied from
    // gameInfo below must come after it.
    openBaseArchive();

    premiumEdition = gameInfo.premiumEdition;
    wideScreen = gameInfo.wideScreen;
    hdActive = false;
    suspended = false;
    atlasesEnabled = true;
    atlasFormat = 0;

    screenOffsetX = 0;
    screenOffsetY = 0;
    float width;
    if (wideScreen) {
        width = gameInfo.wideScreenWidth;
        screenNormalWidth = gameInfo.screenWidth;
    } else {
        width = gameInfo.screenWidth;
        screenNormalWidth = gameInfo.screenWidth;
        // Keeps the two widths equal in a narrow game, since pause() dims an area of
        // wideScreenWidth.
        gameInfo.wideScreenWidth = gameInfo.screenWidth;
    }
    screenWidth = screenFullWidth = width;
    screenHalfWidth = width / 2;
    screenHeight = gameInfo.screenHeight;
    screenHalfHeight = screenHeight / 2;
}

// After a normal shutdown() the splash and window are already null and the deletes do nothing.
// They matter when main() returned early.
VoGame::~VoGame()
{
    delete splash;
    delete window;
    window = nullptr;
    releaseBuffers();
    KSystem::releaseInstance();
}

const char* VoGame::getWindowTitle() { return gameInfo.gameName.c_str(); }
const char* VoGame::getSafeGameName() { return gameInfo.safeGameName.c_str(); }
const char* VoGame::getMakerFolder() { return gameInfo.makerFolder.c_str(); }
const char* VoGame::getGameVersion() { return gameInfo.gameVersion.c_str(); }

// A value that is not a number reads 0. Fractions round, so a volume of 0.75 reads 1 here and
// needs optionFloat().
int VoGame::optionInt(VoOption option) const
{
    return options[option].isNumber() ? roundToInt(options[option].number) : 0;
}

float VoGame::optionFloat(VoOption option) const
{
    return options[option].isNumber() ? options[option].number : 0.0f;
}

// A second start hands over to the running instance and leaves before options or a window are
// touched. When the loop ends, shutdown() has already released the engine and the window.
void VoGame::main()
{
    if (KSystem::activateRunningInstance(statePath.c_str()))
        return;
    init();
    if (!window)
        return;
    splash = new VoSplashScreen(this);
    while (step()) {
    }
}

// Options are read first because createWindow() takes fullscreen, aspect ratio, cursor and HD from
// them. The graphics archive is added after the window, whose texture limit then decides whether
// HD can stay.
void VoGame::init()
{
    readOptions();
    createWindow();
    buildSinCosTables();
    if (gameInfo.hdResolution) {
        NArchiveResourceLoader::instance()->openArchive(optionInt(OPTION_HD_GRAPHICS) >= 1 ? "data_hd.pak" : "data_sd.pak");
        if (optionInt(OPTION_HD_GRAPHICS) > 0) {
            const int limit = window ? window->maxTextureSize() : 0;
            if (limit < 4096) {
                // The option goes to 0 before the call because setHdGraphics() and
                // remountArchives() read it to pick the text scale and archive. shutdown() saves
                // it, so the next start begins in SD.
                options[OPTION_HD_GRAPHICS].setNumber(0);
                setHdGraphics(false);
            }
        }
    }
}

// Leaves window null on failure, which main() takes as the signal to end. The logical size and
// screen geometry are settled before the window opens, because opening uses them.
void VoGame::createWindow()
{
    window = KWindow::create(3);
    if (!window)
        return;
    hdActive = optionInt(OPTION_HD_GRAPHICS) > 0;
    if (gameInfo.hdResolution) {
        textScale = optionInt(OPTION_HD_GRAPHICS) < 1 ? 0.5f : 1.0f;
        // A fontScale of -1 means not set; any other value overrides the HD or SD scale.
        if (gameInfo.fontScale != -1)
            textScale = gameInfo.fontScale;
    }
    window->lockAspectRatio(optionInt(OPTION_FIXED_ASPECT_RATIO) != 0);
    window->setLogicalSize(wideScreen ? 1280 : 1024, 768);

    if (wideScreen) {
        const float game = screenWidth / screenHeight;
        const float desk = static_cast<float>(window->screenWidth()) / static_cast<float>(window->screenHeight());
        const float normal = screenNormalWidth / screenHeight;
        // Goes narrow when the desktop's shape is nearer to the normal width than to the wide one.
        // With 2560, 2048 and 1536 the ratios are 1.667 and 1.333: a 1.333 desktop turns narrow
        // with an offset of (2560 - 2048) / 2 = 256, while a 1.6 desktop differs by only 0.067
        // from wide and stays wide.
        if (game > desk && game - desk > desk - normal) {
            wideScreen = false;
            screenHalfWidth = screenNormalWidth / 2;
            screenWidth = screenNormalWidth;
            screenOffsetX = (screenFullWidth - screenNormalWidth) / 2;
            window->setLogicalSize(1024, 768);
            if (!window->windowFitsScreen(1024, 768))
                window->setLogicalSize(800, 600);
        }
        // The smaller size keeps the 5:3 shape: 1280 by 768 and 1000 by 600 both give 1.667.
        if (wideScreen && !window->windowFitsScreen(1280, 768))
            window->setLogicalSize(1000, 600);
    }

    if (!window->openGameWindow(static_cast<int>(screenWidth), static_cast<int>(screenHeight), 32,
                                optionInt(OPTION_FULLSCREEN) == 0, getWindowTitle())) {
        delete window;
        window = nullptr;
        return;
    }
    window->setEventHandler(windowEventThunk, this);
    int keyCodes[kEngineKeyCount];
    for (int i = 0; i < kEngineKeyCount; i++)
        keyCodes[i] = kEngineKeys[i].code;
    window->setKeyTable(keyCodes, kEngineKeyCount);
    window->setMaxFrameRate(60);
    if (premiumEdition)
        KSystem::createFolder(statePath + "/GE");
    if (optionInt(OPTION_HARDWARE_CURSOR) == 0) {
        cursorHidden = true;
        window->setSystemCursorVisible(false);
    }
    window->setSoftwareCursor(false);
    window->setSystemArrowCursor();
    window->resetFrameClock();
    budget = 0;
}

// Returns false only after shutdown() has run, and the caller must then stop, since the window is
// gone. The quit test follows the update, so a quit the engine asks for is handled in the same
// step.
bool VoGame::step()
{
    if (!suspended) {
        countLogicTicks();
        update();
        if (window)
            window->setViewTransform(0, 0, 0, 1, 0);
        onFrameEnd();
        KSleepMs(0);
        if (window)
            window->flipBackBuffer(true);
    } else if (window) {
        // No frame runs while suspended, but the pump must go on or the
        // power-resume event could never arrive.
        window->processEvents();
        window->idleWait();
    }
    if (window && window->quitRequested() && shutdown())
        return false;
    // Catches a window that is hidden or inactive without relying on an event. It repeats on each
    // such step; pause() draws its menu only the first time.
    if (window && !window->isActiveAndVisible())
        pause();
    return true;
}

// The splash has the frames to itself. The frame that finishes it still returns early, so the
// engine is created on the next one.
void VoGame::update()
{
    if (splash) {
        updateSplash();
        return;
    }
    createEngine();
    if (!engine || !engine->loaded)
        return;
    engine->update();
    // Characters are asked of the system only while a box takes them.
    if (window)
        window->setTextInput(focusedTextInput(engine) != nullptr);
    if (engine->quit) {
        // With deleteOnQuit the game restarts: the engine pointer becomes null and the next
        // update() creates a new engine. Otherwise the quit request ends the process through
        // step().
        if (engine->deleteOnQuit) {
            delete engine;
            engine = nullptr;
        } else if (window) {
            window->setQuitRequested(true);
        }
    }
}

void VoGame::updateSplash()
{
    splash->update();
    if (splash->finished()) {
        delete splash;
        splash = nullptr;
    }
}

// Does nothing when an engine exists, so update() can call it every frame.
void VoGame::createEngine()
{
    if (engine)
        return;
    engine = new VoEngine(this);
    engine->start();
    engine->loaded = true;
    engine->active = true;
    if (window)
        window->resetFrameClock();
    // Clears the tick budget along with the frame clock, so the time spent starting is not made up
    // in logic ticks.
    budget = 0;
}

// May be called repeatedly, from the event and from step(). Sound is suspended even during the
// splash, when there is no engine yet.
void VoGame::pause()
{
    KSound::suspendEverything();
    if (!engine || !engine->loaded)
        return;
    VoContent* content = engine->current;
    // The taken element goes back with the element pick-up.
    VoScene* menu = content ? content->findScene("paused_menu") : nullptr;
    NSceneElement* white = content && content->imagesScene ? content->imagesScene->findElement("white") : nullptr;
    KGraphic* dimming = white && white->content ? white->content->getGraphic() : nullptr;
    // Drawn over the last presented frame, which the next flip shows while
    // the game waits in the background.
    if (menu && dimming && engine->active && window) {
        window->bindFrameTarget();
        dimming->chooseBlendFactors(4, 5);
        dimming->setTint(1, 1, 1, 1);
        // Starts at 0 and spans the full wide width, not the game area, so the side strips of a
        // narrowed game are dimmed too.
        dimming->fillRectangle(0, 0, gameInfo.wideScreenWidth, screenHeight, 0, 0, 0, 0.75f);
        if (menu->camera) {
            // Centres the menu on the game area: an offset of 256 plus a half width of 1024 gives
            // 1280, the middle of 2560.
            menu->camera->zoomCentreX = screenOffsetX + screenHalfWidth;
            menu->camera->zoomCentreY = screenOffsetY + screenHalfHeight;
        }
        menu->draw(1, nullptr, true);
    }
    // Cleared after the drawing, which tests it. Later calls therefore do not darken the picture
    // again until resume() sets it.
    engine->active = false;
    if (engine->resources)
        engine->resources->pauseVideos();
}

// An activation that comes while the window is still not visible changes nothing, and the game
// stays paused.
void VoGame::resume()
{
    if (!window || !window->isActiveAndVisible())
        return;
    suspended = false;
    const bool menu = engine && engine->loaded && engine->current && engine->current->findScene("paused_menu");
    KSound::resumeSuspended(menu);
    if (!engine || !engine->loaded)
        return;
    engine->active = true;
    if (engine->resources)
        engine->resources->resumeVideos();
    if (VoContent* content = engine->current) {
        if (content->rootScene && content->rootScene->script)
            if (VoScriptFunction* f = content->rootScene->script->findFunction("on_resume"))
                f->call(true, nullptr);
        content->singleTick = true;
    }
    // The time spent in the background is dropped, so the game does not rush through the missed
    // ticks.
    window->resetFrameClock();
    budget = 0;
}

bool VoGame::onWindowEvent(KEvent* event)
{
    switch (event->type) {
    case K_EVENT_MOUSE_PRESS:
    case K_EVENT_KEY_PRESS:
    case K_EVENT_CHAR:
        if (VoTextInput* box = focusedTextInput(engine))
            box->handleEvent(event);
        break;
    case K_EVENT_ACTIVATED:
        resume();
        break;
    case K_EVENT_DEACTIVATED:
        pause();
        break;
    case K_EVENT_POWER_SUSPEND:
        // Only a fullscreen game stops its frames here. step() then just pumps events until the
        // power returns or resume() clears the flag.
        if (optionInt(OPTION_FULLSCREEN) != 0)
            suspended = true;
        break;
    case K_EVENT_POWER_RESUME:
        suspended = false;
        break;
    case K_EVENT_LOW_MEMORY:
        KSystem::log("LOW MEMORY");
        break;
    default:
        break;
    }
    return true;
}

// The order matters: the cleanup script needs a whole engine, and the engine goes before the
// archives and the window. The result is true even if saving the options fails, so a full disk
// cannot keep the game open.
bool VoGame::shutdown()
{
    if (engine) {
        VoContent* content = engine->current;
        if (content && content->rootScene && content->rootScene->script)
            if (VoScriptFunction* f = content->rootScene->script->findFunction("on_cleanup"))
                f->call(true, nullptr);
        engine->shuttingDown = true;
        if (engine->gameConfig && engine->gameConfig->getInt("game.is_survey", 0) > 0)
            engine->openSurveyLink();
        delete engine;
        engine = nullptr;
    }
    // A game closed during the splash still holds it, and its picture
    // needs the window's context to go.
    delete splash;
    splash = nullptr;
    NArchiveResourceLoader::instance()->closeAll();
    delete window;
    window = nullptr;
    saveOptions();
    return true;
}

// Expects the option to be set already. Hardware cursor 0 hides the system cursor; without a
// window only the flag changes.
bool VoGame::applyHardwareCursor()
{
    cursorHidden = optionInt(OPTION_HARDWARE_CURSOR) == 0;
    if (window)
        window->setSystemCursorVisible(!cursorHidden);
    return true;
}

// The argument only tells whether anything changes; text scale and archive follow the option,
// which the caller must set to match first. False means the mode was already active.
bool VoGame::setHdGraphics(bool on)
{
    if (on == hdActive)
        return false;
    hdActive = on;
    if (gameInfo.hdResolution) {
        textScale = optionInt(OPTION_HD_GRAPHICS) <= 0 ? 0.5f : 1.0f;
        if (gameInfo.fontScale != -1)
            textScale = gameInfo.fontScale;
    }
    remountArchives();
    return true;
}

// Acts only on a windowed game whose desktop cannot hold 800 by 600. It sets the option and tells
// the content's script function, but does not itself switch the window.
bool VoGame::ensureDisplayFits()
{
    if (!window || optionInt(OPTION_FULLSCREEN) != 0 || window->windowFitsScreen(800, 600))
        return false;
    options[OPTION_FULLSCREEN].setNumber(1);
    if (engine && engine->current && engine->current->forcedFullscreenFunction)
        engine->current->forcedFullscreenFunction->call(true, nullptr);
    return true;
}

// The archive is opened before the load because the description is looked up through it.
void VoGame::openBaseArchive()
{
    NArchiveResourceLoader::instance()->openArchive("data.pak");
    gameInfo.load();
}

// Opens the archives in the same order as at the start. The engine reloads last, when the chosen
// archive is in place; during init() there is no engine and the step is skipped.
void VoGame::remountArchives()
{
    NArchiveResourceLoader* loader = NArchiveResourceLoader::instance();
    loader->closeAll();
    loader->openArchive("data.pak");
    loader->openArchive(optionInt(OPTION_HD_GRAPHICS) > 0 ? "data_hd.pak" : "data_sd.pak");
    if (engine)
        engine->reloadGraphics();
}

std::string VoGame::optionsPath() const
{
    return premiumEdition ? statePath + "/GE/options.cfg" : statePath + "/options.cfg";
}

// Without a file the constructor's defaults stand.
void VoGame::readOptions()
{
    NFileBuffer file;
    if (!file.read(optionsPath().c_str()))
        return;
    readOptionsText(file.data, options);
}

// Lines without "=" and unknown keys are skipped, and options not mentioned keep their value. If a
// key appears twice, the later line wins.
void VoGame::readOptionsText(const char* text, NValue* options)
{
    NLineReader lines;
    lines.setText(text);
    while (lines.readLine()) {
        char* eq = std::strchr(lines.line, '=');
        if (!eq)
            continue;
        *eq = 0;
        const char* value = eq + 1;
        // Keys compare exactly: a key with a blank before "=" matches none.
        for (const StoredOption& o : kStoredOptions) {
            if (std::strcmp(lines.line, o.key) != 0)
                continue;
            if (o.isFloat) {
                const float v = parseFloat(value);
                // A volume of 1.7 becomes 1 and -0.2 becomes 0.
                options[o.option].setNumber(v < 0 ? 0.0f : v > 1 ? 1.0f : v);
            } else {
                const int v = parseInt(value);
                // Any integer from 2 up becomes 1, so 5 reads as on, and -3 as off.
                options[o.option].setNumber(v < 0 ? 0.0f : v < 2 ? static_cast<float>(v) : 1.0f);
            }
        }
    }
}

// Volumes are written with three decimals, 0.75 as 0.750, and the rest as integers, in the form
// readOptionsText() takes back.
bool VoGame::saveOptions()
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "fullscreen=%d\nhardware_cursor=%d\nmusic=%.3f\nsfx=%.3f\nvoice=%.3f\nfixed_aspect_ratio=%d\nhd_graphics=%d\n",
                  optionInt(OPTION_FULLSCREEN), optionInt(OPTION_HARDWARE_CURSOR), optionFloat(OPTION_MUSIC),
                  optionFloat(OPTION_SFX), optionFloat(OPTION_VOICE), optionInt(OPTION_FIXED_ASPECT_RATIO),
                  optionInt(OPTION_HD_GRAPHICS));
    // Written whole beside the old file and moved over it: a failed write
    // leaves the old options in place.
    if (KSystem::writeFileAtomic(optionsPath(), text, std::strlen(text)))
        return true;
    KSystem::log("Game: cannot write %s", optionsPath().c_str());
    return false;
}
