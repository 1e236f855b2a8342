#pragma once
// The command ring between the drawing thread (one writer) and the render thread (one
// reader). A command is a header word (opcode in bits 0-7, words of the whole command in
// bits 8-31) followed by payload words written in place at the write position.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "gfx/command_opcode.h"
#include "gfx/command_writer.h"
#include "kot/system/assert.h"

// A place in the ring on a given lap.
struct RingMark {
    uint32_t* pos = nullptr;
    uint32_t lap = 0;
};

// The ring record: the writer's half first (see CommandWriter), then the reader's.
struct CommandRing : CommandWriter {
    uint32_t writeLap = 0;
    std::atomic<uint32_t*> readPos{nullptr}; // next command to execute (release after each)
    std::atomic<uint32_t> readLap{0};
    uint32_t* readCursor = nullptr;
    uint16_t mainFrameParity = 0;
    uint16_t renderFrameParity = 0;
    uint32_t* ringStart = nullptr;
    uint32_t* ringEnd = nullptr;
    uint32_t readCommandWords = 0;

    // The reader runs only as far as frames have been handed over: it stops inside the last
    // handed-over present command. A reservation that would have to wait for the reader to
    // pass that point can never finish, so it is a fatal error instead of a hang. A reader
    // that is not paced by hand-offs (`freeReader`) is never judged that way.
    // The hand-off may come from another thread than the one recording (the loading screen
    // hands its frames over while the main thread records under the render lock), so these
    // three are kept under `marksLock`: taken once a frame and on the reservation's slow road.
    std::mutex marksLock;
    RingMark readerStop;
    RingMark frameEnds[4]; // present commands committed but not handed over yet
    uint32_t frameEndCount = 0;
    bool freeReader = false;
    std::atomic<uint32_t> backPressureSleeps{0}; // 1 ms sleeps taken by the writer
};

// Allocates bytes / 4 + 1 words (the last one takes a wrap marker written right at
// `ringEnd`) and resets the bookkeeping. Zero bytes leaves the ring without a buffer.
void setupCommandRing(CommandRing& ring, uint32_t bytes);
void releaseCommandRing(CommandRing& ring);

// The reservation's slow road: a wrap, a reader still holding the room, or a command too long
// for the ring. Gives where the command goes (the write position, moved to the ring's start by
// a wrap); the caller writes the header.
uint32_t* reserveCommandSlow(CommandRing& ring, uint32_t opcode, uint32_t payloadWords);

// Reserves payloadWords + 1 words, writes the header and leaves the write position on the
// first payload word; gives the header's address, which the commit takes back. Sleeps 1 ms at
// a time while the reader still holds the room it needs. Inline for the usual case, a command
// that fits below `writeLimit`: no look at the reader and no atomic, so recording costs
// little more than its words do.
inline uint32_t* reserveCommand(CommandRing& ring, uint32_t opcode, uint32_t payloadWords) {
    uint32_t* pos = ring.writePos.load(std::memory_order_relaxed);
    const uint32_t n = payloadWords + 1;
    if (payloadWords >= kCommandWordLimit - 1 || ring.writeLimit - pos < ptrdiff_t(n)) [[unlikely]]
        pos = reserveCommandSlow(ring, opcode, payloadWords);
    *pos = (opcode & 0xFF) | n << 8;
    ring.writePos.store(pos + 1, std::memory_order_relaxed);
    return pos;
}

// Ends the command whose header `reserveCommand` gave: the write position, which the payload
// stores moved word by word, already stands behind it. A writer that wrote another number of
// words than it reserved has its header made to count what was written, so the reader still
// finds the next command, and is reported at the next frame end (no call here: the recording
// keeps its registers). Inlined after its reservation the check folds away.
inline void commitCommand(CommandRing& ring, uint32_t* header) {
    const uint32_t* end = ring.writePos.load(std::memory_order_relaxed);
    if (end != header + (*header >> 8)) [[unlikely]] {
        *header = (*header & 0xFF) | uint32_t(end - header) << 8;
        ++ring.payloadMismatches;
    }
}

// Reports the payload mismatches committed since the last report (once per process, as an
// assertion does); the frame end calls it.
void reportPayloadMismatches(CommandRing& ring);

// Payload stores: in place, no call per word once inlined.
inline void putWord(CommandRing& ring, uint32_t value) { *ring.writePos.pos++ = value; }
inline void putInt(CommandRing& ring, int32_t value) { putWord(ring, uint32_t(value)); }
inline void putFloat(CommandRing& ring, float value) {
    putWord(ring, std::bit_cast<uint32_t>(value));
}
inline void putU64(CommandRing& ring, uint64_t value) {
    uint32_t* to = ring.writePos.pos;
    to[0] = uint32_t(value);
    to[1] = uint32_t(value >> 32);
    ring.writePos.pos = to + 2;
}
inline void putPointer(CommandRing& ring, const void* p) {
    putU64(ring, uint64_t(reinterpret_cast<uintptr_t>(p)));
}

// One payload field of a fixed-size command: 32-bit values take one word, 64-bit values and
// pointers two (low word first).
inline void putField(CommandRing& ring, uint32_t value) { putWord(ring, value); }
inline void putField(CommandRing& ring, int32_t value) { putInt(ring, value); }
inline void putField(CommandRing& ring, float value) { putFloat(ring, value); }
inline void putField(CommandRing& ring, uint64_t value) { putU64(ring, value); }
inline void putField(CommandRing& ring, const void* p) { putPointer(ring, p); }

// A block (storeBlock) at the write position. Source and ring must not overlap. Inline: a
// block of a size known where it is written is copied without a call.
inline void writeCommandBytes(CommandRing& ring, const void* bytes, uint32_t length) {
    ring.writePos.pos = storeBlock(ring.writePos.pos, bytes, length);
}

// The present command just committed ends a frame; a hand-off lets the reader run to the
// oldest such frame end.
void noteFrameEnd(CommandRing& ring, uint32_t* presentHeader);
void noteHandOff(CommandRing& ring);

// Read side (render thread).
inline uint32_t beginReadCommand(CommandRing& ring) {
    uint32_t* header = ring.readPos.load(std::memory_order_relaxed);
    ring.readCursor = header + 1;
    // A release on the drawing thread may mark this command cancelled right now.
    const uint32_t word = std::atomic_ref<uint32_t>(*header).load(std::memory_order_relaxed);
    ring.readCommandWords = word >> 8;
    return word;
}
inline uint32_t* currentCommandHeader(const CommandRing& ring) {
    return ring.readPos.load(std::memory_order_relaxed);
}
// The position goes out before the lap: a writer that sees the reader's new lap must not
// still see the old position, or it could take the start of the ring the reader is about
// to read.
inline void readWrap(CommandRing& ring) {
    ring.readCursor = ring.ringStart;
    ring.readPos.store(ring.ringStart, std::memory_order_release);
    ring.readLap.store(ring.readLap.load(std::memory_order_relaxed) + 1,
                       std::memory_order_release);
}
inline void endReadCommand(CommandRing& ring) {
    ring.readPos.store(ring.readCursor, std::memory_order_release);
}

inline uint32_t takeWord(CommandRing& ring) { return *ring.readCursor++; }
inline int32_t takeInt(CommandRing& ring) { return int32_t(takeWord(ring)); }
inline float takeFloat(CommandRing& ring) { return std::bit_cast<float>(takeWord(ring)); }
inline uint64_t takeU64(CommandRing& ring) {
    uint64_t v = uint64_t(ring.readCursor[0]) | uint64_t(ring.readCursor[1]) << 32;
    ring.readCursor += 2;
    return v;
}
template <typename T> inline T* takePointer(CommandRing& ring) {
    return reinterpret_cast<T*>(uintptr_t(takeU64(ring)));
}
