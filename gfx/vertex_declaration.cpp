/*
 * Builds the 16-register vertex declarations from console token lists or fixed-function format
 * codes, maps a declaration back to its format code, and hashes declarations and shader text into
 * keys. Token parsing keeps a current stream and running per-stream byte offsets. The format-code
 * path sets register types first and then lets assignOffsets lay them out. No state is kept apart
 * from three atomic flags that limit each bad-token report to one per run.
 */
#include "gfx/vertex_declaration.h"

#include "gfx/crc32.h"
#include "gfx/vertex_format.h"
#include "kot/system/assert.h"
#include "kot/system/bytes.h"

#include <atomic>
#include <cstring>

namespace {

// Declarations come from game code, so each kind of bad token is reported once per run.
void reportOnce(std::atomic<bool>& reported, const char* text) {
    // The exchange returns false only to the first caller, so concurrent callers also report once.
    if (!reported.exchange(true)) KOT::assertFailed(text, __FILE__, __LINE__, nullptr);
}
std::atomic<bool> gReportedRegister{false};
std::atomic<bool> gReportedStream{false};
std::atomic<bool> gReportedType{false};

bool isFloatType(uint32_t type) {
    return type == kVertexFloat1 || type == kVertexFloat2 || type == kVertexFloat3 ||
           type == kVertexFloat4;
}

// Size code of a float texture set: one float 3, two 0, three 1, four 2.
uint32_t floatSizeCode(uint32_t type) {
    // This is the inverse of the size table in formatDeclaration. Float2, and any non-float type,
    // give 0.
    switch (type) {
    case kVertexFloat1: return 3;
    case kVertexFloat3: return 1;
    case kVertexFloat4: return 2;
    default: return 0;
    }
}

} // namespace

void clearDeclaration(VertexDeclaration& d) {
    // Each register is set to type 2 (no data), stream 0, offset 0 and flags 0.
    for (VertexElement& e : d.registers) e = {0, 0, kVertexNone, 0};
}

bool declarationFromTokens(const uint32_t* tokens, size_t maxTokens, VertexDeclaration& d) {
    clearDeclaration(d);
    uint32_t stream = 0;
    uint32_t offsets[kDeclarationStreams] = {};
    for (size_t i = 0; i < maxTokens; ++i) {
        const uint32_t t = tokens[i];
        if (t == kDeclarationEnd) return true;
        // The top three bits give the token kind: 1 selects a stream, 2 is data or a skip. Other
        // kinds are passed over.
        const uint32_t kind = t >> 29;
        if (kind == 1) {
            const uint32_t s = t & 0xF;
            if (s >= kDeclarationStreams) {
                reportOnce(gReportedStream, "declaration stream token beyond stream 3");
                continue;
            }
            stream = s;
        } else if (kind == 2) {
            // In kind 2 tokens, bits 24 to 28 pick the form. 0 declares a register from the low
            // five bits with its type in bits 16 to 23. The two other forms skip dwords or bytes
            // in the current stream.
            const uint32_t sub = t & 0x1F000000u;
            if (sub == 0) {
                const uint32_t reg = t & 0x1F;
                const uint32_t type = (t >> 16) & 0xFF;
                if (reg >= kVertexRegisterCount) {
                    reportOnce(gReportedRegister, "declaration register token beyond v15");
                    continue;
                }
                if (!vertexTypeInfo(type))
                    reportOnce(gReportedType, "declaration data type outside the type table");
                d.registers[reg] = {stream, offsets[stream], type, 0};
                // A type outside the table adds 0 bytes, so the next register shares its offset.
                offsets[stream] += vertexTypeBytes(type);
            } else if (sub == 0x10000000u) {
                // A skip count of 3 advances the stream's offset by 12 bytes.
                offsets[stream] += ((t >> 16) & 0xF) * 4;
            } else if (sub == 0x18000000u) {
                offsets[stream] += (t >> 16) & 0xF;
            }
        }
    }
    return false;
}

void assignOffsets(VertexDeclaration& d) {
    uint32_t offsets[kDeclarationStreams] = {};
    for (VertexElement& e : d.registers) {
        if (e.type == kVertexNone) continue;
        // Out-of-range streams are laid out in stream 0's offsets.
        const uint32_t s = e.stream < kDeclarationStreams ? e.stream : 0;
        e.offset = offsets[s];
        offsets[s] += vertexTypeBytes(e.type);
    }
}

void formatDeclaration(uint32_t code, VertexDeclaration& d) {
    clearDeclaration(d);
    VertexElement* r = d.registers;
    // Bits 1 to 3 choose the layout. 4 gives a float4 position. 2 and 6 give a float3 position. 8,
    // 10 and 12 give a float3 position plus register 1 as float1, float2 or float3. For example,
    // 0x0A gives r0 float3 and r1 float2.
    switch (code & 0xE) {
    case 4: r[0].type = kVertexFloat4; break;
    case 8: r[1].type = kVertexFloat1; break;
    case 10: r[1].type = kVertexFloat2; break;
    case 12: r[1].type = kVertexFloat3; break;
    default: break;
    }
    switch (code & 0xE) {
    case 2: case 6: case 8: case 10: case 12: r[0].type = kVertexFloat3; break;
    default: break;
    }
    // Bits 4, 6 and 7 add register 2 as float3, register 3 as a colour and register 4 as a colour.
    if (code & 0x10) r[2].type = kVertexFloat3;
    if (code & 0x40) r[3].type = kVertexColour;
    if (code & 0x80) r[4].type = kVertexColour;
    // Sets beyond the last register have nowhere to go.
    uint32_t sets = (code >> 8) & 0xF;
    // Sets start at register 9, so at most 7 fit: a set count of 15 becomes 7.
    if (sets > kVertexRegisterCount - 9) sets = kVertexRegisterCount - 9;
    for (uint32_t i = 0; i < sets; ++i) {
        static constexpr uint32_t kBySize[4] = {kVertexFloat2, kVertexFloat3, kVertexFloat4,
                                                kVertexFloat1};
        // Each set's two-bit size code sits at bit 16 plus 2i. With i at most 6 the shift stays
        // below 32. Codes 0 to 3 give float2, float3, float4 and float1.
        const uint32_t sizeCode = 16 + 2 * i < 32 ? (code >> (16 + 2 * i)) & 3 : 0;
        r[9 + i].type = kBySize[sizeCode];
    }
    assignOffsets(d);
}

uint32_t declarationFormatCode(const VertexDeclaration& d) {
    const VertexElement* r = d.registers;
    uint32_t code;
    // The base code comes from register 1 alone; register 0's type is not read.
    switch (r[1].type) {
    case kVertexFloat1: code = 8; break;
    case kVertexFloat2: code = 10; break;
    case kVertexFloat3: code = 12; break;
    default: code = 2; break;
    }
    if (r[2].type != kVertexNone) code |= 0x10;
    if (r[3].type != kVertexNone) code |= 0x40;
    if (r[4].type != kVertexNone) code |= 0x80;
    uint32_t sets = 0;
    // The set count is the highest of registers 9 to 12 holding a float type. With r9 float2 and
    // r11 float4 it is 3, and the non-float r10 keeps size code 0.
    for (uint32_t i = 4; i > 0; --i) {
        if (isFloatType(r[8 + i].type)) {
            sets = i;
            break;
        }
    }
    code |= sets << 8;
    for (uint32_t i = 0; i < sets; ++i)
        if (isFloatType(r[9 + i].type)) code |= floatSizeCode(r[9 + i].type) << (16 + 2 * i);
    return code;
}

uint32_t declarationKey(const VertexDeclaration& d, uint32_t code) {
    // Each register is written as four little-endian words, 16 bytes each, so the key does not
    // depend on the host's byte order.
    uint8_t bytes[kVertexRegisterCount * 16];
    for (int i = 0; i < kVertexRegisterCount; ++i) {
        const VertexElement& e = d.registers[i];
        KOT::storeU32LE(bytes + 16 * i, e.stream);
        KOT::storeU32LE(bytes + 16 * i + 4, e.offset);
        KOT::storeU32LE(bytes + 16 * i + 8, e.type);
        KOT::storeU32LE(bytes + 16 * i + 12, e.flags);
    }
    return crcRegisterBytes(kCrcRegisterStart, bytes, sizeof bytes) + code;
}

// The length byte is hashed after the text: a 300-character text appends 44.
uint32_t shaderTextKey(const char* text) {
    const size_t length = std::strlen(text);
    uint32_t reg = crcRegisterBytes(kCrcRegisterStart, text, length);
    const uint8_t tail = uint8_t(length & 0xFF);
    return crcRegisterBytes(reg, &tail, 1);
}
