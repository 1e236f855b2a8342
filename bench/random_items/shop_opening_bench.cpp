// Random stock of a shop opening at difficulty 3, and item values against plain powf.
#include "bench/support/bench_timing.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "player/item_values.h"
#include "frontend/item_panel.h"
#include "player/player_record.h"
#include "frontend/shop.h"
#include "play/play_state.h"
#include "render/draw_list.h"
#include "player/random_items.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both panels of a "minecamp" opening (multiplier 3, level term 1): 17 weapons, 17 armour
// pieces and 8 magic items each.
int standInOpening() {
    int made = 0;
    const int m = 3, l = 1;
    for (int panel = 0; panel < 2; ++panel) {
        gameSeed = 32543;
        ItemInstance item{};
        for (int v = 500; v <= 32500; v += 2000) made += pickRandomItem(&item, v * m + l * 8000, 0);
        for (int v = 500; v <= 32500; v += 2000) made += pickRandomItem(&item, v * m + l * 12000, 1);
        for (int v = 500; v <= 14500; v += 2000) made += pickRandomItem(&item, v * m + l * 16000, 2);
    }
    return made;
}

void BM_ShopOpeningTop(benchmark::State& state) {
    computeItemTypeValues();
    difficulty = 3;
    double totalUs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(standInOpening());
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    double us = totalUs / double(state.iterations());
    state.counters["us_per_opening"] = us;
    state.counters["frame_share_pct"] = us / 16700.0 * 100.0;
    state.counters["calls"] = 84;
    difficulty = 0;
}
BENCHMARK(BM_ShopOpeningTop)->Unit(benchmark::kMicrosecond);

// The shop's own stock making for two players (both panels' random stock, the weapons sorted by
// value, the second panel's instances copied into the first) against the stand-in opening above
// (its 84 random picks alone), in one run. Goal: at most 2.5 (the sort's value comparisons
// and the copy on top of the same draws).
void BM_ShopStockVsStandIn(benchmark::State& state) {
    computeItemTypeValues();
    static ItemPanel panels[2];
    double oursSeconds = 0, standInSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (ItemPanel& p : panels) fillShopStock(p, "minecamp", 3);
        for (int bag = 0; bag < 3; ++bag)
            for (int i = 0; i < panels[0].stock[bag].count; ++i)
                panels[0].stock[bag].items[i].modifiers = panels[1].stock[bag].items[i].modifiers;
        benchmark::DoNotOptimize(panels[0].stock[0].count);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(standInOpening());
        auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        standInSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double us = oursSeconds * 1e6 / double(state.iterations());
    state.counters["us_per_opening"] = us;
    state.counters["frame_share_pct"] = us / 16700.0 * 100.0;
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "shopStock", oursSeconds,
                "standInOpening", standInSeconds, 2.5);
}
BENCHMARK(BM_ShopStockVsStandIn);

// One buy-list frame of the weapons list (the rows that fit, five of 72 units: names cut to
// width, prices, stat icons and two item draws each, the selection bar and tabs) with no
// lumps loaded, so the pictures, texts and models are looked up and skipped: the panel's own
// work per frame in microseconds and its share of the 16.7 ms frame.
void BM_PanelFrame(benchmark::State& state) {
    computeItemTypeValues();
    static ItemPanel panel;
    panel = ItemPanel{};
    fillShopStock(panel, "minecamp", 3);
    panel.tab = BagWeapons;
    std::memset(playerRecords, 0, sizeof playerRecords);
    playerCount = 1;
    inputLockFrames = 0;
    double totalUs = 0;
    for (auto _ : state) {
        resetDrawList();
        auto start = std::chrono::steady_clock::now();
        runInventoryPanel(0, panel, PanelBuy);
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    resetDrawList();
    const double us = totalUs / double(state.iterations());
    state.counters["us_per_frame"] = us;
    state.counters["frame_share_pct"] = us / 16700.0 * 100.0;
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMicrosecond);

std::vector<ItemInstance> sampleItems() {
    const char* texts[] = {"longsword+masterwork+1+fireburst", "halberd+adamantine+speed+3",
                           "paddedarmor+3", "ring+protection+3", "amulet+dexterity+2", "arrows",
                           "gemwhite", "warhammer+masterwork+ice+2"};
    std::vector<ItemInstance> items;
    for (const char* t : texts) {
        ItemInstance item{};
        parseItemDescriptor(t, &item);
        items.push_back(item);
    }
    return items;
}

// computeItemValue and the same number of powf calls, timed in one run: the value's time over
// powf's. Goal: at most 3 (a value is a few table reads around one powf).
void BM_ItemValueVsPowf(benchmark::State& state) {
    computeItemTypeValues();
    std::vector<ItemInstance> items = sampleItems();
    double valueNs = 0, powNs = 0;
    float base = 1.5f;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const ItemInstance& item : items) benchmark::DoNotOptimize(computeItemValue(item));
        auto t1 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < items.size(); ++i) {
            benchmark::DoNotOptimize(base);
            benchmark::DoNotOptimize(powf(base + float(i), 1.95f));
        }
        auto t2 = std::chrono::steady_clock::now();
        valueNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        powNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    reportRatio(state, double(state.iterations()) * double(items.size()), PerUnit::Nanoseconds,
                "itemValue", valueNs * 1e-9, "powf", powNs * 1e-9, 3.0);
}
BENCHMARK(BM_ItemValueVsPowf);

} // namespace
