#pragma once
// Console vertex builder: vertices in the console's memory form (floats, shorts, packed
// 11:11:10 normals, ARGB colours) and declaration token lists.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/byte_writer.h"

namespace testsupport {

// Signed 11:11:10 packing of a unit normal (x bits 0-10, y 11-21, z 22-31).
uint32_t packNormal(float x, float y, float z);
// A colour as the console's 32-bit ARGB value.
constexpr uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
// The signed bytes a packed normal becomes after conversion (x, y, z; w is 0x7F).
void packedNormalBytes(uint32_t packed, int8_t out[3]);

// Vertices written field by field in little-endian order.
class ConsoleVertexWriter {
public:
    ConsoleVertexWriter& floats(std::initializer_list<float> values);
    ConsoleVertexWriter& shorts(std::initializer_list<int16_t> values);
    ConsoleVertexWriter& normal(uint32_t packed) { bytes_.u32(packed); return *this; }
    ConsoleVertexWriter& colour(uint32_t argbValue) { bytes_.u32(argbValue); return *this; }
    ConsoleVertexWriter& ubytes(std::initializer_list<uint8_t> values);
    ConsoleVertexWriter& pad(size_t n) { bytes_.zeros(n); return *this; }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& data() const { return bytes_.data(); }

private:
    ByteWriter bytes_;
};

// A declaration token list (stream, load, skip, end).
class DeclarationTokens {
public:
    DeclarationTokens& stream(uint32_t s);
    DeclarationTokens& load(uint32_t reg, uint32_t type);
    DeclarationTokens& skipWords(uint32_t words);
    DeclarationTokens& skipBytes(uint32_t bytes);
    DeclarationTokens& raw(uint32_t token);
    // Appends the end token and returns the list.
    std::vector<uint32_t> end();

private:
    std::vector<uint32_t> tokens_;
};

} // namespace testsupport
