#pragma once
// Interim: compiling a console vertex shader text into a compiled entry, until the shader
// stages land (it then goes through createShaderFromText with flags 0).
#include <cstdint>

struct GlDevice;
struct CompiledVertexShader;

// Stores the compiled text under `key` and returns the entry; null when it cannot compile.
CompiledVertexShader* compileVertexText(GlDevice* device, const char* text, uint32_t key);
