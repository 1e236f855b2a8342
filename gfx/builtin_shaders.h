#pragma once
// The device's own shaders, read from "xdk/shaders/" of the installation.
#include <cstdint>

struct GlDevice;
struct PixelShaderRecord;
class VertexStageShader;

// A private copy of the shader blob's data made from the file "xdk/shaders/<name>" (a
// missing file gives an empty text, which still becomes a shader). For a vertex shader the
// copy holds the stage's address; for a pixel shader it is the PixelShaderRecord. Null
// only when out of memory. size (may be null) receives the copy's byte size.
void* loadBuiltinShader(GlDevice* device, const char* name, uint32_t* size = nullptr);

// Frees the five copies of device creation and every stage made from a built-in file, the
// warm-up's included (tests; the game's device lives until the process ends). Runs where the
// OpenGL context is.
void releaseBuiltinShaders(GlDevice* device);

// The stage of a vertex copy; the record of a pixel copy (null for null).
VertexStageShader* builtinVertexStage(const void* copy);
inline PixelShaderRecord* builtinPixelRecord(void* copy) {
    return static_cast<PixelShaderRecord*>(copy);
}
