#pragma once
// The one entry for shader texts: preprocess, decide the stage, translate, build the stage
// objects and have them compiled where the OpenGL context is.
#include "gfx/shader/shader_text.h"

#include <cstdint>

struct GlDevice;
class Shader;
class PixelStageShader;

// What createShaderFromText hands back. A receiver copies the block, then releases the blob.
struct ShaderBlob {
    int32_t referenceCount; // 1 at creation
    void* data;             // vertex: 8 bytes holding the stage pointer; pixel: a PixelShaderRecord
    uint32_t size;          // bytes of the block
};

// The game keeps its own copy of the record and passes the copy to setPixelShaderProgram.
struct PixelShaderRecord {
    uint32_t words[60];               // all 0xFFFFFFFF
    PixelStageShader* mainStage;      // built from the rewritten text
    const void* constantMap;          // always null
    PixelStageShader* alphaVariant;   // the alpha-testing stage, or null
};
inline constexpr uint32_t kPixelRecordCommandBytes = 228; // the first 57 words travel along

// Always 0; *blob receives the new blob. flags: 0, or kShaderFixedFunctionFlag.
int32_t createShaderFromText(const char* text, uint32_t flags, ShaderBlob** blob);
// Drops one reference; the last frees the block and the blob.
void releaseShaderBlob(ShaderBlob* blob);

// One pixel stage object from a rewritten pixel text, compiled.
PixelStageShader* createPixelStage(const char* text, bool separable);

// The capability view of the device for the shader text functions.
ShaderCaps shaderCapsOf(GlDevice* device);

// Has a stage compiled: at once on the thread that has the OpenGL context (the creating
// thread before the render thread starts, the render thread after); through opcode 8 from
// the drawing thread while a render thread runs. Any other thread would compile without a
// context: reported and refused. Returns false when refused.
bool compileStage(Shader* stage, const char* text, int32_t length);

// Registers the shader commands (8, 27, 28) with the executor and makes the program cache.
// Device creation calls it before any shader is made.
void setupShaderState(GlDevice* device);
// Frees the program cache (tests; the game's device lives until the process ends).
void releaseShaderState(GlDevice* device);
