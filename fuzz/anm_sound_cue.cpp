// An ".anm" entry through the fix-up (with its skeleton check), the sound binding, a few
// seconds of playing as an effect and on a looping stack, and, when its skeleton passed, poses
// and decodes at every kind of time: every table, row, name and record read must stay inside
// the entry.
#include "audio/sound_effects.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_keyframes.h"
#include "anim/anim_pose.h"
#include "anim/anim_skeleton.h"
#include "audio/anim_sounds.h"
#include "play/play_state.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> sample = [] {
        std::vector<uint8_t> s(44 + 64, 0);
        const uint8_t header[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0,
                                  2, 0, 16, 0, 'd', 'a', 't', 'a', 64, 0, 0, 0};
        for (size_t i = 0; i < sizeof header; ++i) s[i] = header[i];
        return s;
    }();
    static char name[] = "a.wav";
    clearSoundRegistry();
    std::vector<uint8_t> copy = sample;
    std::memcpy(name, "a.wav", 6);
    registerSoundSample(name, copy.data(), copy.size());
    buildSemitoneTable();

    std::vector<uint8_t> clip(data, data + size);
    if (!fixUpAnimation(clip.data(), clip.size())) return 0;
    bindAnimationSounds(clip.data(), clip.size());

    AnimChannelStack stack(1);
    pushAnimationInstant(stack, clip.data(), kAnimLoop);
    const Vec3 here{0, 0, 0};
    for (int i = 0; i < 200; ++i) advanceAnimations(stack, 1.5f, here);

    // Poses: two channels blended, advanced past the end, over, back.
    static bool carved = false;
    if (!carved) initAnimationPools();
    carved = true;
    AnimChannelStack posed(8);
    pushAnimationInstant(posed, clip.data(), kAnimKeep);
    pushAnimation(posed, clip.data(), 0.25f, 0.1f, kAnimSmooth | kAnimLoop);
    for (float dt : {0.5f, 7.0f, 100.0f, 3000.0f}) {
        frameCounter += 3;
        advanceAnimations(posed, dt, here);
        const PoseBuffer* pose = getObjectPose(&posed);
        if (!anmSkeletonUsable(clip.data()) && pose != &identityPose) __builtin_trap();
    }
    if (anmSkeletonUsable(clip.data())) {
        KeyframeCache cache{};
        cache.streamTime = kKeyframeCacheFresh;
        const int32_t length = anmClipLength(clip.data());
        for (int32_t t : {length, 0, length / 2, 32767, -5, length - 1, 1 << 30}) {
            decodeKeyframeCache(cache, clip.data(), t);
            if (cache.streamTime > length || cache.readPosition < clip.data() ||
                cache.readPosition >= clip.data() + clip.size())
                __builtin_trap();
        }
    }
    releaseAnimChannels(posed);

    const int32_t h = playEffectAt(clip.data(), &here, 1);
    repeatSound(h);
    for (int i = 0; i < 200; ++i) advanceEffectSlots();
    stopAllSounds(-128);
    return 0;
}
