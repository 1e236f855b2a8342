#pragma once
// Keyframe decoding: a clip's delta stream brought into a KeyframeCache, the per-channel
// state of every bone's position and rotation as a value, a slope and the frame the slope
// started. A channel moving forward decodes only the records since its last time; going back
// restarts from the initial keys.
#include <cstdint>

struct AnimChannel;

struct KeyframeBoneState {
    float position[3];      // world units
    int16_t positionKeyTime;
    int16_t positionSlope[3];
    float rotation[4];      // w, x, y, z
    int16_t rotationKeyTime;
    int16_t rotationSlope[4];
};

struct KeyframeCache {
    const uint8_t* readPosition; // the next time step byte of the delta stream
    int32_t streamTime;          // frames
    KeyframeCache* next;         // towards the pool's tail (least recently used)
    KeyframeCache* previous;     // towards the head
    AnimChannel* owner;
    KeyframeBoneState bones[64];
};

// A cache taken from the pool starts at this time, so that its first decode restarts.
inline constexpr int32_t kKeyframeCacheFresh = 1000000;
inline constexpr float kAnmRotationSlopeScale = 1.0f / 131072.0f; // 2^-17 per frame
inline constexpr float kAnmPositionSlopeScale = 1.0f / 512.0f;    // 2^-9 per frame
inline constexpr float kAnmRotationKeyScale = 1.0f / 4096.0f;
inline constexpr float kAnmPositionKeyScale = 1.0f / 64.0f;

// Brings the cache to frame `frames` of a clip whose skeleton passed its check; the frame is
// held to 0..the clip's length, so the decode never passes the closing time step.
void decodeKeyframeCache(KeyframeCache& cache, const uint8_t* clip, int32_t frames);

// A bone's rotation (x, y, z, w) and position at time t (fractional frames) of a decoded cache.
void keyframeRotationAt(const KeyframeCache& cache, int bone, float t, float out[4]);
void keyframePositionAt(const KeyframeCache& cache, int bone, float t, float out[3]);

// The channel's cache (taken from the pool when it has none) brought to the channel's time,
// held to 0..the clip's length. False when the clip poses nothing (no usable skeleton).
bool decodeKeyframes(AnimChannel& channel);
