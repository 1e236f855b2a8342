// saveObjectBlock of a 900-object level (the pools hold 928 objects in all; two parameters
// each, drawn from a few repeated strings) against a memcpy of the block it produces: the
// interning is a linear search.
#include "objects/game_object.h"
#include "objects/object_block.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 900;

class SavedThing : public GameObject {
public:
    SavedThing(const Vec3* p, ObjectParams params) : GameObject(p, nullptr, params) {}
    const char* className() const override { return "Thing"; }
    int saveState(void* record) override {
        std::memset(record, 1, 8);
        return 8;
    }
};

struct Level {
    Level() {
        initObjectPools();
        initLinkPool();
        initObjectManager();
        for (int i = 0; i < 40; ++i) texts.push_back("key" + std::to_string(i) + "=value");
        lists.resize(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            lists[i] = {texts[i % 40].c_str(), texts[(i * 7) % 40].c_str(), nullptr};
            const Vec3 at{float(i % 60) * 100.0f - 3000.0f, float(i / 60) * 100.0f, 0};
            createPooledObject<SavedThing>(&at, lists[i].data());
        }
        recordBudget = kLimit - 256;
        block.resize(kLimit);
    }
    ~Level() { destroyAllObjects(); }
    static constexpr int32_t kLimit = 1 << 17;
    std::vector<std::string> texts;
    std::vector<std::vector<const char*>> lists;
    std::vector<uint8_t> block;
};

void BM_SaveObjectBlock(benchmark::State& state) {
    Level level;
    int size = 0;
    for (auto _ : state) {
        size = saveObjectBlock(level.block.data(), Level::kLimit);
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = size;
    state.counters["per_object"] =
        benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveObjectBlock)->Unit(benchmark::kMicrosecond);

void BM_CopyObjectBlock(benchmark::State& state) {
    Level level;
    const int size = saveObjectBlock(level.block.data(), Level::kLimit);
    std::vector<uint8_t> copy(size_t(size > 0 ? size : 0));
    for (auto _ : state) {
        std::memcpy(copy.data(), level.block.data(), copy.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_CopyObjectBlock)->Unit(benchmark::kMicrosecond);

} // namespace
