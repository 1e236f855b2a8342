// One camera frame with two heroes in a world with walls, against the one world sweep its
// occlusion sample makes (camera_vs_sweep: the follow controller, tilt and view matrices on top
// of that sweep); and one automap frame over a 1024 x 1024 map image, against a plain loop
// that turns, scales and writes the same strip corners (automap_vs_cornerLoop: the layout,
// explored map, fades and lookups on top of the corners). Each also prints microseconds per
// frame and the share of the 16.7 ms frame. No device is made, so the automap's command writes
// are skipped on both sides. Goals: the camera frame at most 6 sweeps (measured 3.5: the
// controller's own world queries and the matrices), the automap at most 3.5 corner loops
// (measured 1.8).
#include "automap/automap.h"
#include "bench/support/bench_timing.h"
#include "camera/camera.h"
#include "engine/math/vector.h"
#include "player/player.h"
#include "player/player_record.h"
#include "world/world_sweeps.h"
#include "tests/support/byte_writer.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

void report(benchmark::State& state, double seconds) {
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["budget_share"] = perFrame / kFrameBudgetSeconds;
}

struct Heroes {
    Player heroes[2];
    Heroes() {
        playerCount = 2;
        heroes[0].position = Vec3{0, 0, 0};
        heroes[1].position = Vec3{220, 140, 0};
        playerRecords[0].player = &heroes[0];
        playerRecords[1].player = &heroes[1];
    }
    ~Heroes() {
        playerRecords[0].player = playerRecords[1].player = nullptr;
        playerCount = 1;
    }
};

// A fixed-up world block, current while it lives.
struct CurrentWorld {
    std::vector<uint8_t> bytes;
    explicit CurrentWorld(std::vector<uint8_t> built) : bytes(std::move(built)) {
        fixUpWorld(bytes.data(), int32_t(bytes.size()));
        currentWorld = bytes.data();
    }
    ~CurrentWorld() {
        releaseWorld(bytes.data());
        currentWorld = nullptr;
    }
};

void BM_CameraFrameTwoHeroes(benchmark::State& state) {
    CurrentWorld world(testsupport::sampleWorldBuilder().build().bytes);
    Heroes h;
    h.heroes[0].position = Vec3{40, 40, 0};
    h.heroes[1].position = Vec3{220, 140, 0};
    resetCamera();
    double seconds = 0, sweepSeconds = 0;
    int frame = 0;
    float hits = 0;
    for (auto _ : state) {
        // The second hero walks to and fro so the framing keeps working.
        h.heroes[1].position.x = 220.0f + float(frame % 64);
        ++frame;
        seconds += benchSeconds([] { updateCameraAndDeath(false); });
        benchmark::DoNotOptimize(cameraPosition);
        // The occlusion sample's sweep alone: from a point 70 units beside the hero toward the eye.
        const float turn = float(frame % 16) * 0.3927f;
        Vec3 from{h.heroes[0].position.x + 70.0f * std::cos(turn),
                  h.heroes[0].position.y + 70.0f * std::sin(turn), h.heroes[0].position.z + 36.0f};
        Vec3 direction = vecSub(cameraPosition, from);
        vecNormalize(direction);
        sweepSeconds += benchSeconds([&] { hits += sweepWorld(currentWorld, &from, &direction, 240.0f, 0); });
    }
    benchmark::DoNotOptimize(hits);
    report(state, seconds);
    reportRatio(state, double(state.iterations()), PerUnit::Nanoseconds, "camera", seconds, "sweep",
                sweepSeconds, 6.0);
}
BENCHMARK(BM_CameraFrameTwoHeroes);

// The automap image's strip corners around the followed point (every 32 map pixels over the
// reach of the layout, two per row), each turned and scaled onto the screen and written as the
// three vertex records a corner has (colour, texture coordinates, position): the image draw's
// vertex work with nothing of its own.
void cornerLoop(const Vec3& followed, std::vector<float>& out) {
    constexpr float kPixelsPerUnit = 0.12f, kSide = 1024.0f;
    const AutomapLayout& l = automapLayout;
    const float pointX = kSide * 0.5f + (followed.x - mapCentre.x) * kPixelsPerUnit;
    const float pointY = kSide * 0.5f + (mapCentre.y - followed.y) * kPixelsPerUnit;
    const float reach = l.halfWidth * 1.333f / l.scale;
    const int x0 = int(std::max(0.0f, pointX - reach)), x1 = int(std::min(kSide, pointX + reach));
    const int y0 = int(std::max(0.0f, pointY - reach)), y1 = int(std::min(kSide, pointY + reach));
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    out.clear();
    const auto corner = [&](int px, int py) {
        const float dx = float(px) - pointX, dy = float(py) - pointY;
        const float x = (dx * c - dy * s) * l.scale + 320.0f + l.centreX;
        const float y = (dx * s + dy * c) * l.scale + 220.0f + l.centreY;
        out.insert(out.end(), {0.4f, 0.4f, 0.4f, 1.0f, float(px) / kSide, float(py) / kSide, 0.0f, 1.0f,
                               x + l.screenX - 320.0f, y - 240.0f, 400.0f, 1.0f});
    };
    for (int left = x0 - x0 % 32; left < x1; left += 32) {
        const int a = std::max(left, x0), b = std::min(left + 32, x1);
        for (int top = y0 - y0 % 32;; top += 32) {
            const int row = std::clamp(top, y0, y1);
            corner(a, row);
            corner(b, row);
            if (row >= y1) break;
        }
    }
}

void BM_AutomapFrame1024(benchmark::State& state) {
    Heroes h;
    testsupport::ByteWriter image;
    image.i16(1024).i16(1024).u16(0xC020).i16(0).i32(0).i32(0).i32(0).i32(0).zeros(32);
    testsupport::WorldBuilder builder;
    builder.addTile(testsupport::flatTile(-512, -512, 512, 512, 0));
    builder.automap(image.take(), true);
    std::vector<uint8_t> bytes = builder.build().bytes;
    fixUpWorld(bytes.data(), int32_t(bytes.size()));
    currentWorld = bytes.data();
    automapMode = 0;
    initAutomap(0);
    double seconds = 0, loopSeconds = 0;
    std::vector<float> vertices;
    for (auto _ : state) {
        seconds += benchSeconds([] { drawAutomap(); });
        benchmark::DoNotOptimize(exploredMap);
        loopSeconds += benchSeconds([&] { cornerLoop(h.heroes[0].position, vertices); });
        benchmark::DoNotOptimize(vertices.data());
    }
    report(state, seconds);
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "automap", seconds,
                "cornerLoop", loopSeconds, 3.5);
    releaseWorld(bytes.data());
    currentWorld = nullptr;
}
BENCHMARK(BM_AutomapFrame1024);

} // namespace
