// The hero's heal shimmer on a body of 2,000 points, timed per particle against as many bare
// emitParticle calls with fixed arguments in the same run: what placing the points, the
// jitter, the sphere offsets and the draws cost on top of the particles. Goal: at most 12
// times the bare emission (about 10 on a quiet machine; it was 7.7 before the bare emission
// got about 1.4 times faster, with the shimmer's own time unchanged). Also the share of the
// 16.7 ms frame one shimmer takes.
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "creatures/creature.h"
#include "engine/math/angle16.h"
#include "objects/hit.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_spells.h"
#include "player/item_values.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "objects/object_sweeps.h"
#include "tests/support/current_world.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kBodyPoints = 2000;

// An installation whose "fx.lmp" holds the cure cue, the particle store, the object pools and
// a hero whose body model has 2,000 points.
struct HeroRig {
    HeroRig() : install("krux_hero_bench") {
        testsupport::VifBuilder b;
        b.cubePart(-8, 8);
        for (int i = 0; i < kBodyPoints; ++i)
            b.point({{int16_t((i % 40) * 16 - 320), int16_t((i / 40) * 16 - 400), int16_t(i % 97 * 8)},
                     0,
                     int16_t(20 + i % 5)});
        model = b.build();
        fixUpModel(model.data(), int32_t(model.size()));
        for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
        rows[kHeroModelRow].data = model.data();
        const Vec3 at{0, 0, 0};
        hero = createPooledObject<Player>();
        hero->position = at;
        hero->assets = rows;
    }
    ~HeroRig() {
        delete hero;
        releaseModel(model.data(), int32_t(model.size()));
    }
    // First member: started before the model is fixed up, torn down after it is released.
    benchsupport::FxInstall install;
    std::vector<uint8_t> model;
    AssetTableRow rows[70]{};
    Player* hero = nullptr;
};

HeroRig& rig() {
    static HeroRig r;
    return r;
}

EmitterDef bareLook;

void BM_HealShimmerVsBareEmits(benchmark::State& state) {
    HeroRig& r = rig();
    initEmitterDef(&bareLook, 255, 200, 100, 255, 0, 0, 0, 0, 8, 2, -5, 1, 1, 2, nullptr);
    gameSeed = 4242;
    double ours = 0, bare = 0, particles = 0, calls = 0;
    for (auto _ : state) {
        clearParticles();
        int made = 0;
        ours += benchSeconds([&] { made = r.hero->playHealEffect(); });
        particles += made;
        ++calls;
        clearParticles();
        bare += benchSeconds([&] {
            for (int i = 0; i < made; ++i)
                emitParticle(&bareLook, Vec3{10, 20, 30}, Vec3{1, 2, 3}, 0.0f);
        });
        if (bareLook.liveCount != made) state.SkipWithError("bare particles were dropped");
    }
    clearParticles();
    state.counters["frame_share_percent"] = calls > 0 ? ours / calls / (1.0 / 60.0) * 100.0 : 0;
    reportRatio(state, particles, PerUnit::Nanoseconds, "healShimmer", ours, "emitParticle", bare,
                12.0);
}

} // namespace

BENCHMARK(BM_HealShimmerVsBareEmits)->Unit(benchmark::kMicrosecond);

// ---- Combat ----
// One frame of the channelled lightning (five sweeps across the heading, the bolt, the spark
// and the chain arcs, inside the hero's whole update) against five bare sweepWorldAndObjects
// over the same rays (goal: at most 2 times, about 1.0 in a release build: the sweeps are most
// of the frame); one whirlwind frame that lists 60 objects around the hero and sweeps them
// against one bare queryObjectsInBox over the same box (goal: at most 32 times: on top of the
// query the frame makes 60 memberships and a world sweep and a hit for each of the fifteen
// objects its first frame strikes). Each also reports its share of the 16.7 ms frame.
namespace {

constexpr int kListed = 60;

// A flat world, a hero of record 0 with the lightning slot selected, and a creature ahead.
struct CombatRig {
    // After the heal rig, whose installation (pools, particles) it shares.
    CombatRig() {
        rig();
        testsupport::WorldBuilder b;
        b.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
        world.load(b);
        computeItemTypeValues();
        initFeatTable();
        PlayerRecord& r = playerRecords[0];
        std::memset(&r, 0, sizeof r);
        r.heroClass = r.progressionClass = 1;
        r.level = r.earnedLevel = 1;
        for (InventoryBag& bag : r.bags)
            for (ItemInstance& item : bag.items) item.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        r.groundTimer = 5;
        r.hitPoints = r.maxHitPoints = 100;
        learnFeat(Feat::Lightning, 0);
        raiseFeatLevel(0, Feat::Lightning, 2);
        for (int i = 0; i < kSpellSlots; ++i)
            if (r.spells[i].featBit == Feat::Lightning) r.selectedSpell = int8_t(i);
        const Vec3 at{480, 480, 0};
        hero = createPooledObject<Player>(&at, int16_t(0), 0);
        r.player = hero;
        const Vec3 ahead{600, 480, 0};
        target = createPooledObject<Creature>(&ahead, int16_t(0), nullptr, int16_t(30000), nullptr);
        // Objects that no blow or bolt may end.
        setResolveHitHook([](GameObject*, GameObject*, int, int, int, int, uint32_t, uint32_t) { return 1; });
    }
    ~CombatRig() {
        setResolveHitHook(nullptr);
        for (Creature* c : ring) delete c;
        delete target;
        playerRecords[0].player = nullptr;
        delete hero;
    }
    testsupport::CurrentWorld world;
    Player* hero = nullptr;
    Creature* target = nullptr;
    std::vector<Creature*> ring;
};

CombatRig& combatRig() {
    static CombatRig r;
    return r;
}

void BM_LightningFrameVsFiveSweeps(benchmark::State& state) {
    CombatRig& r = combatRig();
    PlayerRecord& rec = playerRecords[0];
    PadState& pad = padStates[0];
    pad = PadState{};
    pad.held = padActionMasks[0][ActMagic];
    double ours = 0, bare = 0, frames = 0;
    // Into the channel, past the blend-in.
    r.hero->heroState = HeroReady;
    r.hero->castCooldown = 0;
    for (int i = 0; i < 10; ++i) {
        rec.mana = 100;
        pad.pressed = i == 0 ? pad.held : 0;
        r.hero->update();
        ++gameTick;
    }
    const Vec3 from{r.hero->position.x, r.hero->position.y, r.hero->position.z + 36.0f};
    for (auto _ : state) {
        rec.mana = 100;
        pad.pressed = 0;
        ours += benchSeconds([&] { r.hero->update(); });
        ++gameTick;
        bare += benchSeconds([&] {
            for (int k = 0; k < 5; ++k) {
                const int16_t a = int16_t(r.hero->heading - 0x1000 + k * 0x800);
                Vec3 start = from, along{300.0f * cosAngle16(a), 300.0f * sinAngle16(a), 0};
                GameObject* hit = nullptr;
                benchmark::DoNotOptimize(
                    sweepWorldAndObjects(currentWorld, &start, &along, 480.0f, r.hero, &hit, 3));
            }
        });
        ++frames;
        if (r.hero->heroState != HeroCast) state.SkipWithError("the channel ended");
        if (frames == 1 && (gameTick & 0xFF) == 0) clearParticles();
    }
    clearParticles();
    state.counters["frame_share_percent"] = frames > 0 ? ours / frames / (1.0 / 60.0) * 100.0 : 0;
    reportRatio(state, frames, PerUnit::Microseconds, "lightningFrame", ours, "fiveSweeps", bare, 2.0);
}

void BM_WhirlwindFrameVsQuery(benchmark::State& state) {
    CombatRig& r = combatRig();
    if (r.ring.empty())
        for (int i = 0; i < kListed; ++i) {
            const int16_t a = int16_t(i * (65536 / kListed));
            const Vec3 at{480 + 30 * cosAngle16(a), 480 + 30 * sinAngle16(a), 0};
            r.ring.push_back(createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(30000), nullptr));
        }
    const Vec3 lo{480 - 48, 480 - 48, 0}, hi{480 + 48, 480 + 48, 72};
    double ours = 0, bare = 0, frames = 0;
    GameObject* found[256];
    for (auto _ : state) {
        r.hero->stateStartTick = gameTick - 1; // the frame that lists what is around
        ours += benchSeconds([&] { heroWhirlwindState(*r.hero); });
        bare += benchSeconds([&] { benchmark::DoNotOptimize(queryObjectsInBox(&lo, &hi, found, 256)); });
        ++frames;
    }
    state.counters["frame_share_percent"] = frames > 0 ? ours / frames / (1.0 / 60.0) * 100.0 : 0;
    reportRatio(state, frames, PerUnit::Microseconds, "whirlwindFrame", ours, "queryObjectsInBox", bare, 32.0);
}

} // namespace

BENCHMARK(BM_LightningFrameVsFiveSweeps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WhirlwindFrameVsQuery)->Unit(benchmark::kMicrosecond);
