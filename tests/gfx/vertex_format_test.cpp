// Vertex type table, packed-normal and colour conversion, and the per-offset conversion marks.
#include "gfx/vertex_format.h"
#include "tests/support/console_vertex_builder.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each row gives a type code with the component count, GL component type, normalised flag and
// total byte size that vertexTypeInfo must report. The byte size is components times the GL type's
// width, so 0x31 is three 2-byte shorts (6 bytes) and 0x42 is four floats (16 bytes). 0x72 and
// 0x02 are known codes with no components, at 8 and 0 bytes.
TEST(VertexFormat, TypeTable) {
    struct Case {
        uint32_t type, components, glType, normalised, bytes;
    } cases[] = {
        {0x11, 1, GL_SHORT, 1, 2},         {0x12, 1, GL_FLOAT, 0, 4},
        {0x14, 1, GL_UNSIGNED_BYTE, 1, 1}, {0x15, 1, GL_SHORT, 0, 2},
        {0x16, 4, GL_BYTE, 1, 4},          {0x22, 2, GL_FLOAT, 0, 8},
        {0x25, 2, GL_SHORT, 0, 4},         {0x31, 3, GL_SHORT, 1, 6},
        {0x32, 3, GL_FLOAT, 0, 12},        {0x34, 3, GL_UNSIGNED_BYTE, 1, 3},
        {0x40, 4, GL_UNSIGNED_BYTE, 1, 4}, {0x41, 4, GL_SHORT, 1, 8},
        {0x42, 4, GL_FLOAT, 0, 16},        {0x45, 4, GL_SHORT, 0, 8},
        {0x72, 0, 0, 0, 8},                {0x02, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const VertexTypeInfo* info = vertexTypeInfo(c.type);
        // ASSERT_NE ends the test at the first code with no entry, so the member reads below never
        // go through a null pointer. std::hex prints the failing code in the same base as the
        // table.
        ASSERT_NE(info, nullptr) << std::hex << c.type;
        EXPECT_EQ(info->components, c.components) << std::hex << c.type;
        EXPECT_EQ(info->glType, c.glType) << std::hex << c.type;
        EXPECT_EQ(info->normalised, c.normalised) << std::hex << c.type;
        EXPECT_EQ(info->bytes, c.bytes) << std::hex << c.type;
    }
    // Codes missing from the table must give a null entry and a byte size of 0. These include 0x13
    // and 0x43, which sit between known codes.
    for (uint32_t unknown : {0x00u, 0x13u, 0x43u, 0x50u, 0xFFu}) {
        EXPECT_EQ(vertexTypeInfo(unknown), nullptr) << unknown;
        EXPECT_EQ(vertexTypeBytes(unknown), 0u);
    }
}

// primitiveInfo is read by member access and reports an unknown primitive number through its valid
// field rather than a null result. Mode 7 needs at least three vertices and mode 8 at least four.
TEST(VertexFormat, PrimitiveTable) {
    EXPECT_EQ(primitiveInfo(5).glMode, uint32_t(GL_TRIANGLES));
    EXPECT_EQ(primitiveInfo(7).minimum, 3u);
    EXPECT_EQ(primitiveInfo(8).minimum, 4u);
    EXPECT_EQ(primitiveInfo(9).glMode, uint32_t(GL_TRIANGLE_STRIP));
    for (uint32_t none : {0u, 10u, 11u, 12u}) EXPECT_FALSE(primitiveInfo(none).valid) << none;
}

TEST(VertexFormat, PackedNormalsAndColoursConvert) {
    const uint32_t up = testsupport::packNormal(0.0f, 0.0f, 1.0f);
    const uint32_t v = packedNormalToBytes(up);
    EXPECT_EQ(int8_t(v & 0xFF), 0);
    EXPECT_EQ(int8_t((v >> 8) & 0xFF), 0);
    // The upward normal's z lands on 127, the top of the int8 range, and x and y on 0.
    EXPECT_EQ(int8_t((v >> 16) & 0xFF), 127);
    EXPECT_EQ(v >> 24, 0x7Fu);
    const uint32_t left = packedNormalToBytes(testsupport::packNormal(-1.0f, 0.5f, -0.5f));
    int8_t expected[3];
    testsupport::packedNormalBytes(testsupport::packNormal(-1.0f, 0.5f, -0.5f), expected);
    EXPECT_EQ(int8_t(left & 0xFF), expected[0]);
    // An x of -1 must give -128, the int8 minimum, not -127, and must agree with the helper's own
    // byte packing.
    EXPECT_EQ(int8_t(left & 0xFF), -128);
    EXPECT_EQ(int8_t((left >> 8) & 0xFF), expected[1]);
    EXPECT_EQ(int8_t((left >> 16) & 0xFF), expected[2]);

    // ARGB in memory B, G, R, A becomes R, G, B, A.
    EXPECT_EQ(swapColourBytes(testsupport::argb(0x80, 0x11, 0x22, 0x33)), 0x80332211u);
}

// markConversion answers refused, added or already. A mark is keyed by kind as well as offset, so
// a packed-normal mark at 12 is still added after a colour mark at 12.
TEST(VertexFormat, MarksRefuseZeroStrideAndAttributesOutsideTheStride) {
    VertexConversionMarks m;
    // A zero stride is refused even for offset 0.
    EXPECT_EQ(markConversion(m, 0, 0, kMarkColour), kMarkRefused);
    EXPECT_EQ(markConversion(m, 14, 16, kMarkColour), kMarkRefused); // 14 + 4 > 16
    EXPECT_EQ(markConversion(m, 12, 16, kMarkColour), kMarkAdded);
    EXPECT_EQ(markConversion(m, 28, 16, kMarkColour), kMarkAlready); // 28 mod 16 = 12
    EXPECT_EQ(markConversion(m, 12, 16, kMarkPackedNormal), kMarkAdded);
    // Releasing must free the mark storage and leave marks null.
    releaseConversionMarks(m);
    EXPECT_EQ(m.marks, nullptr);
}

// Marks must still be taken when the stride is above sixty-four. count reports how many marks are
// held.
TEST(VertexFormat, MarksWorkForStridesAboveSixtyFour) {
    VertexConversionMarks m;
    EXPECT_EQ(markConversion(m, 96, 100, kMarkColour), kMarkAdded);
    EXPECT_EQ(markConversion(m, 4, 100, kMarkPackedNormal), kMarkAdded);
    EXPECT_EQ(m.count, 2u);
    // A narrower stride keeps the offsets that still fit it.
    EXPECT_EQ(markConversion(m, 4, 48, kMarkPackedNormal), kMarkAlready);
    // The colour mark at 96 was dropped, not folded to 96 mod 48 = 0. That is why a colour mark
    // that reduces to offset 0 is added anew below.
    EXPECT_EQ(m.count, 1u);
    EXPECT_EQ(markConversion(m, 96 + 48, 48, kMarkColour), kMarkAdded); // offset 0 now
    releaseConversionMarks(m);
}

TEST(VertexFormat, RangeConversionTouchesOnlyWholeMarkedAttributes) {
    // Stride 100: position floats at 0, packed normal at 12, colour at 96.
    const uint32_t stride = 100, count = 3;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < count; ++i) {
        testsupport::ConsoleVertexWriter w;
        // The vertex is 12 float bytes + 4 normal + 80 padding + 4 colour = 100 bytes, which the
        // size check below enforces.
        w.floats({float(i), 1.0f, 2.0f}).normal(testsupport::packNormal(0, 1, 0)).pad(80);
        // The red byte carries the vertex index, so each vertex's converted colour can be told
        // apart.
        w.colour(testsupport::argb(0xFF, uint8_t(i), 0x20, 0x30));
        ASSERT_EQ(w.size(), stride);
        data.insert(data.end(), w.data().begin(), w.data().end());
    }
    VertexConversionMarks m;
    ASSERT_EQ(markConversion(m, 12, stride, kMarkPackedNormal), kMarkAdded);
    ASSERT_EQ(markConversion(m, 96, stride, kMarkColour), kMarkAdded);

    // Whole buffer.
    std::vector<uint8_t> all = data;
    // The third argument is the range's byte offset within the whole buffer, here 0. Marked
    // attributes are converted in place.
    convertVertexRange(m, all.data(), 0, uint32_t(all.size()));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t colour, normal;
        std::memcpy(&colour, &all[i * stride + 96], 4);
        std::memcpy(&normal, &all[i * stride + 12], 4);
        // Read as a word, the converted colour is 0xFF302000 with i in the low byte. The unmarked
        // floats in bytes 0..11 must stay byte-identical to the source.
        EXPECT_EQ(colour, 0xFF302000u | i);
        EXPECT_EQ(normal >> 24, 0x7Fu);
        EXPECT_EQ(std::memcmp(&all[i * stride], &data[i * stride], 12), 0); // floats untouched
    }

    // A range from the middle of vertex 0's colour to the middle of vertex 2's normal:
    // vertex 1's normal and colour convert; the cut attributes stay as they were.
    uint32_t offset = 98, size = 2 * stride + 14 - 98;
    // size is 200 + 14 - 98 = 116, ending at byte 214, halfway into vertex 2's normal at 212..215.
    // It lies inside the 300-byte buffer, so the clamp must report something to upload.
    ASSERT_TRUE(clampUploadRange(uint32_t(data.size()), offset, size));
    // part holds only the range, so convertVertexRange needs offset 98 to find the stride
    // boundaries. Vertex 1 then starts at 100 - 98 = 2 in part.
    std::vector<uint8_t> part(data.begin() + offset, data.begin() + offset + size);
    convertVertexRange(m, part.data(), offset, size);
    uint32_t colour1;
    // Vertex 1's colour is at buffer byte 196, which is 98 in part. The first and last two bytes
    // of part are the cut attributes and must match the source.
    std::memcpy(&colour1, &part[stride + 96 - offset], 4);
    EXPECT_EQ(colour1, 0xFF302001u);
    EXPECT_EQ(std::memcmp(&part[0], &data[98], 2), 0);
    EXPECT_EQ(std::memcmp(&part[size - 2], &data[2 * stride + 12], 2), 0);
    releaseConversionMarks(m);
}

// Each case gives the buffer length, the requested offset and size, whether anything is left to
// upload, and the size after clamping. Offset 90 with size 50 in 100 bytes keeps 10. An offset at
// or past the end leaves size 0. A size of 0xFFFFFFFF from offset 0 is cut to the 100 bytes
// present.
TEST(VertexFormat, UploadRangesClampToTheBuffer) {
    struct Case {
        uint32_t length, offset, size;
        bool any;
        uint32_t clampedSize;
    } cases[] = {{100, 0, 100, true, 100}, {100, 90, 50, true, 10},
                 {100, 100, 4, false, 0},  {100, 200, 4, false, 0},
                 {100, 0, 0xFFFFFFFF, true, 100}};
    for (const Case& c : cases) {
        // Copies are passed because clampUploadRange updates offset and size in place.
        uint32_t offset = c.offset, size = c.size;
        EXPECT_EQ(clampUploadRange(c.length, offset, size), c.any);
        EXPECT_EQ(size, c.clampedSize);
    }
}

} // namespace
