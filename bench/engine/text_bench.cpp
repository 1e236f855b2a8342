// lookupText against std::unordered_map over the same 2000 keys: the text table's time over
// the map's. Goal: at most 1.5.
#include "bench/support/bench_timing.h"
#include "engine/text_table.h"
#include "tests/support/uni_builder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The same keys feed both the text table and the map, so both sides do the same number of lookups.
constexpr int kKeys = 2000;

void BM_LookupTextVsUnorderedMap(benchmark::State& state) {
    testsupport::UniBuilder uni;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        // Multiplying by a constant keeps every key distinct; the largest, for i = 1999, is
        // 15,830,081, which fits an int.
        keys.push_back("TextKey" + std::to_string(i * 7919));
        uni.add(keys.back(), "some text");
    }
    std::vector<uint8_t> entry = uni.build();
    // The table is emptied first so that only these 2000 entries are present while timing; the
    // same bytes are removed again at the end.
    clearTextTable();
    insertTexts(entry.data(), static_cast<int32_t>(entry.size()));
    std::unordered_map<std::string_view, const char16_t*> map;
    // The map holds whatever lookupText returned, so both timed loops yield the same pointers.
    for (const std::string& k : keys) map.emplace(k, lookupText(k.c_str()));

    double table = 0, hashed = 0;
    for (auto _ : state) {
        table += benchSeconds([&] {
            for (const std::string& k : keys) benchmark::DoNotOptimize(lookupText(k.c_str()));
        });
        hashed += benchSeconds([&] {
            // Every key was emplaced above, so find never returns end().
            for (const std::string& k : keys) benchmark::DoNotOptimize(map.find(k.c_str())->second);
        });
    }
    // The ratio is per lookup: iterations times kKeys lookups on each side.
    reportRatio(state, double(state.iterations()) * kKeys, PerUnit::Nanoseconds, "lookupText", table,
                "unorderedMap", hashed, 1.5);
    removeTexts(entry.data(), static_cast<int32_t>(entry.size()));
}

BENCHMARK(BM_LookupTextVsUnorderedMap);

} // namespace
