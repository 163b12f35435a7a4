// The content's option, bar and hint natives: the display appliers and the
// options file on the root script, the bar's scroll, the two hint requests
// on the hud script and the location check on the journal script.

#include "VoContent.h"

#include "KWindow.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cmath>
#include <cstdlib>

namespace {
VoContent* contentOf(VoScript* script)
{
    return script ? script->content : nullptr;
}

void nativeCheckFullscreenMode(VoScript*, VoScriptCommand*)
{
    if (theGame)
        theGame->ensureDisplayFits();
}

void nativeUpdateHardwareCursor(VoScript*, VoScriptCommand*)
{
    if (theGame)
        theGame->applyHardwareCursor();
}

void nativeUpdateAspectRatio(VoScript* script, VoScriptCommand*)
{
    KWindow* window = theGame ? theGame->window : nullptr;
    VoContent* c = contentOf(script);
    if (!window || !c)
        return;
    window->lockAspectRatio(theGame->optionInt(OPTION_FIXED_ASPECT_RATIO) != 0);
    if (theGame->optionInt(OPTION_FULLSCREEN) == 0)
        return;
    // Leaving and re-entering fullscreen makes the new lock show.
    if (!window->toggleFullScreen(false))
        return;
    if (window->toggleFullScreen(true))
        return;
    // Left windowed: the option follows the window, as the per-tick check
    // does for a refused switch, so nothing claims fullscreen.
    theGame->options[OPTION_FULLSCREEN].setNumber(0);
    c->engine->fullscreenApplied = false;
    c->engine->log("Fullscreen could not be entered again; the game stays windowed");
}

void nativeUpdateHdGraphics(VoScript*, VoScriptCommand*)
{
    if (theGame)
        theGame->setHdGraphics(theGame->optionInt(OPTION_HD_GRAPHICS) > 0);
}

void nativeSaveSettings(VoScript*, VoScriptCommand*)
{
    if (theGame)
        theGame->saveOptions();
}

void nativeScrollInventory(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = contentOf(script);
    // The engine calls natives without a statement: there is no p1 then.
    const NValue* p1 = c && statement && statement->param(1) ? script->resolve(statement->param(1), false) : nullptr;
    if (!p1 || !p1->isNumber() || !std::isfinite(p1->number))
        return;
    const float clamped = std::fmax(std::fmin(p1->number, 1.0e6f), -1.0e6f);
    const int target = static_cast<int>(clamped);
    c->scrollStep = static_cast<float>(std::abs(target - c->scrollIndex)) * 0.025f;
    c->scrollIndex = target;
}

void nativeRequestHint(VoScript* script, VoScriptCommand*)
{
    if (VoContent* c = contentOf(script))
        c->requestHint();
}

void nativeRequestGlitterHint(VoScript* script, VoScriptCommand*)
{
    if (VoContent* c = contentOf(script))
        c->requestGlitterHint();
}

void nativeCheckLocationTasks(VoScript* script, VoScriptCommand*)
{
    if (VoContent* c = contentOf(script))
        c->checkLocationTasks();
}

struct NativeRow {
    const char* name;
    VoScriptFunction::NativeCallback callback;
};

const NativeRow kRootNatives[] = {
    {"check_fullscreen_mode", &nativeCheckFullscreenMode},
    {"update_hardware_cursor", &nativeUpdateHardwareCursor},
    {"update_aspect_ratio", &nativeUpdateAspectRatio},
    {"update_hd_graphics", &nativeUpdateHdGraphics},
    {"scroll_inventory", &nativeScrollInventory},
    {"save_settings", &nativeSaveSettings},
};
const NativeRow kHudNatives[] = {
    {"engine_request_hint", &nativeRequestHint},
    {"engine_request_glitter_hint", &nativeRequestGlitterHint},
};
const NativeRow kJournalNatives[] = {
    {"check_location_tasks", &nativeCheckLocationTasks},
};

template <size_t N>
void bindRows(VoScene* scene, const NativeRow (&rows)[N])
{
    VoScript* script = scene ? scene->script : nullptr;
    if (!script)
        return;
    for (const NativeRow& n : rows)
        script->bindNative(n.name, n.callback);
}

NValue* hudCell(VoScript* hud, const char* name)
{
    VoScriptVariable* v = hud ? hud->findVariable(name) : nullptr;
    return v ? v->value : nullptr;
}
}  // namespace

void VoContent::bindContentNatives()
{
    bindRows(rootScene, kRootNatives);
    bindRows(hudScene, kHudNatives);
    bindRows(journalScene, kJournalNatives);
    // The cells the hud's hint scripts read, created when the script never
    // named them, so every request can write them.
    VoScript* hud = hudScene ? hudScene->script : nullptr;
    HintCells& h = hintCells;
    h.shown = hudCell(hud, "#hint_shown");
    h.forGlitter = hudCell(hud, "#hint_for_glitter");
    h.element = hudCell(hud, "#hint_element");
    h.elementItem = hudCell(hud, "#hint_element_item");
    h.element2 = hudCell(hud, "#hint_element_2");
    h.x = hudCell(hud, "#hint_x");
    h.y = hudCell(hud, "#hint_y");
    h.scene = hudCell(hud, "#hint_scene");
    h.scene2 = hudCell(hud, "#hint_scene2");
    h.glitterElement = hudCell(hud, "#hint_glitter_element");
    h.glitterX = hudCell(hud, "#hint_glitter_x");
    h.glitterY = hudCell(hud, "#hint_glitter_y");
}
