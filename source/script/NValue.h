// NValue: the tagged value of the script language (a payload and a kind code
// from 0 to 20). Scripts, properties, options and saves all hold NValues; the
// compound payloads below are what the link pass makes of dotted, indexed and
// "::" words.
#pragma once

#include "NArray.h"

#include <cstddef>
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

    bool isNone() const { return kind == NVALUE_NONE; }
    bool isNumber() const { return kind == NVALUE_NUMBER; }
    bool isString() const { return kind == NVALUE_STRING; }
    void setNumber(float v)
    {
        u64 = 0;
        number = v;
        kind = NVALUE_NUMBER;
    }
    void setString(const char* text)
    {
        u64 = 0;
        string = text;
        kind = NVALUE_STRING;
    }
    // A record reference (element, scene, task ...) or a compound payload.
    void setPointer(int32_t k, void* p)
    {
        u64 = 0;
        pointer = p;
        kind = k;
    }
    void setU64(uint64_t v)
    {
        u64 = v;
        kind = NVALUE_INT64;
    }
    void clear()
    {
        u64 = 0;
        kind = NVALUE_NONE;
    }
    template <typename T>
    T* as() const
    {
        return static_cast<T*>(pointer);
    }
};

static_assert(sizeof(NValue) == 16, "NValue is the 16-byte tagged value");

// Kind 14: pointers to the element values; a null entry is a hole.
using NValueArray = NArray<NValue*, 0>;

// Kind 15: base[first] or base[first,second].
struct NValueIndexing {
    NValue base;
    NValue first;
    NValue* second;  // null for a single index
};

// Kind 16: object.name. The rows are the name's places in the built-in
// member tables, found once at link time so that resolving compares nothing
// by text (-1: not a built-in name there).
struct NValueProperty {
    NValue object;
    const char* name;  // interned; null for a word ending in "."
    int16_t elementRow;
    int16_t recordRow;
};

// Kind 17: scene::name, looked up when resolved.
struct NValueSceneObject {
    NValue scene;       // kind 6, or a reference that gives one
    NValue name;        // kind 2, or a local-variable reference holding the name
    int32_t objectKind; // 4, 5, 9, 10, 11 or 13
};

// True when text starts with a digit, or with "-" and a digit.
bool isNumberToken(const char* text);
// The script's number words: "-" anywhere flips the sign, "f" scales by 0.1
// and "t" by 0.01, "." starts the fraction, anything else is skipped.
float parseNumberWord(const char* word);
float parseNumberWord(const char* word, size_t length);
// Appends the value's script text form to the NUL-terminated text held in a
// buffer of capacity bytes; the result is cut to fit, never overflows.
void formatValue(const NValue* value, char* text, size_t capacity);
