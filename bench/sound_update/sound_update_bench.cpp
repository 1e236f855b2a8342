// One updateSound with all 32 effect slots and all 48 voices busy, on the loopback device.
// Reports the time per call and its share of a 16.7 ms frame ("frame_share").
#include "audio/sound_effects.h"
#include "bench/engine/bench_timing.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/wave_item_builder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// The sound system on the loopback device with every voice playing "hum.wav" and a cue clip
// of the hum every third frame, fixed up and bound; effects are the benchmark's own.
struct BusySound {
    BusySound() {
        initSoundSystem();
        char name[] = "hum.wav";
        item = testsupport::toneWaveItem(300.0, 22050, 30.0);
        registerSoundSample(name, item.data(), item.size());
        testsupport::AnmCueDesc desc;
        desc.length = 60;
        desc.names = {"hum.vag"};
        for (int32_t f = 0; f < 60; f += 3) desc.events.push_back({f, 0, uint8_t(f % 7)});
        clip = testsupport::buildAnmCue(desc);
        fixUpAnimation(clip.data(), clip.size());
        bindAnimationSounds(clip.data(), clip.size());
        for (int v = 0; v < kSoundVoiceCount; ++v) playSound2D(item.data(), 1.0f, 1.0f);
    }
    ~BusySound() { shutdownSoundSystem(); }
    testsupport::LoopbackAudio audio; // opened before the sound system starts
    std::vector<uint8_t> item, clip;
};

void BM_UpdateSoundBusy(benchmark::State& state) {
    BusySound sound;
    for (int s = 0; s < kEffectSlotCount; ++s) {
        Vec3 at{float(s * 10), 0, 0};
        repeatSound(playEffectAt(sound.clip.data(), &at, 1.0f));
    }
    for (auto _ : state) updateSound();
    int busy = 0;
    for (const EffectSlot& s : effectSlots) busy += s.stack.count;
    state.counters["busy_slots"] = busy;
    state.counters["free_voice"] = findFreeVoice();
}
BENCHMARK(BM_UpdateSoundBusy);

// The same as a share of the 60 Hz frame (16.7 ms), from the mean time per call.
void BM_UpdateSoundFrameShare(benchmark::State& state) {
    BusySound sound;
    for (int s = 0; s < kEffectSlotCount; ++s)
        repeatSound(playEffectOnObject(sound.clip.data(), nullptr, 1.0f));
    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        seconds += benchSeconds([] { updateSound(); });
        ++calls;
    }
    state.counters["frame_share"] = calls ? seconds / double(calls) / (1.0 / 60.0) : 0.0;
}
BENCHMARK(BM_UpdateSoundFrameShare);

} // namespace
