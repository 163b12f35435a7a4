// Interned names: the shared hash, the text pool and the table.

#include "VoStringTable.h"

#include "KThread.h"

#include <atomic>
#include <cstring>

uint32_t hashString(const char* s)
{
    uint32_t len = static_cast<uint32_t>(std::strlen(s));
    uint32_t h = len;
    const uint32_t step = (len >> 5) | 1;
    const signed char* p = reinterpret_cast<const signed char*>(s);
    while (len >= step) {
        len -= step;
        const int32_t c = *p++;  // signed: bytes 0x80..0xFF count negative
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(c);
    }
    return h;
}

NStringPool::~NStringPool()
{
    for (int i = 0; i < count; i++) {
        delete[] data[i]->text;
        delete data[i];
        data[i] = nullptr;
    }
    count = 0;
}

const char* NStringPool::addPooledString(const char* s)
{
    if (!s)
        return nullptr;
    const int n = static_cast<int>(std::strlen(s));
    NStringBufferInstance* target = nullptr;
    for (int i = 0; i < count && !target; i++)
        if (data[i]->used + n + 1 < data[i]->size)
            target = data[i];
    if (!target) {
        // A text too long for a standard block gets a block of its own.
        const int size = n + 1 < NStringBufferInstance::kSize ? NStringBufferInstance::kSize : n + 2;
        target = new NStringBufferInstance{new char[static_cast<size_t>(size)], size, 0};
        append(target);
    }
    char* copy = target->text + target->used;
    std::memcpy(copy, s, static_cast<size_t>(n) + 1);
    target->used += n + 1;
    return copy;
}

namespace {
// Created on first use and never destroyed, so it outlives every table.
KCriticalSection& stringTableLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}
}  // namespace

VoStringTable::VoStringTable()
{
    std::memset(buckets, 0, sizeof(buckets));
}

VoStringTable::~VoStringTable() = default;

VoStringTable::VoStringTableEntry* VoStringTable::findString(const char* s) const
{
    if (!s)
        return nullptr;
    const uint32_t bucket = hashString(s) % kBuckets;
    VoStringTableEntry* e = std::atomic_ref<VoStringTableEntry*>(const_cast<VoStringTableEntry*&>(buckets[bucket])).load(std::memory_order_acquire);
    for (; e; e = e->next)
        if (e->string && std::strcmp(e->string, s) == 0)
            return e;
    return nullptr;
}

void VoStringTable::link(const char* text)
{
    VoStringTableEntry* e = entries.produce();
    const uint32_t bucket = hashString(text) % kBuckets;
    e->string = text;
    e->next = buckets[bucket];
    // The entry is complete before it becomes visible to lock-free lookups.
    std::atomic_ref<VoStringTableEntry*>(buckets[bucket]).store(e, std::memory_order_release);
    entryCount++;
}

const char* VoStringTable::addString(const char* text)
{
    if (!text)
        return nullptr;
    KCriticalSectionLock hold(stringTableLock());
    link(text);
    return text;
}

const char* VoStringTable::intern(const char* s)
{
    if (!s)
        return nullptr;
    if (VoStringTableEntry* e = findString(s))
        return e->string;
    // Look again under the lock: another thread may have interned the same
    // text between the lookup and here, and there must be one canonical copy.
    KCriticalSectionLock hold(stringTableLock());
    if (VoStringTableEntry* e = findString(s))
        return e->string;
    const char* copy = stringPool.addPooledString(s);
    link(copy);
    return copy;
}
