#pragma once
// Lip-sync shared by cut scenes and conversations: a talking clip is started once 64 bytes of
// its voice have played, and from then on every channel of the speaker's stack is nudged by a
// tenth of a frame a frame toward the voice until the two agree within 0.02 s.
#include "anim/anim_channels.h"

#include <cmath>
#include <cstdint>

// Speech streams play 13,500 bytes a second.
inline constexpr float kVoiceSecondsPerByte = 7.407407e-5f;
// A talking clip starts once this many bytes of its voice have played.
inline constexpr int32_t kTalkStartBytes = 64;

// The step for the speaker's channels: 0 when voice and animation agree within 0.02 s, else
// +0.1 frame when the voice is ahead and -0.1 when it is behind.
inline float lipSyncStepFor(float voiceSeconds, float animSeconds) {
    if (std::fabs(voiceSeconds - animSeconds) <= 0.02f) return 0.0f;
    return voiceSeconds > animSeconds ? 0.1f : -0.1f;
}

// Adds the step to every channel time of the stack.
inline void nudgeChannels(AnimChannelStack& stack, float step) {
    if (step == 0.0f) return;
    for (int i = 0; i < stack.count; ++i) stack.channels[i].time += step;
}
