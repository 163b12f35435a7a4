// The content's text variables: every localisation key published to the
// root script as "##txt_<key>" (the key) and "##<key>" (its text), kept out
// of saved games, without ever replacing a variable the engine binds.

#include "VoContent.h"

#include "KSystem.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstdio>
#include <cstring>

namespace {

// Root variables the content binds to engine state or fills itself. A text
// stored over one of them would turn an option into a string (its sound
// silent, "options.cfg" written from it) or lose the scene a cell names.
const char* const kEngineBoundNames[] = {
    "##content_name",   "##platform",        "##streaming",       "##hd_support",       "##widescreen",
    "##fullscreen_mode", "##hardware_cursor", "##music_volume",    "##sound_volume",     "##voice_volume",
    "##fixed_aspect_ratio", "##hd_graphic",  "##music_fade_off",  "##pointer_x",        "##pointer_y",
    "##transition_scene", "##inventory_index", "##show_hint",      "##active_scene",     "##main_scene",
    "##root_scene",     "##inventory_scene", "##paused",          "##profile_index",    "##save_disabled",
};

bool isEngineBound(const char* name)
{
    for (const char* bound : kEngineBoundNames)
        if (std::strcmp(name, bound) == 0)
            return true;
    return false;
}

// Keys longer than this do not fit the variable names built from them.
constexpr size_t kMaxKey = 249;

}  // namespace

void VoContent::bindTextVariables()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    if (!root || !engine)
        return;
    for (VoEngine::VoLocalizationEntry* e : engine->localisation) {
        // A key met again keeps its first text, as getLocalText does.
        if (!e || !e->key || engine->findLocalization(e->key) != e)
            continue;
        if (std::strlen(e->key) > kMaxKey) {
            KSystem::log("Localization key too long for a variable - %.40s...", e->key);
            continue;
        }
        char name[kMaxKey + 8];
        std::snprintf(name, sizeof name, "##txt_%s", e->key);
        if (VoScriptVariable* v = root->findVariable(name)) {
            v->value->setString(e->key);
            v->saved = 0;
        }
        std::snprintf(name, sizeof name, "##%s", e->key);
        if (isEngineBound(name)) {
            KSystem::log("Localization key %s is an engine variable: ##%s keeps its value", e->key, e->key);
            continue;
        }
        VoScriptVariable* v = root->findVariable(name);
        if (!v)
            continue;
        v->value->setString(e->value);
        v->saved = 0;
        // An indexed name ("_NN") belongs to an array, which is not saved
        // either.
        int baseLength = 0;
        if (arrayMirrorIndex(name, &baseLength) >= 0) {
            name[baseLength] = 0;
            if (VoScriptVariable* array = root->findVariable(name))
                array->saved = 0;
        }
    }
}
