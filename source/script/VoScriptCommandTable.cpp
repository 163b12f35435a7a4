// The command table in its fixed order, its start-up binding (interned
// names, parameter counts) and the lookup of a row by interned pointer.

#include "VoScriptCommandTable.h"

#include "VoEffect.h"
#include "VoEngine.h"
#include "VoScript.h"
#include "VoScriptCommands.h"

#include <cstdint>
#include <cstring>

namespace {
// Commands whose handlers come with their own subsystems run
// commandNoEffect until then; the parser and the tick accept them already.
VoScriptCommandInfo gCommands[] = {
    {COMMAND_INCLUDE, "include", "x", nullptr, 0, "include"},
    {COMMAND_INIT, "init", "B", nullptr, 0, "init"},
    {COMMAND_ORDINARY, "do", "B", commandDo, 0, "do"},
    {COMMAND_ORDINARY, "quit", "", commandQuit, 0, "quit"},
    {COMMAND_ORDINARY, "restart", "c", commandRestart, 0, "restart"},
    {COMMAND_ORDINARY, "survey", "", commandSurvey, 0, "survey"},
    {COMMAND_ORDINARY, "open_link", "x", commandOpenLink, 0, "open_link"},
    {COMMAND_ORDINARY, "change_content", "x", commandChangeContent, 0, "change_content"},
    {COMMAND_ORDINARY, "generate_content", "xxv", commandGenerateContent, 0, "generate_content"},
    {COMMAND_ORDINARY, "push_content", "x", commandPushContent, 0, "push_content"},
    {COMMAND_ORDINARY, "pop_content", "", commandPopContent, 0, "pop_content"},
    {COMMAND_ORDINARY, "save_wallpapers", "***", commandSaveWallpapers, 0, "save_wallpapers"},
    {COMMAND_ORDINARY, "save_soundtrack", "", commandSaveSoundtrack, 0, "save_soundtrack"},
    {COMMAND_ORDINARY, "screenshoot", "*", commandScreenshoot, 0, "screenshoot"},
    {COMMAND_ORDINARY, "if", "*x*bxb", commandIf, 0, "if"},
    {COMMAND_ORDINARY, "while", "*x*b", commandWhile, 0, "while"},
    {COMMAND_ORDINARY, "for", "v***b", commandFor, 0, "for"},
    {COMMAND_ORDINARY, "for_each", "vgb", commandForEach, 0, "for_each"},
    {COMMAND_ORDINARY, "if2", "*x*X*x*bxb", commandIf2, 0, "if2"},
    {COMMAND_ORDINARY, "if3", "*x*X*x*X*x*bxb", commandIf3, 0, "if3"},
    {COMMAND_ORDINARY, "if4", "*x*X*x*X*x*X*x*bxb", commandIf4, 0, "if4"},
    {COMMAND_FUN, "fun", "fXXXXXXXXB", nullptr, 0, "fun"},
    {COMMAND_ORDINARY, "call", "f********", commandCall, 0, "call"},
    {COMMAND_ORDINARY, "abs", "v*", commandAbs, 0, "abs"},
    {COMMAND_ORDINARY, "set", "v*", commandSet, 0, "set"},
    {COMMAND_ORDINARY, "add", "v*", commandAdd, 0, "add"},
    {COMMAND_ORDINARY, "sub", "v*", commandSub, 0, "sub"},
    {COMMAND_ORDINARY, "mul", "v*", commandMul, 0, "mul"},
    {COMMAND_ORDINARY, "div", "v*", commandDiv, 0, "div"},
    {COMMAND_ORDINARY, "sqrt", "v*", commandSqrt, 0, "sqrt"},
    {COMMAND_ORDINARY, "sin", "v*", commandSin, 0, "sin"},
    {COMMAND_ORDINARY, "cos", "v*", commandCos, 0, "cos"},
    {COMMAND_ORDINARY, "atan", "v**", commandAtan, 0, "atan"},
    {COMMAND_ORDINARY, "floor", "v*", commandFloor, 0, "floor"},
    {COMMAND_ORDINARY, "set_int", "v*", commandSetInt, 0, "set_int"},
    {COMMAND_ORDINARY, "set_random", "v**", commandSetRandom, 0, "set_random"},
    {COMMAND_ORDINARY, "group_add", "eg", commandGroupAdd, 0, "group_add"},
    {COMMAND_ORDINARY, "group_remove", "eg", commandGroupRemove, 0, "group_remove"},
    {COMMAND_ORDINARY, "math", "v*X*X*X*X*X*X*X*X*X*", commandMath, 0, "math"},
    {COMMAND_ORDINARY, "print", "xxxxxxxx", commandPrint, 0, "print"},
    {COMMAND_ORDINARY, "call_stack", "", commandNoEffect, 0, "call_stack"},
    {COMMAND_ORDINARY, "msg", "x**", commandNoEffect, 0, "msg"},
    {COMMAND_ORDINARY, "msg_top", "x***", commandNoEffect, 0, "msg_top"},
    {COMMAND_ORDINARY, "after", "*b", commandNoEffect, 0, "after"},
    {COMMAND_ORDINARY, "after_fx", "*b", commandNoEffect, 0, "after_fx"},
    {COMMAND_ORDINARY, "show", "e", commandShow, 0, "show"},
    {COMMAND_ORDINARY, "hide", "e", commandHide, 0, "hide"},
    {COMMAND_ORDINARY, "move", "e**", commandMove, 0, "move"},
    {COMMAND_ORDINARY, "set_z", "e*", commandSetZ, 0, "set_z"},
    {COMMAND_ORDINARY, "rgba", "e****", commandRgba, 0, "rgba"},
    {COMMAND_ORDINARY, "rotate", "e*", commandRotate, 0, "rotate"},
    {COMMAND_ORDINARY, "blend", "e*", commandBlend, 0, "blend"},
    {COMMAND_ORDINARY, "particles", "ee*", commandParticles, 0, "particles"},
    {COMMAND_ORDINARY, "emit", "ee**", commandEmit, 0, "emit"},
    {COMMAND_ORDINARY, "pre_emit", "e", commandPreEmit, 0, "pre_emit"},
    {COMMAND_ORDINARY, "set_image", "ee", commandSetImage, 0, "set_image"},
    {COMMAND_ORDINARY, "get_local_text", "vx", commandGetLocalText, 0, "get_local_text"},
    {COMMAND_ORDINARY, "set_text", "vxxxxxxxx", commandSetText, 0, "set_text"},
    {COMMAND_ORDINARY, "set_tooltip", "ex", commandSetTooltip, 0, "set_tooltip"},
    {COMMAND_ORDINARY, "set_parent", "ee", commandSetParent, 0, "set_parent"},
    {COMMAND_ORDINARY, "link_element", "ee", commandLinkElement, 0, "link_element"},
    {COMMAND_ORDINARY, "unlink_element", "e", commandUnlinkElement, 0, "unlink_element"},
    {COMMAND_ORDINARY, "hash", "v", commandHash, 0, "hash"},
    {COMMAND_ORDINARY, "render", "e**", commandRender, 0, "render"},
    {COMMAND_ORDINARY, "set_sprite_animation", "e*", commandSetSpriteAnimation, 0, "set_sprite_animation"},
    {COMMAND_ORDINARY, "elements_by_name", "vx*", commandElementsByName, 0, "elements_by_name"},
    {COMMAND_ORDINARY, "clone_element", "eX", commandCloneElement, 0, "clone_element"},
    {COMMAND_ORDINARY, "force_inherit_z", "e", commandForceInheritZ, 0, "force_inherit_z"},
    {COMMAND_ORDINARY, "draw_init", "e", commandDrawInit, 0, "draw_init"},
    {COMMAND_ORDINARY, "draw_eraser", "e*****", commandDrawEraser, 0, "draw_eraser"},
    {COMMAND_ORDINARY, "draw_total_alpha", "ve", commandDrawTotalAlpha, 0, "draw_total_alpha"},
    {COMMAND_ORDINARY, "draw_restore", "e", commandDrawRestore, 0, "draw_restore"},
    {COMMAND_ORDINARY, "set_input_text", "exxxxxxxx", commandSetInputText, 0, "set_input_text"},
    {COMMAND_ORDINARY, "animate", "e***b", commandNoEffect, 0, "animate"},
    {COMMAND_ORDINARY, "animate_fx", "e***b", commandNoEffect, 0, "animate_fx"},
    {COMMAND_ORDINARY, "after_animate", "eb", commandNoEffect, 0, "after_animate"},
    {COMMAND_ORDINARY, "after_animate_fx", "eb", commandNoEffect, 0, "after_animate_fx"},
    {COMMAND_ORDINARY, "fadein", "e*b", commandNoEffect, 0, "fadein"},
    {COMMAND_ORDINARY, "fadein_fx", "e*b", commandNoEffect, 0, "fadein_fx"},
    {COMMAND_ORDINARY, "fadeout", "e*b", commandNoEffect, 0, "fadeout"},
    {COMMAND_ORDINARY, "fadeout_fx", "e*b", commandNoEffect, 0, "fadeout_fx"},
    {COMMAND_ORDINARY, "beizer_animate", "e**b", commandNoEffect, 0, "beizer_animate"},
    {COMMAND_ORDINARY, "beizer_animate_fx", "e**b", commandNoEffect, 0, "beizer_animate_fx"},
    {COMMAND_ORDINARY, "effect_finish", "*", commandEffectFinish, 0, "effect_finish"},
    {COMMAND_ORDINARY, "effect_remove", "*", commandEffectRemove, 0, "effect_remove"},
    {COMMAND_ORDINARY, "effect_move", "e****bb", commandEffectMove, 0, "effect_move"},
    {COMMAND_ORDINARY, "effect_sand", "e***bb", commandEffectSand, 0, "effect_sand"},
    {COMMAND_ORDINARY, "effect_rotate", "e**bb", commandEffectRotate, 0, "effect_rotate"},
    {COMMAND_ORDINARY, "effect_rotate_to", "e***bb", commandEffectRotateTo, 0, "effect_rotate_to"},
    {COMMAND_ORDINARY, "effect_changepage", "eee*bb", commandEffectChangePage, 0, "effect_changepage"},
    {COMMAND_ORDINARY, "effect_wobble", "e**", commandEffectWobble, 0, "effect_wobble"},
    {COMMAND_ORDINARY, "effect_rope", "e***bb", commandEffectRope, 0, "effect_rope"},
    {COMMAND_ORDINARY, "effect_blackhole", "e***bb", commandEffectBlackHole, 0, "effect_blackhole"},
    {COMMAND_ORDINARY, "effect_rotate_around", "e*****bb", commandEffectRotateAround, 0, "effect_rotate_around"},
    {COMMAND_ORDINARY, "effect_brush", "eebb", commandEffectBrush, 0, "effect_brush"},
    {COMMAND_ORDINARY, "effect_tick", "v**bb", commandEffectTick, 0, "effect_tick"},
    {COMMAND_ORDINARY, "effect_stretch", "eee", commandEffectStretch, 0, "effect_stretch"},
    {COMMAND_ORDINARY, "effect_gradient", "e********bb", commandEffectGradient, 0, "effect_gradient"},
    {COMMAND_ORDINARY, "is_collided", "eebxb", commandIsCollided, 0, "is_collided"},
    {COMMAND_ORDINARY, "in_element", "e**bxb", commandInElement, 0, "in_element"},
    {COMMAND_ORDINARY, "event", "ae*", commandEvent, 0, "event"},
    {COMMAND_ORDINARY, "signal", "a*", commandSignal, 0, "signal"},
    {COMMAND_ORDINARY, "wait", "ab", commandWait, 0, "wait"},
    {COMMAND_ORDINARY, "abort", "a", commandAbort, 0, "abort"},
    {COMMAND_ORDINARY, "sound", "s***", commandSound, 0, "sound"},
    {COMMAND_ORDINARY, "hover_sound", "es*", commandHoverSound, 0, "hover_sound"},
    {COMMAND_ORDINARY, "music", "m**", commandMusic, 0, "music"},
    {COMMAND_ORDINARY, "pause_all_voice", "*", commandPauseAllVoice, 0, "pause_all_voice"},
    {COMMAND_ORDINARY, "pause_sounds", "*", commandPauseSounds, 0, "pause_sounds"},
    {COMMAND_ORDINARY, "ambiental_sounds", "*", commandAmbientalSounds, 0, "ambiental_sounds"},
    {COMMAND_ORDINARY, "video", "e***", commandVideo, 0, "video"},
    {COMMAND_ORDINARY, "video_seek", "e*", commandVideoSeek, 0, "video_seek"},
    {COMMAND_ORDINARY, "video_play", "e**", commandVideoPlay, 0, "video_play"},
    {COMMAND_ORDINARY, "video_pause", "e", commandVideoPause, 0, "video_pause"},
    {COMMAND_ORDINARY, "pick", "vab", commandPick, 0, "pick"},
    {COMMAND_ORDINARY, "use", "i*", commandUse, 0, "use"},
    {COMMAND_ORDINARY, "untake", "*", commandUntake, 0, "untake"},
    {COMMAND_ORDINARY, "inventory_state", "*", commandInventoryState, 0, "inventory_state"},
    {COMMAND_ORDINARY, "goto", "c**", commandGoto, 0, "goto"},
    {COMMAND_ORDINARY, "goto_clean", "c*", commandGotoClean, 0, "goto_clean"},
    {COMMAND_ORDINARY, "open", "c", commandOpen, 0, "open"},
    {COMMAND_ORDINARY, "close", "c", commandClose, 0, "close"},
    {COMMAND_TASK, "task", "xvb", nullptr, 0, "task"},
    {COMMAND_TASK, "action", "xvb", nullptr, 0, "action"},
    {COMMAND_ORDINARY, "disable", "teb", commandDisable, 0, "disable"},
    {COMMAND_ORDINARY, "enable", "teb", commandEnable, 0, "enable"},
    {COMMAND_ORDINARY, "complete", "teb", commandComplete, 0, "complete"},
    {COMMAND_ORDINARY, "tmp_disable_all_tasks", "c", commandTmpDisableAllTasks, 0, "tmp_disable_all_tasks"},
    {COMMAND_ORDINARY, "enable_tmp_disabled_tasks", "c", commandEnableTmpDisabledTasks, 0, "enable_tmp_disabled_tasks"},
    {COMMAND_ORDINARY, "tmp_disable_all_actions", "c", commandTmpDisableAllActions, 0, "tmp_disable_all_actions"},
    {COMMAND_ORDINARY, "enable_tmp_disabled_actions", "c", commandEnableTmpDisabledActions, 0, "enable_tmp_disabled_actions"},
    {COMMAND_ORDINARY, "task_add", "te", commandTaskAdd, 0, "task_add"},
    {COMMAND_ON, "on", "aB", commandOn, 0, "on"},
    {COMMAND_EVENT, "on_hint", "B", commandOnHint, 0, "on_hint"},
    {COMMAND_EVENT, "on_look", "*B", commandOnLook, 0, "on_look"},
    {COMMAND_EVENT, "on_pick", "*B", commandOnPick, 0, "on_pick"},
    {COMMAND_EVENT, "on_use", "**B", commandOnUse, 0, "on_use"},
    {COMMAND_EVENT, "on_dummy_use", "B", commandOnDummyUse, 0, "on_dummy_use"},
    {COMMAND_EVENT, "on_goto", "*B", commandOnGoto, 0, "on_goto"},
    {COMMAND_EVENT, "on_start_move", "B", commandOnStartMove, 0, "on_start_move"},
    {COMMAND_EVENT, "on_move", "e**B", commandOnMove, 0, "on_move"},
    {COMMAND_EVENT, "on_end_move", "B", commandOnEndMove, 0, "on_end_move"},
    {COMMAND_EVENT, "on_rotate", "B", commandOnRotate, 0, "on_rotate"},
    {COMMAND_EVENT, "on_click", "*B", commandOnClick, 0, "on_click"},
    {COMMAND_EVENT, "on_pressed", "*B", commandOnPressed, 0, "on_pressed"},
    {COMMAND_EVENT, "on_released", "*B", commandOnReleased, 0, "on_released"},
    {COMMAND_EVENT, "on_hover", "B", commandOnHover, 0, "on_hover"},
    {COMMAND_EVENT, "on_hovering", "B", commandOnHovering, 0, "on_hovering"},
    {COMMAND_EVENT, "on_mouse_out", "B", commandOnMouseOut, 0, "on_mouse_out"},
    {COMMAND_ORDINARY, "plq_ads", "**", commandNoEffect, 0, "plq_ads"},
    {COMMAND_ORDINARY, "plq_rate", "*", commandPlqRate, 0, "plq_rate"},
    {COMMAND_ORDINARY, "plq_more_games", "", commandNoEffect, 0, "plq_more_games"},
    {COMMAND_ORDINARY, "plq_isplash", "", commandNoEffect, 0, "plq_isplash"},
    {COMMAND_ORDINARY, "plq_tell_friend", "", commandNoEffect, 0, "plq_tell_friend"},
    {COMMAND_ORDINARY, "plq_support", "", commandNoEffect, 0, "plq_support"},
    {COMMAND_ORDINARY, "plq_privacy", "", commandNoEffect, 0, "plq_privacy"},
    {COMMAND_ORDINARY, "plq_terms", "", commandNoEffect, 0, "plq_terms"},
    {COMMAND_ORDINARY, "plq_report", "**", commandNoEffect, 0, "plq_report"},
    {COMMAND_ORDINARY, "plq_strategy_guide", "**", commandNoEffect, 0, "plq_strategy_guide"},
    {COMMAND_ORDINARY, "plq_app_open", "", commandNoEffect, 0, "plq_app_open"},
    {COMMAND_ORDINARY, "plq_app_install", "", commandNoEffect, 0, "plq_app_install"},
    {COMMAND_ORDINARY, "ios_lock_rotation", "*", commandNoEffect, 0, "ios_lock_rotation"},
    {COMMAND_ORDINARY, "plq_splash", "***", commandNoEffect, 0, "plq_splash"},
    {COMMAND_ORDINARY, "skip_to", "t", commandNoEffect, 0, "skip_to"},
    {COMMAND_ORDINARY, "get_time_sec", "**", commandGetTimeSec, 0, "get_time_sec"},
    {COMMAND_ORDINARY, "get_timestamp", "*", commandGetTimestamp, 0, "get_timestamp"},
    {COMMAND_ORDINARY, "new_untangle_string", "ee", commandNewUntangleString, 0, "new_untangle_string"},
    {COMMAND_ORDINARY, "clear_untangle_strings", "", commandClearUntangleStrings, 0, "clear_untangle_strings"},
    {COMMAND_ORDINARY, "sp_animate", "e***", commandSpAnimate, 0, "sp_animate"},
    {COMMAND_ORDINARY, "sp_set_mix", "e***", commandSpSetMix, 0, "sp_set_mix"},
    {COMMAND_ORDINARY, "sp_set_skin", "e*", commandSpSetSkin, 0, "sp_set_skin"},
    {COMMAND_ORDINARY, "sp_show_slot", "e**", commandSpShowSlot, 0, "sp_show_slot"},
    {COMMAND_ORDINARY, "sp_after_animate", "eb", commandSpAfterAnimate, 0, "sp_after_animate"},
    {COMMAND_ORDINARY, "sp_after_loop", "e*", commandSpAfterLoop, 0, "sp_after_loop"},
    {COMMAND_ORDINARY, "sp_after_event", "e**", commandSpAfterEvent, 0, "sp_after_event"},
    {COMMAND_ORDINARY, "sp_rotate_slot", "e**", commandSpRotateSlot, 0, "sp_rotate_slot"},
    {COMMAND_ORDINARY, "sp_copy_animation", "e**", commandSpCopyAnimation, 0, "sp_copy_animation"},
    {COMMAND_ORDINARY, "sp_show_parent_slot", "e**", commandSpShowParentSlot, 0, "sp_show_parent_slot"},
    {COMMAND_ORDINARY, "sp_seek", "e*", commandSpSeek, 0, "sp_seek"},
    {COMMAND_ORDINARY, "sp_attach_element", "ee*", commandSpAttachElement, 0, "sp_attach_element"},
    {COMMAND_ORDINARY, "sp_dettach_element", "ee", commandSpDetachElement, 0, "sp_dettach_element"},
    {COMMAND_ORDINARY, "dump", "*", commandDump, 0, "dump"},
    {COMMAND_ORDINARY, "obj_to_store", "***", commandObjToStore, 0, "obj_to_store"},
    {COMMAND_ORDINARY, "store_to_obj", "***", commandStoreToObj, 0, "store_to_obj"},
    {COMMAND_ORDINARY, "reset_obj", "*", commandResetObj, 0, "reset_obj"},
    {COMMAND_ORDINARY, "", "", nullptr, 0, ""},
};
// The last row, with its empty word, is left out of the count. Loops up to kRows therefore never
// intern or hash it, and findByText("") answers null instead of returning that row.
constexpr int kRows = static_cast<int>(sizeof(gCommands) / sizeof(gCommands[0])) - 1;

// Open addressing over the interned pointers; a power of two well above the
// row count keeps probes to one or two.
constexpr int kHashBits = 10;
// With 10 bits this is 1024 slots. Both probe loops rely on two things: the size is a power of
// two, so a mask can wrap the index, and it exceeds kRows, so an empty slot is always left to stop
// them. Raise kHashBits before the rows come near that number.
constexpr uint32_t kHashSize = 1u << kHashBits;
// Holds pointers into gCommands, which is a static array, so they stay valid for the whole run. As
// a static it starts out all null, which makes a lookup before setParameterCounts a plain miss.
const VoScriptCommandInfo* gHash[kHashSize];

// Gives the slot where probing starts, from 0 to 1023, out of the address alone; the characters
// are never read. Insertion and lookup must both use it, or a stored row would not be found again.
uint32_t slotOf(const char* p)
{
    const uint64_t bits = reinterpret_cast<uintptr_t>(p);
    // The shift by 3 drops low bits that alignment tends to make equal, so 0x1000 and 0x1007 both
    // become 0x200 and start at the same slot; probing then tells them apart. The multiplication
    // spreads the remaining bits upwards, and the shift by 64 - 10 = 54 keeps the top 10 bits,
    // which is why the result needs no mask.
    return static_cast<uint32_t>(((bits >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// Fits findCommandDef to the shape of VoScript::commandNameCheck, turning a found row into true.
// It takes an interned pointer, like the lookup it calls, and answers false for null.
bool isCommandName(const char* internedName)
{
    return findCommandDef(internedName) != nullptr;
}
}  // namespace

// Makes sure the engine's string table holds each command word, so that these names have one
// shared pointer before the rows are bound to them. It changes neither the rows nor the hash, so
// calling it alone does not make commands findable.
void VoScriptCommandTable::internNames(VoEngine* engine)
{
    if (!engine)
        return;
    // Looking first means a word that is already there is not added a second time, and the pointer
    // others may have kept for it remains the one in use.
    for (int i = 0; i < kRows; i++)
        if (!engine->findString(gCommands[i].word))
            engine->addString(gCommands[i].word);
}

// Binds the table to the current engine: it fills in each row's parameter count and interned name,
// then enters the row in the hash. Until it has run, findCommandDef answers null for every name.
// The engine has to exist first, since names interned later would not match rows bound without it.
// It may be run again, for instance after the engine changed, because the hash is rebuilt from
// nothing.
void VoScriptCommandTable::setParameterCounts()
{
    // A second run can give rows other name pointers and so other slots. Without the clearing, old
    // entries would stay beside the new ones and each run would use up more of the 1024 slots,
    // until the insertion loop found none empty.
    std::memset(gHash, 0, sizeof(gHash));
    // This hook has nothing to do with the rows, but it is set in the same start-up step, so
    // leaving out the call to setParameterCounts would leave effects without it too.
    VoEffect::runCallback = runEffectCallback;
    // Comes before the loop so that the intern calls below find each word already present. With a
    // null engine it does nothing.
    internNames(theEngine);
    for (int i = 0; i < kRows; i++) {
        VoScriptCommandInfo& row = gCommands[i];
        // One signature letter stands for one parameter, so the count is the length of the text:
        // "v***b" of the row "for" gives 5, "*x*bxb" of "if" gives 6, and the empty signature of
        // "quit" gives 0. Deriving it here means a changed signature needs no second edit.
        row.parameterCount = static_cast<int32_t>(std::strlen(row.signature));
        // A name interned before the table (a configuration key, say) keeps
        // that pointer: one text, one pointer.
        row.name = theEngine ? theEngine->intern(row.word) : row.word;
        // The slot is computed from row.name after it has been set, since that is the pointer a
        // lookup will start from. Without an engine the name is the row's own word, and only that
        // exact pointer finds the row.
        uint32_t slot = slotOf(row.name);
        // A taken slot sends the row on to the next one, with the mask wrapping the end: after
        // 1023 comes 1024 & 1023 = 0. If two rows both start at 1023, the first stays there and
        // the second lands in slot 0, provided that one is free.
        while (gHash[slot])
            slot = (slot + 1) & (kHashSize - 1);
        gHash[slot] = &row;
    }
    // Set after the loop, so that at the first binding the hook appears only once the hash behind
    // it is complete.
    VoScript::commandNameCheck = &isCommandName;
}

// Counts the usable rows only, without the closing empty one, and is the upper bound for walking
// rows().
int VoScriptCommandTable::rowCount()
{
    return kRows;
}

// Hands out the table itself, not a copy, so writes through it reach every user of the rows. The
// hash is not updated along with them: a row whose name is changed here keeps its old slot, and
// findCommandDef may no longer reach it until setParameterCounts runs again.
VoScriptCommandInfo* VoScriptCommandTable::rows()
{
    return gCommands;
}

// Finds a row by its characters, for text that is not interned. It reads only the word, so it
// works before the binding as well, but the row's parameter count and interned name are not yet
// filled in then. Null and unknown text both give null.
VoScriptCommandInfo* VoScriptCommandTable::findByText(const char* text)
{
    if (!text)
        return nullptr;
    // A walk over all rows with a text comparison each, much slower than the hash. Were a word
    // listed twice, the first row would win, and the hash would agree, because the earlier row
    // takes the earlier slot of the same probe path.
    for (int i = 0; i < kRows; i++)
        if (std::strcmp(gCommands[i].word, text) == 0)
            return &gCommands[i];
    return nullptr;
}

// Finds a row by pointer identity, without comparing text. The argument must be the pointer the
// engine interned; a buffer holding the same characters, such as a copied "goto", is a miss even
// though the command exists. For such text use findByText.
const VoScriptCommandInfo* findCommandDef(const char* internedName)
{
    if (!internedName)
        return nullptr;
    // The loop has no end condition of its own. It stops at the matching row or at the first empty
    // slot, and one always exists because there are fewer rows than slots. The steps repeat those
    // of the insertion, wrap included, so a row pushed from 1023 to 0 is met on the second probe.
    for (uint32_t slot = slotOf(internedName);; slot = (slot + 1) & (kHashSize - 1)) {
        const VoScriptCommandInfo* row = gHash[slot];
        // An empty slot proves the name absent: insertion would have used it, and rows are never
        // taken out one by one. Removing a single entry by nulling its slot would break this,
        // hiding the rows that were placed beyond it.
        if (!row)
            return nullptr;
        // Different names can share a starting slot, so the row found must be checked before it is
        // returned.
        if (row->name == internedName)
            return row;
    }
}

// Ignores both arguments and changes nothing, so a block parameter of such a statement, like the
// one of "after", is not run from here. It still gives the row a callable handler, unlike
// "include", "init", "fun", "task" and "action", whose handler is null.
void commandNoEffect(VoScript*, VoScriptCommand*) {}
