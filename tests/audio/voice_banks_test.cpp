// Voice banks, clip indexes and music on the loopback device: the language's bank and its
// fallback, clip numbers and names, the music option, ducking, and broken indexes.
#include "audio/voice_banks.h"
#include "engine/lumps/lump_manager.h"
#include "script/conversation.h"
#include "stream_fixture.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <filesystem>

using testsupport::adpcmTone;
using testsupport::channelRms;
using testsupport::DialogIndexBuilder;
using testsupport::LumpBuilder;

namespace {

// Extends the stream fixture with helpers that write a level lump holding a clip index and its
// bank, and a shared mouth lump with its own bank. Tests ask the voice bank calls for clips by
// number or name, then inspect the entries left on channel 1 for speech and channel 2 for music.
// SetUp starts music at full volume with no ducking, and TearDown clears any conversation before
// the base fixture tears down.
class VoiceBankTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        musicVolume = 1.0f;
        musicDuck = 1.0f;
    }
    void TearDown() override {
        activeConversation = nullptr;
        StreamTest::TearDown();
    }
    // Writes "lvl.lmp" with the index under `entry` and the bank as "lvl.<extension>", and
    // loads the lump.
    void level(const DialogIndexBuilder& index, const char* entry = "dialog.bin",
               const char* bank = "lvl.vat") {
        // The lump pairs the index under the given entry name with a one-byte world entry, and
        // requireLump must load it or the test fails.
        install->writeLump("lvl.lmp", LumpBuilder().add(entry, index.index()).add("lvl.world", {0}));
        writeBank(bank, index.bank());
        ASSERT_NE(requireLump("lvl.lmp"), nullptr);
    }
    void mouth(const DialogIndexBuilder& index) {
        install->writeLump("mouth.lmp", LumpBuilder().add("dialog.bin", index.index()));
        writeBank("mouth.vat", index.bank());
    }
    static const StreamClip& queued(int channel, int i = 0) { return streamChannels[channel].queue[i]; }
};

// Three clips numbered 0 to 2, with the stereo music clip named in mixed case for the case tests.
DialogIndexBuilder speech() {
    DialogIndexBuilder b;
    b.add("line_a.vag", adpcmTone(500, 24000, 0.25, 1))
        .add("line_b.vag", adpcmTone(700, 24000, 0.5, 1))
        .add("Mx_Theme.vag", adpcmTone(300, 24000, 0.5, 2));
    return b;
}

} // namespace

TEST_F(VoiceBankTest, FrenchLevelsStreamTheirOwnBankWhenItExists) {
    currentLanguage = kLanguageFrench;
    const DialogIndexBuilder index = speech();
    level(index, "f_dialog.bin", "lvl.vbf");
    EXPECT_STREQ(voiceBankFileName(), "lvl.vbf");
    EXPECT_EQ(findDialogIndex().count, 3);
    EXPECT_EQ(queueIndexedClip(1, 1, 0), index.clipSize(1) / 72 * 72);
    EXPECT_STREQ(queued(1).file, "lvl.vbf");
    EXPECT_EQ(queued(1).offset, index.clipOffset(1));

    // Without lvl.vbf the bank name falls back to lvl.vat, and the next entry queues from it.
    std::filesystem::rename(install->install() / "res/lvl.vbf", install->install() / "res/lvl.vat");
    EXPECT_STREQ(voiceBankFileName(), "lvl.vat");
    EXPECT_GT(queueIndexedClip(1, 0, 0), 0);
    EXPECT_STREQ(queued(1, 1).file, "lvl.vat");
    // English reads "dialog.bin", which this level lacks; a language without banks has none.
    currentLanguage = kLanguageEnglish;
    EXPECT_FALSE(findDialogIndex());
    currentLanguage = 3;
    EXPECT_STREQ(voiceBankFileName(), "");
    EXPECT_FALSE(findDialogIndex());
}

TEST_F(VoiceBankTest, ClipNumbersOutsideTheIndexQueueNothing) {
    const DialogIndexBuilder index = speech();
    level(index);
    // A clip number equal to the count or below 0 returns 0 and adds no entry.
    EXPECT_EQ(queueIndexedClip(1, 3, 0), 0) << "clip i = count is the end record";
    EXPECT_EQ(queueIndexedClip(1, -1, 0), 0);
    EXPECT_EQ(streamChannels[1].queueCount, 0);
    EXPECT_EQ(queueIndexedClip(1, 2, kStreamHeld), index.clipSize(2) / 72 * 72);
    EXPECT_EQ(queued(1).flags, kStreamHeld);
}

TEST_F(VoiceBankTest, LevelClipNamesMatchCaseSensitivelyAndSharedOnesIgnoringCase) {
    level(speech());
    DialogIndexBuilder shared;
    shared.add("mx_main_l.vag", adpcmTone(440, 24000, 0.5, 2)).add("Hero_Ouch.vag", adpcmTone(600, 24000, 0.2, 1));
    mouth(shared);

    // Names in the level index must match case exactly, and the matching entry keeps the given
    // flags.
    queueMusicClip("mx_theme.vag", 0);
    EXPECT_EQ(streamChannels[2].queueCount, 0);
    queueMusicClip("Mx_Theme.vag", 0x11);
    ASSERT_EQ(streamChannels[2].queueCount, 1);
    EXPECT_EQ(queued(2).flags, 0x11);
    EXPECT_STREQ(queued(2).file, "lvl.vat");

    // Names in the shared mouth index match in any case, while an unknown name or a language
    // without banks queues nothing.
    playMouthClip(1, "hero_ouch.VAG", 0);
    ASSERT_EQ(streamChannels[1].queueCount, 1);
    EXPECT_STREQ(queued(1).file, "mouth.vat");
    EXPECT_EQ(queued(1).offset, shared.clipOffset(1));
    playMouthClip(1, "nobody.vag", 0);
    EXPECT_EQ(streamChannels[1].queueCount, 1);
    currentLanguage = 3;
    playMouthClip(1, "hero_ouch.vag", 0);
    EXPECT_EQ(streamChannels[1].queueCount, 1);
    currentLanguage = kLanguageEnglish;

    // Shared music stores 0x2 as 0x22, and getMusicFlags combines both queued entries' flags.
    playSharedMusic("MX_MAIN_L.vag", 0x2);
    ASSERT_EQ(streamChannels[2].queueCount, 2);
    EXPECT_EQ(queued(2, 1).flags, 0x22);
    EXPECT_STREQ(queued(2, 1).file, "mouth.vat");
    EXPECT_EQ(getMusicFlags(), 0x11 | 0x22);
}

TEST_F(VoiceBankTest, AQuietMusicOptionPlaysNoMusicAndLeavesTheVolume) {
    level(speech());
    channelFactors[2] = 0.25f;
    // At a music volume of 0.04, none of the three calls queues anything or changes channel 2's
    // factor.
    musicVolume = 0.04f;
    playMusic("Mx_Theme.vag", 2);
    queueMusicByIndex(2);
    playSharedMusic("Mx_Theme.vag", 2);
    EXPECT_EQ(streamChannels[2].queueCount, 0);
    EXPECT_EQ(channelFactors[2], 0.25f);

    musicVolume = 0.5f;
    playMusic("Mx_Theme.vag", 2);
    ASSERT_EQ(streamChannels[2].queueCount, 1);
    EXPECT_EQ(queued(2).flags, 0x22);
    // Channel 2's factor becomes the volume times the duck, here 0.5 × 1.0.
    EXPECT_FLOAT_EQ(channelFactors[2], 0.5f);
    queueMusicByIndex(2);
    EXPECT_EQ(queued(2, 1).flags, 0xA8);
}

TEST_F(VoiceBankTest, AConversationDucksTheMusicToSeventyPercentAndBack) {
    DialogIndexBuilder index;
    index.add("mx_song.vag", adpcmTone(1000, 24000, 8.0, 2, 10000));
    level(index);
    playMusic("mx_song.vag", 2);
    frames(60);
    const size_t window = 800 * 20;
    const double full = channelRms(audio.samples(), audio.frames() - window, window, 0);
    ASSERT_GT(full, 1000.0);

    int node = 0;
    // Any non-null conversation counts as running, and the duck reaches exactly 0.7 only on the
    // 60th frame.
    activeConversation = &node;
    frames(59);
    EXPECT_GT(musicDuck, 0.7f);
    frames(1);
    EXPECT_EQ(musicDuck, 0.7f);
    EXPECT_FLOAT_EQ(channelFactors[2], 0.7f);
    frames(20);
    const double ducked = channelRms(audio.samples(), audio.frames() - window, window, 0);
    EXPECT_NEAR(ducked / full, 0.70, 0.70 * 0.03);

    // Ending the conversation brings the duck back to 1.0 over another 60 frames.
    activeConversation = nullptr;
    frames(59);
    EXPECT_LT(musicDuck, 1.0f);
    frames(1);
    EXPECT_EQ(musicDuck, 1.0f);
    frames(20);
    const double restored = channelRms(audio.samples(), audio.frames() - window, window, 0);
    EXPECT_NEAR(restored / full, 1.0, 0.03);
}

// An index pointing past its bank made the reader count bytes it never read, and the stale
// ring bytes behind them played as noise; every broken record now queues nothing.
TEST_F(VoiceBankTest, BrokenIndexesQueueNothing) {
    struct Case {
        const char* what;
        DialogIndexBuilder index;
        int32_t clip; // the clip the knob breaks
    };
    Case cases[] = {
        {"no terminator", speech().noTerminator(), 2},
        {"name without NUL", speech().unterminatedName(2), 2},
        {"decreasing offset", speech().decreasingOffset(1), 1},
        {"past the bank", speech().pastBank(), 2},
        {"negative clip number", speech(), -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lumps and every channel queue are cleared so that each case starts from nothing.
        freeLumpsDownTo(0);
        for (int channel = 0; channel < kStreamChannelCount; ++channel) resetStream(channel);
        level(c.index);
        mouth(c.index);
        EXPECT_LE(queueIndexedClip(1, c.clip, 0), 0);
        if (c.clip >= 0) {
            // The name lookups try the broken clip in both the level and the shared index, while
            // the negative case has no name to try.
            const char* name = c.clip == 1 ? "line_b.vag" : "Mx_Theme.vag";
            queueMusicClip(name, 0);
            playMouthClip(1, name, 0);
        }
        EXPECT_EQ(streamChannels[1].queueCount, 0);
        EXPECT_EQ(streamChannels[2].queueCount, 0);
        // The clips the knob leaves whole still play.
        EXPECT_GT(queueIndexedClip(1, 0, 0), 0);
    }
}
