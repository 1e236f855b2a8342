// One pose per iteration: advanceAnimations and evaluateSkeleton of a 64-bone stack with two
// blended channels (both decoded), against a plain loop that builds 64 Matrix43 from
// quaternions and chains them (the least any pose evaluation must do). Counters: microseconds
// per pose for both, pose_vs_plainChain (ours over the plain loop's time), and the share of
// the 16.7 ms frame that 84 poses (a full pose pool) take.
#include "bench/support/bench_timing.h"
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "engine/math/matrix.h"
#include "play/play_state.h"
#include "tests/support/anm_cue_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;
// A pose may cost at most this many plain chains: the two channels decoded and blended per
// bone around the same matrix work.
constexpr double kGoal = 4.0;
constexpr int kBones = 64;

// 64 bones in a tree of depth up to 8, each turning and moving with slope changes every 40
// frames over a looping 600-frame clip.
std::vector<uint8_t> walkClip(int seed) {
    testsupport::AnmCueDesc desc;
    desc.length = 600;
    desc.bones.resize(kBones);
    for (int b = 0; b < kBones; ++b) {
        testsupport::AnmBoneDesc& bone = desc.bones[size_t(b)];
        bone.depth = int8_t(b == 0 ? 0 : 1 + (b - 1) % 8);
        bone.position = {int16_t(b * 3), int16_t(64 + seed), 0};
        bone.rest = {0, 0, int16_t(b)};
        for (int t = 0; t < 600; t += 40) {
            const int16_t s = int16_t(((b * 7 + t + seed) % 61) - 30);
            bone.rotationSlopes.push_back({t, {int16_t(s / 3), s, int16_t(-s), int16_t(s / 2)}});
            bone.positionSlopes.push_back({t + 20, {s, int16_t(-s), 0, 0}});
        }
    }
    std::vector<uint8_t> clip = testsupport::buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    return clip;
}

Matrix43 fromQuat(float x, float y, float z, float w, const float t[3]) {
    Matrix43 m;
    m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y + w * z), m.m[0][2] = 2 * (x * z - w * y);
    m.m[1][0] = 2 * (x * y - w * z), m.m[1][1] = 1 - 2 * (x * x + z * z), m.m[1][2] = 2 * (y * z + w * x);
    m.m[2][0] = 2 * (x * z + w * y), m.m[2][1] = 2 * (y * z - w * x), m.m[2][2] = 1 - 2 * (x * x + y * y);
    m.m[3][0] = t[0], m.m[3][1] = t[1], m.m[3][2] = t[2];
    return m;
}

void BM_Pose64BonesTwoChannelsVsPlainChain(benchmark::State& state) {
    initAnimationPools();
    const std::vector<uint8_t> a = walkClip(0), b = walkClip(9);
    AnimChannelStack stack(8);
    pushAnimationInstant(stack, a.data(), kAnimLoop);
    pushAnimationBlendIn(stack, b.data(), 0.5f, kAnimLoop);
    for (int i = 0; i < 15; ++i) advanceAnimations(stack, 1.0f, Vec3{0, 0, 0}); // half blended

    // The plain loop's input: unit quaternions and translations per bone, varied per pass.
    float quats[kBones][4], moves[kBones][3];
    for (int i = 0; i < kBones; ++i) {
        const float angle = 0.01f * float(i);
        quats[i][0] = std::sin(angle), quats[i][1] = 0, quats[i][2] = 0, quats[i][3] = std::cos(angle);
        moves[i][0] = float(i), moves[i][1] = 1, moves[i][2] = 0;
    }
    Matrix43 chain[kBones + 1];
    chain[0] = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

    double ours = 0, plain = 0;
    int32_t frame = 1000;
    for (auto _ : state) {
        frameCounter = (frame += 3); // every pool buffer free again
        ours += benchSeconds([&] {
            advanceAnimations(stack, 1.0f, Vec3{0, 0, 0});
            evaluateSkeleton(stack);
        });
        benchmark::DoNotOptimize(stack.pose);
        quats[0][3] = 1.0f - 1e-7f * float(frame & 7);
        plain += benchSeconds([&] {
            for (int i = 0; i < kBones; ++i) {
                const float* q = quats[i];
                const Matrix43 local = fromQuat(q[0], q[1], q[2], q[3], moves[i]);
                mulMatrix43(chain[i + 1], local, chain[i]);
            }
        });
        benchmark::DoNotOptimize(chain);
    }
    if (!stack.pose) state.SkipWithError("no pose was evaluated");
    const double n = double(state.iterations());
    reportRatio(state, n, PerUnit::Microseconds, "pose", ours, "plainChain", plain, kGoal);
    state.counters["pool_of_84_frame_share"] = 84.0 * (ours / n) / kFrameBudgetSeconds;
    frameCounter = 0;
}
BENCHMARK(BM_Pose64BonesTwoChannelsVsPlainChain);

} // namespace
