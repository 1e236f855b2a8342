// The command ring on its own, without OpenGL: a reader thread runs the read side.
#include "gfx/command_ring.h"
#include "gfx/device.h"
#include "kot/system/assert.h"
#include "tests/support/collecting_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPayloadOpcode = 77;

// A ring of `words` words whose reader is released command by command by the test.
class RingFixture {
public:
    explicit RingFixture(uint32_t words, bool freeReader = true) {
        setupCommandRing(ring, words * 4);
        ring.freeReader = freeReader;
    }
    ~RingFixture() {
        stop();
        releaseCommandRing(ring);
    }

    // Writes one command whose payload words are seq, seq + 1, ...
    uint32_t* write(uint32_t opcode, uint32_t payload, uint32_t seq) {
        uint32_t* header = reserveCommand(ring, opcode, payload);
        for (uint32_t i = 0; i < payload; ++i) putWord(ring, seq + i);
        commitCommand(ring, header);
        committed.fetch_add(1, std::memory_order_release);
        return header;
    }

    // The reader executes at most `allowed` commands; wrap markers are not counted.
    void startReader() {
        reader = std::thread([this] {
            uint32_t done = 0;
            while (!quit.load(std::memory_order_acquire)) {
                if (done >= committed.load(std::memory_order_acquire) ||
                    done >= allowed.load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                    continue;
                }
                uint32_t header = beginReadCommand(ring);
                if ((header & 0xFF) == kWrapMarker) {
                    EXPECT_EQ(header, kWrapMarker);
                    wrapsSeen.push_back(currentCommandHeader(ring));
                    readWrap(ring);
                    endReadCommand(ring);
                    header = beginReadCommand(ring);
                }
                uint32_t* at = currentCommandHeader(ring);
                Seen seen{at, header & 0xFF, ring.readCommandWords, {}};
                for (uint32_t i = 1; i < ring.readCommandWords; ++i)
                    seen.payload.push_back(takeWord(ring));
                log.push_back(std::move(seen));
                endReadCommand(ring);
                ++done;
                executed.store(done, std::memory_order_release);
            }
        });
    }
    void allow(uint32_t n) { allowed.store(n, std::memory_order_release); }
    void waitExecuted(uint32_t n) {
        while (executed.load(std::memory_order_acquire) < n) std::this_thread::yield();
    }
    void stop() {
        quit.store(true, std::memory_order_release);
        if (reader.joinable()) reader.join();
    }

    struct Seen {
        uint32_t* at;
        uint32_t opcode;
        uint32_t words;
        std::vector<uint32_t> payload;
    };

    CommandRing ring;
    std::vector<Seen> log;             // reader thread only until stop()
    std::vector<uint32_t*> wrapsSeen;  // idem
    std::atomic<uint32_t> committed{0};
    std::atomic<uint32_t> allowed{~0u};
    std::atomic<uint32_t> executed{0};
    std::atomic<bool> quit{false};
    std::thread reader;
};

TEST(CommandRing, ZeroPayloadCommandIsOneWord) {
    RingFixture f(16);
    uint32_t* header = f.write(15, 0, 0);
    EXPECT_EQ(header, f.ring.ringStart);
    EXPECT_EQ(*header, 15u | 1u << 8);
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 1);
}

TEST(CommandRing, HeaderCountsTheWholeCommand) {
    RingFixture f(16);
    uint32_t* header = reserveCommand(f.ring, 21, 2);
    EXPECT_EQ(*header, 21u | 3u << 8);
    EXPECT_EQ(f.ring.writePos.load(), header + 1); // the cursor, on the first payload word
    putWord(f.ring, 64);
    putWord(f.ring, 0);
    commitCommand(f.ring, header);
    EXPECT_EQ(f.ring.writePos.load(), header + 3);
}

int reportsSeen = 0;
int countReport(const char*, const char*, int, const char*, va_list) {
    ++reportsSeen;
    return 0;
}

// A writer that writes fewer or more words than it reserved is reported at the frame end; the
// header is made to count what was written, so the command after it is still found.
TEST(CommandRing, PayloadOtherThanReservedIsReportedAndTheStreamStaysWalkable) {
    RingFixture f(32);
    const KOT::AssertReportRoutine previous = KOT::setAssertReportRoutine(countReport);
    reportsSeen = 0;
    for (const uint32_t written : {1u, 4u}) {
        uint32_t* header = reserveCommand(f.ring, kPayloadOpcode, 2);
        for (uint32_t i = 0; i < written; ++i) putWord(f.ring, 7);
        commitCommand(f.ring, header);
        EXPECT_EQ(*header, kPayloadOpcode | (written + 1) << 8) << written;
        EXPECT_EQ(f.ring.writePos.load(), header + 1 + written) << written;
    }
    EXPECT_EQ(f.ring.payloadMismatches, 2u);
    noteFrameEnd(f.ring, f.ring.writePos.load());
    KOT::setAssertReportRoutine(previous);
    EXPECT_EQ(f.ring.payloadMismatches, 0u);
    EXPECT_EQ(reportsSeen, 1);
    uint32_t* next = f.write(kPayloadOpcode, 1, 40);
    const uint32_t* walk = f.ring.ringStart;
    for (int i = 0; i < 2; ++i) walk += *walk >> 8;
    EXPECT_EQ(walk, next);
}

// A group of commands under one reservation leaves the same words as the commands reserved
// one by one, and the write position behind the last.
TEST(CommandRing, GroupWritesTheWordsOfSingleCommands) {
    RingFixture single(64), grouped(64);
    int dummy = 0;
    postCommand(single.ring, 17, 2u, static_cast<const void*>(&dummy));
    postCommand(single.ring, 18, 2u, 5u, 6u);
    postCommand(single.ring, 15);
    postCommand(single.ring, 34, 1.5f, uint64_t(0x1122334455667788ull));
    {
        CommandGroup g(grouped.ring, commandWords<uint32_t, const void*>() +
                                         commandWords<uint32_t, uint32_t, uint32_t>() +
                                         commandWords<>() + commandWords<float, uint64_t>());
        g.add(17, 2u, static_cast<const void*>(&dummy));
        g.add(18, 2u, 5u, 6u);
        g.add(15);
        g.add(34, 1.5f, uint64_t(0x1122334455667788ull));
    }
    const size_t words = size_t(single.ring.writePos.load() - single.ring.ringStart);
    ASSERT_EQ(grouped.ring.writePos.load() - grouped.ring.ringStart, ptrdiff_t(words));
    EXPECT_EQ(std::vector<uint32_t>(grouped.ring.ringStart, grouped.ring.ringStart + words),
              std::vector<uint32_t>(single.ring.ringStart, single.ring.ringStart + words));
    EXPECT_EQ(grouped.ring.payloadMismatches, 0u);
}

// A group that does not fit before the ring's end wraps whole: one marker at the old position,
// every command of the group from the ring's start, read back in order across the wrap.
TEST(CommandRing, GroupThatDoesNotFitWrapsWhole) {
    RingFixture f(16);
    f.startReader();
    f.write(kPayloadOpcode, 9, 0); // 10 words: 6 left
    f.waitExecuted(1);
    {
        CommandGroup g(f.ring, 2 * commandWords<uint32_t, uint32_t, uint32_t>()); // 8 words
        g.add(kPayloadOpcode, 1u, 2u, 3u);
        g.add(kPayloadOpcode, 4u, 5u, 6u);
    }
    f.committed.fetch_add(2, std::memory_order_release);
    EXPECT_EQ(f.ring.ringStart[10], kWrapMarker);
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 8);
    EXPECT_EQ(f.ring.writeLap, 1u);
    f.waitExecuted(3);
    f.stop();
    ASSERT_EQ(f.wrapsSeen.size(), 1u);
    EXPECT_EQ(f.wrapsSeen[0], f.ring.ringStart + 10);
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[1].at, f.ring.ringStart);
    EXPECT_EQ(f.log[1].payload, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(f.log[2].at, f.ring.ringStart + 4);
    EXPECT_EQ(f.log[2].payload, (std::vector<uint32_t>{4, 5, 6}));
}

// A group that wrote fewer words than it reserved has the rest covered by one skipped command
// (the stream stays walkable) and is reported at the frame end; one that wrote more is counted
// and the write position follows what was written.
TEST(CommandRing, GroupOtherThanReservedIsReportedAndTheStreamStaysWalkable) {
    RingFixture f(64);
    const KOT::AssertReportRoutine previous = KOT::setAssertReportRoutine(countReport);
    reportsSeen = 0;
    {
        CommandGroup g(f.ring, 7);
        g.add(kPayloadOpcode, 1u, 2u); // 3 of the 7 words
    }
    EXPECT_EQ(f.ring.ringStart[3], uint32_t(CmdSkip) | 4u << 8);
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 7);
    {
        CommandGroup g(f.ring, 2);
        g.add(kPayloadOpcode, 1u, 2u); // 3 words in a group of 2
    }
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 10);
    EXPECT_EQ(f.ring.payloadMismatches, 2u);
    noteFrameEnd(f.ring, f.ring.writePos.load());
    KOT::setAssertReportRoutine(previous);
    EXPECT_EQ(reportsSeen, 1);
    uint32_t* next = f.write(kPayloadOpcode, 1, 40);
    const uint32_t* walk = f.ring.ringStart;
    for (int i = 0; i < 3; ++i) walk += *walk >> 8;
    EXPECT_EQ(walk, next);
}

TEST(CommandRing, CommandEndingAtRingEndThenWrapThroughSpareWord) {
    RingFixture f(16);
    f.startReader();
    // 10 + 6 words end exactly at ringEnd: no wrap.
    f.write(kPayloadOpcode, 9, 100);
    uint32_t* second = f.write(kPayloadOpcode, 5, 200);
    EXPECT_EQ(second + 6, f.ring.ringEnd);
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringEnd);
    EXPECT_EQ(f.ring.writeLap, 0u);
    f.waitExecuted(2);
    // The next command wraps; its marker lands in the spare word at ringEnd.
    uint32_t* third = f.write(kPayloadOpcode, 2, 300);
    EXPECT_EQ(third, f.ring.ringStart);
    EXPECT_EQ(*f.ring.ringEnd, kWrapMarker);
    EXPECT_EQ(f.ring.writeLap, 1u);
    f.waitExecuted(3);
    f.stop();
    ASSERT_EQ(f.wrapsSeen.size(), 1u);
    EXPECT_EQ(f.wrapsSeen[0], f.ring.ringEnd);
    EXPECT_EQ(f.ring.readLap.load(), 1u);
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[2].at, f.ring.ringStart);
    EXPECT_EQ(f.log[2].payload, (std::vector<uint32_t>{300, 301}));
    EXPECT_EQ(f.ring.readPos.load(), f.ring.ringStart + 3);
}

TEST(CommandRing, WrapLeavesOneMarkerAtTheOldPosition) {
    RingFixture f(16);
    f.startReader();
    f.write(kPayloadOpcode, 11, 0); // 12 words
    f.waitExecuted(1);
    uint32_t* next = f.write(kPayloadOpcode, 5, 50); // 6 words do not fit in the last 4
    EXPECT_EQ(next, f.ring.ringStart);
    EXPECT_EQ(f.ring.ringStart[12], kWrapMarker);
    f.waitExecuted(2);
    f.stop();
    ASSERT_EQ(f.wrapsSeen.size(), 1u);
    EXPECT_EQ(f.wrapsSeen[0], f.ring.ringStart + 12);
    EXPECT_EQ(f.log[1].payload[4], 54u);
}

TEST(CommandRing, WriterSleepsWhileReaderOneLapBehindHoldsTheRange) {
    RingFixture f(16);
    f.allow(0);
    f.startReader();
    // Lap 0: four commands of 4 words fill the ring.
    for (uint32_t i = 0; i < 4; ++i) f.write(kPayloadOpcode, 3, i * 10);
    f.allow(1);
    f.waitExecuted(1); // the reader now stands at word 4 of lap 0
    // Lap 1 needs words [0, 8): word 4 is still unread, so the writer must wait.
    std::atomic<bool> returned{false};
    uint32_t* readerAtReturn = nullptr;
    uint32_t lapAtReturn = 0;
    std::thread writer([&] {
        f.write(kPayloadOpcode, 7, 500);
        readerAtReturn = f.ring.readPos.load(std::memory_order_acquire);
        lapAtReturn = f.ring.readLap.load(std::memory_order_acquire);
        returned.store(true, std::memory_order_release);
    });
    while (f.ring.backPressureSleeps.load() < 3) std::this_thread::yield();
    EXPECT_FALSE(returned.load(std::memory_order_acquire));
    f.allow(2); // reader moves to word 8: out of the range
    writer.join();
    EXPECT_EQ(lapAtReturn, 0u);
    EXPECT_GE(readerAtReturn, f.ring.ringStart + 8);
    f.allow(~0u);
    f.waitExecuted(5);
    f.stop();
    EXPECT_EQ(f.log[4].payload, (std::vector<uint32_t>{500, 501, 502, 503, 504, 505, 506}));
}

// After a wrap the writer takes the room up to the reader of the lap before without waiting,
// and waits at the reader's word, not before it.
TEST(CommandRing, WriterFillsUpToTheReaderOfTheLapBeforeThenWaits) {
    RingFixture f(16);
    f.allow(0);
    f.startReader();
    f.write(kPayloadOpcode, 11, 0); // A [0, 12)
    f.allow(1);
    f.waitExecuted(1);               // reader at 12, lap 0
    f.write(kPayloadOpcode, 3, 20);  // B [12, 16)
    f.write(kPayloadOpcode, 2, 40);  // C wraps to [0, 3)
    f.write(kPayloadOpcode, 8, 60);  // D [3, 12): ends right at the reader
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 12);
    EXPECT_EQ(f.ring.backPressureSleeps.load(), 0u);
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        f.write(kPayloadOpcode, 1, 80); // E [12, 14) needs the reader past word 13
        returned.store(true, std::memory_order_release);
    });
    while (f.ring.backPressureSleeps.load() < 3) std::this_thread::yield();
    EXPECT_FALSE(returned.load(std::memory_order_acquire));
    f.allow(~0u);
    writer.join();
    f.waitExecuted(5);
    f.stop();
    ASSERT_EQ(f.log.size(), 5u);
    EXPECT_EQ(f.log[3].payload.front(), 60u);
    EXPECT_EQ(f.log[4].at, f.ring.ringStart + 12);
    EXPECT_EQ(f.log[4].payload, (std::vector<uint32_t>{80}));
}

TEST(CommandRing, WriterWaitsForTheReaderToFinishItsLapBeforeWrapping) {
    RingFixture f(16);
    f.allow(0);
    f.startReader();
    f.write(kPayloadOpcode, 11, 0); // A [0, 12)
    f.allow(1);
    f.waitExecuted(1);              // reader at 12, lap 0
    f.write(kPayloadOpcode, 3, 20); // B [12, 16)
    f.write(kPayloadOpcode, 11, 40); // C wraps to [0, 12), marker in the spare word
    EXPECT_EQ(f.ring.writeLap, 1u);
    // D (6 words) does not fit in [12, 16) of lap 1 while the reader is still in lap 0.
    uint32_t lapAtReturn = 0;
    std::thread writer([&] {
        f.write(kPayloadOpcode, 5, 60);
        lapAtReturn = f.ring.readLap.load(std::memory_order_acquire);
    });
    while (f.ring.backPressureSleeps.load() < 3) std::this_thread::yield();
    EXPECT_EQ(f.ring.writeLap, 1u); // still waiting before the wrap
    f.allow(~0u);
    writer.join();
    EXPECT_GE(lapAtReturn, 1u);
    EXPECT_EQ(f.ring.writeLap, 2u);
    f.waitExecuted(4);
    f.stop();
    ASSERT_EQ(f.wrapsSeen.size(), 2u);
    EXPECT_EQ(f.wrapsSeen[1], f.ring.ringStart + 12);
    EXPECT_EQ(f.log[3].at, f.ring.ringStart);
    EXPECT_EQ(f.log[3].payload.back(), 64u);
}

TEST(CommandRing, ManyLapsReachTheReaderIntact) {
    RingFixture f(61);
    f.startReader();
    uint32_t seq = 0;
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < 2000; ++i) {
        uint32_t payload = (i * 7919u) % 23;
        sizes.push_back(payload);
        f.write(kPayloadOpcode, payload, seq);
        seq += payload;
    }
    f.waitExecuted(2000);
    f.stop();
    ASSERT_EQ(f.log.size(), 2000u);
    uint32_t expect = 0;
    for (size_t i = 0; i < f.log.size(); ++i) {
        ASSERT_EQ(f.log[i].words, sizes[i] + 1) << i;
        for (uint32_t v : f.log[i].payload) ASSERT_EQ(v, expect++) << i;
    }
    EXPECT_GT(f.ring.writeLap, 100u);
    EXPECT_EQ(f.ring.readLap.load(), f.ring.writeLap);
}

TEST(CommandRing, BlocksCarryWordCountAndBytes) {
    RingFixture f(32);
    const char text[] = "abcdefghij"; // 10 bytes used below
    uint32_t* header = reserveCommand(f.ring, 8, 2 + blockWords(10) + 1);
    putPointer(f.ring, reinterpret_cast<void*>(uintptr_t(0x1122334455667788ull)));
    // Mark the pad bytes to see they are left alone.
    header[6] = 0xAAAAAAAAu;
    writeCommandBytes(f.ring, text, 10);
    putWord(f.ring, 10);
    commitCommand(f.ring, header);
    EXPECT_EQ(header[1], 0x55667788u);
    EXPECT_EQ(header[2], 0x11223344u);
    EXPECT_EQ(header[3], 3u);
    EXPECT_EQ(std::memcmp(header + 4, text, 10), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(header + 4)[10], 0xAA);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(header + 4)[11], 0xAA);
    EXPECT_EQ(header[7], 10u);
    EXPECT_EQ(f.ring.writePos.load(), header + 8);
}

// Blocks of every length up to a few 16-byte runs: the word count, the bytes, the pad bytes of
// the last word left as they were, and nothing written behind the block.
TEST(CommandRing, BlocksOfEveryLengthCarryTheirBytesAndLeaveThePad) {
    uint8_t bytes[40];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(0x10 + i);
    for (uint32_t length = 0; length <= sizeof bytes; ++length) {
        RingFixture f(32);
        const uint32_t words = blockWords(length);
        for (uint32_t i = 0; i < words + 1; ++i) f.ring.ringStart[i + 1] = 0xAAAAAAAAu;
        uint32_t* header = reserveCommand(f.ring, 8, words);
        writeCommandBytes(f.ring, bytes, length);
        commitCommand(f.ring, header);
        EXPECT_EQ(header[1], words - 1) << length;
        EXPECT_EQ(std::memcmp(header + 2, bytes, length), 0) << length;
        const auto* stored = reinterpret_cast<const uint8_t*>(header + 2);
        for (uint32_t b = length; b < (words - 1) * 4; ++b) EXPECT_EQ(stored[b], 0xAA) << length;
        EXPECT_EQ(header[1 + words], 0xAAAAAAAAu) << length;
        EXPECT_EQ(f.ring.writePos.load(), header + 1 + words) << length;
    }
}

TEST(CommandRing, EmptyBlockIsOneWord) {
    RingFixture f(8);
    uint32_t* header = reserveCommand(f.ring, 8, 1);
    writeCommandBytes(f.ring, nullptr, 0);
    commitCommand(f.ring, header);
    EXPECT_EQ(f.ring.ringStart[1], 0u);
    EXPECT_EQ(f.ring.writePos.load(), f.ring.ringStart + 2);
}

TEST(CommandRing, FrameEndsMoveTheReaderStopOnHandOff) {
    RingFixture f(32, false);
    uint32_t* first = f.write(12, 1, 0);
    noteFrameEnd(f.ring, first);
    uint32_t* second = f.write(12, 1, 0);
    noteFrameEnd(f.ring, second);
    EXPECT_EQ(f.ring.readerStop.pos, f.ring.ringStart);
    noteHandOff(f.ring);
    EXPECT_EQ(f.ring.readerStop.pos, first);
    noteHandOff(f.ring);
    EXPECT_EQ(f.ring.readerStop.pos, second);
    noteHandOff(f.ring); // nothing new to hand over
    EXPECT_EQ(f.ring.readerStop.pos, second);
}

// The loading screen hands frames over from its own thread while the main thread records the
// next one: the hand-off's marks and the writer's wrap checks meet without a common lock.
TEST(CommandRing, HandOffsFromAnotherThreadWhileTheWriterWraps) {
    RingFixture f(64, false);
    f.allow(~0u);
    f.startReader();
    constexpr uint32_t kFrames = 3000;
    std::atomic<uint32_t> framesEnded{0}, handedOff{0};
    std::thread handOff([&] {
        for (uint32_t k = 1; k <= kFrames; ++k) {
            while (framesEnded.load(std::memory_order_acquire) < k) std::this_thread::yield();
            noteHandOff(f.ring);
            handedOff.store(k, std::memory_order_release);
        }
    });
    uint32_t seq = 0;
    for (uint32_t k = 1; k <= kFrames; ++k) {
        uint32_t* last = nullptr;
        for (int i = 0; i < 4; ++i, seq += 2) last = f.write(kPayloadOpcode, 2, seq);
        // The frame before is handed over (or being handed over) while this one was written.
        while (handedOff.load(std::memory_order_acquire) + 1 < k) std::this_thread::yield();
        noteFrameEnd(f.ring, last);
        framesEnded.store(k, std::memory_order_release);
    }
    handOff.join();
    f.waitExecuted(kFrames * 4);
    f.stop();
    ASSERT_EQ(f.log.size(), size_t(kFrames) * 4);
    for (size_t i = 0; i < f.log.size(); ++i) ASSERT_EQ(f.log[i].payload.at(0), uint32_t(i * 2));
}

using CommandRingDeathTest = ::testing::Test;

TEST_F(CommandRingDeathTest, CommandLongerThanTheRingIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RingFixture f(16);
            reserveCommand(f.ring, 25, 16);
        },
        "command of 17 words \\(opcode 25\\) is longer than the command ring of 16 words");
}

// A writer that writes its command through a group's cursor names its own opcode too.
TEST_F(CommandRingDeathTest, ConstantBlockLongerThanTheRingIsFatalWithItsOpcode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            testsupport::CollectingDevice device(64);
            const float constants[16] = {};
            setVertexShaderConstants(0, constants, 4); // 20 words
        },
        "command of 20 words \\(opcode 25\\) is longer than the command ring of 16 words");
}

TEST_F(CommandRingDeathTest, FrameLongerThanTheRingWithNoReaderIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RingFixture f(16, false);
            for (int i = 0; i < 5; ++i) f.write(kPayloadOpcode, 3, 0);
        },
        "one frame of commands is longer than the command ring");
}

TEST_F(CommandRingDeathTest, FrameLongerThanTheRingBehindAHandedOverFrameIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RingFixture f(16, false);
            f.write(kPayloadOpcode, 3, 0);
            uint32_t* present = f.write(12, 1, 0); // words [4, 6)
            noteFrameEnd(f.ring, present);
            noteHandOff(f.ring);
            f.ring.readPos.store(present); // the reader parked inside that present
            // Nothing reads in this test, which is what a parked reader looks like: the
            // next frame may fill the ring up to the handed-over present, never past it.
            for (int i = 0; i < 5; ++i) f.write(kPayloadOpcode, 3, 0);
        },
        "one frame of commands is longer than the command ring");
}

} // namespace
