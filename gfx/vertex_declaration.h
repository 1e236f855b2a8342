#pragma once
// Vertex declarations: where each of the 16 attribute registers of a vertex shader finds its
// data. Built from a console declaration token list or from a fixed-function vertex format
// code, and keyed for sharing. Pure: no device state here.
#include <cstddef>
#include <cstdint>

inline constexpr int kVertexRegisterCount = 16;
inline constexpr int kDeclarationStreams = 4;
inline constexpr uint32_t kDeclarationEnd = 0xFFFFFFFFu;

struct VertexElement {
    uint32_t stream;
    uint32_t offset; // byte offset within the stream's vertex
    uint32_t type;   // console data type; 2 = no data
    uint32_t flags;  // bit 7: one value per instance
};

struct VertexDeclaration {
    VertexElement registers[kVertexRegisterCount];
};

// Every register without data, stream 0, offset 0.
void clearDeclaration(VertexDeclaration& declaration);

// Walks tokens up to the end token (or `maxTokens`). Register tokens past the 16 registers
// and stream tokens past the four streams are ignored (reported once); a data type outside
// the vertex type table is stored but takes no bytes. False when the end token was not met
// within maxTokens (the declaration holds what was read).
bool declarationFromTokens(const uint32_t* tokens, size_t maxTokens,
                           VertexDeclaration& declaration);

// The declaration of a fixed-function vertex format code, offsets assigned.
void formatDeclaration(uint32_t code, VertexDeclaration& declaration);
// Running offsets per stream, in register order, for every register with data.
void assignOffsets(VertexDeclaration& declaration);
// The fixed-function format code a declaration stands for.
uint32_t declarationFormatCode(const VertexDeclaration& declaration);
// CRC-32 register of the 256 declaration bytes plus the code.
uint32_t declarationKey(const VertexDeclaration& declaration, uint32_t code);
// CRC-32 register of the text's bytes up to its terminating zero, then the length mod 256.
uint32_t shaderTextKey(const char* text);
