// Ambient schedules: parsing the text with its limits, the intervals, the random order of a
// group's sounds, the gain spread and the silence while music plays.
#include "audio/ambient_schedule.h"
#include "audio/voice_banks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "stream_fixture.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

using testsupport::adpcmTone;
using testsupport::DialogIndexBuilder;
using testsupport::LumpBuilder;

namespace {

// Passes the string's length without its trailing NUL, so the parser must stay within the size it
// is given rather than rely on a terminator.
void parse(const std::string& text) { parseAmbientSchedule(text.c_str(), text.size()); }

class AmbientTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        // A fixed seed makes every draw from the shared generator repeat from run to run; full
        // music volume keeps channel factors free of that scale.
        gameSeed = 77;
        musicVolume = 1.0f;
        DialogIndexBuilder index;
        for (const char* name : {"amb_a.vag", "amb_b.vag", "amb_c.vag", "mx_song.vag"})
            index.add(name, adpcmTone(400, 24000, 0.2, 2));
        install->writeLump("lvl.lmp", LumpBuilder().add("dialog.bin", index.index()));
        writeBank("lvl.vat", index.bank());
        ASSERT_NE(requireLump("lvl.lmp"), nullptr);
        // Maps each clip's byte offset in the bank to its position in the index, so fire() can
        // turn channel 2's queued offset back into a clip number.
        for (int i = 0; i < 4; ++i) offsets[index.clipOffset(size_t(i))] = i;
    }
    // Runs the schedule's per-frame step; returns the clip queued on channel 2 (its index in
    // the bank) and clears the channel, or -1 when nothing was queued.
    int fire() {
        fireAmbientSounds();
        StreamChannel& ch = streamChannels[2];
        if (ch.queueCount == 0) return -1;
        // at() throws on an offset that is not the start of a known clip, failing the test instead
        // of returning a wrong index.
        const int clip = offsets.at(ch.queue[0].offset);
        // Clearing the queue means the next call sees only what the schedule queued in that frame.
        resetStream(2);
        return clip;
    }
    // The semitone index behind channel 2's factor (group volume 1).
    static int gainIndex() {
        // Exact match within 1e-6 against the 128 table entries; -1 when the factor is not a table
        // value, such as when a group volume other than 1 has scaled it.
        for (int i = 0; i < 128; ++i)
            if (std::fabs(semitoneTable[i] - channelFactors[2]) < 1e-6f) return i;
        return -1;
    }
    std::map<int32_t, int> offsets;
};

} // namespace

// A one-name entry used to fall silent after its first sound (its only name stayed played).
TEST_F(AmbientTest, ASingleNumberHeaderGivesTheSameIntervalEveryTime) {
    // Header 10 and group 2 with CRLF line ends: the countdown is 10 seconds at 60 frames, 600.
    parse("10\r\n2\r\namb_a.vag\r\n");
    ASSERT_EQ(ambientEntryCount, 1);
    EXPECT_EQ(ambientEntries[0].countdown, 600);
    EXPECT_EQ(ambientEntries[0].group, 2);
    int last = -1;
    // Over 1800 frames the sound is expected at frames 600, 1200 and 1800, and each firing reloads
    // the countdown with the same 600.
    for (int frame = 1; frame <= 3 * 600; ++frame) {
        if (fire() < 0) continue;
        if (last >= 0) {
            EXPECT_EQ(frame - last, 600);
        }
        last = frame;
        EXPECT_EQ(ambientEntries[0].countdown, 600);
    }
    EXPECT_EQ(last, 1800);
}

TEST_F(AmbientTest, ARangeHeaderDrawsEachIntervalFromTheSharedGenerator) {
    gameSeed = 5;
    // The line starting with ';' is expected to be passed over, leaving 2-4 as the header.
    parse("; wind\n2-4\nAmb_Wind.vag\n");
    uint32_t seed = 5;
    seed = GameRandom::step(seed);
    // One step from seed 5, the value scaled to [0, 1) by 65536, times the range width 2 plus the
    // low end 2, in frames: a value of 32768 gives (0.5 x 2 + 2) x 60 = 180.
    const int32_t expected = int32_t((GameRandom::value(seed) / 65536.0 * 2 + 2) * 60);
    EXPECT_EQ(ambientEntries[0].countdown, expected);
    EXPECT_GE(expected, 120);
    EXPECT_LT(expected, 240);
}

TEST_F(AmbientTest, EachNamePlaysOncePerCycleAndTheLastNeverOpensTheNext) {
    // Trailing text after a name and leading spaces are expected to be dropped, leaving three
    // names.
    parse("1\namb_a.vag\namb_b.vag wind\n  amb_c.vag\n");
    ASSERT_EQ(ambientEntries[0].nameCount, 3);
    std::vector<int> played;
    // At one sound per second, 30 sounds need a little over 30 seconds, and 31 seconds of frames
    // is the cap.
    for (int frame = 0; frame < 60 * 31 && played.size() < 30; ++frame)
        if (const int clip = fire(); clip >= 0) played.push_back(clip);
    ASSERT_EQ(played.size(), 30u);
    std::set<std::vector<int>> orders;
    for (size_t cycle = 0; cycle < 10; ++cycle) {
        const std::vector<int> order(played.begin() + long(3 * cycle), played.begin() + long(3 * cycle + 3));
        EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 1, 2})) << "cycle " << cycle;
        if (cycle > 0) {
            // The name that closed one cycle must not open the next, even though the order is
            // drawn anew.
            EXPECT_NE(order[0], played[3 * cycle - 1]) << "cycle " << cycle;
        }
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u) << "the order is random";
}

TEST_F(AmbientTest, ASpreadOfThreeLowersTheGainByUpToSixSemitones) {
    // Header 1, group 0, spread 3; with group 0's volume at 1 the channel factor is the table
    // value alone.
    parse("1\n0\n3\namb_a.vag\n");
    EXPECT_EQ(ambientEntries[0].spread, 3);
    groupVolumes[0] = 1.0f;
    std::set<int> seen;
    for (int frame = 0; frame < 60 * 200; ++frame)
        if (fire() >= 0) seen.insert(gainIndex());
    // Seven indices, six steps down from the highest, are expected over 200 sounds.
    EXPECT_EQ(seen, (std::set<int>{58, 59, 60, 61, 62, 63, 64}));
}

TEST_F(AmbientTest, NothingStartsWhileMusicPlaysButTheCountdownsRun) {
    parse("1\namb_a.vag\n");
    playMusic("mx_song.vag", 0x2);
    frames(12);
    ASSERT_NE(getStreamStatus(2) & kStreamMusic, 0);
    const uint32_t seed = gameSeed;
    int restarts = 0;
    // With a one-second interval, 120 frames make the countdown reload twice, each reload one
    // draw, while channel 2 keeps the music's file and queues nothing.
    for (int frame = 0; frame < 120; ++frame) {
        const int32_t before = ambientEntries[0].countdown;
        fireAmbientSounds();
        if (ambientEntries[0].countdown > before) ++restarts;
        EXPECT_STREQ(streamChannels[2].file, "lvl.vat");
        EXPECT_EQ(streamChannels[2].queueCount, 0);
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(gameSeed, GameRandom::step(GameRandom::step(seed))) << "one draw per due entry";
}

TEST_F(AmbientTest, LimitsAreKeptAndOddValuesDefaulted) {
    std::string text;
    // Seventeen entries separated by blank lines: only 16 are kept, the last of them with a
    // 16-second interval.
    for (int e = 0; e < 17; ++e) text += std::to_string(e + 1) + "\namb_a.vag\n\n";
    parse(text);
    EXPECT_EQ(ambientEntryCount, 16);
    EXPECT_EQ(ambientEntries[15].minSeconds, 16);

    text = "5\n";
    // Seventeen names in one entry: 16 are kept, so the last kept is amb_15.vag.
    for (int n = 0; n < 17; ++n) text += "amb_" + std::to_string(n) + ".vag\n";
    text += std::string(200, 'z') + ".vag\n";             // too long a line: not there
    text += std::string(40, 'n') + ".vag\n";              // a 44-character name: skipped
    text += "amb_last.vag\n";
    // Entry two sets group 300; entry three saturates its overflowing range to INT32_MAX and keeps
    // a negative group and a spread at INT32_MAX.
    text += "7\n300\n" "amb_a.vag\n";
    text += "99999999999-99999999999\n-5\n2147483647\namb_a.vag\n";
    parse(text);
    ASSERT_EQ(ambientEntryCount, 3);
    EXPECT_EQ(ambientEntries[0].nameCount, 16);
    EXPECT_STREQ(ambientEntries[0].names[15].name, "amb_15.vag");
    EXPECT_EQ(ambientEntries[1].group, 300);
    EXPECT_EQ(ambientEntries[2].minSeconds, INT32_MAX);
    EXPECT_EQ(ambientEntries[2].group, -5);
    EXPECT_EQ(ambientEntries[2].spread, INT32_MAX);
    EXPECT_EQ(ambientEntries[2].countdown, INT32_MAX);

    // Group 300 lies outside the group volumes: full volume.
    parse("1\n300\namb_a.vag\n");
    // Setting index 299 shows group 300 is not clamped onto the last volume: the factor stays 1.
    groupVolumes[299] = 0.25f;
    // Runs frames until the entry fires once, at most one second's worth.
    for (int frame = 0; frame < 60 && fire() < 0; ++frame) {
    }
    EXPECT_EQ(channelFactors[2], 1.0f);
    // A spread of 2^31 - 1 draws its offset in 64 bits: somewhere below full, clamped.
    parse("1\n0\n2147483647\namb_a.vag\n");
    for (int frame = 0; frame < 60 && fire() < 0; ++frame) {
    }
    EXPECT_GE(channelFactors[2], 0.0f);
    EXPECT_LE(channelFactors[2], 1.0f);
}

// A header saturated at the lowest int32 gave a countdown the frame step took one from.
TEST_F(AmbientTest, AnIntervalAtTheLowestValueIsDueEveryFrame) {
    // A header below the int32 range saturates to INT32_MIN; both names must still play, one per
    // frame, over four frames.
    parse("-99999999999\namb_a.vag\namb_b.vag\n");
    ASSERT_EQ(ambientEntryCount, 1);
    EXPECT_EQ(ambientEntries[0].minSeconds, INT32_MIN);
    EXPECT_EQ(ambientEntries[0].countdown, INT32_MIN);
    std::set<int> played;
    for (int frame = 0; frame < 4; ++frame) {
        const int clip = fire();
        EXPECT_GE(clip, 0) << "frame " << frame;
        played.insert(clip);
    }
    EXPECT_EQ(played, (std::set<int>{0, 1}));
}

TEST_F(AmbientTest, AnEntryWithoutNulIsReadWithinItsSize) {
    // No NUL after the last name, in a heap block of exactly the text's size.
    const std::string text = "3\r\n1\r\namb_b.vag";
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    parseAmbientSchedule(exact.get(), text.size());
    ASSERT_EQ(ambientEntryCount, 1);
    EXPECT_STREQ(ambientEntries[0].names[0].name, "amb_b.vag");
    // Four bytes cover "3\r\n1" only: an entry with no names.
    parseAmbientSchedule(exact.get(), 4);
    EXPECT_EQ(ambientEntryCount, 1);
    EXPECT_EQ(ambientEntries[0].nameCount, 0);
    // A null buffer of size zero leaves no entries.
    parseAmbientSchedule(nullptr, 0);
    EXPECT_EQ(ambientEntryCount, 0);
}
