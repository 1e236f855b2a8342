// World queries on a builder level: per call, and as the share of a 16.7 ms frame when 300
// movers make three queries each ("frame_share"); the path searches of a full ring on a
// 64 x 64 maze as a share of the frame; and a plain loop reading as many height samples as
// one floor query reads, for reference, and the floor query against that loop in one run
// (goal: at most 5 times, about 2.3 in a release build; the query finds its tile and cells
// around the same reads).
#include "bench/support/bench_timing.h"
#include "objects/game_object.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "world/world_sweeps.h"
#include "tests/support/world_builder.h"
#include "world/collision_queries.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kCallsPerFrame = 300 * 3;

uint32_t seed = 4711;
float nextUnit() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 16) / 65536.0f;
}

// 16 x 16 tiles of 160 units with rolling ground and a wall line in every fourth tile, and a
// 64 x 64 maze of 24-unit cells.
struct Level {
    Level() {
        WorldBuilder b;
        addRollingGround(b, {.tiles = 16, .columnStep = 7, .rowStep = 3, .tileStep = 5, .period = 20, .wallEvery = 4});
        std::vector<std::string> maze(64, std::string(64, '.'));
        for (int r = 2; r < 62; r += 4)
            for (int c = 0; c < 64; ++c)
                if ((c + r) % 16 != 0) maze[r][c] = '#';
        b.navigation(0, 0, maze);
        bytes = b.build().bytes;
        fixUpWorld(bytes.data(), int32_t(bytes.size()));
        currentWorld = bytes.data();
        for (int i = 0; i < 1024; ++i)
            points.push_back(Vec3{nextUnit() * 2500 + 30, nextUnit() * 2500 + 30, nextUnit() * 30});
        initObjectPools();
        initLinkPool();
        initObjectManager();
    }
    std::vector<uint8_t> bytes;
    std::vector<Vec3> points;
};

Level& level() {
    static Level l;
    return l;
}

void frameShare(benchmark::State& state, double callsPerFrame) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrame / callsPerFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FindFloorBelow(benchmark::State& state) {
    Level& l = level();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(findFloorBelow(&l.points[i++ & 1023], 24));
    frameShare(state, kCallsPerFrame);
}
BENCHMARK(BM_FindFloorBelow);

void BM_SweepAgainstWalls(benchmark::State& state) {
    Level& l = level();
    size_t i = 0;
    Vec3 normal;
    for (auto _ : state) {
        const Vec3& p = l.points[i++ & 1023];
        benchmark::DoNotOptimize(sweepAgainstWalls(&p, Vec3{6, 3, 0}, 24, 1, &normal));
    }
    frameShare(state, kCallsPerFrame);
}
BENCHMARK(BM_SweepAgainstWalls);

void BM_SweepWorld(benchmark::State& state) {
    Level& l = level();
    size_t i = 0;
    for (auto _ : state) {
        Vec3 p = l.points[i++ & 1023], d{1, 0.5f, -0.02f};
        p.z += 40;
        benchmark::DoNotOptimize(sweepWorld(currentWorld, &p, &d, 600, 3));
    }
    frameShare(state, kCallsPerFrame);
}
BENCHMARK(BM_SweepWorld);

class Requester : public GameObject {
public:
    explicit Requester(const Vec3& p) : GameObject(&p, nullptr, nullptr) {}
    void pathResult(int ok) override { found += ok; }
    int found = 0;
    int16_t waypoints[32];
};

void BM_RunPathSearches127(benchmark::State& state) {
    Level& l = level();
    std::vector<Requester*> askers;
    for (int i = 0; i < 127; ++i) {
        const Vec3 p{(nextUnit() * 60 + 2) * 24, (nextUnit() * 60 + 2) * 24, 0};
        askers.push_back(createPooledObject<Requester>(p));
    }
    for (auto _ : state) {
        for (Requester* r : askers)
            queuePathRequest(r, r->position, Vec3{r->position.x + 300, r->position.y + 200, 0}, 30, r->waypoints, 16, 0);
        runPathSearches();
    }
    state.counters["frame_share"] =
        benchmark::Counter(kFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (Requester* r : askers) delete r;
    (void)l;
}
BENCHMARK(BM_RunPathSearches127);

// The samples one findFloorBelow reads inside a tile at radius 24: 14 x 14.
int sampleLoop(const uint8_t* samples, int offset) {
    int best = -1000000;
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 14; ++c) {
            const int h = world::i16(samples + ((r + offset) * 40 + c + offset) * 2) >> 4;
            if (h > best) best = h;
        }
    return best;
}

const uint8_t* referenceSamples(Level& l) {
    return world::heightFieldOf(world::tileAt(l.bytes.data(), 17)) + HeightField::Samples;
}

void BM_ReferenceSampleLoop(benchmark::State& state) {
    const uint8_t* samples = referenceSamples(level());
    int offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampleLoop(samples, offset));
        offset = (offset + 1) % 20;
    }
    frameShare(state, kCallsPerFrame);
}
BENCHMARK(BM_ReferenceSampleLoop);

void BM_FindFloorBelowVsSampleLoop(benchmark::State& state) {
    Level& l = level();
    const uint8_t* samples = referenceSamples(l);
    constexpr int kCalls = 256;
    double query = 0, loop = 0;
    size_t i = 0;
    for (auto _ : state) {
        query += benchSeconds([&] {
            for (int k = 0; k < kCalls; ++k)
                benchmark::DoNotOptimize(findFloorBelow(&l.points[i++ & 1023], 24));
        });
        loop += benchSeconds([&] {
            for (int k = 0; k < kCalls; ++k) benchmark::DoNotOptimize(sampleLoop(samples, k % 20));
        });
    }
    reportRatio(state, double(state.iterations()) * kCalls, PerUnit::Nanoseconds, "findFloorBelow",
                query, "sampleLoop", loop, 5.0);
}
BENCHMARK(BM_FindFloorBelowVsSampleLoop);

} // namespace
