#pragma once
// Poses: a channel stack evaluated into a PoseBuffer of bone matrices, and the two pools the
// evaluation draws from (pose buffers and keyframe caches), each a list from the most to the
// least recently used record; the least recently used one is taken next. A pose belongs to its
// stack until the stack's next advance or until the pool hands the buffer to another stack; a
// cache belongs to its channel the same way. Main thread only.
#include "engine/math/matrix.h"
#include "anim/anim_keyframes.h"

#include <cstdint>

struct AnimChannel;
struct AnimChannelStack;

struct PoseBuffer {
    int16_t boneCount;
    Matrix43 bones[64]; // row vectors: a point maps to p x rotation + translation
    AnimChannelStack* owner;
    PoseBuffer* next;     // towards the pool's tail (least recently used)
    PoseBuffer* previous; // towards the head
    int32_t lastUsedFrame; // frameCounter of the last getObjectPose
};

inline constexpr int kPoseBufferPoolSize = 84;
inline constexpr int kKeyframeCachePoolSize = 158;

// 64 identity bones; stands in whenever no pose can be had.
extern PoseBuffer identityPose;
extern PoseBuffer poseBufferPool[kPoseBufferPoolSize];
extern KeyframeCache keyframeCachePool[kKeyframeCachePoolSize];

// Start-up: zero-fills both pools and links them in array order (the first record at the head)
// and builds identityPose. Again later (tests), it first lets every owner go.
void initAnimationPools();

// Builds the stack's pose into the pool's least recently used buffer; leaves the stack without
// one when that buffer was used in this frame or the one before, or when no channel shows.
void evaluateSkeleton(AnimChannelStack& stack);
// The stack's pose (evaluated when it has none), marked used in this frame; identityPose for a
// null stack or when no pose can be had.
PoseBuffer* getObjectPose(AnimChannelStack* stack);
// Moves a pool buffer to the head of its list (nothing for identityPose).
void touchPoseBuffer(PoseBuffer* pose);

// Letting go (the pools may reuse the record; its owner link is cleared).
void detachPose(AnimChannelStack& stack);
void detachCache(AnimChannel& channel);

// The pose pool's list head, for inspection.
PoseBuffer* poseBufferPoolHead();
