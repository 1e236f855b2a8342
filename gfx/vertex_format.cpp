/*
 * Maps console vertex data types and primitive types to their OpenGL descriptions. It also keeps
 * each buffer's conversion marks: one byte per offset within the vertex stride, recording which
 * 4-byte attributes need packed-normal or colour-swap conversion. convertVertexRange applies those
 * marks to an upload copy covering any byte range, locating each marked attribute from the range's
 * start.
 */
#include "gfx/vertex_format.h"

#include "kot/system/bytes.h"
#include "port/mem/heap.h"

#include <GL/glew.h>

#include <cstring>

// Type 2 maps to an entry with 0 bytes, and 0x72 to a size-only entry of 8 bytes with no OpenGL
// type. Unlisted types return null.
const VertexTypeInfo* vertexTypeInfo(uint32_t type) {
    static constexpr VertexTypeInfo kNone{0, 0, 0, 0};
    static constexpr VertexTypeInfo kTable[] = {
        {1, 1, 2, GL_SHORT},         // 0x11
        {1, 0, 4, GL_FLOAT},         // 0x12
        {1, 1, 1, GL_UNSIGNED_BYTE}, // 0x14
        {1, 0, 2, GL_SHORT},         // 0x15
        {4, 1, 4, GL_BYTE},          // 0x16, bound in its converted form
        {4, 1, 4, GL_BYTE},          // 0x17
        {2, 1, 4, GL_SHORT},         // 0x21
        {2, 0, 8, GL_FLOAT},         // 0x22
        {2, 1, 2, GL_UNSIGNED_BYTE}, // 0x24
        {2, 0, 4, GL_SHORT},         // 0x25
        {3, 1, 6, GL_SHORT},         // 0x31
        {3, 0, 12, GL_FLOAT},        // 0x32
        {3, 1, 3, GL_UNSIGNED_BYTE}, // 0x34
        {3, 0, 6, GL_SHORT},         // 0x35
        {4, 1, 4, GL_UNSIGNED_BYTE}, // 0x40, after the red/blue swap
        {4, 1, 8, GL_SHORT},         // 0x41
        {4, 0, 16, GL_FLOAT},        // 0x42
        {4, 1, 4, GL_UNSIGNED_BYTE}, // 0x44
        {4, 0, 8, GL_SHORT},         // 0x45
    };
    static constexpr VertexTypeInfo kSizeOnly{0, 0, 8, 0};
    switch (type) {
    case 0x02: return &kNone;
    case 0x11: return &kTable[0];
    case 0x12: return &kTable[1];
    case 0x14: return &kTable[2];
    case 0x15: return &kTable[3];
    case 0x16: return &kTable[4];
    case 0x17: return &kTable[5];
    case 0x21: return &kTable[6];
    case 0x22: return &kTable[7];
    case 0x24: return &kTable[8];
    case 0x25: return &kTable[9];
    case 0x31: return &kTable[10];
    case 0x32: return &kTable[11];
    case 0x34: return &kTable[12];
    case 0x35: return &kTable[13];
    case 0x40: return &kTable[14];
    case 0x41: return &kTable[15];
    case 0x42: return &kTable[16];
    case 0x44: return &kTable[17];
    case 0x45: return &kTable[18];
    case 0x72: return &kSizeOnly;
    default: return nullptr;
    }
}

// Unknown types count as 0 bytes, so they take no room in a declaration.
uint32_t vertexTypeBytes(uint32_t type) {
    const VertexTypeInfo* info = vertexTypeInfo(type);
    return info ? info->bytes : 0;
}

// Types 1 to 9 map to an OpenGL mode. Any other type returns mode 0 with the last field false.
PrimitiveInfo primitiveInfo(uint32_t type) {
    switch (type) {
    case 1: return {GL_POINTS, 1, true};
    case 2: return {GL_LINES, 2, true};
    case 3: return {GL_LINE_LOOP, 2, true};
    case 4: return {GL_LINE_STRIP, 2, true};
    case 5: return {GL_TRIANGLES, 3, true};
    case 6: return {GL_TRIANGLE_STRIP, 3, true};
    case 7: return {GL_TRIANGLE_FAN, 3, true};
    case 8: return {GL_TRIANGLES, 4, true};
    case 9: return {GL_TRIANGLE_STRIP, 4, true};
    default: return {0, 0, false};
    }
}

MarkResult markConversion(VertexConversionMarks& m, uint32_t offset, uint32_t stride,
                          uint8_t kind) {
    // k is the attribute's offset within one vertex: offset 70 with stride 32 gives 6. A mark
    // covers 4 bytes, so k plus 4 must fit within the stride.
    if (stride == 0) return kMarkRefused;
    const uint32_t k = offset % stride;
    if (k + 4 > stride) return kMarkRefused;
    // On a stride change the table grows to at least the stride. Entries at or past the new stride
    // are zeroed and the count is redone: going from stride 32 to 16 clears a mark at 20.
    if (stride != m.stride) {
        if (stride > m.capacity) {
            auto* grown = static_cast<uint8_t*>(memAlloc(stride, "vertex conversion marks"));
            if (!grown) return kMarkRefused;
            if (m.marks) std::memcpy(grown, m.marks, m.capacity);
            memFree(m.marks);
            m.marks = grown;
            m.capacity = stride;
        }
        // Offsets beyond the new stride no longer name an attribute of a vertex.
        uint32_t count = 0;
        for (uint32_t i = 0; i < m.capacity; ++i) {
            if (i >= stride) m.marks[i] = 0;
            count += m.marks[i] != 0;
        }
        m.count = count;
        m.stride = stride;
    }
    // A kind already present reports Already. A new offset raises the count, while an extra kind
    // at a marked offset only adds its bits.
    if (m.marks[k] & kind) return kMarkAlready;
    if (!m.marks[k]) ++m.count;
    m.marks[k] |= kind;
    return kMarkAdded;
}

void releaseConversionMarks(VertexConversionMarks& m) {
    memFree(m.marks);
    // The marks are reset to empty so a later mark starts a new table.
    m = {};
}

bool clampUploadRange(uint32_t length, uint32_t& offset, uint32_t& size) {
    // An offset at or past the end leaves nothing to upload; the size is then trimmed to the bytes
    // that remain.
    if (offset >= length) {
        size = 0;
        return false;
    }
    if (size > length - offset) size = length - offset;
    return size != 0;
}

void convertVertexRange(const VertexConversionMarks& m, uint8_t* copy, uint32_t offset,
                        uint32_t size) {
    // With no marks or no stride, the copy is left as it is.
    if (m.count == 0 || m.stride == 0) return;
    const uint64_t end = uint64_t(offset) + size;
    for (uint32_t k = 0; k < m.stride; ++k) {
        const uint8_t kind = m.marks[k];
        if (!kind) continue;
        // First vertex whose attribute at k starts inside the range.
        uint64_t at = offset <= k ? k : k + (uint64_t(offset - k) + m.stride - 1) / m.stride * m.stride;
        // An attribute whose 4 bytes cross the range end is left unconverted.
        for (; at + 4 <= end; at += m.stride) {
            uint8_t* p = copy + (at - offset);
            uint32_t v = KOT::loadU32LE(p);
            // When both kinds are marked, the packed normal is expanded first and its bytes are
            // then swapped.
            if (kind & kMarkPackedNormal) v = packedNormalToBytes(v);
            if (kind & kMarkColour) v = swapColourBytes(v);
            KOT::storeU32LE(p, v);
        }
    }
}
