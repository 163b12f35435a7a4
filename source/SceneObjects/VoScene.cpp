// Scenes: construction with their script, element and group lookup by name,
// and the published scene properties.

#include "VoScene.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScript.h"

#include <cstring>

void NSceneGroup::init(VoScene* owner, const char* groupName)
{
    scene = owner;
    name = groupName && theEngine ? theEngine->intern(groupName) : nullptr;
    selfValue.setPointer(NVALUE_GROUP, this);
    members.count = 0;
}

VoScene::VoScene(VoContent* owner) : content(owner)
{
    mainGroup.members.setGrowBy(50);
    mainGroup.init(this, "*");
    mainGroupValue.setPointer(NVALUE_GROUP, &mainGroup);
    script = new VoScript(owner, this);
}

// Everything the scene made lives in its pools and is freed with them.
VoScene::~VoScene()
{
    delete script;
    script = nullptr;
}

void VoScene::setName(const char* text)
{
    name = text && theEngine ? theEngine->intern(text) : nullptr;
    nameValue.setString(name);
}

NValue* VoScene::getProperty(const char* propertyName)
{
    struct Row {
        const char* name;
        NValue VoScene::*member;
    };
    static const Row kRows[] = {
        {"name", &VoScene::nameValue},
        {"local_name", &VoScene::localNameValue},
        {"parent_scene", &VoScene::parentValue},
        {"main_group", &VoScene::mainGroupValue},
    };
    if (!propertyName)
        return nullptr;
    for (const Row& r : kRows)
        if (std::strcmp(propertyName, r.name) == 0)
            return &(this->*r.member);
    return nullptr;
}

VoInventoryItem* VoScene::findInventoryItem(const char* itemName)
{
    if (parent)
        return parent->findInventoryItem(itemName);
    return content ? content->findInventoryItem(itemName) : nullptr;
}

NSceneElement* VoScene::findElementInterned(const char* elementName)
{
    if (!elementName)
        return nullptr;
    for (NSceneElement* e : mainGroup.members)
        if (e && e->name == elementName)
            return e;
    return nullptr;
}

NSceneGroup* VoScene::findGroupInterned(const char* groupName)
{
    return groupName ? groups.find(groupName) : nullptr;
}

NSceneElement* VoScene::findElement(const char* elementName)
{
    if (!elementName || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(elementName);
    return entry ? findElementInterned(entry->string) : nullptr;
}

NSceneGroup* VoScene::findGroup(const char* groupName)
{
    if (!groupName || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(groupName);
    return entry ? findGroupInterned(entry->string) : nullptr;
}

NSceneElement* VoScene::addElement(const char* elementName)
{
    NSceneElement* e = elementPool.produce();
    e->setup(this, elementName);
    mainGroup.members.append(e);
    return e;
}

NSceneGroup* VoScene::addGroup(const char* groupName)
{
    NSceneGroup* g = groupPool.produce();
    g->init(this, groupName);
    groups.append(g);
    return g;
}
