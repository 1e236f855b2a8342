// Declarations from token lists and format codes, their codes and keys.
#include "gfx/crc32.h"
#include "gfx/vertex_declaration.h"
#include "gfx/vertex_format.h"
#include "tests/support/console_vertex_builder.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <cstring>

using testsupport::DeclarationTokens;

namespace {

TEST(Crc32Register, MatchesTheReflectedPolynomialWithoutFinalInversion) {
    // The standard check value 0xCBF43926 is the register inverted.
    EXPECT_EQ(crcRegisterBytes(kCrcRegisterStart, "123456789", 9), ~0xCBF43926u);
    // Words go in least significant byte first, and feeding in pieces equals feeding at once.
    // The word path (its own table) equals the byte path from any register.
    const uint32_t words[] = {0x12345678u, 0, 0xFFFFFFFFu, 0x80000001u, 0x10000u, 0xFFu, 0x00FF00FFu};
    const uint32_t registers[] = {kCrcRegisterStart, 0, 0xDEADBEEFu, 0x1u};
    for (uint32_t reg : registers)
        for (uint32_t w : words) {
            const uint8_t bytes[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
            EXPECT_EQ(crcRegisterWord(reg, w), crcRegisterBytes(reg, bytes, 4)) << std::hex << reg << " " << w;
        }
    EXPECT_EQ(crcRegisterBytes(crcRegisterBytes(kCrcRegisterStart, "1234", 4), "56789", 5),
              ~0xCBF43926u);
}

TEST(VertexDeclaration, FormatCodeGivesRegistersAndOffsets) {
    VertexDeclaration d;
    formatDeclaration(0x152, d); // position, normal, diffuse, one two-float set
    const VertexElement* r = d.registers;
    EXPECT_EQ(r[0].type, uint32_t(kVertexFloat3));
    EXPECT_EQ(r[0].offset, 0u);
    EXPECT_EQ(r[2].type, uint32_t(kVertexFloat3));
    EXPECT_EQ(r[2].offset, 12u);
    EXPECT_EQ(r[3].type, uint32_t(kVertexColour));
    EXPECT_EQ(r[3].offset, 24u);
    EXPECT_EQ(r[9].type, uint32_t(kVertexFloat2));
    EXPECT_EQ(r[9].offset, 28u);
    for (int i : {1, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(r[i].type, uint32_t(kVertexNone)) << i;
}

TEST(VertexDeclaration, PositionKindsAndBlendWeights) {
    struct Case {
        uint32_t code, v0, v1;
    } cases[] = {
        {0x0, kVertexNone, kVertexNone},     {0x2, kVertexFloat3, kVertexNone},
        {0x4, kVertexFloat4, kVertexNone},   {0x6, kVertexFloat3, kVertexNone},
        {0x8, kVertexFloat3, kVertexFloat1}, {0xA, kVertexFloat3, kVertexFloat2},
        {0xC, kVertexFloat3, kVertexFloat3}, {0xE, kVertexNone, kVertexNone},
    };
    for (const Case& c : cases) {
        VertexDeclaration d;
        formatDeclaration(c.code | 0x80, d);
        EXPECT_EQ(d.registers[0].type, c.v0) << c.code;
        EXPECT_EQ(d.registers[1].type, c.v1) << c.code;
        EXPECT_EQ(d.registers[4].type, uint32_t(kVertexColour));
        EXPECT_EQ(d.registers[4].offset,
                  vertexTypeBytes(c.v0) + vertexTypeBytes(c.v1));
    }
    // Four texture sets fill v9-v12; more sets than registers stop at v15.
    VertexDeclaration d;
    formatDeclaration(0x402, d);
    EXPECT_EQ(d.registers[12].type, uint32_t(kVertexFloat2));
    EXPECT_EQ(d.registers[12].offset, 12u + 3 * 8);
    formatDeclaration(0xF02, d);
    EXPECT_EQ(d.registers[15].type, uint32_t(kVertexFloat2));
}

TEST(VertexDeclaration, TokensLoadSkipAndSwitchStreams) {
    const std::vector<uint32_t> tokens = DeclarationTokens()
                                             .stream(0)
                                             .load(0, kVertexFloat3)
                                             .skipWords(2)
                                             .load(3, kVertexColour)
                                             .skipBytes(3)
                                             .load(9, kVertexFloat2)
                                             .stream(1)
                                             .load(2, kVertexPackedNormal)
                                             .raw(0x60000000) // ignored kind
                                             .end();
    VertexDeclaration d;
    ASSERT_TRUE(declarationFromTokens(tokens.data(), tokens.size(), d));
    const VertexElement* r = d.registers;
    EXPECT_EQ(r[0].offset, 0u);
    EXPECT_EQ(r[3].offset, 20u);
    EXPECT_EQ(r[9].offset, 27u);
    EXPECT_EQ(r[2].stream, 1u);
    EXPECT_EQ(r[2].offset, 0u);
    EXPECT_EQ(r[2].type, uint32_t(kVertexPackedNormal));
    EXPECT_EQ(r[1].type, uint32_t(kVertexNone));

    // Without the end token within the bound: false, and nothing read past it.
    EXPECT_FALSE(declarationFromTokens(tokens.data(), 3, d));
}

TEST(VertexDeclaration, OutOfRangeRegistersAndStreamsWriteNothing) {
    testsupport::AssertRecorder recorder;
    const std::vector<uint32_t> tokens = DeclarationTokens()
                                             .load(0, kVertexFloat3)
                                             .load(20, kVertexFloat4)
                                             .load(31, kVertexFloat4)
                                             .stream(5)
                                             .load(1, kVertexFloat1) // still stream 0
                                             .load(4, 0x13)          // unknown type
                                             .load(5, kVertexFloat1)
                                             .end();
    // The declaration sits between guards that must stay untouched.
    struct Guarded {
        uint32_t before[8];
        VertexDeclaration d;
        uint32_t after[8];
    } g;
    std::memset(&g, 0xA5, sizeof g);
    ASSERT_TRUE(declarationFromTokens(tokens.data(), tokens.size(), g.d));
    for (uint32_t w : g.before) EXPECT_EQ(w, 0xA5A5A5A5u);
    for (uint32_t w : g.after) EXPECT_EQ(w, 0xA5A5A5A5u);
    EXPECT_EQ(g.d.registers[1].stream, 0u);
    EXPECT_EQ(g.d.registers[1].offset, 12u);
    // The unknown type is kept but takes no bytes.
    EXPECT_EQ(g.d.registers[4].type, 0x13u);
    EXPECT_EQ(g.d.registers[5].offset, 16u);
    for (int i : {6, 7, 15}) EXPECT_EQ(g.d.registers[i].type, uint32_t(kVertexNone));
    // Register, stream and type faults each report (once per run).
    EXPECT_EQ(recorder.count(), 3u);
}

TEST(VertexDeclaration, DerivedFormatCodes) {
    struct Case {
        DeclarationTokens tokens;
        uint32_t code;
    } cases[] = {
        {DeclarationTokens().load(0, kVertexFloat3).load(2, kVertexFloat3).load(3, kVertexColour)
             .load(9, kVertexFloat2),
         0x152},
        {DeclarationTokens().load(0, kVertexFloat3).load(1, kVertexFloat2).load(4, kVertexColour),
         0x8A},
        // Texture coordinates as shorts count as no sets.
        {DeclarationTokens().load(0, kVertexFloat3).load(9, kVertexShort2), 0x2},
        // A gap below the last float set: the count still reaches it, the gap has size code 0.
        {DeclarationTokens().load(0, kVertexFloat3).load(10, kVertexFloat1).load(12, kVertexFloat4),
         0x402 | 3u << 18 | 2u << 22},
        {DeclarationTokens().load(9, kVertexFloat3).load(10, kVertexFloat4).load(11, kVertexFloat1),
         0x302 | 1u << 16 | 2u << 18 | 3u << 20},
    };
    for (Case& c : cases) {
        const std::vector<uint32_t> tokens = c.tokens.end();
        VertexDeclaration d;
        ASSERT_TRUE(declarationFromTokens(tokens.data(), tokens.size(), d));
        EXPECT_EQ(declarationFormatCode(d), c.code) << std::hex << c.code;
    }
}

TEST(VertexDeclaration, KeysDependOnEveryByte) {
    VertexDeclaration a, b;
    formatDeclaration(0x152, a);
    formatDeclaration(0x152, b);
    const uint32_t code = declarationFormatCode(a);
    EXPECT_EQ(declarationKey(a, code), declarationKey(b, code));
    b.registers[15].flags = 0x80; // the flags words are part of the key
    EXPECT_NE(declarationKey(a, code), declarationKey(b, code));
    // The key is the CRC register plus the code (modulo 2^32).
    EXPECT_EQ(declarationKey(a, 0xFFFFFFFF) , declarationKey(a, 0) - 1);
}

TEST(VertexDeclaration, TextKeysIncludeTheLength) {
    const char* text = "vs.1.1\nmov oPos, v0\n";
    uint32_t reg = crcRegisterBytes(kCrcRegisterStart, text, std::strlen(text));
    const uint8_t tail = uint8_t(std::strlen(text));
    EXPECT_EQ(shaderTextKey(text), crcRegisterBytes(reg, &tail, 1));
    std::string copy(text);
    EXPECT_EQ(shaderTextKey(copy.c_str()), shaderTextKey(text));
    EXPECT_NE(shaderTextKey("a"), shaderTextKey("b"));
    EXPECT_EQ(shaderTextKey(""), crcRegisterBytes(kCrcRegisterStart, "\0", 1));
}

} // namespace
