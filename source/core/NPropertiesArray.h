// NPropertiesArray: a named property list (interned name to NValue) with
// find-or-create; scenes, elements, tasks, items and objects each carry one.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NValue.h"

struct NNamedValue {
    NValue value;
    const char* name;
};

class NPropertiesArray {
public:
    NPropertiesArray() = default;
    virtual ~NPropertiesArray() = default;
    NPropertiesArray(const NPropertiesArray&) = delete;
    NPropertiesArray& operator=(const NPropertiesArray&) = delete;

    // The property of that interned name; created with an empty value when
    // absent and create is set, else null.
    NNamedValue* find(const char* name, bool create)
    {
        if (NNamedValue* p = list.find(name))
            return p;
        if (!create)
            return nullptr;
        NNamedValue* p = pool.produce();
        p->value.clear();
        p->name = name;
        list.append(p);
        return p;
    }

    NProducer<NNamedValue> pool;
    NNamedArray<NNamedValue*> list;
};
