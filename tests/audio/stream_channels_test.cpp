// The voice stream channels on the loopback device: clip lengths and refusals, speech pitch
// and play position, the fade and flush of an end entry, the queue rules, the ring.
#include "stream_fixture.h"

#include "tests/support/xbox_adpcm_builder.h"

#include <algorithm>
#include <random>

using testsupport::adpcmTone;
using testsupport::channelFrequency;
using testsupport::channelRms;

namespace {

// Drives the stream channels one game frame at a time through the fixture, then checks the channel
// state and the rendered samples. The checks cover how many bytes a queue request takes and which
// requests it refuses, a clip's pitch, level and play position, and the flags that hold, wait for,
// loop or fade an entry. They also cover how full each ring gets and where it wraps. One game
// frame renders 800 output frames, so 60 game frames make one second at the 48000 Hz rate the
// frequency checks use.
constexpr size_t kFramesPerGameFrame = 800;

} // namespace

// An accepted request returns its length rounded down to whole 72-byte blocks. 100 gives 72, 71
// gives 0, the whole 1000-byte file gives 13 blocks or 936, and the 900 bytes after offset 100
// give 864. A refusal returns -1 and adds no entry, while a result of 0 still adds one.
TEST_F(StreamTest, QueuedLengthsAreWholeBlocksAndBadRequestsQueueNothing) {
    writeBank("a.vat", std::vector<uint8_t>(1000, 0));
    struct Case {
        const char* what;
        const char* file;
        int32_t offset, length, result;
    } cases[] = {
        {"100 bytes", "a.vat", 0, 100, 72},
        {"71 bytes", "a.vat", 0, 71, 0},
        {"the whole file", "a.vat", 0, -1, 936},
        {"the rest after 100", "a.vat", 100, -1, 864},
        {"up to the end", "a.vat", 856, 144, 144},
        {"a 16-character name", "sixteen_chars.ab", 0, 72, -1},
        {"a missing bank", "none.vat", 0, 72, -1},
        {"a range past the end", "a.vat", 900, 172, -1},
        {"an offset past the end", "a.vat", 1001, -1, -1},
        {"a negative offset", "a.vat", -72, 72, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = streamChannels[1].queueCount;
        EXPECT_EQ(queueStreamClip(1, c.file, 0, c.offset, c.length), c.result);
        EXPECT_EQ(streamChannels[1].queueCount, before + (c.result >= 0 ? 1 : 0));
        resetStream(1);
    }
    // Channel numbers 3 and -1 are refused like a bad range.
    EXPECT_EQ(queueStreamClip(3, "a.vat", 0, 0, 72), -1);
    EXPECT_EQ(queueStreamClip(-1, "a.vat", 0, 0, 72), -1);
    // Filling the queue to kStreamClipQueueSize entries leaves no room, so the next request
    // returns -1 and the count stays at the capacity.
    for (int i = 0; i < kStreamClipQueueSize; ++i) EXPECT_EQ(queueStreamClip(1, "a.vat", 8, 0, 72), 72);
    EXPECT_EQ(queueStreamClip(1, "a.vat", 8, 0, 72), -1) << "a 9th entry";
    EXPECT_EQ(streamChannels[1].queueCount, kStreamClipQueueSize);
}

// A 71-byte range rounds down to no block. The clip still becomes the channel's current file, but
// nothing audible plays and the position stays 0.
TEST_F(StreamTest, AClipShorterThanABlockStartsButPlaysNothing) {
    writeBank("loud.vat", adpcmTone(1000, 24000, 0.5, 1));
    ASSERT_EQ(queueStreamClip(1, "loud.vat", 0, 0, 71), 0);
    frames(60);
    EXPECT_STREQ(streamChannels[1].file, "loud.vat");
    EXPECT_LT(channelRms(audio.samples(), 0, audio.frames(), 0), 1.0);
    EXPECT_EQ(getStreamPosition(1), 0);
}

TEST_F(StreamTest, SpeechPlaysAtItsPitchAndItsPositionFollowsTheClock) {
    const auto clip = adpcmTone(1000, 24000, 2.0, 1, 12000);
    writeBank("talk.vat", clip);
    const int32_t queued = queueStreamClip(1, "talk.vat", 0, 0, -1);
    ASSERT_EQ(queued, int32_t(clip.size() / 72 * 72));
    frames(60);
    // A second of steady play: the position estimate grows with the sound clock.
    const int32_t p0 = getStreamPosition(1);
    EXPECT_GT(p0, 0);
    const size_t from = audio.frames();
    frames(60);
    const int32_t p1 = getStreamPosition(1);
    // One second of a mono 24000 Hz clip is 24000 samples, and at 36 bytes per 64 samples that is
    // 13500 bytes, checked to within 3%.
    EXPECT_NEAR(double(p1 - p0), 13500.0, 13500.0 * 0.03);
    // The mono tone comes out on both output channels at its own 1000 Hz.
    EXPECT_NEAR(channelFrequency(audio.samples(), from, 60 * kFramesPerGameFrame, 0, 48000), 1000.0, 10.0);
    EXPECT_NEAR(channelFrequency(audio.samples(), from, 60 * kFramesPerGameFrame, 1, 48000), 1000.0, 10.0);
    EXPECT_GT(channelRms(audio.samples(), from, 60 * kFramesPerGameFrame, 0), 1000.0);
    // Played out, the position holds the clip's byte count.
    frames(90);
    // After 210 game frames the two-second clip has played out, so the position stops at exactly
    // the queued bytes and is unchanged 30 frames later.
    EXPECT_EQ(getStreamPosition(1), queued);
    frames(30);
    EXPECT_EQ(getStreamPosition(1), queued);
    EXPECT_LT(channelRms(audio.samples(), audio.frames() - 20 * kFramesPerGameFrame, 20 * kFramesPerGameFrame, 0), 1.0);
}

TEST_F(StreamTest, AnEndEntryFadesTheChannelOutForThirtyTwoFramesThenFlushesIt) {
    writeBank("music.vat", adpcmTone(500, 24000, 6.0, 2));
    // kStreamMusic puts the stereo tone on channel 2, and 80 frames let the level reach
    // kStreamLevelFull before the fade is measured.
    ASSERT_GT(queueStreamClip(2, "music.vat", kStreamMusic, 0, -1), 0);
    frames(80);
    StreamChannel& ch = streamChannels[2];
    ASSERT_EQ(ch.currentLevel, kStreamLevelFull);
    ASSERT_NE(getStreamStatus(2), 0);
    queueStreamEnd(2);
    queueStreamEnd(2); // already ends with one
    EXPECT_EQ(ch.queueCount, 1);
    int seen = -1, flushed = -1;
    int32_t level = ch.currentLevel;
    // `seen` is the first frame whose target level is 0, and `flushed` is the first frame with an
    // empty queue. While the end entry still waits, each frame must lower the current level by one
    // kStreamLevelStep, floored at 0.
    for (int f = 0; f < 60 && flushed < 0; ++f) {
        frames(1);
        if (seen < 0 && ch.targetLevel == 0) seen = f;
        if (seen >= 0 && ch.queueCount == 1) {
            EXPECT_EQ(ch.currentLevel, std::max(0, level - kStreamLevelStep)) << "frame " << f;
            level = ch.currentLevel;
        }
        if (ch.queueCount == 0) flushed = f;
    }
    ASSERT_GE(seen, 0);
    EXPECT_EQ(flushed - seen, 32);
    EXPECT_EQ(ch.file[0], 0);
    // Every slot in use ends marked fully completed, which is what lets idle report the channel
    // empty.
    for (const PacketSlot& s : ch.slots)
        if (s.state != 0) {
            EXPECT_EQ(s.completedBytes, s.bytes);
        }
    EXPECT_EQ(getStreamStatus(2), 0);
    EXPECT_TRUE(idle(2));
    // The flushed packets never count as played.
    EXPECT_EQ(getStreamPosition(2), 0);
}

// The kStreamHeld entry blocks the channel, and the kStreamWait entry behind it waits too. After
// releaseHeldClip the status is 1 at once, and the clip becomes current within 4 frames.
TEST_F(StreamTest, HeldClipsWaitForTheirRelease) {
    writeBank("a.vat", adpcmTone(700, 24000, 0.5, 1));
    ASSERT_GT(queueStreamClip(1, "a.vat", kStreamHeld, 0, -1), 0);
    ASSERT_GT(queueStreamClip(1, "a.vat", kStreamWait, 0, -1), 0);
    for (int i = 0; i < 40; ++i) {
        frames(1);
        ASSERT_EQ(getStreamStatus(1), 0);
    }
    EXPECT_EQ(streamChannels[1].file[0], 0);
    EXPECT_EQ(streamChannels[1].queueCount, 2);
    releaseHeldClip(1);
    EXPECT_EQ(getStreamStatus(1), 1) << "the first entry may start now";
    frames(4);
    EXPECT_STREQ(streamChannels[1].file, "a.vat");
    playOut(1);
    EXPECT_EQ(streamChannels[1].queueCount, 0);
}

TEST_F(StreamTest, AWaitingClipStartsOnlyOnceTheCurrentOneIsRead) {
    // More than one read of channel 1's ring: 22 seconds of speech.
    const auto first = adpcmTone(600, 24000, 22.0, 1);
    writeBank("long.vat", first);
    writeBank("next.vat", adpcmTone(900, 24000, 0.5, 1));
    ASSERT_GT(queueStreamClip(1, "long.vat", 0, 0, -1), 0);
    ASSERT_GT(queueStreamClip(1, "next.vat", kStreamWait, 0, -1), 0);
    StreamChannel& ch = streamChannels[1];
    int started = -1, lastRead = -1;
    // `lastRead` is the last frame on which the first clip still had bytes to read. After 8
    // start-up frames the first clip must stay current until the waiting one takes over.
    for (int f = 0; f < 2000 && started < 0; ++f) {
        frames(1);
        const bool onFirst = std::string(ch.file) == "long.vat";
        if (onFirst && ch.bytesLeft > 0) lastRead = f;
        if (std::string(ch.file) == "next.vat") started = f;
        if (started < 0 && f > 8) {
            ASSERT_STREQ(ch.file, "long.vat");
        }
    }
    ASSERT_GE(started, 0);
    // The waiting clip starts after the first clip's last read and no more than 4 frames later.
    EXPECT_GT(started, lastRead) << "started while the first clip still had bytes to read";
    EXPECT_LE(started - lastRead, 4) << "did not start with the first clip's last read";
}

TEST_F(StreamTest, ALoopingClipRepeatsWithoutReadingTheNextEntryAhead) {
    const auto loop = adpcmTone(800, 24000, 0.5, 1);
    writeBank("loop.vat", loop);
    writeBank("next.vat", adpcmTone(400, 24000, 0.5, 1));
    const int32_t length = queueStreamClip(1, "loop.vat", kStreamLoop, 0, -1);
    ASSERT_GT(length, 0);
    const int32_t nextLength = queueStreamClip(1, "next.vat", kStreamWait, 0, -1);
    frames(8);
    const size_t from = audio.frames();
    frames(120); // two seconds: four times the range
    StreamChannel& ch = streamChannels[1];
    EXPECT_STREQ(ch.file, "loop.vat");
    // At least three whole ranges of position show the loop counting its bytes again on each
    // repeat.
    EXPECT_GE(getStreamPosition(1), 3 * length);
    ASSERT_EQ(ch.queueCount, 1);
    // The waiting entry keeps its full length and readAhead stays 0, so the loop never began
    // reading the next clip.
    EXPECT_EQ(ch.queue[0].length, nextLength) << "read ahead";
    EXPECT_EQ(ch.readAhead, 0);
    // The tone runs on without a gap longer than a few milliseconds.
    for (size_t f = from + 4000; f + 4800 < audio.frames(); f += 4800)
        EXPECT_GT(channelRms(audio.samples(), f, 4800, 0), 1000.0) << "at frame " << f;
}

// A short ambience loop queued to fade the channel first (as a level start queues its loop) is
// read whole ahead while the channel fades out; started, it has no read of its own left, yet it
// must go on repeating instead of playing once.
TEST_F(StreamTest, ALoopingClipReadWholeAheadDuringItsFadeStillRepeats) {
    writeBank("menu.va1", adpcmTone(300, 48000, 0.5, 2));
    writeBank("lvl.va1", adpcmTone(110, 48000, 0.5, 2));
    ASSERT_GT(queueStreamClip(0, "menu.va1", 0, 0, -1), 0);
    frames(80); // read whole, at full level
    StreamChannel& ch = streamChannels[0];
    ASSERT_EQ(ch.currentLevel, kStreamLevelFull);
    // kStreamFadeFirst fades the current clip before this entry starts, and kStreamLoop makes it
    // repeat.
    const int32_t length = queueStreamClip(0, "lvl.va1", kStreamLoop | kStreamFadeFirst, 0, -1);
    ASSERT_GT(length, 0);
    bool readWholeAhead = false;
    for (int f = 0; f < 60 && std::string(ch.file) != "lvl.va1"; ++f) {
        frames(1);
        // A queued entry whose length has dropped to 0 has had every byte read before it started.
        readWholeAhead = readWholeAhead || (ch.queueCount == 1 && ch.queue[0].length == 0);
    }
    ASSERT_STREQ(ch.file, "lvl.va1");
    ASSERT_TRUE(readWholeAhead) << "the fade did not leave time to read the loop ahead";
    const size_t from = audio.frames();
    frames(150); // two and a half seconds: five times the range
    // Past the 32 frames of its fade-in the tone runs on without a gap.
    for (size_t f = from + 32 * kFramesPerGameFrame; f + 4800 < audio.frames(); f += 4800)
        EXPECT_GT(channelRms(audio.samples(), f, 4800, 0), 1000.0) << "at frame " << f - from;
}

TEST_F(StreamTest, AClipWithoutFadeAbandonsTheUnreadRestOfTheCurrentOne) {
    // The same arguments give the same bank, so its block-rounded size is what the request must
    // return.
    const int32_t longLength = int32_t(adpcmTone(600, 24000, 22.0, 1).size() / 72 * 72);
    writeBank("long.vat", adpcmTone(600, 24000, 22.0, 1));
    writeBank("cut.vat", adpcmTone(900, 24000, 0.5, 1));
    ASSERT_EQ(queueStreamClip(1, "long.vat", 0, 0, -1), longLength);
    frames(12);
    StreamChannel& ch = streamChannels[1];
    ASSERT_GT(ch.bytesLeft, 0);
    const int32_t readOfLong = longLength - ch.bytesLeft;
    // Without kStreamWait or a fade, this clip replaces the long one within 4 frames with its
    // whole length still to read, so no unread byte of the long clip is read after it.
    const int32_t cut = queueStreamClip(1, "cut.vat", 0, 0, -1);
    frames(4);
    EXPECT_STREQ(ch.file, "cut.vat");
    EXPECT_EQ(ch.bytesLeft, cut);
    // What was read of the first clip still plays, then the second one; the rest is dropped.
    playOut(1);
    EXPECT_EQ(ch.readOffset, cut);
    // The position adds only what had been read of the long clip to the whole cut clip.
    EXPECT_EQ(getStreamPosition(1), readOfLong + cut);
}

TEST_F(StreamTest, SpeechRingWrapsAfterFourChunks) {
    writeBank("long.vat", adpcmTone(600, 24000, 40.0, 1));
    ASSERT_GT(queueStreamClip(1, "long.vat", 0, 0, -1), 0);
    StreamChannel& ch = streamChannels[1];
    int32_t highest = 0, last = 0;
    std::vector<int32_t> beforeWrap;
    for (int f = 0; f < 1500; ++f) {
        frames(1);
        highest = std::max(highest, ch.submitPosition);
        // A drop in submitPosition marks a wrap, and the value just before it is kept.
        if (ch.submitPosition < last) beforeWrap.push_back(last);
        last = ch.submitPosition;
    }
    // Three chunks in the first read, the fourth one ends 36,864 bytes before the end: back to 0.
    EXPECT_LE(highest, 4 * kStreamChunkBytes);
    ASSERT_FALSE(beforeWrap.empty());
    EXPECT_EQ(beforeWrap[0], 3 * kStreamChunkBytes);
}

TEST_F(StreamTest, RingsNeverHoldMoreThanTheirSizeLessOneChunk) {
    const std::vector<uint8_t> banks[] = {adpcmTone(300, 48000, 12.0, 2), adpcmTone(600, 24000, 30.0, 1),
                                          adpcmTone(450, 24000, 20.0, 2)};
    const char* files[] = {"amb.vat", "talk.vat", "mus.vat"};
    for (int c = 0; c < kStreamChannelCount; ++c) writeBank(files[c], banks[c]);
    // The fixed seed makes the random requests the same on every run.
    std::mt19937 random(1234);
    int queued = 0;
    for (int f = 0; f < 2400; ++f) {
        for (int c = 0; c < kStreamChannelCount; ++c) {
            if (streamChannels[c].queueCount >= 2 || random() % 20 != 0) continue;
            const auto size = uint32_t(banks[c].size());
            // Offsets are block-aligned in the first half of the bank and lengths fall anywhere in
            // the rest, so some requests round to 0 bytes. About two in three requests wait for
            // the current clip.
            const int32_t offset = int32_t(random() % (size / 2)) / 72 * 72;
            const int32_t length = int32_t(random() % (size - uint32_t(offset)));
            const int32_t flags = random() % 3 == 0 ? 0 : kStreamWait;
            queued += queueStreamClip(c, files[c], flags, offset, length) >= 0;
        }
        frames(1);
        for (int c = 0; c < kStreamChannelCount; ++c) {
            // Bytes in the ring not yet played: packets still pending and bytes read ahead.
            const StreamChannel& ch = streamChannels[c];
            int32_t held = ch.readAhead;
            for (const PacketSlot& slot : ch.slots)
                if (slot.state == 1 && slot.completedBytes != slot.bytes) held += slot.bytes;
            // Pending packet bytes plus read-ahead must stay at least one chunk below the ring's
            // size.
            ASSERT_LE(held, ch.ringSize - kStreamChunkBytes) << "channel " << c << " frame " << f;
        }
    }
    // More than 30 accepted requests keep the check from passing on channels that hardly ran.
    EXPECT_GT(queued, 30);
}

TEST_F(StreamTest, NothingStartsBeforeTheTextureCacheIsReady) {
    writeBank("a.vat", adpcmTone(700, 24000, 0.5, 1));
    // With textureCacheReady at 0, an entry queues but does not become current.
    textureCacheReady = 0;
    ASSERT_GT(queueStreamClip(1, "a.vat", 0, 0, -1), 0);
    frames(20);
    EXPECT_EQ(streamChannels[1].file[0], 0);
    EXPECT_EQ(streamChannels[1].queueCount, 1);
    // resetTextureCache sets the flag back to 1, and the waiting entry then starts within 4
    // frames.
    resetTextureCache();
    EXPECT_EQ(textureCacheReady, 1);
    frames(4);
    EXPECT_STREQ(streamChannels[1].file, "a.vat");
}
