// One updateSound with all 32 effect slots and all 48 voices busy, on the loopback device.
// Reports the time per call and its share of a 16.7 ms frame ("frame_share"); with the three
// voice stream channels reading looping clips from page-cached banks, also its time over the
// same run's without streams (goal: at most 2; the streams read and queue a block now and
// then, most frames only look at their buffers).
#include "audio/sound_effects.h"
#include "bench/support/bench_timing.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "engine/disc/disc_reader.h"
#include "render/texture_cache.h"
#include "tests/support/files.h"
#include "tests/support/xbox_adpcm_builder.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/wave_item_builder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// A scratch installation folder (the working directory while it lives) holding the banks.
struct BankFolder {
    BankFolder() {
        std::string path = (std::filesystem::temp_directory_path() / "krux-bench-XXXXXX").string();
        if (mkdtemp(path.data())) root = path;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        testsupport::writeFile(root / "res" / "amb.va1", testsupport::adpcmTone(110, 48000, 20.0, 2));
        testsupport::writeFile(root / "res" / "talk.vat", testsupport::adpcmTone(600, 24000, 20.0, 1));
        testsupport::writeFile(root / "res" / "song.vat", testsupport::adpcmTone(330, 24000, 20.0, 2));
        // Read once, so the reads come from the page cache.
        for (const char* f : {"amb.va1", "talk.vat", "song.vat"}) testsupport::readFileBytes(root / "res" / f);
    }
    ~BankFolder() {
        resetDiscReader();
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root, previous;
};

// One frame of the busy sound system: the disc reader's poll and the update (timed), then one
// frame of mixing (not timed) so the streams consume what they read.
double timedFrame(BusySound& sound) {
    pollDisc(0);
    const double s = benchSeconds([] { updateSound(); });
    sound.audio.renderGameFrame();
    sound.audio.clear();
    return s;
}

// Ours: updateSound with all three channels streaming looping clips. Reference: the same busy
// sound system in the same run once the channels are reset.
void BM_UpdateSoundWithStreamsVsWithout(benchmark::State& state) {
    BankFolder banks;
    BusySound sound;
    textureCacheReady = 1;
    for (int s = 0; s < kEffectSlotCount; ++s)
        repeatSound(playEffectOnObject(sound.clip.data(), nullptr, 1.0f));
    queueStreamClip(0, "amb.va1", kStreamLoop, 0, -1);
    queueStreamClip(1, "talk.vat", kStreamLoop, 0, -1);
    queueStreamClip(2, "song.vat", kStreamLoop | kStreamMusic, 0, -1);
    for (int i = 0; i < 16; ++i) timedFrame(sound); // the first reads and starts
    int64_t calls = 0;
    double streaming = 0;
    for (auto _ : state) {
        streaming += timedFrame(sound);
        ++calls;
    }
    int playing = 0;
    for (int c = 0; c < kStreamChannelCount; ++c) playing += streamChannels[c].file[0] != 0;
    for (int c = 0; c < kStreamChannelCount; ++c) resetStream(c);
    double plain = 0;
    for (int64_t i = 0; i < calls; ++i) plain += timedFrame(sound);
    state.counters["frame_share"] = calls ? streaming / double(calls) / (1.0 / 60.0) : 0.0;
    state.counters["playing_channels"] = playing;
    reportRatio(state, double(calls ? calls : 1), PerUnit::Microseconds, "withStreams", streaming,
                "withoutStreams", plain, 2.0);
}
BENCHMARK(BM_UpdateSoundWithStreamsVsWithout);

} // namespace
