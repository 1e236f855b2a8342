// The level's streams through the level loader and the play loop's music timer: the ambient
// loop, the entry music or an end entry, the ambient schedule, the "_env_" music, and the
// end of every channel when the sounds stop.
#include "audio/ambient_schedule.h"
#include "audio/voice_banks.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "game/level_loader.h"
#include "objects/object_tasks.h"
#include "world/world_block.h"
#include "stream_fixture.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/xbox_adpcm_builder.h"

using testsupport::adpcmTone;
using testsupport::DialogIndexBuilder;

namespace {

class LevelStreamTest : public StreamTest {
protected:
    // Hooks are installed before the level-load state, and the sound queries are installed after
    // SoundTest::SetUp.
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        resetEngineHooks();
        installWorldHooks();
        testsupport::prepareLevelLoad();
        SoundTest::SetUp(); // after the hooks: the sound layer installs its own
        installSoundQueries();
        textureCacheReady = 1;
        musicVolume = 1.0f;
        // Empty names mean the first enter records an empty previous level.
        currentLevelName[0] = previousLevelName[0] = 0;
        loadingScreenActive = 0;
        install->writeInstall("res/human.lmp", testsupport::plainLump({"human.vif"}));
        install->writeInstall("res/waterenv.lmp", testsupport::plainLump({"envmap.tex"}));
    }
    // The loading screen and its thread stop before the level state and objects are reset;
    // StreamTest teardown follows, and hooks are reset last.
    void TearDown() override {
        stopLoadingScreen();
        closeLoadingScreenThread();
        resetLevelState(1);
        destroyAllObjects();
        StreamTest::TearDown();
        resetEngineHooks();
    }
    // "<name>.gob" with the clip index and schedule in its lump, "<name>.va1" and the bank.
    void writeLevel(const std::string& name, const DialogIndexBuilder& index, const std::string& ambient) {
        testsupport::LumpEntries extra = {{"dialog.bin", index.index()}};
        // The schedule lump is added only for non-empty text, so an empty string leaves the level
        // with no ambient entries.
        if (!ambient.empty()) extra.push_back({"ambient.bin", {ambient.begin(), ambient.end()}});
        install->writeInstall("res/" + name + ".gob", testsupport::levelGob(name, testsupport::smallWorld(), extra));
        // The va1 bank is a 1 s, 250 Hz stereo tone at 48 kHz; the vat bank is the clip data whose
        // offsets the index records.
        writeBank(name + ".va1", adpcmTone(250, 48000, 1.0, 2));
        writeBank(name + ".vat", index.bank());
    }
    // The current name moves to the previous name before the new one is set. The loading screen is
    // stopped whether or not the load succeeded.
    bool enter(const char* level) {
        std::snprintf(previousLevelName, kLevelNameBytes, "%s", currentLevelName);
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", level);
        const bool ok = loadLevel();
        stopLoadingScreen();
        return ok;
    }
    // With entry music, "mx_enttag_l.vag" is clip 0; without it, "lvl_env_1.vag" takes index 0,
    // which is what clipOffset(0) points at in the second test.
    static DialogIndexBuilder clips(bool withEntryMusic) {
        DialogIndexBuilder b;
        if (withEntryMusic) b.add("mx_enttag_l.vag", adpcmTone(330, 24000, 0.5, 2));
        b.add("lvl_env_1.vag", adpcmTone(440, 24000, 0.5, 2)).add("amb_a.vag", adpcmTone(550, 24000, 0.3, 2));
        return b;
    }
    static const StreamClip& queued(int channel, int i = 0) { return streamChannels[channel].queue[i]; }
};

} // namespace

TEST_F(LevelStreamTest, ALevelQueuesItsLoopItsEntryMusicAndItsSchedule) {
    const DialogIndexBuilder index = clips(true);
    // The schedule text yields one entry naming amb_a.vag.
    writeLevel("lvl", index, "2\namb_a.vag\n");
    ASSERT_TRUE(enter("lvl"));
    ASSERT_GE(streamChannels[0].queueCount, 1);
    EXPECT_STREQ(queued(0).file, "lvl.va1");
    EXPECT_EQ(queued(0).flags, kStreamLoop | kStreamFadeFirst);
    EXPECT_EQ(queued(0).offset, 0);
    EXPECT_GT(queued(0).length, 0);
    ASSERT_EQ(streamChannels[2].queueCount, 1);
    EXPECT_STREQ(queued(2).file, "lvl.vat");
    EXPECT_EQ(queued(2).offset, index.clipOffset(0));
    EXPECT_EQ(queued(2).flags, kStreamMusic | kStreamFadeFirst);
    // Right after the load the ambient countdown lies between 1800 and 3000.
    EXPECT_GE(ambientTimer, 1800);
    EXPECT_LT(ambientTimer, 3000);
    ASSERT_EQ(ambientEntryCount, 1);
    EXPECT_STREQ(ambientEntries[0].names[0].name, "amb_a.vag");

    // The loop plays; the entry music holds the "_env_" music off.
    ambientTimer = 1;
    environmentMusicStep();
    EXPECT_GE(ambientTimer, 14400);
    EXPECT_EQ(streamChannels[2].queueCount, 1);
    frames(40);
    EXPECT_STREQ(streamChannels[0].file, "lvl.va1");
    EXPECT_STREQ(streamChannels[2].file, "lvl.vat");
    EXPECT_EQ(streamChannels[2].flags, kStreamMusic | kStreamFadeFirst);

    // Every channel ends when the sounds stop.
    stopAllSounds(5);
    for (int c = 0; c < kStreamChannelCount; ++c) {
        ASSERT_EQ(streamChannels[c].queueCount, 1) << c;
        EXPECT_EQ(queued(c).file[0], 0) << c;
        EXPECT_EQ(queued(c).flags, kStreamFadeFirst) << c;
    }
    frames(40);
    for (int c = 0; c < kStreamChannelCount; ++c) {
        EXPECT_EQ(getStreamStatus(c), 0) << c;
        EXPECT_EQ(streamChannels[c].file[0], 0) << c;
    }
}

TEST_F(LevelStreamTest, WithoutEntryMusicTheMusicChannelEndsAndTheEnvironmentMusicFollows) {
    const DialogIndexBuilder index = clips(false);
    writeLevel("lvl", index, "");
    ASSERT_TRUE(enter("lvl"));
    // An end entry, queued or (the load runs the sound update while it settles) started.
    const StreamChannel& ch = streamChannels[2];
    // The load may already have started the end entry, so the test checks either the last queued
    // clip or the channel itself.
    const StreamClip& last = ch.queueCount ? queued(2, ch.queueCount - 1) : StreamClip{};
    EXPECT_TRUE(ch.queueCount ? last.file[0] == 0 && last.flags == kStreamFadeFirst
                              : ch.file[0] == 0 && ch.flags == kStreamFadeFirst);
    EXPECT_EQ(ambientEntryCount, 0);
    frames(8);
    // From 2 the first step only counts down; the second reaches the firing point and queues clip
    // 0, lvl_env_1.vag, as faded music.
    ambientTimer = 2;
    environmentMusicStep();
    EXPECT_EQ(streamChannels[2].queueCount, 0) << "not before the countdown";
    environmentMusicStep();
    ASSERT_EQ(streamChannels[2].queueCount, 1);
    EXPECT_EQ(queued(2).offset, index.clipOffset(0));
    EXPECT_EQ(queued(2).flags, kStreamMusic | kStreamFadeFirst);
    // Music already queued or playing holds the next one off.
    ambientTimer = 1;
    environmentMusicStep();
    EXPECT_EQ(streamChannels[2].queueCount, 1);
}

// Same clips and setup, but a level named "tavern" gets no "_env_" music when the timer fires.
TEST_F(LevelStreamTest, TheTavernHasNoEnvironmentMusic) {
    writeLevel("tavern", clips(false), "");
    ASSERT_TRUE(enter("tavern"));
    frames(8);
    ambientTimer = 1;
    environmentMusicStep();
    EXPECT_EQ(streamChannels[2].queueCount, 0);
}

// Each case breaks the dialog index in one way, and the loader must still succeed.
TEST_F(LevelStreamTest, BrokenIndexesLeaveTheLoaderAndTheTimerWithoutMusic) {
    struct Case {
        const char* what;
        DialogIndexBuilder index;
    };
    Case cases[] = {
        {"no terminator", DialogIndexBuilder().add("mx_enttag_l.vag", adpcmTone(330, 24000, 0.2, 2)).noTerminator()},
        {"names without NUL", clips(true).unterminatedName(0)},
        {"decreasing offset", clips(true).decreasingOffset(0)},
        {"past the bank", DialogIndexBuilder().add("mx_enttag_l.vag", adpcmTone(330, 24000, 0.2, 2)).pastBank()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevel("lvl", c.index, "");
        currentLevelName[0] = 0; // a new level each time: the archive is read again
        ASSERT_TRUE(enter("lvl"));
        // The entry music is missing or unplayable: nothing but (maybe) an end entry.
        for (int i = 0; i < streamChannels[2].queueCount; ++i) EXPECT_EQ(queued(2, i).file[0], 0);
        frames(8);
        // Channels are reset so the step below starts from idle channels; the broken index must
        // still give it no music to queue.
        for (int c2 = 0; c2 < kStreamChannelCount; ++c2) resetStream(c2);
        ambientTimer = 1;
        environmentMusicStep();
        EXPECT_EQ(streamChannels[2].queueCount, 0);
        // Level state is cleared between cases so each load starts fresh.
        resetLevelState(1);
    }
}
