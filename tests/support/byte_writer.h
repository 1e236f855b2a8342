/*
 * Builds byte images for the format builders by appending little-endian integers, float bit
 * patterns, raw bytes and padded text to one growing vector. Each append returns the writer, so
 * calls chain. Before writing a field whose value is known only later, a caller can note size() as
 * its offset and fill it in afterwards with patchU16 or patchU32. take() hands the finished buffer
 * over.
 */
#pragma once
// Little-endian byte writer shared by every format builder.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class ByteWriter {
public:
    ByteWriter& u8(uint8_t v) { bytes_.push_back(v); return *this; }
    ByteWriter& u16(uint16_t v) { return le(v, 2); }
    ByteWriter& u32(uint32_t v) { return le(v, 4); }
    ByteWriter& u64(uint64_t v) { return le(v, 8); }
    ByteWriter& i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteWriter& i64(int64_t v) { return u64(static_cast<uint64_t>(v)); }
    // The float's bit pattern is copied, not converted, so f32(1.0f) appends the bytes of
    // 0x3F800000, low byte first.
    ByteWriter& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    ByteWriter& bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    ByteWriter& bytes(const std::vector<uint8_t>& v) { return bytes(v.data(), v.size()); }
    // Text without terminator.
    ByteWriter& text(std::string_view s) { return bytes(s.data(), s.size()); }
    // Text in a fixed field of n bytes, zero-padded (cut when longer).
    ByteWriter& fixedText(std::string_view s, size_t n) {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    ByteWriter& zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
    // a must be nonzero, since the loop takes size % a; when the size is already a multiple of a,
    // nothing is added.
    ByteWriter& alignTo(size_t a) {
        while (bytes_.size() % a) bytes_.push_back(0);
        return *this;
    }

    // Patch a field written earlier (offsets, counts known only later).
    void patchU16(size_t at, uint16_t v) { patch(at, v, 2); }
    void patchU32(size_t at, uint32_t v) { patch(at, v, 4); }

    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& data() const { return bytes_; }
    // Moves the buffer out and leaves bytes_ moved-from, so the writer is meant to be finished by
    // then.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    // Writes the low byte first: u32(0x11223344) appends 44 33 22 11.
    ByteWriter& le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // vector::at throws std::out_of_range if a byte of the field lies past the end; any earlier
    // bytes of that field have already been overwritten by then.
    void patch(size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> bytes_;
};

} // namespace testsupport
