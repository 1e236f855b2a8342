// Keyframe decoding from builder clips: values against hand-computed slopes, records at one
// frame, going back in time, both record forms, long gaps, and the skeleton check's refusals.
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_keyframes.h"
#include "anim/anim_pose.h"
#include "anim/anim_skeleton.h"
#include "tests/support/anm_cue_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using testsupport::AnmBoneDesc;
using testsupport::AnmCueLayout;
using testsupport::AnmCueDesc;
using testsupport::AnmSlopeKey;
using testsupport::buildAnmCue;

namespace {

std::vector<uint8_t> fixedUp(const AnmCueDesc& desc, AnmCueLayout* layout = nullptr) {
    std::vector<uint8_t> clip = buildAnmCue(desc, layout);
    EXPECT_TRUE(fixUpAnimation(clip.data(), clip.size()));
    return clip;
}

// One bone: starts at (1, 0, -2) moving +1 x per frame; from frame 4 its slopes are
// (-100, 50, 0) / 512; its rotation starts turning about x at frame 10.
AnmCueDesc oneBone() {
    AnmBoneDesc bone;
    bone.position = {64, 0, -128};
    bone.positionSlopes = {{0, {512, 0, 0}}, {4, {-100, 50, 0}}};
    bone.rotationSlopes = {{10, {0, 1310, 0, 0}}};
    AnmCueDesc desc;
    desc.length = 60;
    desc.bones = {bone};
    return desc;
}

struct Decoded {
    float rotation[4]; // x, y, z, w
    float position[3];
};

Decoded decodeAt(const std::vector<uint8_t>& clip, float t, int bone = 0) {
    KeyframeCache cache{};
    cache.streamTime = kKeyframeCacheFresh;
    decodeKeyframeCache(cache, clip.data(), int32_t(t));
    Decoded d;
    keyframeRotationAt(cache, bone, t, d.rotation);
    keyframePositionAt(cache, bone, t, d.position);
    return d;
}

class Keyframes : public ::testing::Test {
protected:
    void SetUp() override { initAnimationPools(); }
};

} // namespace

TEST_F(Keyframes, ATimeBetweenFramesAddsTheSlopeSinceTheKey) {
    const auto clip = fixedUp(oneBone());
    ASSERT_TRUE(anmSkeletonUsable(clip.data()));
    // Through a channel, as the pose code decodes: frame 10 decoded, 10.7 evaluated.
    AnimChannelStack stack(1);
    pushAnimationInstant(stack, clip.data(), 0);
    stack.channels[0].time = 10.7f;
    ASSERT_TRUE(decodeKeyframes(stack.channels[0]));
    const KeyframeCache& c = *stack.channels[0].cache;
    EXPECT_EQ(c.streamTime, 10);
    float p[3], q[4];
    keyframePositionAt(c, 0, 10.7f, p);
    keyframeRotationAt(c, 0, 10.7f, q);
    // x: 1 + 4 frames at 1, then 6.7 frames at -100/512; y: 6.7 frames at 50/512.
    EXPECT_FLOAT_EQ(p[0], 1.0f + 4.0f + (-100.0f / 512.0f) * 6.7f);
    EXPECT_FLOAT_EQ(p[1], (50.0f / 512.0f) * 6.7f);
    EXPECT_FLOAT_EQ(p[2], -2.0f);
    // Rotation x from frame 10: 0.7 frames at 1310 / 2^17; w stays 1.
    EXPECT_FLOAT_EQ(q[0], 1310.0f / 131072.0f * 0.7f);
    EXPECT_FLOAT_EQ(q[3], 1.0f);
}

TEST_F(Keyframes, RecordsAtOneFrameApplyTogetherAndTheSecondSeesNoTime) {
    AnmBoneDesc bone;
    bone.positionSlopes = {{5, {100, 0, 0}}, {5, {200, 0, 0}}};
    AnmBoneDesc other;
    other.positionSlopes = {{5, {0, 64, 0}}};
    AnmCueDesc desc;
    desc.length = 20;
    desc.bones = {bone, other};
    AnmCueLayout layout;
    const auto clip = fixedUp(desc, &layout);
    // The second and third records follow the first with a time step of 0.
    EXPECT_EQ(clip[layout.stream], 5);
    EXPECT_EQ(clip[layout.stream + 5], 0);
    const Decoded a = decodeAt(clip, 8, 0), b = decodeAt(clip, 8, 1);
    EXPECT_FLOAT_EQ(a.position[0], 200.0f * 3 / 512.0f);
    EXPECT_FLOAT_EQ(b.position[1], 64.0f * 3 / 512.0f);
}

TEST_F(Keyframes, GoingBackGivesWhatAFreshDecodeGives) {
    const auto clip = fixedUp(oneBone());
    KeyframeCache back{};
    back.streamTime = kKeyframeCacheFresh;
    decodeKeyframeCache(back, clip.data(), 50);
    decodeKeyframeCache(back, clip.data(), 7);
    KeyframeCache fresh{};
    fresh.streamTime = kKeyframeCacheFresh;
    decodeKeyframeCache(fresh, clip.data(), 7);
    EXPECT_EQ(back.streamTime, fresh.streamTime);
    EXPECT_EQ(back.readPosition, fresh.readPosition);
    EXPECT_EQ(std::memcmp(&back.bones[0], &fresh.bones[0], sizeof back.bones[0]), 0);
}

TEST_F(Keyframes, ShortAndLongRecordsGiveOneTrack) {
    AnmCueDesc desc = oneBone();
    desc.bones[0].positionSlopes.push_back({20, {3, -7, 127}});
    AnmCueDesc longDesc = desc;
    longDesc.longForm = true;
    const auto shortClip = fixedUp(desc), longClip = fixedUp(longDesc);
    EXPECT_LT(shortClip.size(), longClip.size());
    for (float t : {0.0f, 3.5f, 10.7f, 20.0f, 33.25f, 60.0f}) {
        const Decoded s = decodeAt(shortClip, t), l = decodeAt(longClip, t);
        EXPECT_EQ(std::memcmp(&s, &l, sizeof s), 0) << t;
    }
}

TEST_F(Keyframes, LongClipsFollowTheirTracksAcrossBridgedGaps) {
    // Keys 600 frames apart need records that repeat a slope; the decode must not feel them.
    AnmBoneDesc bone;
    bone.position = {-640, 32, 0};
    bone.rotation = {2896, 0, 0, 2896};
    bone.positionSlopes = {{0, {7, -300, 1}}, {600, {-2, 0, 900}}, {601, {0, 0, 0}}};
    bone.rotationSlopes = {{300, {-1, 2, -3, 4}}};
    AnmCueDesc desc;
    desc.length = 1000;
    desc.bones = {bone};
    const auto clip = fixedUp(desc);
    ASSERT_TRUE(anmSkeletonUsable(clip.data()));
    KeyframeCache cache{};
    cache.streamTime = kKeyframeCacheFresh;
    for (float t : {0.0f, 1.5f, 255.0f, 256.0f, 299.9f, 510.25f, 600.5f, 999.0f, 1000.0f, 800.0f, 12.0f}) {
        decodeKeyframeCache(cache, clip.data(), int32_t(t)); // forwards and back
        float p[3], q[4];
        keyframePositionAt(cache, 0, t, p);
        keyframeRotationAt(cache, 0, t, q);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], testsupport::anmTrackValue(bone, false, k, t), 2e-3) << t << " " << k;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q[(k + 3) % 4], testsupport::anmTrackValue(bone, true, k, t), 1e-4) << t;
    }
}

TEST_F(Keyframes, TheDecodeStopsOnTheClosingStepWhateverTimeIsAsked) {
    AnmCueLayout layout;
    const auto clip = fixedUp(oneBone(), &layout);
    KeyframeCache cache{};
    cache.streamTime = kKeyframeCacheFresh;
    for (int32_t frames : {60, 61, 32767, 1 << 30}) {
        decodeKeyframeCache(cache, clip.data(), frames);
        EXPECT_EQ(cache.readPosition, clip.data() + layout.streamEnd - 1) << frames;
        EXPECT_LE(cache.streamTime, 60);
    }
    // A channel far past its clip (a kept one) or before it is held to the clip.
    AnimChannelStack stack(1);
    pushAnimationInstant(stack, clip.data(), kAnimKeep);
    for (float t : {1e9f, -5.0f, 40000.0f}) {
        stack.channels[0].time = t;
        ASSERT_TRUE(decodeKeyframes(stack.channels[0]));
        EXPECT_LE(stack.channels[0].cache->streamTime, 60);
    }
}

TEST_F(Keyframes, DamagedSkeletonsAreRefusedOnceEachAndPoseNothing) {
    struct Case {
        const char* name;
        void (*damage)(AnmCueDesc&);
    } cases[] = {
        {"no closing step", [](AnmCueDesc& s) { s.closingStep = false; }},
        {"65 bones", [](AnmCueDesc& s) { s.boneCountOverride = 65; }},
        {"negative bone count", [](AnmCueDesc& s) { s.boneCountOverride = -1; }},
        {"length past 16 bits", [](AnmCueDesc& s) { s.length = 40000; }},
        {"negative length", [](AnmCueDesc& s) { s.length = -1; }},
        {"depth 63", [](AnmCueDesc& s) { s.bones[1].depth = 63; }},
        {"depths 0, 2", [](AnmCueDesc& s) { s.bones[1].depth = 2; }},
        {"first depth 1", [](AnmCueDesc& s) { s.bones[0].depth = 1; }},
        {"negative depth", [](AnmCueDesc& s) { s.bones[1].depth = -1; }},
        {"keys past the entry", [](AnmCueDesc& s) { s.keysOffset = 100000; }},
        {"keys in the header", [](AnmCueDesc& s) { s.keysOffset = 8; }},
        {"rest past the entry", [](AnmCueDesc& s) { s.restOffset = 1 << 30; }},
        {"depths past the entry", [](AnmCueDesc& s) { s.depthOffset = -4; }},
        {"bone count beyond the keys", [](AnmCueDesc& s) { s.boneCountOverride = 60; }},
    };
    for (const Case& c : cases) {
        AnmCueDesc desc = oneBone();
        desc.bones.push_back(AnmBoneDesc{});
        desc.bones[1].depth = 1;
        desc.names = {"a.vag"};
        desc.events = {{5, 0}};
        c.damage(desc);
        std::vector<uint8_t> clip = buildAnmCue(desc);
        const int32_t before = anmSkeletonRefusals;
        ASSERT_TRUE(fixUpAnimation(clip.data(), clip.size())) << c.name;
        EXPECT_EQ(anmSkeletonRefusals, before + 1) << c.name;
        EXPECT_FALSE(anmSkeletonUsable(clip.data())) << c.name;
        // Its sound tables are still there; as a pose it is the identity.
        EXPECT_NE(anmSoundEvents(clip.data()), nullptr) << c.name;
        AnimChannelStack stack(8);
        pushAnimationInstant(stack, clip.data(), 0);
        EXPECT_EQ(getObjectPose(&stack), &identityPose) << c.name;
        EXPECT_FALSE(decodeKeyframes(stack.channels[0]));
    }
    // A skeleton on bytes the fix-up and the binding rewrite afterwards (here the rest offsets
    // on the event table) could change under the decoder: refused.
    AnmCueDesc onEvents = oneBone();
    onEvents.names = {"a.vag"};
    onEvents.events = {{5, 0}, {9, 0}};
    onEvents.restOffset = int32_t(uint32_t(buildAnmCue(onEvents)[56]) | uint32_t(buildAnmCue(onEvents)[57]) << 8);
    std::vector<uint8_t> overlapping = buildAnmCue(onEvents);
    const int32_t beforeOverlap = anmSkeletonRefusals;
    ASSERT_TRUE(fixUpAnimation(overlapping.data(), overlapping.size()));
    EXPECT_EQ(anmSkeletonRefusals, beforeOverlap + 1);
    EXPECT_FALSE(anmSkeletonUsable(overlapping.data()));
    EXPECT_NE(anmSoundEvents(overlapping.data()), nullptr);
    EXPECT_EQ(checkAnmSkeleton(buildAnmCue(oneBone()).data(), buildAnmCue(oneBone()).size()), AnmSkeletonCheck::Ok);

    // A sound cue without bones is not a refusal, only nothing to pose.
    AnmCueDesc cue;
    cue.names = {"a.vag"};
    auto clip = buildAnmCue(cue);
    const int32_t before = anmSkeletonRefusals;
    fixUpAnimation(clip.data(), clip.size());
    EXPECT_EQ(anmSkeletonRefusals, before);
    EXPECT_FALSE(anmSkeletonUsable(clip.data()));
}
