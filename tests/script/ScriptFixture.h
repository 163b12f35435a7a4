// A small content for script tests: the root scene "game", the scenes
// "office" and "hall" with a few elements and a group, an inventory item, a
// game.cfg table and a message log.
#pragma once

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        config() = {{"hud.font", "arial"}, {"speed", "1.5"}, {"color", "red"}, {"empty", ""}, {"hud.x", "-12"}};
        VoScript::gameConfigLookup = &lookupConfig;
        engine.setLogCallback(&collect, &messages);
        content = new VoContent(&engine, "main", "main");
        root = addScene("game");
        office = addScene("office");
        hall = addScene("hall");
        door = office->addElement("door");
        office->script->findVariable("$door", &door->selfValue);
        hallDoor = hall->addElement("door");
        group = office->addGroup("grp");
        group->members.append(door);
        key = content->addItem(new VoInventoryItem(content, "key", 0));
        script = office->script;
    }

    void TearDown() override
    {
        delete content;
        VoScript::gameConfigLookup = &VoScript::engineGameConfig;
        VoScript::commandNameCheck = nullptr;
        VoScript::soundLookup = nullptr;
        VoScript::resourceName = nullptr;
    }

    VoScene* addScene(const char* name)
    {
        VoScene* s = new VoScene(content);
        s->setName(name);
        return content->addScene(s);
    }

    // The value a word becomes in a parameter of letter (kept in the
    // script's value pool, so slots recorded by the link pass stay valid).
    NValue* parse(char letter, const char* word)
    {
        NValue* slot = script->newValue();
        script->parseReference(letter, theEngine->intern(word), slot);
        return slot;
    }

    bool logged(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m == text)
                return true;
        return false;
    }

    static std::map<std::string, std::string>& config()
    {
        static std::map<std::string, std::string> table;
        return table;
    }

    static bool lookupConfig(const char* key, const char** text, float* number)
    {
        auto it = config().find(key);
        if (it == config().end())
            return false;
        *text = it->second.c_str();
        *number = std::strtof(it->second.c_str(), nullptr);
        return true;
    }

    static void collect(const char* message, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(message); }

    VoEngine engine;
    std::vector<std::string> messages;
    VoContent* content = nullptr;
    VoScene* root = nullptr;
    VoScene* office = nullptr;
    VoScene* hall = nullptr;
    NSceneElement* door = nullptr;
    NSceneElement* hallDoor = nullptr;
    NSceneGroup* group = nullptr;
    VoInventoryItem* key = nullptr;
    VoScript* script = nullptr;
};
