// VoStringTable: the engine's interned-name table (6,151 buckets) over its
// text pool. Interned names are compared by pointer everywhere else.
// Lookups take no lock; insertions take the process-wide string-table lock.
#pragma once

#include "NProducer.h"
#include "NStringPool.h"

#include <cstdint>

uint32_t hashString(const char* s);

class VoStringTable {
public:
    static constexpr int kBuckets = 6151;

    struct VoStringTableEntry {
        VoStringTableEntry* next;
        const char* string;
    };

    VoStringTable();
    ~VoStringTable();
    VoStringTable(const VoStringTable&) = delete;
    VoStringTable& operator=(const VoStringTable&) = delete;

    // The entry whose text equals s, or null. Lock-free.
    VoStringTableEntry* findString(const char* s) const;
    // Inserts a text that outlives the table (pooled or constant) at the head
    // of its bucket; no duplicate check.
    const char* addString(const char* text);
    // The canonical pointer of s (null gives null).
    const char* intern(const char* s);

    int count() const { return entryCount; }
    NStringPool& pool() { return stringPool; }

private:
    void link(const char* text);

    VoStringTableEntry* buckets[kBuckets];
    int entryCount = 0;
    NProducer<VoStringTableEntry> entries;
    NStringPool stringPool;
};
