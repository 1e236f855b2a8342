// One updateSound with all 32 effect slots and all 48 voices busy, on the loopback device.
// Reports the time per call and its share of a 16.7 ms frame ("frame_share").
#include "audio/sound_effects.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "render/anim_clip.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/wave_item_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_UpdateSoundBusy(benchmark::State& state) {
    testsupport::LoopbackAudio audio;
    initSoundSystem();
    char name[] = "hum.wav";
    auto item = testsupport::toneWaveItem(300.0, 22050, 30.0);
    registerSoundSample(name, item.data(), item.size());

    testsupport::AnmCueSpec spec;
    spec.length = 60;
    spec.names = {"hum.vag"};
    for (int32_t f = 0; f < 60; f += 3) spec.events.push_back({f, 0, uint8_t(f % 7)});
    auto clip = testsupport::buildAnmCue(spec);
    fixUpAnimation(clip.data(), clip.size());
    bindAnimationSounds(clip.data(), clip.size());

    for (int v = 0; v < kSoundVoiceCount; ++v) playSound2D(item.data(), 1.0f, 1.0f);
    for (int s = 0; s < kEffectSlotCount; ++s) {
        Vec3 at{float(s * 10), 0, 0};
        repeatSound(playEffectAt(clip.data(), &at, 1.0f));
    }
    for (auto _ : state) updateSound();
    int busy = 0;
    for (const EffectSlot& s : effectSlots) busy += s.stack.count;
    state.counters["busy_slots"] = busy;
    state.counters["free_voice"] = findFreeVoice();
    shutdownSoundSystem();
}
BENCHMARK(BM_UpdateSoundBusy);

// The same as a share of the 60 Hz frame (16.7 ms), from the mean time per call.
void BM_UpdateSoundFrameShare(benchmark::State& state) {
    testsupport::LoopbackAudio audio;
    initSoundSystem();
    char name[] = "hum.wav";
    auto item = testsupport::toneWaveItem(300.0, 22050, 30.0);
    registerSoundSample(name, item.data(), item.size());
    testsupport::AnmCueSpec spec;
    spec.names = {"hum.vag"};
    for (int32_t f = 0; f < 60; f += 3) spec.events.push_back({f, 0});
    auto clip = testsupport::buildAnmCue(spec);
    fixUpAnimation(clip.data(), clip.size());
    bindAnimationSounds(clip.data(), clip.size());
    for (int v = 0; v < kSoundVoiceCount; ++v) playSound2D(item.data(), 1.0f, 1.0f);
    for (int s = 0; s < kEffectSlotCount; ++s) repeatSound(playEffectOnObject(clip.data(), nullptr, 1.0f));

    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        updateSound();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++calls;
    }
    state.counters["frame_share"] = calls ? seconds / double(calls) / (1.0 / 60.0) : 0.0;
    shutdownSoundSystem();
}
BENCHMARK(BM_UpdateSoundFrameShare);

} // namespace
