/*
 * Checks the animation channel stack on clips from the test builder, fixed up as loaded clips are:
 * pushes on a full stack, blend-in and blend-out timing, looping and holding at the end, timed
 * event windows, cover channels, waiting channels and zero steps. Each test pushes clips, often
 * sets a channel's time directly, then calls advanceAnimations and checks the count, times,
 * weights or flags it leaves.
 */
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "tests/support/anm_cue_builder.h"

#include <gtest/gtest.h>

using testsupport::AnmCueDesc;
using testsupport::buildAnmCue;

namespace {

// Channels keep a pointer into the returned vector (channels[0].clip equals a.data()), so each
// vector must outlive the stacks that use it.
std::vector<uint8_t> clipOf(int32_t length, std::initializer_list<testsupport::AnmTimedEvent> timed = {}) {
    AnmCueDesc s;
    s.length = length;
    int i = 0;
    for (auto t : timed) s.timed[i++] = t;
    auto c = buildAnmCue(s);
    fixUpAnimation(c.data(), c.size());
    return c;
}

// The position handed to advanceAnimations; none of these tests depends on it.
const Vec3 kHere{0, 0, 0};

} // namespace

// The first stack holds one channel, so the second instant push has no room and is ignored, while
// a fading push replaces the top instead.
TEST(AnimChannels, PushFormsOnAFullStack) {
    auto a = clipOf(60), b = clipOf(30);
    AnimChannelStack s(1);
    pushAnimationInstant(s, a.data(), 0x8);
    EXPECT_EQ(s.count, 1);
    pushAnimationInstant(s, b.data(), 0);
    EXPECT_EQ(s.channels[0].clip, a.data());  // instant push on a full stack: nothing
    pushAnimation(s, b.data(), 0, 0, 0);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.channels[0].clip, b.data());  // fading push replaces the top
    EXPECT_EQ(s.flags, 0x8);                   // flags pushed are kept until the next advance
    queueAnimation(s, a.data(), 0);
    EXPECT_EQ(s.count, 1);

    // A queued channel waits for the top to end: the top is at frame 50 of a 60-frame clip, so the
    // queued one starts at -10 and begins ten frames later.
    AnimChannelStack empty(8);
    queueAnimation(empty, a.data(), 0);  // needs a top channel
    EXPECT_EQ(empty.count, 0);
    pushAnimationInstant(empty, a.data(), 0);
    empty.channels[0].time = 50;
    queueAnimation(empty, b.data(), 0);
    EXPECT_EQ(empty.count, 2);
    EXPECT_FLOAT_EQ(empty.channels[1].time, -10.0f);
}

// At one frame per advance, a 0.5 s blend-in takes 30 advances, so the weight rises by 1/30 each
// time, which is 60 frames a second.
TEST(AnimChannels, BlendInTakesItsTime) {
    auto a = clipOf(1000);
    AnimChannelStack s(8);
    pushAnimation(s, a.data(), 0.5f, 0, 0);
    EXPECT_EQ(s.channels[0].inWeight, 0.0f);
    for (int i = 1; i <= 30; ++i) {
        advanceAnimations(s, 1, kHere);
        EXPECT_NEAR(s.channels[0].inWeight, i / 30.0f, 1e-5) << i;
    }
}

// With a 0.25 s (15-frame) blend-out, the 60-frame channel leaves after 45 advances, 15 frames
// before its end.
TEST(AnimChannels, BlendOutDropsTheChannelBeforeTheEnd) {
    auto a = clipOf(60);
    AnimChannelStack s(8);
    pushAnimation(s, a.data(), 0, 0.25f, 0);
    EXPECT_NEAR(s.channels[0].outWeight, 3.0f, 1e-5);
    int advances = 0;
    while (s.count == 1 && advances < 100) {
        advanceAnimations(s, 1, kHere);
        ++advances;
    }
    EXPECT_EQ(advances, 45);

    pushAnimation(s, a.data(), 0, 0, 0);  // no blend-out: gone at the clip's end
    advances = 0;
    while (s.count == 1 && advances < 100) {
        advanceAnimations(s, 1, kHere);
        ++advances;
    }
    EXPECT_EQ(advances, 60);
}

// Looping wraps past the end: 39.5 plus 1 in a 40-frame clip gives 0.5.
TEST(AnimChannels, LoopAndHoldAtTheEnd) {
    auto a = clipOf(40);
    AnimChannelStack s(8);
    pushAnimationInstant(s, a.data(), kAnimLoop);
    s.channels[0].time = 39.5f;
    advanceAnimations(s, 1, kHere);
    EXPECT_FLOAT_EQ(s.channels[0].time, 0.5f);

    // Held channels stay on the stack at their end; bit 0x80 reports the lower channel there and
    // 0x400 the upper one, which is clamped to 40.
    AnimChannelStack h(8);
    pushAnimationInstant(h, a.data(), kAnimHold);
    pushAnimationInstant(h, a.data(), kAnimHold);
    h.channels[0].time = 39.5f;
    advanceAnimations(h, 1, kHere);
    EXPECT_EQ(h.flags & 0x480, 0x80);  // only the lower channel is at its end
    h.channels[1].time = 39.5f;
    advanceAnimations(h, 1, kHere);
    EXPECT_EQ(h.flags & 0x480, 0x480);
    EXPECT_FLOAT_EQ(h.channels[1].time, 40.0f);
    EXPECT_EQ(h.count, 2);
}

// Events sit at 0.5 s (frame 30, flags 0x21), 0 s (0x4) and 2 s (frame 120, no flags). From 29 a
// step of 2 reports 0x21; 27+2, 31+2 and 29+1.6 report nothing; 0+1 reports the event at 0.
TEST(AnimChannels, TimedEventWindows) {
    auto a = clipOf(600, {{0.5f, 0x21}, {0.0f, 0x4}, {2.0f, 0}});
    struct Case {
        float from, step;
        uint8_t flags;
    } cases[] = {{29, 2, 0x21}, {27, 2, 0}, {31, 2, 0}, {29, 1.6f, 0}, {0, 1, 0x4}, {119, 2, 0}};
    for (auto c : cases) {
        AnimChannelStack s(8);
        pushAnimationInstant(s, a.data(), 0);
        s.channels[0].time = c.from;
        EXPECT_EQ(advanceAnimations(s, c.step, kHere), c.flags) << c.from << " + " << c.step;
    }
}

// The cover channel fades in over 2 frames; the two channels beneath stay through the first
// advance and are dropped once it is fully in, taking the 0x10 flag off the stack.
TEST(AnimChannels, CoverDropsEverythingBeneath) {
    auto a = clipOf(600);
    AnimChannelStack s(8);
    pushAnimationInstant(s, a.data(), 0x10);
    pushAnimationInstant(s, a.data(), 0);
    pushAnimation(s, a.data(), 2.0f / 60, 0, kAnimCover);
    advanceAnimations(s, 1, kHere);
    EXPECT_EQ(s.count, 3);
    advanceAnimations(s, 1, kHere);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.channels[0].flags, kAnimCover);
    EXPECT_EQ(s.flags, kAnimCover);
}

// A channel with negative time is waiting: a step of 0 reports nothing and leaves the stack's
// flags as they were, and a step of 3 takes -5 to -2.
TEST(AnimChannels, WaitingAndZeroSteps) {
    auto a = clipOf(10);
    AnimChannelStack s(8);
    pushAnimationInstant(s, a.data(), 0);
    s.channels[0].time = -5;
    s.flags = 0x1234;
    EXPECT_EQ(advanceAnimations(s, 0, kHere), 0);
    EXPECT_EQ(s.flags, 0x1234);
    advanceAnimations(s, 3, kHere);
    EXPECT_FLOAT_EQ(s.channels[0].time, -2.0f);
    EXPECT_EQ(s.count, 1);
    // A fixed-step channel moves one frame for an advance of 4.
    pushAnimationInstant(s, a.data(), kAnimFixedStep);
    advanceAnimations(s, 4, kHere);
    EXPECT_FLOAT_EQ(s.channels[1].time, 1.0f);

    // A clip without length cannot loop forever.
    auto zero = clipOf(0);
    AnimChannelStack z(1);
    pushAnimationInstant(z, zero.data(), kAnimLoop);
    advanceAnimations(z, 1, kHere);
    EXPECT_EQ(z.channels[0].time, 0.0f);
}
