/*
 * Packs unit normals into signed 11:11:10 words and extracts the top byte of each field. It also
 * writes vertex fields through a ByteWriter and assembles declaration tokens. Each token kind sets
 * a fixed top pattern and masks its arguments into bit fields, so a value wider than its field is
 * cut rather than rejected.
 */
#include "tests/support/console_vertex_builder.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

uint32_t signedField(float v, uint32_t bits) {
    // max is the largest positive field value: 1023 for 11 bits and 511 for 10. The input is
    // clamped to -1..1, scaled and rounded, then masked as two's complement, so -1.0 in 11 bits
    // becomes -1023, stored as 0x401.
    const float max = float((1u << (bits - 1)) - 1);
    const int32_t i = int32_t(std::lround(std::clamp(v, -1.0f, 1.0f) * max));
    return uint32_t(i) & ((1u << bits) - 1);
}

} // namespace

uint32_t packNormal(float x, float y, float z) {
    return signedField(x, 11) | signedField(y, 11) << 11 | signedField(z, 10) << 22;
}

void packedNormalBytes(uint32_t packed, int8_t out[3]) {
    // The top eight bits of each field, read as a signed byte.
    out[0] = int8_t(uint8_t((packed >> 3) & 0xFF));
    // x lies in bits 0-10, so bits 3-10 are its top eight; y's are bits 14-21 and z's bits 24-31.
    // A packed x of 1.0 is 1023, and 1023 >> 3 is 127.
    out[1] = int8_t(uint8_t((packed >> 14) & 0xFF));
    out[2] = int8_t(uint8_t(packed >> 24));
}

ConsoleVertexWriter& ConsoleVertexWriter::floats(std::initializer_list<float> values) {
    for (float v : values) bytes_.f32(v);
    return *this;
}

ConsoleVertexWriter& ConsoleVertexWriter::shorts(std::initializer_list<int16_t> values) {
    for (int16_t v : values) bytes_.i16(v);
    return *this;
}

ConsoleVertexWriter& ConsoleVertexWriter::ubytes(std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes_.u8(v);
    return *this;
}

DeclarationTokens& DeclarationTokens::stream(uint32_t s) {
    // Only the low four bits of the stream index are kept.
    tokens_.push_back(0x20000000u | (s & 0xF));
    return *this;
}
DeclarationTokens& DeclarationTokens::load(uint32_t reg, uint32_t type) {
    // The type keeps 8 bits at bit 16 and the register keeps 5, so register 33 is stored as 1.
    tokens_.push_back(0x40000000u | (type & 0xFF) << 16 | (reg & 0x1F));
    return *this;
}
DeclarationTokens& DeclarationTokens::skipWords(uint32_t words) {
    // Only four bits of the count are kept, so counts above 15 wrap.
    tokens_.push_back(0x50000000u | (words & 0xF) << 16);
    return *this;
}
DeclarationTokens& DeclarationTokens::skipBytes(uint32_t bytes) {
    tokens_.push_back(0x58000000u | (bytes & 0xF) << 16);
    return *this;
}
DeclarationTokens& DeclarationTokens::raw(uint32_t token) {
    tokens_.push_back(token);
    return *this;
}
std::vector<uint32_t> DeclarationTokens::end() {
    // The end token stays in the list, so calling end() again appends a second one.
    tokens_.push_back(0xFFFFFFFFu);
    return tokens_;
}

} // namespace testsupport
