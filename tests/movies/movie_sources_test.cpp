// The movie sources: the lump packet walker and its memory reads (bounded by the entry), and
// the file callbacks over the port's files.
#include "movies/movie_sources.h"
#include "port/file/windows_file.h"
#include "port/xmv/xmv_decoder.h"
#include "tests/support/testing/temp_install.h"
#include "tests/support/xmv_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::XmvWriter;

// Encoded once (32 x 32, ten frames) and shared by every test here.
const testsupport::EncodedVideo& video() {
    static const testsupport::EncodedVideo v = testsupport::encodePatternMovie(32, 32, 10);
    return v;
}

// Everything a memory source gives, read in pieces of `chunk` bytes.
std::vector<uint8_t> readAll(std::vector<uint8_t>& entry, uint32_t chunk, size_t entrySize) {
    // The walker is started over the entry before the memory source is made. The source then reads
    // until a read returns 0 or less.
    startMoviePackets(entry.data(), int32_t(entrySize));
    std::unique_ptr<XMVMem> source(newMemoryMovieSource());
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
        const int32_t n = xmvMemRead(source.get(), buffer.data(), chunk);
        if (n <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

TEST(MoviePackets, TheWalkerGivesThePacketsInOrderAndMovesOn) {
    XmvWriter w(video());
    // Ten frames at three per packet gives four packets: 3, 3, 3 and 1.
    w.framesPerPacket(3);
    std::vector<uint8_t> bytes = w.build();
    const std::vector<uint32_t> lengths = w.packetLengths();
    ASSERT_EQ(lengths.size(), 4u);
    startMoviePackets(bytes.data(), int32_t(bytes.size()));
    size_t at = 0;
    for (uint32_t length : lengths) {
        const uint8_t* packet = nullptr;
        // Each chunk's pointer points into bytes at the running offset, with no copy, and its
        // return is the packet's length.
        EXPECT_EQ(readMovieChunk(0, &packet), int32_t(length));
        EXPECT_EQ(packet, bytes.data() + at);
        at += length;
    }
    // Preset to a non-null value, so the test proves the walker clears it to nullptr when no
    // packet is left.
    const uint8_t* packet = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(readMovieChunk(0, &packet), 0);
    EXPECT_EQ(packet, nullptr);
}

TEST(MoviePackets, MemoryReadsGiveTheWholeMovieInAnyPieces) {
    std::vector<uint8_t> bytes = XmvWriter(video()).framesPerPacket(2).build();
    // For every piece size, from 1 byte to 1 MiB, the pieces joined equal the whole built movie.
    for (uint32_t chunk : {1u, 7u, 4096u, 1u << 20})
        EXPECT_EQ(readAll(bytes, chunk, bytes.size()), bytes) << chunk;
}

// Damaged lengths end the data inside the entry: never a byte from outside it.
TEST(MoviePackets, DamagedLengthsEndInsideTheEntry) {
    XmvWriter w(video());
    w.framesPerPacket(3);
    const std::vector<uint32_t> lengths = w.packetLengths();
    const size_t first = lengths[0];
    // The ends of packets 1 and 2, used as expected read counts and cut points below.
    const size_t firstTwo = lengths[0] + lengths[1];
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t expected; // bytes read
    };
    const std::vector<uint8_t> whole = w.build();
    // A bad length at packet 1 stops after the first packet. A huge one at packet 2 reads up to
    // the entry's end. A cut reads exactly to the cut. A cut inside the header reads nothing.
    std::vector<Case> cases = {
        {"whole", whole, whole.size()},
        {"lengthZero", XmvWriter(w).nextLength(1, 0).build(), first},
        {"lengthTiny", XmvWriter(w).nextLength(1, 3).build(), first},
        {"lengthPastTheEnd", XmvWriter(w).nextLength(2, 0x7FFFFFFFu).build(), whole.size()},
        {"lengthHuge", XmvWriter(w).nextLength(2, 0xFFFFFFF0u).build(), whole.size()},
        {"cutInPacketTwo", XmvWriter(w).truncate(firstTwo - 10).build(), firstTwo - 10},
        {"cutBeforePacketTwosLength", XmvWriter(w).truncate(first + 2).build(), first + 2},
        {"cutInTheHeader", XmvWriter(w).truncate(6).build(), 0},
        {"empty", {}, 0},
    };
    // A first packet longer than the entry.
    std::vector<uint8_t> longFirst = whole;
    longFirst.resize(200);
    longFirst[4] = 0xFF;
    longFirst[5] = 0xFF;
    // The full 200 bytes are read: a first length past the entry is cut at the entry's end rather
    // than rejected.
    cases.push_back({"firstPastTheEnd", longFirst, 200});
    for (Case& c : cases) {
        // The entry's bytes on the heap with nothing after them (ASan sees any read outside).
        std::vector<uint8_t> entry(c.bytes);
        entry.shrink_to_fit();
        EXPECT_EQ(readAll(entry, 4096, entry.size()).size(), c.expected) << c.name;
    }
}

TEST(MoviePackets, ANullSourceReadsNothing) {
    uint8_t buffer[16];
    // A null source reads 0 bytes and seeks to -1. An XMVFile around the invalid handle behaves
    // the same, including the size query.
    EXPECT_EQ(xmvMemRead(nullptr, buffer, 16), 0);
    EXPECT_EQ(xmvFileRead(nullptr, buffer, 16), 0);
    EXPECT_EQ(xmvFileSeek(nullptr, 0, 0), -1);
    XMVFile invalid(WINEMU::kInvalidHandle);
    EXPECT_EQ(xmvFileRead(&invalid, buffer, 16), 0);
    EXPECT_EQ(xmvFileSeek(&invalid, 0, kXmvSeekSize), -1);
}

class MovieFileSource : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::TempInstall>();
        std::vector<uint8_t> bytes(1000);
        // Byte i is i x 13 mod 256, so a byte read at any offset can be checked against contents.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13);
        contents = bytes;
        install->writeInstall("res/movie.xmv", bytes);
        source = std::make_unique<XMVFile>(WINEMU::createFile("d:\\res\\movie.xmv", WINEMU::kGenericRead));
        ASSERT_TRUE(WINEMU::isHandle(source->file));
    }
    void TearDown() override {
        source.reset(); // closes the file
        install.reset();
    }
    std::unique_ptr<testsupport::TempInstall> install;
    std::unique_ptr<XMVFile> source;
    std::vector<uint8_t> contents;
};

TEST_F(MovieFileSource, ReadsSetTheLastErrorAtTheEnd) {
    std::vector<uint8_t> buffer(600);
    // The error is set to 5 first, so the check proves a full read clears it to 0. The short read
    // of the last 400 bytes sets the end-of-file error.
    WINEMU::emulatedLastError = 5;
    EXPECT_EQ(xmvFileRead(source.get(), buffer.data(), 600), 600);
    EXPECT_EQ(WINEMU::emulatedLastError, 0);
    EXPECT_EQ(0, std::memcmp(buffer.data(), contents.data(), 600));
    EXPECT_EQ(xmvFileRead(source.get(), buffer.data(), 600), 400);
    EXPECT_EQ(WINEMU::emulatedLastError, WINEMU::kErrorHandleEof);
    EXPECT_EQ(xmvFileRead(source.get(), buffer.data(), 600), 0);
}

TEST_F(MovieFileSource, SeeksReturnTheNewPositionOrFail) {
    struct Case {
        int32_t offset, origin, expected;
    };
    const Case cases[] = {
        {0, kXmvSeekSize, 1000},
        {100, 0, 100},
        {50, 1, 150},
        {-10, 2, 990},
        {20, 0 | kXmvSeekForce, 20}, // the force bit is only a hint
        {-1, 0, -1},                 // before the start: refused, position kept
        {-30, 1, -1},
        {5, 7, -1},                  // no such origin
        {1000, 0, 1000},
    };
    // Tracks where the file should be. Failed seeks and size queries leave it unchanged: after
    // seeking to 20, -30 from the current position would be -10 and is refused.
    int32_t position = 0;
    for (const Case& c : cases) {
        const int32_t got = xmvFileSeek(source.get(), c.offset, c.origin);
        EXPECT_EQ(got, c.expected) << c.offset << " from " << c.origin;
        if (got >= 0 && c.origin != kXmvSeekSize) position = got;
        uint8_t byte = 0;
        // One byte is read at the tracked position and compared, then the file is sought back, so
        // the read does not shift the next relative seek. At position 1000 nothing is read.
        if (position < 1000 && xmvFileRead(source.get(), &byte, 1) == 1) {
            EXPECT_EQ(byte, contents[size_t(position)]);
            xmvFileSeek(source.get(), position, 0);
        }
    }
}

} // namespace
