// The match-3 benches' shared board: a scene of a 400-unit "board" and three
// 40-unit colour templates, and the script object that configures a 10 x 10
// board on it.
#pragma once

#include "VoEngine.h"
#include "VoScenesMatch3.h"
#include "VoScript.h"
#include "VoScriptObject.h"

#include <string>
#include <vector>

namespace vo_bench {

inline NValue* slot(VoScriptObject* o, const char* key)
{
    return &o->findProperty(theEngine->intern(key), true)->value;
}

// An array property of n new objects; the objects in order.
inline std::vector<VoScriptObject*> objectArray(VoScript* script, VoScriptObject* o, const char* key, int n)
{
    NValueArray* array = script->arrays().produce();
    slot(o, key)->setPointer(NVALUE_ARRAY, array);
    std::vector<VoScriptObject*> made;
    for (int i = 0; i < n; i++) {
        VoScriptObject* item = script->createObject(nullptr);
        NValue* cell = script->newValue();
        cell->setPointer(NVALUE_OBJECT, item);
        array->setAt(i, cell);
        made.push_back(item);
    }
    return made;
}

// The scene file: "board" centred on a 640 x 480 screen, "fig0" to "fig2"
// off screen; picture is each element's image, or none when empty.
inline std::string match3SceneText(const std::string& picture)
{
    const std::string image = picture.empty() ? "" : "I " + picture + "\n";
    std::string text = "O board\n" + image + "W 400\nH 400\nX 1\nK 0 320\nY 1\nK 0 240\nR 1\nK 0 1\nS 1\nK 0 1\n";
    for (int t = 0; t < 3; t++)
        text += "O fig" + std::to_string(t) + "\n" + image +
                "W 40\nH 40\nX 1\nK 0 -100\nY 1\nK 0 -100\nR 1\nK 0 1\nS 1\nK 0 1\n";
    return text;
}

// The scene data/s/m.scene as a match-3 board, loaded and initialised.
inline VoScenesMatch3* openMatch3Scene(VoContent* content, VoEngine* engine, const char* name)
{
    VoScenesMatch3* s = new VoScenesMatch3(content);
    s->setName(name);
    s->folder = engine->intern("data/s");
    s->fileName = engine->intern("m");
    content->addScene(s);
    s->load();
    s->init();
    return s;
}

// Configures a 10 x 10 board of the three colours for the scene's next
// update: figure(i) is the colour in cell i (or -1), type(i) the cell's
// type. Returns the board object, for the case's own settings.
template <typename F, typename T>
VoScriptObject* writeMatch3Board(VoScenesMatch3* s, F figure, T type)
{
    VoScript* script = s->script;
    VoScriptObject* m = script->createObject("m");
    slot(m, "table")->setPointer(NVALUE_ELEMENT, s->findElement("board"));
    slot(m, "cols")->setNumber(10);
    slot(m, "rows")->setNumber(10);
    std::vector<VoScriptObject*> types = objectArray(script, m, "figures", 3);
    for (int t = 0; t < 3; t++) {
        const std::string name = "fig" + std::to_string(t);
        slot(types[t], "background")->setPointer(NVALUE_ELEMENT, s->findElement(name.c_str()));
        slot(types[t], "foreground")->setNumber(0);
        slot(types[t], "color")->setNumber(static_cast<float>(t + 1));
        slot(types[t], "type")->setNumber(0);
        slot(types[t], "drop_chance")->setNumber(10);
    }
    std::vector<VoScriptObject*> fields = objectArray(script, m, "fields", 100);
    for (int i = 0; i < 100; i++) {
        slot(fields[i], "figure")->setNumber(static_cast<float>(figure(i)));
        slot(fields[i], "type")->setNumber(static_cast<float>(type(i)));
        for (const char* key : {"bottom", "top"})
            slot(fields[i], key)->setNumber(0);
    }
    slot(m, "created")->setNumber(1);
    script->findVariable("#mg_match3Properties")->value->setPointer(NVALUE_OBJECT, m);
    return m;
}

}  // namespace vo_bench
