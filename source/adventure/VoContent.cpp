// The content: its scene and item registry and the re-binding of per-profile
// script variables.

#include "VoContent.h"

#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"

VoContent::VoContent(VoEngine* owner, const char* contentFolder, const char* contentName)
    : folder(contentFolder), engine(owner)
{
    name = contentName && owner ? owner->intern(contentName) : contentName;
    for (VoProfileVariables& table : profileTables)
        table.content = this;
}

// Items first, then scenes (whose scripts may still point at items); the
// root scene is one of the scenes.
VoContent::~VoContent()
{
    for (VoInventoryItem*& item : items) {
        delete item;
        item = nullptr;
    }
    items.count = 0;
    for (int i = scenes.count - 1; i >= 0; i--) {
        delete scenes[i];
        scenes[i] = nullptr;
    }
    scenes.count = 0;
    rootScene = nullptr;
}

VoScene* VoContent::findScene(const char* sceneName)
{
    if (!sceneName || !engine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = engine->findString(sceneName);
    return entry ? scenes.find(entry->string) : nullptr;
}

VoInventoryItem* VoContent::findInventoryItem(const char* itemName)
{
    if (!itemName || !engine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = engine->findString(itemName);
    return entry ? items.find(entry->string) : nullptr;
}

VoScene* VoContent::addScene(VoScene* scene)
{
    if (!scene)
        return nullptr;
    scenes.append(scene);
    if (!rootScene && scene->name && engine && scene->name == engine->intern("game"))
        rootScene = scene;
    return scene;
}

VoInventoryItem* VoContent::addItem(VoInventoryItem* item)
{
    if (item)
        items.append(item);
    return item;
}

void VoContent::bindProfileVariables(int profile)
{
    const bool valid = profile >= 0 && profile < kProfileTables;
    for (VoProfileBinding& b : profileBindings) {
        if (!b.slot)
            continue;
        VoScriptVariable* v = valid ? profileTables[profile].findVariable(b.name) : nullptr;
        if (v)
            b.slot->setPointer(NVALUE_VARIABLE, v);
        else
            b.slot->clear();
    }
}
