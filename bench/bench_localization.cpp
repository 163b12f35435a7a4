// Localised-text lookup, as element texts do every frame: getLocalText with
// interned keys spread over a 5,000-entry table, against a plain
// pointer-keyed hash map of the same entries timed in the same iteration.
// "ratio" is the engine's time over the map's.

#include "KTextCodec.h"
#include "VoEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Builds one table from generated XML, then copies its entries into a standard map and a shuffled
// key list. Each iteration sends the same window of keys through both lookups, engine first, and
// then moves the window on. The keys must be the table's own pointers, because the map compares
// addresses and not text.
constexpr int kEntries = 5000;
constexpr int kLookups = 1000;

struct Table {
    VoEngine engine;
    std::unordered_map<const char*, const char*> plain;
    std::vector<const char*> keys;  // interned, in a shuffled order

    Table()
    {
        std::string xml = "<LOCALIZATION>";
        // The running number keeps the keys distinct: i = 98 gives scene_1_text_98, although
        // scene_1 also occurs at i = 1.
        for (int i = 0; i < kEntries; i++)
            xml += "<TEXT><TEXT_KEY>scene_" + std::to_string(i % 97) + "_text_" + std::to_string(i) +
                   "</TEXT_KEY><TEXT_VALUE>The text of entry " + std::to_string(i) + "</TEXT_VALUE></TEXT>";
        xml += "</LOCALIZATION>";
        engine.parseLocalization(xml.data(), xml.size());
        for (VoEngine::VoLocalizationEntry* e : engine.localisation) {
            plain.emplace(e->key, e->value);
            keys.push_back(e->key);
        }
        std::mt19937 random(7);
        std::shuffle(keys.begin(), keys.end(), random);
    }
};

Table& table()
{
    // Built on first use and kept until the process ends, so repeated runs share one table.
    static Table* t = new Table();
    return *t;
}

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_GetLocalText(benchmark::State& state)
{
    Table& t = table();
    size_t next = 0;
    double engineTime = 0, plainTime = 0;
    for (auto _ : state) {
        // With 5,000 keys the windows start at 0, 1000, 2000, 3000, 4000 and then 0 again.
        const size_t from = next;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; i++)
            benchmark::DoNotOptimize(t.engine.getLocalText(t.keys[(from + i) % t.keys.size()], KTextCodec::kUtf8));
        const double e = secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        // The result needs no end check, since each key came from an entry put in this map.
        for (int i = 0; i < kLookups; i++)
            benchmark::DoNotOptimize(t.plain.find(t.keys[(from + i) % t.keys.size()])->second);
        plainTime += secondsSince(t0);
        engineTime += e;
        // Only the engine's loop counts as the reported time.
        state.SetIterationTime(e);
        next = (from + kLookups) % t.keys.size();
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["plain_us"] = benchmark::Counter(plainTime * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = plainTime > 0 ? engineTime / plainTime : 0;
}
BENCHMARK(BM_GetLocalText)->UseManualTime()->Unit(benchmark::kMicrosecond);
