// The logic pass of 200 monsters of the pattern's classes (BugBear, Gnoll, Umberhulk in turn)
// and two heroes walking a circle among them over a builder level, 600 frames a run: prints
// the mean, p99 and max time of a frame, its share of the 16.7 ms frame, max/mean, and
// pass_vs_sweeps, the mean frame over the time of 200 sweepWorld calls in the same run.
// Goal: a frame of 200 monsters costs at most as much as 200 x 12 world sweeps.
#include "bench/support/object_level.h"
#include "camera/camera.h"
#include "creatures/creature.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/world_sweeps.h"
#include "tests/support/world_builder.h"
#include "world/path_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMonsters = 200;
constexpr int kFrames = 600;
constexpr double kGoal = 12.0;

struct Scene {
    Scene() {
        WorldBuilder b;
        RollingGround ground;
        ground.wallEvery = 5;
        addRollingGround(b, ground);
        world = benchsupport::startObjectLevel(b);
        resetPathSearches();
        playerCount = 2;
        for (int i = 0; i < 2; ++i) {
            const Vec3 at{900.0f + 80.0f * i, 900, 0};
            heroes[i] = createPooledObject<Player>(&at, int16_t(0), i);
            playerRecords[i].player = heroes[i];
            playerRecords[i].hitPoints = 30000;
            playerRecords[i].level = 1;
        }
        viewFocusPoint = Vec3{900, 900, 0};
        const char* classes[3] = {"BugBear", "Gnoll", "Umberhulk"};
        for (int i = 0; i < kMonsters; ++i) {
            const Vec3 at{float(60 + (i % 20) * 90), float(60 + (i / 20) * 180), 0};
            createObjectByClass(classes[i % 3], at, int16_t(i * 997), nullptr);
        }
    }
    std::vector<uint8_t> world;
    Player* heroes[2] = {};
};

Scene& scene() {
    static Scene s;
    return s;
}

double seconds(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ClassPatternLogicPass(benchmark::State& state) {
    Scene& s = scene();
    std::vector<double> frames;
    double sweeps = 0, sweepRuns = 0;
    float sink = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            // The heroes walk a circle through the crowd and never fall.
            for (int i = 0; i < 2; ++i) {
                const float a = float(gameTick) * 0.01f + 3.14159f * float(i);
                s.heroes[i]->position = Vec3{900 + 500 * std::cos(a), 900 + 500 * std::sin(a), 0};
                relinkInGrid(s.heroes[i]);
                playerRecords[i].hitPoints = 30000;
            }
            frames.push_back(seconds([&] {
                runObjects();
                runPathSearches();
            }));
            ++gameTick;
        }
        sweeps += seconds([&] {
            for (int i = 0; i < kMonsters; ++i) {
                Vec3 p{float(30 + (i * 37) % 1800), float(30 + (i * 53) % 1800), 30};
                Vec3 d{120, 80, 0};
                sink += sweepWorld(currentWorld, &p, &d, 1.0f, 3);
            }
        });
        sweepRuns += 1;
    }
    benchmark::DoNotOptimize(sink);
    std::sort(frames.begin(), frames.end());
    double total = 0;
    for (double f : frames) total += f;
    const double mean = frames.empty() ? 0 : total / double(frames.size());
    const double p99 = frames.empty() ? 0 : frames[size_t(double(frames.size() - 1) * 0.99)];
    const double worst = frames.empty() ? 0 : frames.back();
    state.counters["frame_mean_us"] = mean * 1e6;
    state.counters["frame_p99_us"] = p99 * 1e6;
    state.counters["frame_max_us"] = worst * 1e6;
    state.counters["frame_share"] = mean * 60.0;
    state.counters["max_vs_mean"] = mean > 0 ? worst / mean : 0;
    reportRatio(state, double(frames.size()), PerUnit::Microseconds,
                              "pass", total, "sweeps", sweeps / sweepRuns * double(frames.size()), kGoal);
}
BENCHMARK(BM_ClassPatternLogicPass)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
