#pragma once
// Device command streams for tests: an encoder of payload words in the device's layouts
// (64-bit values low word first, floats as bit patterns, blocks as a word count then the
// bytes), a writer of encoded commands into a ring, and a decoder of what a ring holds.
#include <cstddef>
#include <cstdint>
#include <vector>

struct CommandRing;

namespace testsupport {

class CommandEncoder {
public:
    CommandEncoder& word(uint32_t v);
    CommandEncoder& i32(int32_t v) { return word(uint32_t(v)); }
    CommandEncoder& f32(float v);
    CommandEncoder& u64(uint64_t v);
    CommandEncoder& ptr(const void* p);
    // Word count, then the bytes padded with zeros to whole words.
    CommandEncoder& block(const void* bytes, size_t length);
    CommandEncoder& words(const std::vector<uint32_t>& ws);

    const std::vector<uint32_t>& payload() const { return words_; }
    size_t size() const { return words_.size(); }

private:
    std::vector<uint32_t> words_;
};

// Reserves, copies the payload and commits; returns the header's address.
uint32_t* writeEncoded(CommandRing& ring, uint32_t opcode, const CommandEncoder& payload);
// The same with a header word of the caller's making (a word count that does not match the
// payload, an unknown opcode): the payload words are written as given.
uint32_t* writeRawCommand(CommandRing& ring, uint32_t header, const std::vector<uint32_t>& payload);

class CommandDecoder {
public:
    CommandDecoder(const uint32_t* words, size_t count) : p_(words), end_(words + count) {}
    uint32_t word();
    int32_t i32() { return int32_t(word()); }
    float f32();
    uint64_t u64();
    template <typename T> T* ptr() { return reinterpret_cast<T*>(uintptr_t(u64())); }
    std::vector<uint8_t> block();
    size_t remaining() const { return size_t(end_ - p_); }
    bool ok() const { return ok_; } // false once a read ran past the payload

private:
    const uint32_t* p_;
    const uint32_t* end_;
    bool ok_ = true;
};

struct DecodedCommand {
    uint32_t* header;
    uint32_t opcode;
    uint32_t words; // the header's count: header included
    CommandDecoder payload() const { return CommandDecoder(header + 1, words ? words - 1 : 0); }
};

// The commands between two ring positions in write order, following wrap markers.
std::vector<DecodedCommand> decodeCommands(const CommandRing& ring, uint32_t* from,
                                           uint32_t* to);

} // namespace testsupport
