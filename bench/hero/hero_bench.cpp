// The hero's heal shimmer on a body of 2,000 points, timed per particle against as many bare
// emitParticle calls with fixed arguments in the same run: what placing the points, the
// jitter, the sphere offsets and the draws cost on top of the particles. Goal: at most 8
// times the bare emission. Also the share of the 16.7 ms frame one shimmer takes.
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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
                8.0);
}

} // namespace

BENCHMARK(BM_HealShimmerVsBareEmits)->Unit(benchmark::kMicrosecond);
