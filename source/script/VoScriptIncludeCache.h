// VoScriptIncludeCache: the files that "include" splices in, read and parsed
// once per content and copied into each block that includes them (the
// generated element tasks include the same few files hundreds of times).
// Used by the one thread that builds or runs its content.
#pragma once

#include "NArray.h"

class VoContent;
class VoScript;
struct VoScriptBlock;

class VoScriptIncludeCache {
public:
    VoScriptIncludeCache() = default;
    ~VoScriptIncludeCache();
    VoScriptIncludeCache(const VoScriptIncludeCache&) = delete;
    VoScriptIncludeCache& operator=(const VoScriptIncludeCache&) = delete;

    // The parsed statements of the file at path (interned), parsed on the
    // first request with name in its messages; null when the file cannot be
    // read, and null while the file is being parsed (an include cycle),
    // which sets *cycle.
    VoScriptBlock* find(VoContent* content, const char* path, const char* name, bool* cycle);

private:
    struct Entry {
        const char* path;     // interned
        VoScriptBlock* block; // null: unreadable
        bool parsing;
    };
    NArray<Entry> entries;
    // The parse context of the cached statements (its pools hold them).
    VoScript* parser = nullptr;
};
