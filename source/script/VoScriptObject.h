// VoScriptObject: the free-form record scripts make with "*" words; any
// property can be read and written on it, created on write. Made only by
// VoScript::createObject, from the script's object pool.
#pragma once

#include "NPropertiesArray.h"
#include "NValue.h"

#include <cstdint>
#include <map>
#include <string>

class VoScript;
class XMLDataStore;

class VoScriptObject {
public:
    VoScriptObject() = default;
    virtual ~VoScriptObject() = default;
    VoScriptObject(const VoScriptObject&) = delete;
    VoScriptObject& operator=(const VoScriptObject&) = delete;

    // The property of that interned name; created when create is set.
    virtual NNamedValue* findProperty(const char* name, bool create) { return name ? properties.find(name, create) : nullptr; }

    // The store "<folder>/<name>_store.xml" (an empty folder: the state
    // folder); "is_saved" / "is_loaded" tell scripts how it went.
    bool saveToStore(const char* storeName, const char* folder);
    bool loadFromStore(const char* storeName, const char* folder);
    // Every property (and the objects and arrays under it) becomes none and
    // the list is emptied; the own value stays.
    void reset();
    // Writes the object's tree to the engine's log.
    void dump();
    // A stored "kind|text" back into a value of this object's script; none
    // when the kind is not stored or its record cannot be found.
    NValue parseStoredValue(const char* text);

    const char* name = nullptr;  // interned
    NPropertiesArray properties;
    NValue ownValue{};
    NValue* selfValue = nullptr;  // kind 19, this object
    VoScript* ownerScript = nullptr;
    // Array properties already rebuilt during the current store read.
    std::map<std::string, uint8_t> rebuiltArrays;
};

// "%d|%s": the kind code and the value's script text; numbers in the short
// form only when it reads back as the same float.
std::string formatStoredValue(const NValue* value);
// The value's script text, whole at any length.
std::string formatValueText(const NValue* value);
