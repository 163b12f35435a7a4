// NProducer: the pool allocator for the engine's many small records. Items
// come out of buffers of 100 and are all released together with the pool;
// a run of more than 100 items gets a block of its own.
#pragma once

#include "NArray.h"

#include <new>

template <typename T>
struct NProducerBuffer {
    static constexpr int kItems = 100;
    T items[kItems];
    int used = 0;
};

template <typename T>
class NProducer {
public:
    NProducer()
    {
        buffers.setGrowBy(1);
        largeBlocks.setGrowBy(1);
    }
    NProducer(const NProducer&) = delete;
    NProducer& operator=(const NProducer&) = delete;
    virtual ~NProducer() { release(); }

    virtual void setGrowBy(int step) { buffers.setGrowBy(step); }

    // A run of n consecutive items, value-initialised.
    T* produce(int n = 1)
    {
        if (n < 1)
            n = 1;
        if (n > NProducerBuffer<T>::kItems) {
            LargeBlock* block = new LargeBlock{new T[n](), n};
            largeBlocks.append(block);
            return block->items;
        }
        // Newest buffer first; a fuller buffer stays usable for smaller runs.
        for (int i = buffers.count - 1; i >= 0; i--) {
            NProducerBuffer<T>* b = buffers[i];
            if (b->used + n <= NProducerBuffer<T>::kItems) {
                T* run = b->items + b->used;
                b->used += n;
                return run;
            }
        }
        NProducerBuffer<T>* b = new NProducerBuffer<T>();
        buffers.append(b);
        b->used = n;
        return b->items;
    }

    // Frees every buffer and block; every item handed out becomes invalid.
    void release()
    {
        buffers.deleteAll();
        for (int i = 0; i < largeBlocks.count; i++) {
            delete[] largeBlocks[i]->items;
            delete largeBlocks[i];
        }
        largeBlocks.count = 0;
    }

    int bufferCount() const { return buffers.count; }
    int largeBlockCount() const { return largeBlocks.count; }

private:
    struct LargeBlock {
        T* items;
        int n;
    };

    NArray<NProducerBuffer<T>*, 0> buffers;
    NArray<LargeBlock*, 1> largeBlocks;
};
