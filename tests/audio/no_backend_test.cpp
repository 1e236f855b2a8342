// Without any audio backend the device cannot open: the game must run silent, not crash.
// Each case runs in a fresh child process, since OpenAL reads its driver list once.
#include "audio/openal_context.h"
#include "audio/sound_effects.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/wave_item_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Returns 0 only when every call below refuses or does nothing without a device; each nonzero code
// from 10 to 19 stands for the first check that failed, so the exit code reported by EXPECT_EXIT
// points at the failing step.
int runSilently() {
    initSoundSystem();
    // The context object must exist even when no device opened, because the next check reads its
    // device field through it.
    if (OpenALContext::s_pInstance == nullptr) return 10;
    if (OpenALContext::s_pInstance->device != nullptr) return 11;
    char name[] = "tone.wav";
    auto item = testsupport::toneWaveItem(440.0, 22050, 0.5);
    registerSoundSample(name, item.data(), item.size());
    // With no device no voice counts as free, so both the 2D and the positional play calls must
    // refuse with -1.
    if (findFreeVoice() != -1) return 12;
    if (playSound2D(item.data(), 1, 1) != -1) return 13;
    Vec3 at{0, 0, 0};
    if (playPositionalSound(item.data(), &at, 1, 1, 0) != -1) return 14;
    testsupport::AnmCueDesc desc;
    desc.names = {"tone.vag"};
    desc.events = {{0, 0}, {2, 0}};
    auto clip = testsupport::buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    bindAnimationSounds(clip.data(), clip.size());
    // The effect handle is not checked, but it is still advanced, stopped and passed on, to show a
    // silent system takes such calls without crashing.
    const int32_t h = playEffectOnObject(clip.data(), nullptr, 1);
    for (int i = 0; i < 10; ++i) updateSound();
    stopSound(h);
    // The stream channels stay inactive: nothing queues, nothing plays, no wait can hang.
    if (soundDriverActive()) return 15;
    for (int32_t channel = 0; channel < 3; ++channel) {
        if (streamChannels[channel].stream) return 16;
        // Every channel must refuse a clip with -1; queueStreamEnd and releaseHeldClip only have
        // to return, and afterwards status and position must both read 0.
        if (queueStreamClip(channel, "tone.vat", 0, 0, -1) != -1) return 17;
        queueStreamEnd(channel);
        releaseHeldClip(channel);
        if (getStreamStatus(channel) != 0 || getStreamPosition(channel) != 0) return 18;
    }
    // The music calls return nothing to check; the queue counts tested after the updates show that
    // none of them queued anything.
    playMusic("mx_main_l.vag", 2);
    playSharedMusic("mx_main_l.vag", 0x22);
    queueMusicByIndex(0);
    for (int i = 0; i < 10; ++i) updateSound();
    stopAllSounds(0);
    for (int32_t channel = 0; channel < 3; ++channel) {
        if (streamChannels[channel].queueCount != 0) return 19;
        resetStream(channel);
    }
    shutdownSoundSystem();
    return 0;
}

} // namespace

// The child process sets ALSOFT_DRIVERS to a backend that does not exist before initSoundSystem
// runs, so OpenAL opens no device; the change stays inside the child.
TEST(NoAudioBackend, PlayCallsRefuseAndUpdatesRunSilent) {
    // The threadsafe style runs the child as a fresh run of the test binary, so OpenAL reads the
    // changed driver list anew in each case.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
            std::exit(runSilently());
        },
        ::testing::ExitedWithCode(0), "");
}

// With the null driver a device does open: the first 2D sound must take voice 0, and suspendAudio
// then resumeAudio must set active to 0 and back to 1; codes 20 to 23 mark the step that failed.
TEST(NoAudioBackend, NullDriverPlaysInRealTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "null", 1);
            initSoundSystem();
            int code = OpenALContext::s_pInstance && OpenALContext::s_pInstance->device ? 0 : 20;
            char name[] = "tone.wav";
            auto item = testsupport::toneWaveItem(440.0, 22050, 0.5);
            registerSoundSample(name, item.data(), item.size());
            if (code == 0 && playSound2D(item.data(), 1, 1) != 0) code = 21;
            // The null device pauses for real: the listeners take the device path.
            suspendAudio(OpenALContext::s_pInstance);
            if (code == 0 && OpenALContext::s_pInstance->active != 0) code = 22;
            resumeAudio(OpenALContext::s_pInstance);
            if (code == 0 && OpenALContext::s_pInstance->active != 1) code = 23;
            shutdownSoundSystem();
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}
