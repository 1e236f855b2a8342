#pragma once
// A sound system on a loopback device, with registered samples that live for the test.
#include "audio/direct_sound.h"
#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "frontend/front_end_flags.h"
#include "play/play_state.h"
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/sound_frame.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        menuPaused = 0;
        soundHoldFrames = 0;
        frameCounter = 0;
        effectsVolume = 1.0f;
        cameraEye = {0, 0, 0};
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        resetSoundGroupThrottle();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
    }
    void TearDown() override { shutdownSoundSystem(); }

    // Registers an item under a name; returns the item (nullptr when storage is empty).
    uint8_t* add(const std::string& name, std::vector<uint8_t> item, int32_t* result = nullptr) {
        names_.emplace_back(name.begin(), name.end());
        names_.back().push_back('\0');
        items_.push_back(std::move(item));
        int32_t r = registerSoundSample(names_.back().data(), items_.back().data(),
                                        items_.back().size());
        if (result) *result = r;
        return items_.back().data();
    }
    // A fixed-up and bound sound cue.
    uint8_t* cue(std::vector<uint8_t> bytes) {
        items_.push_back(std::move(bytes));
        auto& b = items_.back();
        fixUpAnimation(b.data(), b.size());
        bindAnimationSounds(b.data(), b.size());
        return b.data();
    }
    // Runs n game frames: the sound update, then one frame of rendering.
    void frames(int n) {
        for (int i = 0; i < n; ++i) testsupport::mixGameFrame(audio);
    }
    bool voicePlaying(int v) {
        return v >= 0 && soundBufferOfVoice(v) && soundBufferOfVoice(v)->sourceState() == AL_PLAYING;
    }
    static DirectSoundBuffer* soundBufferOfVoice(int v) {
        return soundBufferOf(soundVoices[v].buffer);
    }

    testsupport::LoopbackAudio audio;
    std::deque<std::vector<char>> names_;
    std::deque<std::vector<uint8_t>> items_;
};
