#pragma once
// Console vertex data types and primitive types with their OpenGL forms, and the one-time
// conversions of vertex attributes OpenGL cannot read directly (packed 11:11:10 normals and
// ARGB colours), marked per byte offset within a vertex. Pure: no OpenGL calls here.
#include "gfx/device.h"

#include <cstddef>
#include <cstdint>

enum VertexDataType : uint32_t {
    kVertexNone = 0x02,
    kVertexShort1N = 0x11,
    kVertexFloat1 = 0x12,
    kVertexUByte1N = 0x14,
    kVertexShort1 = 0x15,
    kVertexPackedNormal = 0x16,
    kVertexByte4N = 0x17, // the converted form of a packed normal
    kVertexShort2N = 0x21,
    kVertexFloat2 = 0x22,
    kVertexUByte2N = 0x24,
    kVertexShort2 = 0x25,
    kVertexShort3N = 0x31,
    kVertexFloat3 = 0x32,
    kVertexUByte3N = 0x34,
    kVertexShort3 = 0x35,
    kVertexColour = 0x40,
    kVertexShort4N = 0x41,
    kVertexFloat4 = 0x42,
    kVertexUByte4N = 0x44,
    kVertexShort4 = 0x45,
    kVertexSizeOnly = 0x72,
};

struct VertexTypeInfo {
    uint8_t components; // 0: no attribute array (none, size only)
    uint8_t normalised;
    uint8_t bytes;      // bytes the attribute takes in a vertex
    uint32_t glType;
};

// Null for a type outside the table; such a type counts as no data.
const VertexTypeInfo* vertexTypeInfo(uint32_t type);
// Bytes of a type in a vertex; 0 for none and unknown types.
uint32_t vertexTypeBytes(uint32_t type);

struct PrimitiveInfo {
    uint32_t glMode;
    uint32_t minimum; // fewest immediate-mode vertices that are drawn
    bool valid;       // types 0, 10 and 11 draw nothing
};
PrimitiveInfo primitiveInfo(uint32_t type);

// 11:11:10 packed normal -> four signed normalised bytes (x, y, z, 0x7F) as a little-endian word.
constexpr uint32_t packedNormalToBytes(uint32_t v) {
    return ((v >> 3) & 0xFF) | ((v >> 14) & 0xFF) << 8 | ((v >> 24) & 0xFF) << 16 | 0x7Fu << 24;
}
// ARGB in memory as B, G, R, A -> R, G, B, A: bytes 0 and 2 exchanged.
constexpr uint32_t swapColourBytes(uint32_t v) {
    return (v & 0xFF00FF00u) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF);
}

// Which conversions apply at each byte offset of a vertex. Sized to the stride in use; offsets
// keep their marks when the stride changes and still fit it.
enum : uint8_t { kMarkPackedNormal = 1, kMarkColour = 2 };
struct VertexConversionMarks {
    uint8_t* marks = nullptr; // one byte per offset, `capacity` bytes (port heap)
    uint32_t capacity = 0;
    uint32_t stride = 0;
    uint32_t count = 0; // marked offsets
};

enum MarkResult : int32_t {
    kMarkAlready,  // the offset was converted before: nothing to do
    kMarkAdded,    // newly marked: the whole buffer needs a converted upload
    kMarkRefused,  // zero stride or an attribute that does not fit in the stride
};
// Marks the attribute of `kind` (4 bytes) at `offset` for a vertex of `stride` bytes.
MarkResult markConversion(VertexConversionMarks& marks, uint32_t offset, uint32_t stride,
                          uint8_t kind);
void releaseConversionMarks(VertexConversionMarks& marks);

// Clamps [offset, offset + size) to a buffer of `length` bytes; false when nothing is left.
bool clampUploadRange(uint32_t length, uint32_t& offset, uint32_t& size);

// Converts, in `copy` (the bytes of [offset, offset + size) of the buffer), every marked
// attribute that lies whole inside the range.
void convertVertexRange(const VertexConversionMarks& marks, uint8_t* copy, uint32_t offset,
                        uint32_t size);
