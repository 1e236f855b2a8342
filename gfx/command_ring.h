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
#include "kot/system/assert.h"

// A place in the ring on a given lap.
struct RingMark {
    uint32_t* pos = nullptr;
    uint32_t lap = 0;
};

// The writer's position: between commands the committed write position (everything before it
// is complete), while a command is written the place of its next payload word (the write
// cursor). One pointer serves both, so a command costs one store of bookkeeping: the commit
// itself stores nothing. Only the writing thread reads or writes it: the reader never looks at
// it (it runs as far as frames have been handed over, and the hand-off's semaphore publishes
// every committed word), and writers take turns under the render lock. So it is a plain
// pointer the compiler may keep in a register across a run of commands; `load` and `store`
// read like the reader's atomic fields beside it.
struct WriterPosition {
    uint32_t* pos = nullptr;
    uint32_t* load(std::memory_order = std::memory_order_seq_cst) const { return pos; }
    void store(uint32_t* p, std::memory_order = std::memory_order_seq_cst) { pos = p; }
};

struct CommandRing {
    WriterPosition writePos; // committed write position, or the cursor inside a command
    uint32_t writeLap = 0;
    std::atomic<uint32_t*> readPos{nullptr}; // next command to execute (release after each)
    std::atomic<uint32_t> readLap{0};
    uint32_t* readCursor = nullptr;
    uint16_t mainFrameParity = 0;
    uint16_t renderFrameParity = 0;
    uint32_t* ringStart = nullptr;
    uint32_t* ringEnd = nullptr;
    uint32_t readCommandWords = 0;
    // Writer side only: the writer may fill the ring up to here without looking at the
    // reader. `ringEnd` while the reader is on the writer's lap (behind it); after a wrap, the
    // reader's position as last seen (it only moves on, so the room only grows). The
    // reservation's slow road renews it.
    uint32_t* writeLimit = nullptr;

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
    // Commands whose writer wrote another number of words than it reserved, not reported yet
    // (reported at the next frame end, away from the inline commit).
    uint32_t payloadMismatches = 0;
};

// Allocates bytes / 4 + 1 words (the last one takes a wrap marker written right at
// `ringEnd`) and resets the bookkeeping. Zero bytes leaves the ring without a buffer.
void setupCommandRing(CommandRing& ring, uint32_t bytes);
void releaseCommandRing(CommandRing& ring);

// Words a command may have: the header's count field is 24 bits.
inline constexpr uint32_t kCommandWordLimit = 1u << 24;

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

template <typename T>
inline constexpr bool kCommandField =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, uint64_t> || std::is_pointer_v<T> || std::is_null_pointer_v<T>;
template <typename T> constexpr uint32_t fieldWords() { return sizeof(T) == 8 ? 2 : 1; }

// Stores a block at `to` (its word count, then the bytes; the pad bytes of the last word left
// as they were) and gives the word behind it. Whole words are stored as the ring's own words,
// so the compiler knows the copy leaves the ring's bookkeeping alone and keeps it in registers.
inline uint32_t* storeBlock(uint32_t* to, const void* bytes, uint32_t length) {
    const uint32_t words = (length + 3) / 4;
    const uint32_t whole = length / 4;
    const auto* from = static_cast<const unsigned char*>(bytes);
    *to++ = words;
    for (uint32_t i = 0; i < whole; ++i) {
        uint32_t word;
        std::memcpy(&word, from + size_t(i) * 4, 4);
        to[i] = word;
    }
    if (length % 4) std::memcpy(to + whole, from + size_t(whole) * 4, length % 4);
    return to + words;
}

// Several commands written in a row under one reservation: the words of the whole group are
// reserved once (a group that does not fit before the ring's end wraps whole, so no command is
// split), each command's header and payload go through a cursor of the writer's own (kept in
// a register), and the write position is stored once, when the group ends. The commands are
// the same words single reservations would write. A group must end (`end`, or the destructor)
// before anything else is written to the ring. A group that wrote fewer words than it reserved
// has the rest covered by a skipped command, one that wrote more is counted; both are reported
// at the next frame end as a single command's mismatch is.
class CommandGroup {
public:
    // `opcode` is the first command's, named by the fatal error of a group longer than the
    // ring.
    CommandGroup(CommandRing& ring, uint32_t words, uint32_t opcode = CmdSkip) : ring_(ring) {
        uint32_t* pos = ring.writePos.load(std::memory_order_relaxed);
        if (words - 1 >= kCommandWordLimit - 1 || ring.writeLimit - pos < ptrdiff_t(words))
            [[unlikely]]
            pos = words == 0 ? pos : reserveCommandSlow(ring, opcode, words - 1);
        at_ = pos;
        end_ = pos + words;
    }
    CommandGroup(const CommandGroup&) = delete;
    CommandGroup& operator=(const CommandGroup&) = delete;
    ~CommandGroup() { end(); }

    // One command whose payload is only fixed-size fields, in order.
    template <typename... Fields> void add(uint32_t opcode, Fields... fields) {
        static_assert((kCommandField<Fields> && ...),
                      "command fields are 32/64-bit values or pointers");
        constexpr uint32_t n = 1 + (0u + ... + fieldWords<Fields>());
        *at_++ = (opcode & 0xFF) | n << 8;
        (put(fields), ...);
    }

    // One command written field by field: its header (`words`, header included), then its
    // payload through `field` and `block`.
    void command(uint32_t opcode, uint32_t words) { *at_++ = (opcode & 0xFF) | words << 8; }
    template <typename T> void field(T value) {
        static_assert(kCommandField<T>, "command fields are 32/64-bit values or pointers");
        put(value);
    }
    // A block as writeCommandBytes writes it: its word count, then the bytes (the pad bytes of
    // the last word left as they were). Source and ring must not overlap.
    void block(const void* bytes, uint32_t length) { at_ = storeBlock(at_, bytes, length); }
    // Where the next command of the group goes.
    uint32_t* cursor() const { return at_; }

    // Stores the write position behind the group; later calls do nothing.
    void end() {
        if (!at_) return;
        if (at_ != end_) [[unlikely]] {
            if (at_ < end_) *at_ = CmdSkip | uint32_t(end_ - at_) << 8;
            else end_ = at_;
            ++ring_.payloadMismatches;
        }
        ring_.writePos.store(end_, std::memory_order_relaxed);
        at_ = nullptr;
    }

private:
    void put(uint32_t value) { *at_++ = value; }
    void put(int32_t value) { *at_++ = uint32_t(value); }
    void put(float value) { *at_++ = std::bit_cast<uint32_t>(value); }
    void put(uint64_t value) {
        at_[0] = uint32_t(value);
        at_[1] = uint32_t(value >> 32);
        at_ += 2;
    }
    void put(const void* p) { put(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    void put(std::nullptr_t) { put(uint64_t(0)); }

    CommandRing& ring_;
    uint32_t* at_;
    uint32_t* end_;
};

// Words of a command whose payload is the given fields (header included).
template <typename... Fields> constexpr uint32_t commandWords() {
    return 1 + (0u + ... + fieldWords<Fields>());
}

// A command whose payload is only fixed-size fields, in order: reserved, written through a
// local cursor and committed with one store of the write position. Gives the command's header
// word (for pending-command bookkeeping).
template <typename... Fields>
uint32_t* postCommand(CommandRing& ring, uint32_t opcode, Fields... fields) {
    CommandGroup group(ring, commandWords<Fields...>(), opcode);
    uint32_t* header = group.cursor();
    group.add(opcode, fields...);
    return header;
}

// A block (storeBlock) at the write position. Source and ring must not overlap. Inline: a
// block of a size known where it is written is copied without a call.
inline void writeCommandBytes(CommandRing& ring, const void* bytes, uint32_t length) {
    ring.writePos.pos = storeBlock(ring.writePos.pos, bytes, length);
}

// Words a block of `length` bytes takes in a command, count word included.
constexpr uint32_t blockWords(uint32_t length) { return 1 + (length + 3) / 4; }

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
