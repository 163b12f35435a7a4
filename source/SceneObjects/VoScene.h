// VoScene: one scene of a content with its elements, groups, named
// properties, value pool and its own script context. Scene kinds derive from
// it; this holds what script references reach.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>

class NSceneElement;
class VoContent;
class VoInventoryItem;
class VoScene;
class VoScript;

// A named set of elements of a scene; the scene's own element list is its
// main group "*".
class NSceneGroup {
public:
    NSceneGroup() = default;
    virtual ~NSceneGroup() = default;
    NSceneGroup(const NSceneGroup&) = delete;
    NSceneGroup& operator=(const NSceneGroup&) = delete;

    void init(VoScene* owner, const char* groupName);

    const char* name = nullptr;  // interned
    VoScene* scene = nullptr;
    NValue selfValue{};
    NArray<NSceneElement*> members;
    uint8_t changed = 0;
    int32_t animationStart = 0;
    int32_t animationEnd = 0;
};

class VoScene {
public:
    explicit VoScene(VoContent* owner);
    virtual ~VoScene();
    VoScene(const VoScene&) = delete;
    VoScene& operator=(const VoScene&) = delete;

    // Published properties ("name", "local_name", "parent_scene",
    // "main_group"); null for any other name.
    virtual NValue* getProperty(const char* name);
    // The item of that name: a scene with a parent asks it, a top scene the
    // content.
    virtual VoInventoryItem* findInventoryItem(const char* name);

    // Names are looked up in the string table without interning: a text
    // never interned finds nothing.
    NSceneElement* findElement(const char* name);
    NSceneGroup* findGroup(const char* name);
    // The same by an interned pointer, without the table lookup.
    NSceneElement* findElementInterned(const char* name);
    NSceneGroup* findGroupInterned(const char* name);

    // Sets the interned name and its published value.
    void setName(const char* text);
    // A new element of the element pool, appended to the element list.
    NSceneElement* addElement(const char* elementName);
    // A new group of the group pool, appended to the groups.
    NSceneGroup* addGroup(const char* groupName);

    VoContent* content = nullptr;
    const char* fileName = nullptr;
    NValue localNameValue{};
    const char* name = nullptr;
    NValue nameValue{};
    VoScene* parent = nullptr;
    NValue parentValue{};
    const char* folder = nullptr;
    NSceneGroup mainGroup;
    NValue mainGroupValue{};
    NNamedArray<NSceneGroup*> groups;
    VoScript* script = nullptr;  // owned
    NPropertiesArray properties;

    NProducer<NSceneElement> elementPool;
    NProducer<NSceneGroup> groupPool;
    NProducer<NValue> valuePool;
};
