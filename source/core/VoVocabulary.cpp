// The vocabulary words and their interning.

#include "VoVocabulary.h"

#include "VoEngine.h"
#include "VoScriptCommandTable.h"

namespace vo {
// The table receives these very pointers, not copies, which works because the literals live as
// long as the program. The order of the words carries no meaning for the interning, and a repeated
// word would be skipped.
const char* const kVocabulary[] = {
    "picked",
    "used",
    "count",
    "state",
    "mark_active",
    "is_plus",
    "max_count",
    "total_count",
    "hover_pointer",
    "disable_scene",
    "disable_template",
    "w",
    "h",
    "x1",
    "x2",
    "y1",
    "y2",
    "x",
    "y",
    "scale",
    "abs_x",
    "abs_y",
    "angle",
    "alpha",
    "sx",
    "sy",
    "z",
    "no_serialize",
    "ho_text_x",
    "ho_text_y",
    "offset_z",
    "active",
    "no_hint",
    "cx",
    "cy",
    "index",
    "tooltip_active",
    "pro_active",
    "text_key",
    "text",
    "chars_count",
    "chars_speed",
    "text_offset_x",
    "text_offset_y",
    "text_hover_force",
    "current_frame",
    "inventory",
    "scene",
    "name",
    "local_name",
    "parent_scene",
    "main_group",
    "flip_x",
    "flip_y",
    "vspace",
    "total_items",
    "goto_scene",
    "element",
    "is_system",
    "is_gameplay",
    "is_zoom_zone",
    "is_mini_game",
    "is_ho",
    "is_iho",
    "is_kho",
    "is_enabled",
    "is_completed",
    "is_defined",
    "is_cutscene",
    "opened",
    "closed",
    "enter",
    "entered",
    "leaving",
    "leave",
    "idle",
    "waiting",
    "always",
    "dummy_click",
    "ho_init",
    "ho_finish",
    "crash_game",
    "reset_profile",
    "load_profile",
    "save_profile",
    "save_profiles",
    "text_color_r",
    "text_color_g",
    "text_color_b",
    "BACKDROP",
    "BACKGROUND",
    "BACKGROUND_ROOT",
};
// The count follows from the array's size, so a new word needs no other edit here.
const int kVocabularyCount = static_cast<int>(sizeof(kVocabulary) / sizeof(kVocabulary[0]));
}  // namespace vo

// This must run before other names are interned. If a text such as "scale" were already in the
// table under another pointer, findString would find it, the constant here would be skipped, and
// comparisons with the constant's pointer would fail.
void internVocabulary(VoEngine* engine)
{
    // Constants go in as they are, with no copy into the pool. A word that is
    // also a command name is added once, so each text has one pointer.
    for (int i = 0; i < vo::kVocabularyCount; i++)
        if (!engine->findString(vo::kVocabulary[i]))
            engine->addString(vo::kVocabulary[i]);
    // The command names come second, so a text found in both lists is already in the table when
    // they arrive.
    VoScriptCommandTable::internNames(engine);
}
