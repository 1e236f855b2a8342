#pragma once
// The compiled vertex shader of the current vertex shader record at draw time: a
// fixed-function record gets the generated shader of its format code under the current
// state; a text record gets its compiled text.
#include <cstdint>

struct GlDevice;
struct VertexShaderRecord;
class VertexStageShader;

struct VertexShaderBlob {
    VertexStageShader* stage = nullptr;
    uint32_t outputMask = 0; // the generator's outputs (0 for text shaders)
    uint32_t key = 0;        // the fixed-function key (0 for text shaders)
    bool fixedFunction = false;
};

// Render thread. False when the record has no compiled shader.
bool getVertexShaderBlob(GlDevice* device, VertexShaderRecord* record, VertexShaderBlob& out);
