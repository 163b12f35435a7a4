// Hot paths of the core containers: interned lookup and pool allocation.

#include "NProducer.h"
#include "VoStringTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Every name is interned before the clock starts, so each lookup timed here finds its string;
// misses are not measured.
static void BM_FindString(benchmark::State& state)
{
    VoStringTable table;
    std::vector<std::string> names;
    for (int i = 0; i < 5000; i++) {
        names.push_back("scene_element_" + std::to_string(i));
        table.intern(names.back().c_str());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.findString(names[i].c_str()));
        // Steps to the next name and wraps, so 4999 is followed by 0.
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_FindString);

static void BM_ProducerProduce(benchmark::State& state)
{
    struct Record {
        void* a;
        float b[4];
    };
    for (auto _ : state) {
        // The pool lives for one pass, so its setup and teardown are timed along with the 1,000
        // records.
        NProducer<Record> pool;
        for (int i = 0; i < 1000; i++)
            benchmark::DoNotOptimize(pool.produce());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProducerProduce);
