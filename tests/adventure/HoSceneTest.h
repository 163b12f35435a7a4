// Hidden-object scenes made from files the test writes: solid-colour "ho_"
// elements, the scene's own script (which starts the search from its init
// block), a game.cfg of the test's choosing, and the scene's tick.
#pragma once

#include "KRandomSource.h"
#include "VoConfiguration.h"
#include "VoSceneHo.h"
#include "VoScriptCommandTable.h"
#include "VoScriptRecords.h"
#include "scenes/SceneTest.h"

#include <string>

namespace vo_ho_test {

class HoSceneTest : public vo_scene_test::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
        KRandomSource::seed(1);
    }

    void TearDown() override
    {
        engine->gameConfig = nullptr;
        SceneTest::TearDown();
    }

    void useConfig(const std::string& text)
    {
        config.loadFromText(text.c_str());
        engine->gameConfig = &config;
    }

    // The scene "ho_room" from records, its script parsed and started as
    // the content starts a scene's script.
    VoSceneHo* makeHo(const std::string& records, const std::string& scriptText, const char* name = "ho_room")
    {
        writeFile(std::string("data/s/") + name + ".scene", records);
        VoSceneHo* s = new VoSceneHo(content);
        s->setName(name);
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(name);
        content->addScene(s);
        s->load();
        s->init();
        s->script->parseText(scriptText.c_str(), &s->script->topBlock, name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        return s;
    }

public:
    static std::string object(const std::string& name, float x = 10, float y = 10, float size = 4,
                              const std::string& extra = "")
    {
        return picture(name, "red.png", x, y, size, size, 0, extra);
    }
    static std::string group(const std::string& name, std::initializer_list<const char*> members)
    {
        std::string text = "C " + name + "\n";
        for (const char* m : members)
            text += std::string("c ") + m + "\n";
        return text;
    }

protected:
    float var(VoScene* s, const char* name)
    {
        NValue* v = s->script->findVariable(name)->value;
        return v && v->isNumber() ? v->number : -12345.0f;
    }
    NSceneElement* elementVar(VoScene* s, const char* name)
    {
        NValue* v = s->script->findVariable(name)->value;
        return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
    }
    bool raised(VoScene* s, const char* signal) { return s->script->findSignal(signal)->raised != 0; }
    void ticks(VoScene* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->update();
    }
    // Ticks until the scene finished, at most limit; the number taken.
    int ticksToFinish(VoSceneHo* s, int limit)
    {
        for (int i = 1; i <= limit; i++) {
            s->update();
            if (s->finished)
                return i;
        }
        return -1;
    }
    static int itemElements(VoSceneHo* s)
    {
        int n = 0;
        for (VoSceneHOItem* item : s->items)
            n += item->elements.count;
        return n;
    }

    VoConfiguration config;
};

}  // namespace vo_ho_test
