#pragma once
// The music channel of a boss fight on the real stream service: the sound layer on OpenAL's
// loopback device, a level whose clip index ("dialog.bin" of "<level>.lmp") names the given
// clips in its bank "<level>.vat", and the music channel read back by clip name. The level
// lump may carry further entries (a cut scene the boss starts). While it lives the music
// option is at full volume; the destructor stops the sound layer and puts the level name and
// the option back.
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/lump_install.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BossMusic {
public:
    BossMusic(const testsupport::LumpInstall& install, const std::vector<std::string>& clips,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& moreEntries = {},
              const char* level = "bossarena") {
        std::memcpy(savedLevel_, currentLevelName, sizeof savedLevel_);
        savedMusic_ = musicVolume;
        std::snprintf(currentLevelName, sizeof currentLevelName, "%s", level);
        for (size_t i = 0; i < clips.size(); ++i)
            index_.add(clips[i], std::vector<uint8_t>(720, uint8_t(i + 1)));
        testsupport::LumpBuilder lump;
        lump.add("dialog.bin", index_.index());
        for (const auto& [name, bytes] : moreEntries) lump.add(name, bytes);
        install.writeLump(std::string(level) + ".lmp", lump);
        install.writeInstall(std::string("res/") + level + ".vat", index_.bank());
        audio_ = std::make_unique<testsupport::LoopbackAudio>();
        initSoundSystem();
        musicVolume = 1.0f;
        requireLump((std::string(level) + ".lmp").c_str());
        names_ = clips;
    }
    ~BossMusic() {
        shutdownSoundSystem();
        audio_.reset();
        musicVolume = savedMusic_;
        std::memcpy(currentLevelName, savedLevel_, sizeof savedLevel_);
    }
    BossMusic(const BossMusic&) = delete;
    BossMusic& operator=(const BossMusic&) = delete;

    bool open() const { return audio_->open(); }
    // The music channel from its current clip on: "<clip> <flags>" for each entry, "end" for
    // an end entry.
    std::vector<std::string> queue() const {
        const StreamChannel& ch = streamChannels[2];
        std::vector<std::string> out;
        if (ch.file[0]) out.push_back(describe(ch.restartOffset, ch.flags));
        for (int32_t i = 0; i < ch.queueCount; ++i)
            out.push_back(ch.queue[i].file[0] ? describe(ch.queue[i].offset, ch.queue[i].flags) : "end");
        return out;
    }
    // The channel emptied and stopped.
    void clear() const { resetStream(2); }

private:
    std::string describe(int32_t offset, int32_t flags) const {
        for (size_t i = 0; i < names_.size(); ++i)
            if (index_.clipOffset(i) == offset) return names_[i] + " " + std::to_string(flags);
        return "? " + std::to_string(flags);
    }

    testsupport::DialogIndexBuilder index_;
    std::vector<std::string> names_;
    std::unique_ptr<testsupport::LoopbackAudio> audio_;
    char savedLevel_[kLevelNameBytes] = {};
    float savedMusic_ = 1.0f;
};
