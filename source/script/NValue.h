// NValue: the tagged value of the script language (a payload and a kind code
// from 0 to 20). Scripts, properties, options and saves all hold NValues.
#pragma once

#include <cstdint>

enum NValueKind : int32_t {
    NVALUE_NONE = 0,
    NVALUE_NUMBER = 1,
    NVALUE_STRING = 2,
    NVALUE_ELEMENT = 4,
    NVALUE_GROUP = 5,
    NVALUE_SCENE = 6,
    NVALUE_ITEM = 7,
    NVALUE_RESOURCE = 8,
    NVALUE_FUNCTION = 9,
    NVALUE_TASK = 10,
    NVALUE_SIGNAL = 11,
    NVALUE_BLOCK = 12,
    NVALUE_VARIABLE = 13,
    NVALUE_ARRAY = 14,
    NVALUE_INDEXING = 15,
    NVALUE_PROPERTY = 16,
    NVALUE_SCENE_OBJECT = 17,
    NVALUE_WORD = 18,
    NVALUE_OBJECT = 19,
    NVALUE_INT64 = 20,
};

struct NValue {
    union {
        float number;
        const char* string;
        void* pointer;
        uint64_t u64;
    };
    int32_t kind;

    bool isNumber() const { return kind == NVALUE_NUMBER; }
    void setNumber(float v)
    {
        u64 = 0;
        number = v;
        kind = NVALUE_NUMBER;
    }
    void clear()
    {
        u64 = 0;
        kind = NVALUE_NONE;
    }
};

static_assert(sizeof(NValue) == 16, "NValue is the 16-byte tagged value");
