/*
 * Runs small stacks of animation channels once per frame. A push starts a channel on top, or
 * replaces the top when the stack is full. advanceAnimations moves each channel's time in frames
 * and collects the clips' timed flags. It also passes the top channel's sound events to the
 * animSoundEvents hook, ramps the in and out weights, and drops faded channels or everything
 * beneath a covering channel at full weight. Blend durations and timed events are in seconds at 60
 * frames each. Keyframe caches record their channel by address, so a stack detaches them before
 * any channel moves.
 */
#include "anim/anim_channels.h"

#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "play/play_state.h"

#include <cmath>
#include <cstring>

void (*animSoundEvents)(const uint8_t* clip, int32_t first, int32_t last,
                        const Vec3& position) = nullptr;

namespace {

// stamp is the low byte of frameCounter when the group last fired; count is how many clips of that
// group fired in that frame.
struct ThrottleEntry {
    uint8_t stamp;
    uint8_t count;
};
// Indexed by a clip's sound group; group 0 is never throttled, so entry 0 stays unused.
ThrottleEntry g_soundGroupThrottle[256];

// Keyframe caches and poses come from the pose code's pools; a stack lets go of them before
// its channels move or its memory goes, so that no pool record points into it.
void detachAllCaches(AnimChannelStack& s) {
    for (auto& ch : s.channels) detachCache(ch);
}

// Weights step by rates such as 1/15 that binary floats cannot hold, so a ramp lands a hair
// off 0 or 1 after its nominal number of frames; compare with this much slack.
constexpr float kWeightSlack = 1e-5f;

// Per-frame weight step for a ramp of `seconds`: 0.25 s gives 1/15, reaching 1 after 15 frames.
// Anything under one frame, including 0 or negative, gives 1, a one-frame ramp.
float rateOf(float seconds) { return seconds >= 1.0f / 60.0f ? 1.0f / (60.0f * seconds) : 1.0f; }

// Takes the next free slot, or the top slot when the stack is full and replaceTop is set. When
// full without replaceTop it returns null and the stack is unchanged.
AnimChannel* slotForPush(AnimChannelStack& s, bool replaceTop) {
    if (s.count < s.capacity) return &s.channels[s.count++];
    if (!replaceTop || s.count == 0) return nullptr;
    AnimChannel* top = &s.channels[s.count - 1];
    detachCache(*top);
    return top;
}

// The old cache is dropped because a reused slot may still hold the previous occupant's. The flags
// also go into the stack word so they show before the next advance rebuilds it. Weights are left
// to the caller.
void startChannel(AnimChannelStack& s, AnimChannel& ch, const uint8_t* clip, uint16_t flags) {
    detachCache(ch);
    s.flags |= flags;
    ch.clip = clip;
    ch.flags = flags;
    ch.time = 0;
    ch.soundCursor = 0;
}

// Scans the header's four timed events {float seconds, flags} and ORs in the low flag byte of
// those inside [t0/60 - 0.01, (t0+dt)/60 - 0.01). The clamp of lo lets an event at 0 fire from t0
// = 0: the window is [0, 0.0067) for dt 1. Half-open windows let consecutive steps fire each event
// once.
uint8_t timedEventFlags(const uint8_t* clip, float t0, float dt) {
    float lo = t0 / 60.0f - 0.01f;
    if (lo < 0) lo = 0;
    const float hi = (t0 + dt) / 60.0f - 0.01f;
    uint8_t result = 0;
    for (size_t k = 0; k < 4; ++k) {
        const float at = KOT::loadF32LE(clip + 20 + 8 * k);
        if (lo <= at && at < hi) result |= clip[24 + 8 * k];
    }
    return result;
}

// Group 0 always fires. For other groups, only the first two calls in one frame return true; the
// third finds count 2 and is refused.
bool mayFire(const uint8_t* clip) {
    const uint8_t g = anmClipGroup(clip);
    if (g == 0) return true;
    const uint8_t stamp = uint8_t(frameCounter);
    ThrottleEntry& e = g_soundGroupThrottle[g];
    if (e.stamp != stamp) {
        e = {stamp, 1};
        return true;
    }
    if (e.count >= 2) return false;
    ++e.count;
    return true;
}

// Fires the groups of events (those sharing a time) from j on while `upTo` lies beyond their
// time; returns the new cursor. The end row stops every walk.
int32_t fireUpTo(const uint8_t* clip, const uint8_t* events, int32_t j, double upTo,
                 bool fire, const Vec3& position) {
    // upTo must be strictly past an event's time, so an event at exactly t1 waits for the next
    // step.
    while (anmEventTime(anmEvent(events, j)) != kAnmEventEnd &&
           upTo > double(anmEventTime(anmEvent(events, j)))) {
        const int32_t at = anmEventTime(anmEvent(events, j));
        int32_t k = j + 1;
        while (anmEventTime(anmEvent(events, k)) != kAnmEventEnd &&
               anmEventTime(anmEvent(events, k)) == at)
            ++k;
        // The cursor moves on even when nothing fires, so throttled events are skipped rather than
        // kept for later.
        if (fire && animSoundEvents) animSoundEvents(clip, j, k, position);
        j = k;
    }
    return j;
}

// Fires the events with t0 <= time < t1. The saved cursor is reused unless t0 is at or before the
// event just behind it, as after a wrap or a phase change; then the scan starts from 0. For a
// looping clip of length 60 with t0 59.5 and t1 60.5, events in [59.5, 60) fire, then events in
// [0, 0.5).
void advanceSounds(AnimChannel& ch, float t0, float t1, const Vec3& position) {
    const uint8_t* events = anmSoundEvents(ch.clip);
    if (!events) return;
    int32_t j = ch.soundCursor < 0 ? 0 : ch.soundCursor;
    if (j > 0 && double(t0) <= double(anmEventTime(anmEvent(events, j - 1)))) j = 0;
    while (anmEventTime(anmEvent(events, j)) != kAnmEventEnd &&
           double(t0) > double(anmEventTime(anmEvent(events, j))))
        ++j;
    const bool fire = mayFire(ch.clip);
    j = fireUpTo(ch.clip, events, j, t1, fire, position);
    const int32_t length = anmClipLength(ch.clip);
    if (t1 >= float(length) && (ch.flags & kAnimLoop))
        j = fireUpTo(ch.clip, events, 0, double(t1) - length, fire, position);
    // The cursor is stored in 16 bits, so it is clamped to 32767.
    ch.soundCursor = int16_t(j > 32767 ? 32767 : j);
}

// Removing the top moves no channel, so only its cache is detached; any other removal shifts the
// channels above it down, so every cache is detached. The freed last slot is zeroed so it holds no
// clip or cache.
void removeChannel(AnimChannelStack& s, int i) {
    if (i == s.count - 1)
        detachCache(s.channels[i]);
    else
        detachAllCaches(s);
    for (int k = i + 1; k < s.count; ++k) s.channels[k - 1] = s.channels[k];
    --s.count;
    s.channels[s.count] = AnimChannel{};
}

// A new top channel at full weight that never fades; none when the stack is full (the top is
// kept).
AnimChannel* pushSteady(AnimChannelStack& s, const uint8_t* clip, uint16_t flags) {
    AnimChannel* ch = slotForPush(s, false);
    if (!ch) return nullptr;
    startChannel(s, *ch, clip, flags);
    ch->inWeight = 1;
    ch->inRate = 0;
    ch->outWeight = 1;
    ch->outRate = 0;
    return ch;
}

} // namespace

// The capacity is held to 1..8: 0 gives 1 and 20 gives 8. The channel array always has 8 slots.
AnimChannelStack::AnimChannelStack(int cap)
    : capacity(int8_t(cap < 1 ? 1 : (cap > kAnimStackMaxCapacity ? kAnimStackMaxCapacity : cap))) {}

AnimChannelStack::~AnimChannelStack() { releaseAnimChannels(*this); }

void releaseAnimChannels(AnimChannelStack& s) {
    detachPose(s);
    detachAllCaches(s);
}

float effectiveWeight(const AnimChannel& ch) {
    const float w = ch.inWeight < ch.outWeight ? ch.inWeight : ch.outWeight;
    return w < 0 ? 0 : (w > 1 ? 1 : w);
}

void syncLoopingChannels(AnimChannelStack& s) {
    for (int i = 0; i < s.count; ++i) {
        AnimChannel& ch = s.channels[i];
        const int32_t length = anmClipLength(ch.clip);
        ch.time = length > 0 ? float(std::fmod(double(frameCounter), double(length))) : 0.0f;
    }
}

void randomizeAnimationPhase(AnimChannelStack& s) {
    if (s.count == 0) return;
    AnimChannel& top = s.channels[s.count - 1];
    top.time = (float(gameRandom()) / 65536.0f) * float(anmClipLength(top.clip));
}

void pushAnimationInstant(AnimChannelStack& s, const uint8_t* clip, uint16_t flags) {
    pushSteady(s, clip, flags);
}

// outWeight falls by rOut per frame from (length - 60*blendOut)*rOut, so it reaches 1 blendOut
// seconds before the end and 0 at the end. For length 120 and 0.5 s, rOut is 1/30 and it starts at
// 3, is 1 at frame 60 and 0 at frame 120. Values above 1 are clamped by effectiveWeight.
void pushAnimation(AnimChannelStack& s, const uint8_t* clip, float blendIn, float blendOut,
                   uint16_t flags) {
    AnimChannel* ch = slotForPush(s, true);
    if (!ch) return;
    startChannel(s, *ch, clip, flags);
    const float rOut = rateOf(blendOut);
    ch->inWeight = 0;
    ch->inRate = rateOf(blendIn);
    ch->outWeight = (float(anmClipLength(clip)) - 60.0f * blendOut) * rOut;
    ch->outRate = -rOut;
}

// Fades in and never ramps out; only reaching the end of a clip that neither loops nor holds
// zeroes outWeight.
void pushAnimationBlendIn(AnimChannelStack& s, const uint8_t* clip, float blendIn,
                          uint16_t flags) {
    AnimChannel* ch = slotForPush(s, true);
    if (!ch) return;
    startChannel(s, *ch, clip, flags);
    ch->inWeight = 0;
    ch->inRate = rateOf(blendIn);
    ch->outWeight = 1;
    ch->outRate = 0;
}

// The new channel starts at minus the remainder of the top clip: top at frame 40 of 100 gives -60,
// so it starts when the top clip ends. Nothing is queued when the stack is full.
void queueAnimation(AnimChannelStack& s, const uint8_t* clip, uint16_t flags) {
    if (s.count == 0) return;
    const AnimChannel& top = s.channels[s.count - 1];
    const float start = top.time - float(anmClipLength(top.clip));
    if (AnimChannel* ch = pushSteady(s, clip, flags)) ch->time = start;
}

void resetSoundGroupThrottle() { std::memset(g_soundGroupThrottle, 0, sizeof g_soundGroupThrottle); }

// Walks from the top down, so removing channel i shifts only channels already advanced. The flag
// word is rebuilt from each channel visited, and a channel removed this frame still contributes
// its flags.
uint8_t advanceAnimations(AnimChannelStack& s, float dt, Vec3 position) {
    detachPose(s); // a pose holds only until the next advance
    // With dt 0 nothing moves and the stack's flag word is kept as it was.
    if (dt == 0) return 0;
    uint16_t word = 0;
    uint8_t result = 0;
    for (int i = s.count - 1; i >= 0; --i) {
        AnimChannel& ch = s.channels[i];
        word |= ch.flags;
        const float t0 = ch.time;
        const bool fixedStep = (ch.flags & kAnimFixedStep) != 0;
        result |= timedEventFlags(ch.clip, t0, dt);
        // A fixed-step channel moves one frame per call whatever dt is, although its timed-event
        // window still uses dt.
        const float t1 = t0 + (fixedStep ? 1.0f : dt);
        ch.time = t1;
        // A queued channel with negative time only counts down: no sounds, no end handling and no
        // weight ramp.
        if (t1 < 0) continue;
        const bool top = i == s.count - 1;
        if (top) advanceSounds(ch, t0, t1, position);

        const int32_t length = anmClipLength(ch.clip);
        // Past its end, a clip either wraps, pins to its length and sets the held bits, or has its
        // out weight forced to 0 so that it is removed below unless kAnimKeep is set.
        if (ch.time >= float(length)) {
            if (ch.flags & kAnimLoop) {
                ch.time = length > 0 ? std::fmod(ch.time, float(length)) : 0.0f;
            } else if (ch.flags & kAnimHold) {
                ch.time = float(length);
                word |= kAnimHeldAtEnd;
                if (top) word |= kAnimTopHeldAtEnd;
            } else {
                ch.outWeight = 0;
                ch.outRate = 0;
            }
        }
        // The ramps run after the end check, and the forced outRate of 0 keeps outWeight at 0.
        ch.inWeight += fixedStep ? ch.inRate : ch.inRate * dt;
        ch.outWeight += fixedStep ? ch.outRate : ch.outRate * dt;

        if (ch.outWeight <= kWeightSlack && !(ch.flags & kAnimKeep)) {
            removeChannel(s, i);
        } else if ((ch.flags & kAnimCover) && effectiveWeight(ch) >= 1.0f - kWeightSlack && i != 0) {
            detachAllCaches(s);
            for (int k = i; k < s.count; ++k) s.channels[k - i] = s.channels[k];
            for (int k = s.count - i; k < s.count; ++k) s.channels[k] = AnimChannel{};
            s.count = int8_t(s.count - i);
            s.flags = word;
            return result;
        }
    }
    s.flags = word;
    return result;
}
