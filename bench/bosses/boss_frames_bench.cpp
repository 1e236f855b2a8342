// The two heaviest boss frames against as many bare emitParticle calls in the same run:
// Eldrith's dissolve frame (165 mist particles, up to 250 sparks from up to 3,001 point tries
// over her 256-point posed model) and Lroderora's frame at 8.2 s of her self-destruction
// (12,000 burst particles and her teleport motes). Prints the time of a frame, its share of
// the 16.7 ms frame, the particles it made, and frame_vs_emits: the frame over the time of the
// same number of bare emitParticle calls. Goals: the dissolve frame at most 15 times its emits
// (beside its ~415 emits it makes 3,001 point draws and poses each of the 256 points once:
// about 12 on a quiet machine since the bare emission got about 1.4 times faster; posing a
// point at every try measured ~15 against the slower emission, ~21 against this one), the
// 8.2 s frame at most 5.5 times its emits (each burst particle also draws its point in the unit
// sphere by rejection; measured 3.6-4.9 on a shared machine).
//
// Her model here makes the dissolve's worst frame: 21 of its 256 points lie in the sparks' band
// (one spark each), so the tries run to about 3,001 for about 250 sparks.
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "creatures/creature_pattern.h"
#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "render/emitter_defs.h"
#include "render/vif_model.h"
#include "tests/support/creature_lump_builder.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace testsupport;

namespace {

struct Scene {
    Scene() : install("krux_bench_bosses") {
        installModelHooks();
        CreatureLumpDesc eldrith = eldrithLumpDesc();
        for (size_t i = 0; i < eldrith.points.size(); ++i) {
            VifPoint& p = eldrith.points[i];
            // Heights in sixteenths: 22 .. 33 units for the band's points, 100 for the rest.
            p.position[2] = int16_t(16 * (i < 21 ? 22 + int(i % 12) : 100));
            p.size = 16;  // (16 x 256)^2 / 2.8315e7 rounds up to one spark
        }
        write("eldrith.lmp", creatureLump(Eldrith::classAssets(), eldrith));
        write("mtlcrate.lmp", mtlcrateLump());
        write("lilvarra.lmp", creatureLump(Lroderora::classAssets(), lilvarraLumpDesc()));
        write("skeleton.lmp", LumpBuilder{});
    }
    void write(const char* name, const LumpBuilder& lump) {
        const std::vector<uint8_t> bytes = lump.build();
        std::ofstream(install.root / "res" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    benchsupport::FxInstall install;
};

Scene& scene() {
    static Scene s;
    return s;
}

// The same number of bare emits, from the same emitter.
double bareEmits(EmitterDef* def, int n) {
    return benchSeconds([&] {
        for (int i = 0; i < n; ++i) emitParticle(def, Vec3{0, 0, 40}, Vec3{1, 0, 0}, 0.0f);
    });
}

void BM_EldrithDissolveFrame(benchmark::State& state) {
    scene();
    const Vec3 at{0, 0, 0};
    Eldrith* e = createPooledObject<Eldrith>(&at, int16_t(0), nullptr);
    cutScenePlaying = 1;
    e->trigger(1);
    double frames = 0, frameSeconds = 0, emitSeconds = 0, mist = 0, sparks = 0;
    for (auto _ : state) {
        clearParticles();
        e->riseHeight = 0.0f;  // the full 165 mist particles and the sparks' band on her body
        const int mist0 = eldrithMistEmitter.liveCount, sparks0 = eldrithMistShortEmitter.liveCount;
        frameSeconds += benchSeconds([&] { e->update(); });
        mist += eldrithMistEmitter.liveCount - mist0;
        sparks += eldrithMistShortEmitter.liveCount - sparks0;
        const int made = eldrithMistEmitter.liveCount - mist0 + eldrithMistShortEmitter.liveCount - sparks0;
        clearParticles();
        emitSeconds += bareEmits(&eldrithMistEmitter, made);
        ++frames;
    }
    cutScenePlaying = 0;
    delete e;
    state.counters["frame_share_of_16_7ms"] = frames > 0 ? frameSeconds / frames / (1.0 / 60.0) : 0;
    state.counters["mist_per_frame"] = frames > 0 ? mist / frames : 0;
    state.counters["sparks_per_frame"] = frames > 0 ? sparks / frames : 0;
    reportRatio(state, frames, PerUnit::Microseconds, "frame", frameSeconds, "emits", emitSeconds,
                15.0);
}
BENCHMARK(BM_EldrithDissolveFrame)->Unit(benchmark::kMicrosecond);

void BM_LroderoraBurstFrame(benchmark::State& state) {
    scene();
    double frames = 0, frameSeconds = 0, emitSeconds = 0, particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearParticles();
        const Vec3 at{0, 0, 0};
        Lroderora* l = createPooledObject<Lroderora>(&at, int16_t(0), nullptr);
        l->hitPoints = 0;
        l->setState(AiDying);
        // At the 8.2 s marker of "suicide.anm": the next step passes it.
        l->anim.channels[l->anim.count - 1].time = 8.2f * 60.0f;
        state.ResumeTiming();
        const int before = lroderoraMagicEmitter.liveCount + lroderoraTeleportEmitter.liveCount;
        frameSeconds += benchSeconds([&] { l->update(); });
        const int made = lroderoraMagicEmitter.liveCount + lroderoraTeleportEmitter.liveCount - before;
        particles += made;
        state.PauseTiming();
        clearParticles();
        state.ResumeTiming();
        emitSeconds += bareEmits(&lroderoraMagicEmitter, made);
        state.PauseTiming();
        destroyAllObjects();
        state.ResumeTiming();
        ++frames;
    }
    state.counters["frame_share_of_16_7ms"] = frames > 0 ? frameSeconds / frames / (1.0 / 60.0) : 0;
    state.counters["particles_per_frame"] = frames > 0 ? particles / frames : 0;
    reportRatio(state, frames, PerUnit::Microseconds, "frame", frameSeconds, "emits", emitSeconds, 5.5);
}
BENCHMARK(BM_LroderoraBurstFrame)->Unit(benchmark::kMicrosecond);

} // namespace
