// NStringPool: append-only storage for interned texts in 64 KB blocks. Texts
// are never freed one by one; the pool is released whole with its owner.
#pragma once

#include "NArray.h"

struct NStringBufferInstance {
    static constexpr int kSize = 65536;
    char* text;  // kSize characters, or more for a block given to one long text
    int size;
    int used;
};

class NStringPool : public NArray<NStringBufferInstance*, 0> {
public:
    ~NStringPool() override;

    // Copies s into the pool and returns the copy; null gives null.
    const char* addPooledString(const char* s);
};
