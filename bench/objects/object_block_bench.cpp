// saveObjectBlock of a 900-object level (the pools hold 928 objects in all; two parameters
// each, drawn from a few repeated strings) against a memcpy of the block it produces: the
// interning is a linear search. The level props' variant: saveObjectBlock of 480 triggers,
// trigger holders, push triggers, chests, barrels, powder kegs, trees and cemetery walls (their
// states and the names the states intern) against the same objects' saveState calls into a
// scratch record ("save_vs_states").
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "bench/support/object_level.h"
#include "objects/game_object.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "render/vif_model.h"
#include "audio/anim_sounds.h"
#include "tests/support/level_prop_lumps.h"
#include "tests/support/world_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 900;
// A props' block costs at most this many times the props' own saveState calls (about 13 in a
// release build: the writer's measuring passes and its linear string interning dominate).
constexpr double kPropsGoal = 25.0;

// Keeps each object's own state to a fixed 8 bytes, so the block's time lies mostly in
// saveObjectBlock's work around the saveState calls rather than in the states themselves.
class SavedThing : public GameObject {
public:
    SavedThing(const Vec3* p, ObjectParams params) : GameObject(p, nullptr, params) {}
    const char* className() const override { return "Thing"; }
    // Fills the first 8 bytes of the record with 1 and reports 8 as the bytes written; the record
    // must hold at least 8 bytes.
    int saveState(void* record) override {
        std::memset(record, 1, 8);
        return 8;
    }
};

// The pools, link pool and object manager are set up before the first createPooledObject; each
// benchmark builds its own Level, and the destructor empties the pools again.
struct Level {
    Level() {
        initObjectPools();
        initLinkPool();
        initObjectManager();
        // Forty distinct strings, "key0=value" to "key39=value"; the parameter lists point into
        // them, so texts is never resized after this loop.
        for (int i = 0; i < 40; ++i) texts.push_back("key" + std::to_string(i) + "=value");
        lists.resize(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            // A null-terminated pair per object: i=3 takes texts[3] and texts[21], i=45 takes
            // texts[5] and texts[35]; since 7 and 40 share no factor, both picks cycle through all
            // 40 strings and repeat every 40 objects.
            lists[i] = {texts[i % 40].c_str(), texts[(i * 7) % 40].c_str(), nullptr};
            // Sixty objects a row, 100 units apart: x runs from -3000 to 2900 and y from 0 to 1400
            // over 15 rows; i=61 sits at (-2900, 100, 0).
            const Vec3 at{float(i % 60) * 100.0f - 3000.0f, float(i / 60) * 100.0f, 0};
            createPooledObject<SavedThing>(&at, lists[i].data());
        }
        // Sets the shared recordBudget to 131,072 - 256 = 130,816 bytes before any save.
        recordBudget = kLimit - 256;
        block.resize(kLimit);
    }
    ~Level() { destroyAllObjects(); }
    static constexpr int32_t kLimit = 1 << 17;
    std::vector<std::string> texts;
    std::vector<std::vector<const char*>> lists;
    std::vector<uint8_t> block;
};

// Only saveObjectBlock is timed; "bytes" is the size from the last iteration, and per_object
// inverts 900 objects per iteration into time per object.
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

// The block is saved once, untimed; a size of zero or less leaves the copy empty, and
// ClobberMemory keeps the memcpy from being dropped.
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

// ---- The level props' variant ----

void writeLump(const std::filesystem::path& root, const char* name, const testsupport::LumpBuilder& lump) {
    const std::vector<uint8_t> bytes = lump.build();
    std::ofstream(root / "res" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct PropLevel {
    static constexpr int kProps = 480;
    static constexpr int32_t kLimit = 1 << 17;

    // The FxInstall is constructed first, so the lumps below are written into its root before the
    // model and clip hooks are installed and the level starts.
    PropLevel() : install("krux_object_block_bench") {
        testsupport::LumpBuilder chest, barrel, keg, trees, cemetary;
        testsupport::addChestEntries(chest, "chest_large.vif", "chest_large.tex", "chest_large_open.anm");
        testsupport::addContainerEntries(barrel, "barrel.vif", "barrel.tex", "barrel_explode.vif", "barrel.tex", 16);
        testsupport::addContainerEntries(keg, "powderkeg.vif", "powderkeg.tex", "powderkeg_explode.vif",
                                         "powderkeg_explode.tex", 11);
        testsupport::addDecorationEntries(trees, "tree.vif", "tree.tex", "tree.anm", 90);
        testsupport::addDecorationEntries(cemetary, "cemetarywall.vif", "cemetarywall.tex");
        writeLump(install.root, "chest.lmp", chest);
        writeLump(install.root, "barrel.lmp", barrel);
        writeLump(install.root, "powderk.lmp", keg);
        writeLump(install.root, "trees.lmp", trees);
        writeLump(install.root, "cemetary.lmp", cemetary);
        installModelHooks();
        installAnimationClipHooks();
        testsupport::WorldBuilder b;
        testsupport::addRollingGround(b);
        world = benchsupport::startObjectLevel(b);
        // Null-terminated parameter lists, static so they stay valid while the created objects
        // hold them.
        static const char* const trigger[] = {"w=60", "h=60", "t=#benchTrigger", nullptr};
        static const char* const holder[] = {"action=#benchHolder", "timeout=2", nullptr};
        static const char* const push[] = {"message=c_action", "action=#benchLever", nullptr};
        static const char* const chestParams[] = {"gold=3", nullptr};
        const struct {
            const char* name;
            ObjectParams params;
        } kinds[] = {{"Trigger", trigger}, {"TriggerParams", holder}, {"PushTrigger", push},
                     {"Chest", chestParams}, {"Barrel", nullptr}, {"PowderKeg", nullptr},
                     {"Tree", nullptr}, {"CemetaryWall", nullptr}};
        // The eight kinds cycle by i % 8, 60 of each; 24 props a row, 75 apart, over 20 rows 85
        // apart. The heading wraps into int16_t: i=100 gives 81,100, stored as 15,564. made counts
        // only the creations that succeeded.
        for (int i = 0; i < kProps; ++i) {
            const Vec3 at{float(40 + (i % 24) * 75), float(40 + (i / 24) * 85), 0};
            if (createObjectByClass(kinds[i % 8].name, at, int16_t(i * 811), kinds[i % 8].params)) ++made;
        }
        recordBudget = kLimit - 256;
        block.resize(kLimit);
    }
    ~PropLevel() { destroyAllObjects(); }
    // First member: the installation outlives the objects and their lumps.
    benchsupport::FxInstall install;
    std::vector<uint8_t> world;
    std::vector<uint8_t> block;
    int made = 0;
};

// One static scratch record is reused by every call, so only the byte total in the int behind
// context survives.
void saveEachState(GameObject* o, void* context) {
    static uint8_t record[kRecordScratchSize];
    *static_cast<int*>(context) += o->saveState(record);
}

void BM_SaveLevelPropsBlock(benchmark::State& state) {
    PropLevel level;
    double save = 0, states = 0;
    int size = 0, stateBytes = 0;
    for (auto _ : state) {
        save += benchSeconds([&] { size = saveObjectBlock(level.block.data(), PropLevel::kLimit); });
        states += benchSeconds([&] {
            stateBytes = 0;
            forEachObject(saveEachState, &stateBytes);
        });
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(stateBytes);
    }
    // Checked once after timing: a failed save or any prop that was not created marks the run as
    // an error.
    if (size <= 0 || level.made != PropLevel::kProps) state.SkipWithError("the props' block was not written");
    state.counters["bytes"] = size;
    state.counters["state_bytes"] = stateBytes;
    // The ratio is per prop: iterations times made props, save time over saveState time.
    reportRatio(state, double(state.iterations()) * level.made, PerUnit::Nanoseconds, "save", save, "states",
                states, kPropsGoal);
}
BENCHMARK(BM_SaveLevelPropsBlock)->Unit(benchmark::kMicrosecond);

} // namespace
