// The content's start: scene tree, scripts, bindings of engine settings to
// root variables, duplicate-name checks, system scenes and "on_startup".

#include "VoContent.h"

#include "KCursor.h"
#include "KSystem.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoPickingAnimation.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A root variable set once and kept out of saved games.
void setFixed(VoScript* root, const char* name, const NValue& value)
{
    VoScriptVariable* v = root->findVariable(name);
    if (!v)
        return;
    *v->value = value;
    v->saved = 0;
}

// Returns the variable's own cell, not a copy, so a write through it is seen by scripts. Null
// means the script or the variable is missing, and callers must check for it.
NValue* cellOf(VoScript* script, const char* name)
{
    VoScriptVariable* v = script ? script->findVariable(name) : nullptr;
    return v ? v->value : nullptr;
}

// A set of interned names by pointer (open addressing, linear probing): the
// duplicate check asks it once per variable instead of scanning every
// element or function each time.
class InternedNameSet {
public:
    // The size is a power of two because slotOf and the probing wrap with a mask. It is at least
    // twice the expected count, so an empty slot remains to end each probe: 20 names give 64
    // slots. Inserting far more names than expected could fill the table and make a probe endless.
    // The assign also clears the names of the scene before.
    void reset(int expected)
    {
        size_t size = 16;
        while (size < static_cast<size_t>(expected) * 2)
            size *= 2;
        slots.assign(size, nullptr);
    }
    void insert(const char* name)
    {
        if (!name)
            return;
        for (size_t i = slotOf(name);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == name)
                return;
            if (!slots[i]) {
                slots[i] = name;
                return;
            }
        }
    }
    bool has(const char* name) const
    {
        if (!name)
            return false;
        // The first empty slot proves the name absent, which holds because single names are never
        // removed.
        for (size_t i = slotOf(name);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == name)
                return true;
            if (!slots[i])
                return false;
        }
    }

private:
    size_t slotOf(const char* name) const
    {
        // Interned texts are byte-aligned: mix the whole address.
        uint64_t h = reinterpret_cast<uintptr_t>(name);
        // The mask keeps only low bits, so the shifts fold the high bits of the address down into
        // them.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h) & (slots.size() - 1);
    }

    // Null marks an empty slot. The texts are borrowed and must stay alive while the set is in
    // use.
    std::vector<const char*> slots;
};

}  // namespace

// The order matters: the scene list comes first because the later steps loop over it, and engine
// values are bound before the init blocks run in checkDuplicateNames. The loading percentage adds
// up across the steps: 48 in initScenes, 12 in checkDuplicateNames and 40 in openSystemScenes make
// 100.
void VoContent::start()
{
    engine->loadingPercent = 0;
    prefillParticles();
    if (!pickingPool)
        pickingPool = new NProducer<VoPickingAnimation>();
    for (int i = 0; i < 10; i++)
        freePickings.append(pickingPool->produce());
    findSystemScenes();
    loadInventoryItems();
    initScenes();
    bindScriptVariables();
    checkDuplicateNames();
    initInventoryBar();
    // The punishment effect arrives with its own part.
    loadProfiles();
    openSystemScenes();
    startPunishmentEffect();
    if (rootScene && rootScene->script)
        if (VoScriptFunction* f = rootScene->script->findFunction("on_startup"))
            f->call(true, nullptr);
    bindTextVariables();
    // Two separate loops, so every scene has had onStartup, and the profile is bound, before the
    // first onStarted.
    for (VoScene* scene : scenes)
        scene->onStartup();
    // Read only after on_startup and the scenes' onStartup, so a script can still set the index
    // there. Without a numeric cell profile 0 is used.
    int profile = 0;
    if (profileIndexCell && profileIndexCell->isNumber())
        profile = roundToInt(profileIndexCell->number);
    // A profile index read from a file or a script is trusted only in range.
    if (profile < 0 || profile >= kProfileTables)
        profile = 0;
    bindProfileVariables(profile);
    for (VoScene* scene : scenes)
        scene->onStarted();
    engine->loadingPercent = 100;
}

void VoContent::findSystemScenes()
{
    loadSceneList();
    struct SystemScene {
        const char* name;
        // A pointer to member lets one table fill a different field of the content for each name.
        VoScene* VoContent::*slot;
    };
    static const SystemScene kSystemScenes[] = {
        {"images", &VoContent::imagesScene},
        {"hud", &VoContent::hudScene},
        {"over_hud", &VoContent::overHudScene},
        {"system_messages", &VoContent::systemMessagesScene},
        {"journal", &VoContent::journalScene},
        {"particles", &VoContent::particlesScene},
        {"inventory_scene", &VoContent::inventoryScene},
        {"pointers", &VoContent::pointersScene},
    };
    for (const SystemScene& s : kSystemScenes)
        this->*s.slot = findScene(s.name);
    // The system mark makes openSystemScenes consider this scene, and makes a scene switch pause
    // it instead of releasing its resources.
    if (particlesScene)
        particlesScene->system = 1;
}

// All scenes are loaded before the first init, so an init does not meet a scene that is still
// unloaded. With 4 scenes each one adds 8 and then 4 to the percentage, 48 in all.
void VoContent::initScenes()
{
    const float n = scenes.count > 0 ? static_cast<float>(scenes.count) : 1.0f;
    for (VoScene* scene : scenes) {
        if (scene->script)
            scene->script->loadSceneScripts();
        engine->loadingPercent += 32.0f / n;
        scene->load();
        engine->loadingPercent += 16.0f / n;
    }
    for (VoScene* scene : scenes)
        scene->init();
}

void VoContent::bindScriptVariables()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    // Leaving here also skips the cursors, content elements and profile natives at the end.
    if (!root)
        return;
    forcedFullscreenFunction = root->findFunction("on_forced_fullscreen_mode");

    NValue v;
    v.setString(name);
    setFixed(root, "##content_name", v);
    v.setString(engine->intern("WIN"));
    setFixed(root, "##platform", v);
    v.setNumber(0);
    setFixed(root, "##streaming", v);
    KWindow* window = theGame ? theGame->window : nullptr;
    v.setNumber(window && window->maxTextureSize() >= 4096 ? 1.0f : 0.0f);
    setFixed(root, "##hd_support", v);
    v.setNumber(theGame && theGame->wideScreen ? 1.0f : 0.0f);
    setFixed(root, "##widescreen", v);

    // The option variables share the game's option values.
    if (theGame) {
        struct OptionBinding {
            const char* name;
            VoOption option;
        };
        static const OptionBinding kOptions[] = {
            {"##fullscreen_mode", OPTION_FULLSCREEN},       {"##hardware_cursor", OPTION_HARDWARE_CURSOR},
            {"##music_volume", OPTION_MUSIC},              {"##sound_volume", OPTION_SFX},
            {"##voice_volume", OPTION_VOICE},              {"##fixed_aspect_ratio", OPTION_FIXED_ASPECT_RATIO},
            {"##hd_graphic", OPTION_HD_GRAPHICS},          {"##music_fade_off", OPTION_MUSIC_FADE_OFF},
        };
        for (const OptionBinding& o : kOptions) {
            VoScriptVariable* var = root->findVariable(o.name);
            if (!var)
                continue;
            // The variable's cell is replaced by the address of the option, so a script's write
            // changes the setting with no copying back. Leaving it out of saved games keeps a load
            // from restoring old settings.
            var->value = &theGame->options[o.option];
            var->saved = 0;
        }
        // The display mode belongs to the main thread: a content built by
        // the loader (not yet current) leaves the applied mode alone.
        if (engine->current == this)
            engine->fullscreenApplied = theGame->optionInt(OPTION_FULLSCREEN) != 0;
    }

    // These cells are kept for the content's later use. A variable the root script lacks leaves
    // its cell null, so each use tests it first.
    activeSceneCell = cellOf(root, "##active_scene");
    mainSceneCell = cellOf(root, "##main_scene");
    rootSceneCell = cellOf(root, "##root_scene");
    pausedCell = cellOf(root, "##paused");
    inventorySceneCell = cellOf(root, "##inventory_scene");
    profileIndexCell = cellOf(root, "##profile_index");
    // This is only the starting value: setCurrentScene later stores the main scene's parent here,
    // or the main scene itself if it has none.
    if (rootSceneCell)
        rootSceneCell->setPointer(NVALUE_SCENE, rootScene);
    if (inventorySceneCell && inventoryScene)
        inventorySceneCell->setPointer(NVALUE_SCENE, inventoryScene);

    // Cursors: a missing file leaves its cursor null.
    for (int i = 0; i < 16; i++) {
        char path[64];
        // The precision pads to two digits, so index 3 gives pointer_03.cur.
        std::snprintf(path, sizeof path, "cursors\\pointer_%.2d.cur", i);
        cursors[i] = KCursor::load(KSystem::resolveDataPath(path).c_str());
    }
    bindContentElements();
    bindProfileNatives();
}

// Also links the scripts and runs their init blocks, each in a pass of its own, so all scripts are
// linked before any init block runs. A clash is only logged and the start goes on. Names are
// compared within one scene, so the same name in two scenes is not reported.
void VoContent::checkDuplicateNames()
{
    const float n = scenes.count > 0 ? static_cast<float>(scenes.count) : 1.0f;
    for (VoScene* scene : scenes) {
        if (scene->script)
            scene->script->linkAndDeclare();
        engine->loadingPercent += 12.0f / n;
    }
    for (VoScene* scene : scenes)
        if (scene->script)
            scene->script->runInitBlocks();
    // One pass over each scene's elements and functions, then one probe per
    // variable: names are interned, so pointers compare.
    InternedNameSet elementNames, functionNames;
    for (VoScene* scene : scenes) {
        VoScript* script = scene->script;
        if (!script)
            continue;
        // The counts include null members, so they are upper bounds for the names inserted.
        elementNames.reset(scene->mainGroup.members.count);
        for (NSceneElement* e : scene->mainGroup.members)
            if (e)
                elementNames.insert(e->name);
        functionNames.reset(script->functions.count);
        for (VoScriptFunction* f : script->functions)
            if (f)
                functionNames.insert(f->name);
        for (VoScriptVariable* var : script->variables) {
            if (!var || !var->name)
                continue;
            if (elementNames.has(var->name))
                engine->log("DUPLICATE VARIABLE/ELEMENT NAME: %s:%s", scene->name, var->name);
            if (functionNames.has(var->name))
                engine->log("DUPLICATE VARIABLE/FUNCTION NAME: %s:%s", scene->name, var->name);
        }
    }
}

// Counts first and opens second, with the same test, so the shares add up to 40: five scenes give
// 8 each. With none to open, the 40 is added at once.
void VoContent::openSystemScenes()
{
    int m = 0;
    for (VoScene* scene : scenes)
        if (scene->system && !scene->lockOnOpen())
            m++;
    // The last 40 of the loading percentage are spread over these scenes.
    float share = m > 0 ? 40.0f / static_cast<float>(m) : 0.0f;
    if (m == 0)
        engine->loadingPercent += 40.0f;
    for (VoScene* scene : scenes) {
        if (!scene->system || scene->lockOnOpen())
            continue;
        scene->openResources();
        engine->loadingPercent += share;
    }
    systemScenesOpen = true;
}

// Uses the same test as openSystemScenes, so the scenes opened there are the ones released here,
// as long as lockOnOpen still gives the same answer.
void VoContent::closeSystemScenes()
{
    for (VoScene* scene : scenes)
        if (scene->system && !scene->lockOnOpen())
            scene->releaseResources();
    systemScenesOpen = false;
}
