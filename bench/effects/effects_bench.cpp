// The effect toolkit's recipes over the particle system: a blood burst, a stone dust burst, an
// explosion and the burning of a 256-point model, each timed per particle against the same
// number of bare emitParticle calls with fixed arguments in the same run. The ratio is what a
// recipe's own work (its random draws, sphere points, model points and arithmetic) costs on
// top of the particles it makes. Goals: at most 7 times the bare emission for the blood and dust
// bursts (measured 5.3-5.5 on a quiet machine: each particle draws its direction in the unit
// sphere by rejection, about six draws and a mispredicted branch, where a bare emit draws
// nothing), 6.5 for the explosion (5.2) and 9 for the burning (7.6, a point placed per flame).
// The bare emission got about 1.4 times faster (a record stored four lanes at a time) with
// the recipes' own work unchanged, which raised every ratio here by as much.
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/model_emitters.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {


// An installation whose "fx.lmp" holds the effects' cues (the blood burst looks its cue up),
// the particle store, and the object pools.
struct EffectRig {
    EffectRig() : install("krux_effects_bench") {
        testsupport::VifBuilder b;
        b.cubePart(-8, 8);
        for (int i = 0; i < 256; ++i)
            b.point({{int16_t((i % 16) * 32 - 256), int16_t((i / 16) * 32 - 256), int16_t(i * 4)},
                     0,
                     int16_t(8 + i % 5)});
        model = b.build();
        fixUpModel(model.data(), int32_t(model.size()));
    }
    ~EffectRig() {
        releaseModel(model.data(), int32_t(model.size()));
    }
    // First member: started before the model is fixed up, torn down after it is released.
    benchsupport::FxInstall install;
    std::vector<uint8_t> model;
};

EffectRig& rig() {
    static EffectRig r;
    return r;
}

EmitterDef bareLook;

// Times `calls` calls of the recipe, then as many bare emissions as it made particles, each
// from an empty store; reports both per particle and their ratio.
void recipeVsBareEmits(benchmark::State& state, const char* name, int calls, double goal,
                       const std::function<void()>& recipe, const EmitterDef& look) {
    rig();
    initEmitterDef(&bareLook, 255, 200, 100, 255, 0, 0, 0, 0, 8, 2, -5, 1, 1, 2, nullptr);
    gameSeed = 4242;
    double ours = 0, bare = 0, particles = 0;
    for (auto _ : state) {
        clearParticles();
        ours += benchSeconds([&] {
            for (int i = 0; i < calls; ++i)
                recipe();
        });
        const int made = look.liveCount;
        particles += made;
        clearParticles();
        bare += benchSeconds([&] {
            for (int i = 0; i < made; ++i)
                emitParticle(&bareLook, Vec3{10, 20, 30}, Vec3{1, 2, 3}, 0.0f);
        });
        if (bareLook.liveCount != made) state.SkipWithError("bare particles were dropped");
    }
    clearParticles();
    reportRatio(state, particles, PerUnit::Nanoseconds, name, ours, "emitParticle", bare, goal);
}

const Vec3 kPoint{100, 200, 300};

void BM_BloodVsBareEmits(benchmark::State& state) {
    recipeVsBareEmits(
        state, "blood", 100, 7.0, [] { spawnEffect(EffectBlood, &kPoint); },
        spawnerLook(SpawnerLook::Blood));
}
BENCHMARK(BM_BloodVsBareEmits)->Unit(benchmark::kMillisecond);

void BM_StoneDustVsBareEmits(benchmark::State& state) {
    recipeVsBareEmits(
        state, "stoneDust", 100, 7.0, [] { spawnEffect(EffectStoneDust, &kPoint); },
        spawnerLook(SpawnerLook::StoneDust));
}
BENCHMARK(BM_StoneDustVsBareEmits)->Unit(benchmark::kMillisecond);

// Two looks (44 sparks and 640 debris particles): the bare side emits all 684, aged as the
// recipe's are.
void BM_ExplosionVsBareEmits(benchmark::State& state) {
    rig();
    initEmitterDef(&bareLook, 255, 200, 100, 255, 0, 0, 0, 0, 8, 2, -5, 1, 1, 2, nullptr);
    double ours = 0, bare = 0, particles = 0;
    for (auto _ : state) {
        clearParticles();
        ours += benchSeconds([&] {
            for (int i = 0; i < 40; ++i)
                spawnExplosionBurst(&kPoint);
        });
        const int made = explosionFireballEmitter.liveCount + explosionFlashEmitter.liveCount;
        particles += made;
        clearParticles();
        bare += benchSeconds([&] {
            for (int i = 0; i < made; ++i)
                emitParticle(&bareLook, Vec3{10, 20, 30}, Vec3{1, 2, 3}, 0.1f);
        });
    }
    clearParticles();
    reportRatio(state, particles, PerUnit::Nanoseconds, "explosion", ours, "emitParticle", bare,
                6.5);
}
BENCHMARK(BM_ExplosionVsBareEmits)->Unit(benchmark::kMillisecond);

void BM_BurningModelVsBareEmits(benchmark::State& state) {
    ModelEmitterScratch scratch{};
    // 26 calls of 113 flames stay under the 3000 live flames that halve the budget.
    recipeVsBareEmits(
        state, "burning", 26, 9.0,
        [&] {
            emitBurningFromModel(rig().model.data(), nullptr, kPoint, 0x1234, &scratch, 1.0f, 1.0f,
                                 4.0f);
        },
        burningBodyEmitter);
}
BENCHMARK(BM_BurningModelVsBareEmits)->Unit(benchmark::kMillisecond);

} // namespace
