#pragma once
// Animation channel stacks: small stacks of playing clips with blend weights, advanced once
// per frame (which fires the clips' sound events and timed flags). Poses and keyframe caches
// come from the pools of the pose code (anim_pose.h); a stack lets go of them whenever its
// channels move and when it is released or destroyed.
#include "engine/math/vector.h"

#include <cstdint>

struct KeyframeCache;
struct PoseBuffer;

// Channel flags.
constexpr uint16_t kAnimLoop = 0x001;
constexpr uint16_t kAnimCover = 0x002;
constexpr uint16_t kAnimHold = 0x004;
constexpr uint16_t kAnimFixedStep = 0x040;
constexpr uint16_t kAnimSmooth = 0x100;
constexpr uint16_t kAnimKeep = 0x200;
// Stack flag-word bits.
constexpr uint16_t kAnimHeldAtEnd = 0x080;
constexpr uint16_t kAnimTopHeldAtEnd = 0x400;

constexpr int kAnimStackMaxCapacity = 8;

struct AnimChannel {
    const uint8_t* clip;
    KeyframeCache* cache;
    float inWeight;
    float inRate;
    float outWeight;
    float outRate;
    float time;  // frames; negative while waiting to start
    uint16_t flags;
    int16_t soundCursor;
};

struct AnimChannelStack {
    explicit AnimChannelStack(int capacity = kAnimStackMaxCapacity);
    ~AnimChannelStack();
    AnimChannelStack(const AnimChannelStack&) = delete;
    AnimChannelStack& operator=(const AnimChannelStack&) = delete;

    PoseBuffer* pose = nullptr;
    int8_t count = 0;
    int8_t capacity;
    uint16_t flags = 0;
    AnimChannel channels[kAnimStackMaxCapacity] = {};
};

void pushAnimationInstant(AnimChannelStack& stack, const uint8_t* clip, uint16_t flags);
void pushAnimation(AnimChannelStack& stack, const uint8_t* clip, float blendIn, float blendOut,
                   uint16_t flags);
void pushAnimationBlendIn(AnimChannelStack& stack, const uint8_t* clip, float blendIn,
                          uint16_t flags);
void queueAnimation(AnimChannelStack& stack, const uint8_t* clip, uint16_t flags);
// Advances every channel by dt frames; sound events of the top channel play at `position`.
// Returns the timed-event flags passed.
uint8_t advanceAnimations(AnimChannelStack& stack, float dt, Vec3 position);
// Detaches the stack's pose and its channels' caches.
void releaseAnimChannels(AnimChannelStack& stack);
// min(in weight, out weight) held to 0..1.
float effectiveWeight(const AnimChannel& channel);
// Every channel's time becomes frameCounter modulo its clip's length (0 for a clip of length
// 0), so that looping scenery keeps step with the frame count.
void syncLoopingChannels(AnimChannelStack& stack);
// The top channel's time becomes a random point of its clip (one draw); nothing when empty.
void randomizeAnimationPhase(AnimChannelStack& stack);
// Plays the sound events first .. last-1 of a clip at a position as a channel passes them; the
// sound code sets it (installAnimationClipHooks). Null: the events pass silently.
extern void (*animSoundEvents)(const uint8_t* clip, int32_t first, int32_t last,
                               const Vec3& position);
// Clears the per-group record of clips that fired sounds this frame (tests).
void resetSoundGroupThrottle();
