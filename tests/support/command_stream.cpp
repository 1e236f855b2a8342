/*
 * Encodes payloads as 32-bit words and writes them into a CommandRing through the ring's reserve,
 * put and commit calls, then walks and decodes what the ring holds. The decoder never reads past
 * its payload: a short read yields zero and clears ok(), so a test can check ok() once after a
 * sequence of reads. decodeCommands turns a span of the ring into headers, opcodes and word
 * counts, and DecodedCommand::payload() hands each command to a CommandDecoder.
 */
#include "tests/support/command_stream.h"

#include "gfx/command_ring.h"

#include <cstring>

namespace testsupport {

CommandEncoder& CommandEncoder::word(uint32_t v) {
    words_.push_back(v);
    return *this;
}

CommandEncoder& CommandEncoder::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return word(bits);
}

CommandEncoder& CommandEncoder::u64(uint64_t v) {
    word(uint32_t(v));
    return word(uint32_t(v >> 32));
}

CommandEncoder& CommandEncoder::ptr(const void* p) { return u64(uint64_t(uintptr_t(p))); }

CommandEncoder& CommandEncoder::block(const void* bytes, size_t length) {
    // Rounds the byte count up to whole words: 5 bytes give n = 2, and the resize leaves the last
    // 3 of the 8 bytes zero.
    const size_t n = (length + 3) / 4;
    word(uint32_t(n));
    const size_t at = words_.size();
    words_.resize(at + n, 0);
    if (length) std::memcpy(words_.data() + at, bytes, length);
    return *this;
}

CommandEncoder& CommandEncoder::words(const std::vector<uint32_t>& ws) {
    words_.insert(words_.end(), ws.begin(), ws.end());
    return *this;
}

uint32_t* writeEncoded(CommandRing& ring, uint32_t opcode, const CommandEncoder& payload) {
    uint32_t* header = reserveCommand(ring, opcode, uint32_t(payload.size()));
    for (uint32_t w : payload.payload()) putWord(ring, w);
    commitCommand(ring, header);
    return header;
}

uint32_t* writeRawCommand(CommandRing& ring, uint32_t header, const std::vector<uint32_t>& payload) {
    // reserveCommand gets the low byte as the opcode and the true payload size; the caller's word
    // then takes the header's place after the commit, so a mismatched count or opcode reaches the
    // reader as given.
    uint32_t* at = reserveCommand(ring, header & 0xFF, uint32_t(payload.size()));
    for (uint32_t w : payload) putWord(ring, w);
    commitCommand(ring, at);
    *at = header;
    return at;
}

uint32_t CommandDecoder::word() {
    if (p_ >= end_) {
        ok_ = false;
        return 0;
    }
    return *p_++;
}

float CommandDecoder::f32() {
    uint32_t bits = word();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

uint64_t CommandDecoder::u64() {
    uint64_t lo = word();
    uint64_t hi = word();
    return lo | hi << 32;
}

std::vector<uint8_t> CommandDecoder::block() {
    const uint32_t n = word();
    // A count beyond the words left fails the read and jumps to the end, so every later read fails
    // too. A valid block comes back padded to whole words, so 5 encoded bytes return as 8.
    if (n > remaining()) {
        ok_ = false;
        p_ = end_;
        return {};
    }
    std::vector<uint8_t> bytes(size_t(n) * 4);
    if (n) std::memcpy(bytes.data(), p_, bytes.size());
    p_ += n;
    return bytes;
}

std::vector<DecodedCommand> decodeCommands(const CommandRing& ring, uint32_t* from, uint32_t* to) {
    std::vector<DecodedCommand> out;
    uint32_t* p = from;
    // A ring of n words holds at most n commands: more means the walk lost its way.
    const size_t limit = size_t(ring.ringEnd - ring.ringStart) + 1;
    while (p != to && out.size() < limit) {
        const uint32_t header = *p;
        if (header == kWrapMarker) {
            p = ring.ringStart;
            continue;
        }
        // The low byte is the opcode and the rest is the word count, header included: 0x00000305
        // is opcode 5 with two payload words.
        const uint32_t words = header >> 8;
        out.push_back({p, header & 0xFF, words});
        // A zero count would never advance, and a count reaching past the ring's end would leave
        // it, so the walk stops with that command still kept in the list.
        if (words == 0 || words > size_t(ring.ringEnd - p)) break;
        p += words;
    }
    return out;
}

} // namespace testsupport
