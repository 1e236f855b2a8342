#pragma once
// Little-endian field access for data read from files. Never cast a buffer to a record:
// read each field through these helpers, with every offset checked against the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KOT {

inline uint16_t loadU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t loadU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t loadU64LE(const uint8_t* p) {
    return uint64_t(loadU32LE(p)) | (uint64_t(loadU32LE(p + 4)) << 32);
}
inline float loadF32LE(const uint8_t* p) {
    uint32_t bits = loadU32LE(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void storeU16LE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void storeU32LE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void storeU64LE(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void storeF32LE(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    storeU32LE(p, bits);
}

// A bounded view over bytes. Reads past the end fail (return false / ok() turns false) and
// yield zero; nothing is ever read outside [data, data + size).
class ByteView {
public:
    ByteView() = default;
    ByteView(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool has(size_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    // Sub-view; empty (and !ok) when out of range.
    ByteView sub(size_t offset, size_t count) const {
        return has(offset, count) ? ByteView(data_ + offset, count) : ByteView();
    }
    bool u8(size_t off, uint8_t& out) const { return get(off, 1) ? (out = data_[off], true) : (out = 0, false); }
    bool u16(size_t off, uint16_t& out) const { return get(off, 2) ? (out = loadU16LE(data_ + off), true) : (out = 0, false); }
    bool u32(size_t off, uint32_t& out) const { return get(off, 4) ? (out = loadU32LE(data_ + off), true) : (out = 0, false); }
    bool i32(size_t off, int32_t& out) const {
        uint32_t u;
        bool ok = u32(off, u);
        out = static_cast<int32_t>(u);
        return ok;
    }
    bool f32(size_t off, float& out) const { return get(off, 4) ? (out = loadF32LE(data_ + off), true) : (out = 0, false); }

private:
    bool get(size_t off, size_t n) const { return data_ && has(off, n); }
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Sequential reader over a ByteView; after any failed read ok() stays false.
class ByteReader {
public:
    explicit ByteReader(ByteView v) : view_(v) {}
    ByteReader(const void* data, size_t size) : view_(data, size) {}

    uint8_t u8() { uint8_t v; ok_ &= view_.u8(pos_, v); pos_ += 1; return ok_ ? v : 0; }
    uint16_t u16() { uint16_t v; ok_ &= view_.u16(pos_, v); pos_ += 2; return ok_ ? v : 0; }
    uint32_t u32() { uint32_t v; ok_ &= view_.u32(pos_, v); pos_ += 4; return ok_ ? v : 0; }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    float f32() { float v; ok_ &= view_.f32(pos_, v); pos_ += 4; return ok_ ? v : 0.0f; }
    bool skip(size_t n) { ok_ &= view_.has(pos_, n); pos_ += n; return ok_; }
    bool seek(size_t pos) { ok_ &= pos <= view_.size(); pos_ = pos; return ok_; }

    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ <= view_.size() ? view_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    const ByteView& view() const { return view_; }

private:
    ByteView view_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace KOT
