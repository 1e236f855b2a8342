#pragma once
// Vertex shader records: a 16-register declaration plus a fixed-function format code or a
// console shader text compiled once. Format and declaration records are shared through the
// device's record map; the compiled vertex shaders sit in their own map by 32-bit key.
#include "gfx/device.h"
#include "gfx/vertex_declaration.h"

#include <cstdint>

struct GlDevice;

// A compiled vertex shader: the generator's output mask (0 for text shaders) and a copy of
// the compiled block (for a vertex shader, 8 bytes holding the stage object's address).
struct CompiledVertexShader {
    uint32_t outputMask;
    uint32_t size;
    uint8_t* data;
};
// The stage object a compiled entry refers to, or null.
void* compiledStage(const CompiledVertexShader* entry);

inline constexpr uint32_t kTextCompiledWord = 0xE000; // format codes lie below

struct VertexShaderRecord {
    VertexDeclaration declaration;
    uint64_t word; // format code, the address of the record's text copy, or 0xE000 compiled
    CompiledVertexShader* compiled;
};

// Render thread (and the game's start-up for declarations without text). Never null.
VertexShaderRecord* getFormatRecord(GlDevice* device, uint32_t code);
VertexShaderRecord* getDeclarationRecord(GlDevice* device, const VertexDeclaration& declaration);

// Render thread: compiles a record whose word still holds its text (key: the text's CRC-32
// register, so equal texts share one entry); frees the text. False when the compile gave
// no shader.
bool compileVertexShaderRecord(GlDevice* device, VertexShaderRecord* record);

// The map of compiled vertex shaders.
CompiledVertexShader* findCompiledVertexShader(GlDevice* device, uint32_t key);
// Stores {outputMask, size, a copy of data} under the key and returns the entry.
CompiledVertexShader* storeCompiledVertexShader(GlDevice* device, uint32_t key,
                                                uint32_t outputMask, const void* data,
                                                uint32_t size);
uint32_t vertexShaderRecordCount(GlDevice* device);

// Executor handlers of the vertex shader commands.
void handleSetVertexShader(GlDevice* device);
void handleSetVertexShaderShort(GlDevice* device);

// The records and compiled entries of a device are freed (tests; the game's device lives on).
void releaseVertexShaderTables(GlDevice* device);
