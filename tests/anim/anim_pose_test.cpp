// Poses from channel stacks: the bone chain with rest offsets, blending (shortest arc, smooth
// weight curves), the pool's reuse rules, the caches a removal or a cover lets go, and no pool
// record left pointing into a stack that is gone.
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "world/world_anim_slots.h"
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "tests/support/anm_cue_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using testsupport::AnmBoneDesc;
using testsupport::AnmCueDesc;
using testsupport::buildAnmCue;

namespace {

const Vec3 kHere{0, 0, 0};

std::vector<uint8_t> clipOf(std::vector<AnmBoneDesc> bones, int32_t length = 60) {
    AnmCueDesc desc;
    desc.length = length;
    desc.bones = std::move(bones);
    std::vector<uint8_t> clip = buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    return clip;
}

// A still bone at a position (1/64 units) with a rotation (w, x, y, z in 1/4096).
AnmBoneDesc still(std::array<int16_t, 3> position, std::array<int16_t, 4> rotation = {4096, 0, 0, 0}) {
    AnmBoneDesc b;
    b.position = position;
    b.rotation = rotation;
    return b;
}

void expectMatrix(const Matrix43& m, const float want[4][3], const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], want[r][c], 2e-5) << what << " " << r << c;
}

class AnimPose : public ::testing::Test {
protected:
    void SetUp() override {
        initAnimationPools();
        frameCounter = 100;
    }
    void TearDown() override { frameCounter = 0; }
};

} // namespace

TEST_F(AnimPose, TwoBoneChainWithRestOffsets) {
    // Bone 0: at (1, 0, 0) turned 90 degrees about z, rest offset (0, 0, 1). Bone 1, its child:
    // at (0, 2, 0) unturned, rest offset (1, 0, 0).
    AnmBoneDesc root = still({64, 0, 0}, {2896, 0, 0, 2896});
    root.rest = {0, 0, 64};
    AnmBoneDesc child = still({0, 128, 0});
    child.rest = {64, 0, 0};
    child.depth = 1;
    const auto clip = clipOf({root, child});
    AnimChannelStack s(8);
    pushAnimationInstant(s, clip.data(), 0);
    const PoseBuffer* pose = getObjectPose(&s);
    ASSERT_NE(pose, &identityPose);
    EXPECT_EQ(pose->boneCount, 2);
    // Rows of the turn: x goes to y, y to -x. Root translation (1, 0, 0) plus its rest offset
    // turned: (0, 0, 1). The child sits at (0, 2, 0) turned, (-2, 0, 0), plus the root's
    // (1, 0, 0); its rest offset (1, 0, 0) turned adds (0, 1, 0).
    const float bone0[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const float bone1[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {-1, 1, 0}};
    expectMatrix(pose->bones[0], bone0, "root");
    expectMatrix(pose->bones[1], bone1, "child");
}

TEST_F(AnimPose, BlendingTakesTheShortestArc) {
    // The same 90-degree turn about z stored as -q on the top clip: half of each must give 45
    // degrees, not the long way round.
    const auto unturned = clipOf({still({0, 0, 0})});
    const auto turned = clipOf({still({0, 0, 0}, {-2896, 0, 0, -2896})});
    AnimChannelStack s(8);
    pushAnimationInstant(s, unturned.data(), 0);
    pushAnimationInstant(s, turned.data(), 0);
    s.channels[1].inWeight = 0.5f;
    const PoseBuffer* pose = getObjectPose(&s);
    // Half of (0, 0, 0, 1) negated and half of the stored (0, 0, -k, -k), k = 2896 / 4096:
    // (0, 0, -k / 2, -1 / 2 - k / 2) scaled to unit length, close to 45 degrees about z.
    const double k = 2896.0 / 4096.0, z0 = -k / 2, w0 = -0.5 - k / 2, n = std::sqrt(z0 * z0 + w0 * w0);
    const float z = float(z0 / n), w = float(w0 / n);
    const float half[4][3] = {{1 - 2 * z * z, 2 * w * z, 0}, {-2 * w * z, 1 - 2 * z * z, 0}, {0, 0, 1}, {0, 0, 0}};
    expectMatrix(pose->bones[0], half, "about 45 degrees");
    EXPECT_NEAR(pose->bones[0].m[0][0], std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(pose->bones[0].m[0][1], std::sqrt(0.5f), 1e-4);
}

TEST_F(AnimPose, WeightCurvesOfTheSmoothFlag) {
    // The top clip stands at x = 1, the lower one at x = 0: the pose's x is the top's share.
    const auto lower = clipOf({still({0, 0, 0})});
    const auto upper = clipOf({still({64, 0, 0})});
    struct Case {
        float top;
        uint16_t topFlags;
        float below;
        uint16_t belowFlags;
        float x;
    } cases[] = {
        {0.6f, 0, 0.5f, 0, 0.8f},                       // share of the lower: 0.5 x 0.4
        {0.6f, kAnimSmooth, 0.5f, 0, 0.68f},            // w^2 = 0.36: 0.5 x 0.64
        {0.6f, 0, 0.25f, kAnimSmooth, 0.9375f},         // 3h^2 - 2h^3 = 0.15625: x 0.4
        {0.6f, kAnimSmooth, 0.25f, kAnimSmooth, 0.9f},  // 0.15625 x 0.64
        {1.0f, 0, 1.0f, 0, 1.0f},                       // nothing left for the lower
        {0.6f, 0, 0.002f, 0, 1.0f},                     // 0.0008 of a share: skipped
    };
    for (const Case& c : cases) {
        AnimChannelStack s(8);
        pushAnimationInstant(s, lower.data(), c.belowFlags);
        pushAnimationInstant(s, upper.data(), c.topFlags);
        s.channels[0].inWeight = c.below;
        s.channels[1].inWeight = c.top;
        const PoseBuffer* pose = getObjectPose(&s);
        EXPECT_NEAR(pose->bones[0].m[3][0], c.x, 1e-6) << c.top << " " << c.below;
        if (c.x == 1.0f) {
            EXPECT_EQ(s.channels[0].cache, nullptr) << "not decoded";
        }
    }
}

TEST_F(AnimPose, EightyFourPosesAFrameAndReuseFromTheSecondFrameOn) {
    const auto clip = clipOf({still({0, 0, 0})});
    std::vector<std::unique_ptr<AnimChannelStack>> stacks;
    for (int i = 0; i < kPoseBufferPoolSize + 1; ++i) {
        stacks.push_back(std::make_unique<AnimChannelStack>(1));
        pushAnimationInstant(*stacks.back(), clip.data(), 0);
    }
    for (int i = 0; i < kPoseBufferPoolSize; ++i) EXPECT_NE(getObjectPose(stacks[i].get()), &identityPose) << i;
    AnimChannelStack& last = *stacks.back();
    EXPECT_EQ(getObjectPose(&last), &identityPose);
    frameCounter = 101; // the least recently used buffer was used the frame before
    EXPECT_EQ(getObjectPose(&last), &identityPose);
    frameCounter = 102;
    PoseBuffer* first = stacks[0]->pose;
    EXPECT_EQ(getObjectPose(&last), first);
    EXPECT_EQ(stacks[0]->pose, nullptr);
    EXPECT_EQ(first->owner, &last);
    EXPECT_EQ(poseBufferPoolHead(), first);
    // The others keep theirs; an advance lets a pose go.
    EXPECT_EQ(stacks[1]->pose->owner, stacks[1].get());
    PoseBuffer* second = stacks[1]->pose;
    advanceAnimations(*stacks[1], 1, kHere);
    EXPECT_EQ(stacks[1]->pose, nullptr);
    EXPECT_EQ(second->owner, nullptr);
}

TEST_F(AnimPose, ARemovalBelowTheTopRestartsEveryChannel) {
    AnmBoneDesc moving = still({0, 0, 0});
    moving.positionSlopes = {{0, {512, 0, 0}}};
    const auto clip = clipOf({moving}, 100);
    AnimChannelStack s(8);
    pushAnimationInstant(s, clip.data(), 0);
    pushAnimationInstant(s, clip.data(), 0);
    s.channels[1].inWeight = 0.5f;
    s.channels[0].outWeight = 0.5f;
    s.channels[0].outRate = -1.0f;
    s.channels[1].time = 40;
    getObjectPose(&s);
    KeyframeCache* lower = s.channels[0].cache;
    KeyframeCache* upper = s.channels[1].cache;
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    advanceAnimations(s, 1, kHere); // the lower channel's out weight reaches 0
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(s.channels[0].cache, nullptr);
    EXPECT_EQ(lower->owner, nullptr);
    EXPECT_EQ(upper->owner, nullptr);
    const PoseBuffer* pose = getObjectPose(&s);
    KeyframeCache* now = s.channels[0].cache;
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, upper); // a fresh record from the tail, decoded from the initial keys
    EXPECT_EQ(now->owner, &s.channels[0]);
    EXPECT_EQ(now->streamTime, 0);
    EXPECT_NEAR(pose->bones[0].m[3][0], 41.0f, 1e-4);
}

TEST_F(AnimPose, ACoverAtFullWeightDropsAndLetsGoInOneAdvance) {
    const auto clip = clipOf({still({0, 0, 0})}, 600);
    AnimChannelStack s(8);
    pushAnimationInstant(s, clip.data(), 0);
    pushAnimationInstant(s, clip.data(), 0);
    pushAnimation(s, clip.data(), 2.0f / 60, 0, kAnimCover);
    advanceAnimations(s, 1, kHere); // cover at 1/2
    getObjectPose(&s);
    KeyframeCache* held[3] = {s.channels[0].cache, s.channels[1].cache, s.channels[2].cache};
    EXPECT_NE(held[1], nullptr);
    EXPECT_NE(held[2], nullptr);
    advanceAnimations(s, 1, kHere); // cover at 1
    ASSERT_EQ(s.count, 1);
    for (KeyframeCache* c : held) {
        if (c) {
            EXPECT_EQ(c->owner, nullptr);
        }
    }
    for (const AnimChannel& ch : s.channels) EXPECT_EQ(ch.cache, nullptr);
}

TEST_F(AnimPose, ChannelTimesSetFromTheFrameCountAndTheGenerator) {
    const auto sixty = clipOf({still({0, 0, 0})}, 60);
    const auto forty = clipOf({still({0, 0, 0})}, 40);
    const auto empty = clipOf({still({0, 0, 0})}, 0);
    AnimChannelStack s(8);
    for (const auto* c : {&sixty, &forty, &empty}) pushAnimationInstant(s, c->data(), kAnimLoop);
    frameCounter = 130;
    syncLoopingChannels(s);
    EXPECT_EQ(s.channels[0].time, 10.0f);
    EXPECT_EQ(s.channels[1].time, 10.0f);
    EXPECT_EQ(s.channels[2].time, 0.0f);

    gameSeed = 4242;
    const uint32_t draw = GameRandom::value(GameRandom::step(4242));
    randomizeAnimationPhase(s); // the top channel only: the zero-length clip
    EXPECT_EQ(s.channels[2].time, 0.0f);
    AnimChannelStack one(1);
    pushAnimationInstant(one, sixty.data(), kAnimLoop);
    gameSeed = 4242;
    randomizeAnimationPhase(one);
    EXPECT_EQ(one.channels[0].time, float(draw) / 65536.0f * 60.0f);
    AnimChannelStack none(1);
    const uint32_t before = gameSeed;
    randomizeAnimationPhase(none);
    queueAnimation(none, sixty.data(), 0);
    EXPECT_EQ(gameSeed, before);
    EXPECT_EQ(none.count, 0);
}

TEST_F(AnimPose, AStackThatGoesLeavesNoPoolRecordPointingIntoIt) {
    const auto clip = clipOf({still({0, 0, 0}), still({0, 0, 0})});
    auto* doomed = new AnimChannelStack(8);
    for (int i = 0; i < 3; ++i) pushAnimation(*doomed, clip.data(), 0.5f, 0, 0);
    advanceAnimations(*doomed, 10, kHere);
    ASSERT_NE(getObjectPose(doomed), &identityPose);
    ASSERT_NE(doomed->channels[2].cache, nullptr);
    delete doomed;
    frameCounter += 3; // its pose buffer may be taken again
    // Every record of both pools changes hands; taking one from a stack that is gone would
    // write into freed memory.
    std::vector<std::unique_ptr<AnimChannelStack>> others;
    for (int i = 0; i < 2 * kPoseBufferPoolSize; ++i) {
        others.push_back(std::make_unique<AnimChannelStack>(1));
        pushAnimationInstant(*others.back(), clip.data(), 0);
    }
    for (int round = 0; round < 2; ++round, frameCounter += 3)
        for (int i = 0; i < kPoseBufferPoolSize; ++i)
            EXPECT_NE(getObjectPose(others[size_t(round * kPoseBufferPoolSize + i)].get()), &identityPose);

    // The world's animation slots let go when they are emptied, and a slot destroyed at exit
    // does the same through the stack's destructor.
    emptyWorldAnimSlots();
    WorldAnimSlot& slot = worldAnimSlots[5];
    pushAnimationInstant(slot, clip.data(), kAnimLoop);
    PoseBuffer* pose = getObjectPose(&slot);
    KeyframeCache* cache = slot.channels[0].cache;
    ASSERT_EQ(pose->owner, &slot);
    emptyWorldAnimSlots();
    EXPECT_EQ(slot.count, 0);
    EXPECT_EQ(slot.pose, nullptr);
    EXPECT_EQ(pose->owner, nullptr);
    EXPECT_EQ(cache->owner, nullptr);
    {
        WorldAnimSlot local;
        pushAnimationInstant(local, clip.data(), 0);
        pose = getObjectPose(&local);
        ASSERT_EQ(pose->owner, &local);
    }
    EXPECT_EQ(pose->owner, nullptr);
}
