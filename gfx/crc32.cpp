#include "gfx/crc32.h"

#include <zlib.h>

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
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return crcRegisterBytes(reg, bytes, 4);
}
