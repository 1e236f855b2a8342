#pragma once
// The writing end of the command ring: the write position, the room the writer may fill
// without looking at the reader, and a group of commands written under one reservation. It is
// part of the device's public face (gfx/device.h includes it) so the device's common writers
// are inline in their callers: a room check against the cached limit, the headers and payload
// through a local cursor, one store of the write position. Everything slower (a wrap, a wait
// for the render thread, a command longer than the ring) is out of line, in the ring's code.
// A command is a header word (opcode in bits 0-7, words of the whole command in bits 8-31)
// followed by its payload words.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gfx/command_opcode.h"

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

// The writer's half of the ring (the ring record begins with it).
struct CommandWriter {
    WriterPosition writePos; // committed write position, or the cursor inside a command
    // The writer may fill the ring up to here without looking at the reader. The ring's end
    // while the reader is on the writer's lap (behind it); after a wrap, the reader's position
    // as last seen (it only moves on, so the room only grows). The reservation's slow road
    // renews it.
    uint32_t* writeLimit = nullptr;
    // Commands whose writer wrote another number of words than it reserved, not reported yet
    // (reported at the next frame end, away from the inline commit).
    uint32_t payloadMismatches = 0;
};

// Words a command may have: the header's count field is 24 bits.
inline constexpr uint32_t kCommandWordLimit = 1u << 24;

// The reservation's slow road for a writer that is a ring's: a wrap, a reader still holding
// the room, or a command too long for the ring (a fatal error naming `opcode`). Gives where the
// command goes (the write position, moved to the ring's start by a wrap); the caller writes
// the header.
uint32_t* reserveWriterSlow(CommandWriter& writer, uint32_t opcode, uint32_t payloadWords);

template <typename T>
inline constexpr bool kCommandField =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, uint64_t> || std::is_pointer_v<T> || std::is_null_pointer_v<T>;
template <typename T> constexpr uint32_t fieldWords() { return sizeof(T) == 8 ? 2 : 1; }

// Words of a command whose payload is the given fields (header included).
template <typename... Fields> constexpr uint32_t commandWords() {
    return 1 + (0u + ... + fieldWords<Fields>());
}

// Words a block of `length` bytes takes in a command, count word included.
constexpr uint32_t blockWords(uint32_t length) { return 1 + (length + 3) / 4; }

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
    CommandGroup(CommandWriter& writer, uint32_t words, uint32_t opcode = CmdSkip)
        : writer_(writer) {
        uint32_t* pos = writer.writePos.load(std::memory_order_relaxed);
        if (words - 1 >= kCommandWordLimit - 1 || writer.writeLimit - pos < ptrdiff_t(words))
            [[unlikely]]
            pos = words == 0 ? pos : reserveWriterSlow(writer, opcode, words - 1);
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
        constexpr uint32_t n = commandWords<Fields...>();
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
            ++writer_.payloadMismatches;
        }
        writer_.writePos.store(end_, std::memory_order_relaxed);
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

    CommandWriter& writer_;
    uint32_t* at_;
    uint32_t* end_;
};

// A command whose payload is only fixed-size fields, in order: reserved, written through a
// local cursor and committed with one store of the write position. Gives the command's header
// word (for pending-command bookkeeping).
template <typename... Fields>
uint32_t* postCommand(CommandWriter& writer, uint32_t opcode, Fields... fields) {
    CommandGroup group(writer, commandWords<Fields...>(), opcode);
    uint32_t* header = group.cursor();
    group.add(opcode, fields...);
    return header;
}
