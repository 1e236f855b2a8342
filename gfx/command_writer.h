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
#include <utility>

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

// Runs of ring words stored at once (16 and 8 bytes, at any word boundary). They are vectors of
// the ring's own words, so the compiler knows such a store leaves the writer's bookkeeping
// alone and keeps it in registers. Recording is bound by the number of stores (about one a
// cycle, 4 bytes or 16 alike), so the writers store whole runs.
typedef uint32_t CommandQuad __attribute__((vector_size(16), aligned(4)));
typedef uint32_t CommandPair __attribute__((vector_size(8), aligned(4)));

// Stores the bytes of a block at `to` (the pad bytes of the last word left as they were) and
// gives the word behind them.
inline uint32_t* storeBlockBytes(uint32_t* to, const void* bytes, uint32_t length) {
    const uint32_t whole = length / 4;
    const auto* from = static_cast<const unsigned char*>(bytes);
    uint32_t i = 0;
    for (; i + 4 <= whole; i += 4) {
        CommandQuad quad;
        std::memcpy(&quad, from + size_t(i) * 4, 16);
        *reinterpret_cast<CommandQuad*>(to + i) = quad;
    }
    for (; i < whole; ++i) {
        uint32_t word;
        std::memcpy(&word, from + size_t(i) * 4, 4);
        to[i] = word;
    }
    if (length % 4) std::memcpy(to + whole, from + size_t(whole) * 4, length % 4);
    return to + (length + 3) / 4;
}

// Stores a block at `to` (its word count, then the bytes) and gives the word behind it.
inline uint32_t* storeBlock(uint32_t* to, const void* bytes, uint32_t length) {
    *to = (length + 3) / 4;
    return storeBlockBytes(to + 1, bytes, length);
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
        : CommandGroup(writer, words, opcode, [] {}) {}
    // The same, with `afterSlowRoad` run after the slow road returns: a writer reached through
    // a global tells the compiler there that the call left the global alone.
    template <typename AfterSlowRoad>
    CommandGroup(CommandWriter& writer, uint32_t words, uint32_t opcode,
                 AfterSlowRoad afterSlowRoad)
        : writer_(writer) {
        uint32_t* pos = writer.writePos.load(std::memory_order_relaxed);
        if (words - 1 >= kCommandWordLimit - 1 || writer.writeLimit - pos < ptrdiff_t(words))
            [[unlikely]] {
            pos = words == 0 ? pos : reserveWriterSlow(writer, opcode, words - 1);
            afterSlowRoad();
        }
        at_ = pos;
        end_ = pos + words;
    }
    CommandGroup(const CommandGroup&) = delete;
    CommandGroup& operator=(const CommandGroup&) = delete;
    ~CommandGroup() { end(); }

    // One command whose payload is only fixed-size fields, in order.
    template <typename... Fields> void add(uint32_t opcode, Fields... fields) {
        constexpr uint32_t n = commandWords<Fields...>();
        storeWords(at_, commandWordsOf<n>((opcode & 0xFF) | n << 8, fields...));
        at_ += n;
    }
    // The same for a command another command of the group follows: one of three words goes
    // out as one 16-byte store whose last word the next command's header overwrites.
    template <typename... Fields> void addFollowed(uint32_t opcode, Fields... fields) {
        head(opcode, commandWords<Fields...>(), fields...);
    }

    // One command written piece by piece: its header (`words`, header included) and the
    // leading fixed-size fields, then the rest of its payload through `field` and
    // `blockBytes`. A head of three words goes out as one 16-byte store whose last word what
    // follows overwrites.
    template <typename... Fields> void head(uint32_t opcode, uint32_t words, Fields... fields) {
        constexpr uint32_t n = commandWords<Fields...>();
        const uint32_t header = (opcode & 0xFF) | words << 8;
        if constexpr (n % 4 == 3)
            storeWords(at_, commandWordsOf<n + 1>(header, fields..., 0u));
        else
            storeWords(at_, commandWordsOf<n>(header, fields...));
        at_ += n;
    }
    template <typename T> void field(T value) {
        static_assert(kCommandField<T>, "command fields are 32/64-bit values or pointers");
        at_ = putTo(at_, value);
    }
    // The bytes of a block (the pad bytes of the last word left as they were), its word count
    // sent before as a field. Source and ring must not overlap.
    void blockBytes(const void* bytes, uint32_t length) {
        at_ = storeBlockBytes(at_, bytes, length);
    }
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
    template <uint32_t N> struct CommandWords {
        uint32_t word[N];
    };
    // The header word and the fields, in N words.
    template <uint32_t N, typename... Fields>
    static CommandWords<N> commandWordsOf(uint32_t header, Fields... fields) {
        static_assert((kCommandField<Fields> && ...),
                      "command fields are 32/64-bit values or pointers");
        static_assert(commandWords<Fields...>() == N);
        CommandWords<N> words;
        uint32_t* to = words.word;
        *to++ = header;
        ((to = putTo(to, fields)), ...);
        return words;
    }
    static uint32_t* putTo(uint32_t* to, uint32_t value) {
        *to = value;
        return to + 1;
    }
    static uint32_t* putTo(uint32_t* to, int32_t value) { return putTo(to, uint32_t(value)); }
    static uint32_t* putTo(uint32_t* to, float value) {
        return putTo(to, std::bit_cast<uint32_t>(value));
    }
    static uint32_t* putTo(uint32_t* to, uint64_t value) {
        to[0] = uint32_t(value);
        to[1] = uint32_t(value >> 32);
        return to + 2;
    }
    static uint32_t* putTo(uint32_t* to, const void* p) {
        return putTo(to, uint64_t(reinterpret_cast<uintptr_t>(p)));
    }
    static uint32_t* putTo(uint32_t* to, std::nullptr_t) { return putTo(to, uint64_t(0)); }
    // N words at `at` in as few stores as the widths allow: 16 bytes, then 8, then 4.
    template <uint32_t N> static void storeWords(uint32_t* at, const CommandWords<N>& w) {
        storeQuads(at, w, std::make_index_sequence<N / 4>());
        constexpr uint32_t i = N / 4 * 4;
        if constexpr (N - i >= 2)
            *reinterpret_cast<CommandPair*>(at + i) = CommandPair{w.word[i], w.word[i + 1]};
        if constexpr ((N - i) % 2 == 1) at[N - 1] = w.word[N - 1];
    }
    template <uint32_t N, size_t... Q>
    static void storeQuads(uint32_t* at, const CommandWords<N>& w, std::index_sequence<Q...>) {
        ((*reinterpret_cast<CommandQuad*>(at + Q * 4) = CommandQuad{
              w.word[Q * 4], w.word[Q * 4 + 1], w.word[Q * 4 + 2], w.word[Q * 4 + 3]}),
         ...);
    }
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
