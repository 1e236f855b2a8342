#pragma once
// The sound system on the loopback device with a temporary installation whose "res/" folder
// holds the banks the stream channels read through the disc reader, and a lump table for the
// clip indexes. One frame: the disc reader's poll, the sound update, 800 rendered frames.
#include "audio/stream_channels.h"
#include "engine/disc/disc_reader.h"
#include "audio/voice_banks.h"
#include "engine/engine_state.h"
#include "game/game_main.h"
#include "render/texture_cache.h"
#include "sound_fixture.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/sound_frame.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class StreamTest : public SoundTest {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        SoundTest::SetUp();
        installSoundQueries();
        textureCacheReady = 1;
        currentLanguage = kLanguageEnglish;
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", "lvl");
    }
    void TearDown() override {
        SoundTest::TearDown();
        textureCacheReadyHook = nullptr;
        conversationRunningHook = nullptr;
        install.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            pollDisc(0);
            testsupport::mixGameFrame(audio);
        }
    }
    // Runs frames until the channel has no current clip bytes, no packets and no queue.
    void playOut(int channel, int limit = 3000) {
        for (int i = 0; i < limit && !idle(channel); ++i) frames(1);
    }
    bool idle(int channel) {
        const StreamChannel& ch = streamChannels[channel];
        if (ch.bytesLeft > 0 || ch.queueCount > 0) return false;
        for (const PacketSlot& s : ch.slots)
            if (s.state == 1 && s.completedBytes != s.bytes) return false;
        return true;
    }
    void writeBank(const std::string& name, const std::vector<uint8_t>& bytes) {
        install->writeInstall("res/" + name, bytes);
    }
    std::unique_ptr<testsupport::LumpInstall> install;
};
