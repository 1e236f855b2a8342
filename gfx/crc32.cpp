#include "gfx/crc32.h"

#include <array>

#include <zlib.h>

namespace {

// Slicing-by-4 tables of the reflected polynomial: a whole word is one step of four
// independent look-ups. The draw set-up feeds a few dozen words a draw; a zlib call per word
// cost more than the rest of the set-up.
using WordTables = std::array<std::array<uint32_t, 256>, 4>;
constexpr WordTables kWordTables = [] {
    WordTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (int k = 1; k < 4; ++k)
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

} // namespace

// zlib inverts the register on the way in and out; undo both to keep the bare register.
uint32_t crcRegisterBytes(uint32_t reg, const void* data, size_t length) {
    uLong crc = ~reg;
    const auto* p = static_cast<const Bytef*>(data);
    while (length > 0) {
        const uInt chunk = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = crc32(crc, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return ~uint32_t(crc);
}

uint32_t crcRegisterWord(uint32_t reg, uint32_t value) {
    reg ^= value; // least significant byte first: it has the most steps still to go
    return kWordTables[3][reg & 0xFF] ^ kWordTables[2][(reg >> 8) & 0xFF] ^
           kWordTables[1][(reg >> 16) & 0xFF] ^ kWordTables[0][reg >> 24];
}
