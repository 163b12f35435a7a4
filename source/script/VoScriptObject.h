// VoScriptObject: the free-form record scripts make with "*" words; any
// property can be read and written on it, created on write. Made only by
// VoScript::createObject, from the script's object pool.
#pragma once

#include "NPropertiesArray.h"
#include "NValue.h"

class VoScript;

class VoScriptObject {
public:
    VoScriptObject() = default;
    virtual ~VoScriptObject() = default;
    VoScriptObject(const VoScriptObject&) = delete;
    VoScriptObject& operator=(const VoScriptObject&) = delete;

    // The property of that interned name; created when create is set.
    virtual NNamedValue* findProperty(const char* name, bool create) { return name ? properties.find(name, create) : nullptr; }

    const char* name = nullptr;  // interned
    NPropertiesArray properties;
    NValue ownValue{};
    NValue* selfValue = nullptr;  // kind 19, this object
    VoScript* ownerScript = nullptr;
};
