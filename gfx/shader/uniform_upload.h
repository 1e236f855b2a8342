#pragma once
// Uniform upload before each draw: the device's state copied into a program's uniforms,
// guarded by change stamps so that only groups that changed are sent.
#include <cstdint>

struct GlDevice;
struct ProgramEntry;
struct PixelShaderRecord;
struct DeviceTexture;
class VertexStageShader;
class PixelStageShader;

// The four variants: linked program or pipeline, alpha reference sent as floats or ints.
void uploadLinkedFloat(ProgramEntry* entry, const PixelShaderRecord* record,
                       VertexStageShader* vertex, PixelStageShader* pixel);
void uploadLinkedInteger(ProgramEntry* entry, const PixelShaderRecord* record,
                         VertexStageShader* vertex, PixelStageShader* pixel);
void uploadPipelineFloat(ProgramEntry* entry, const PixelShaderRecord* record,
                         VertexStageShader* vertex, PixelStageShader* pixel);
void uploadPipelineInteger(ProgramEntry* entry, const PixelShaderRecord* record,
                           VertexStageShader* vertex, PixelStageShader* pixel);

// CmdSetPixelShaderConstants' work: copies count four-float values into the pixel constant
// registers from `first` on (null values copy nothing). Registers past the 32 are reported and
// not written.
void storePixelShaderConstants(GlDevice* device, uint32_t first, const float* values,
                               uint32_t count);
void handleSetPixelShaderConstants(GlDevice* device);

// out = a x b for row-major 4 x 4 matrices; out may be a or b.
void multiplyMatrix44(float* out, const float* a, const float* b);

// The (reference, sign) pair of an alpha comparison function and reference.
void alphaRefSign(uint32_t function, uint32_t reference, int32_t pair[2]);

// Whether a texture is addressed in texels (render targets, surfaces and linear formats),
// and its width and height by the device's size rule.
bool usesTexelCoordinates(const DeviceTexture* texture);
void textureSizeOf(const GlDevice* device, const DeviceTexture* texture, float* width,
                   float* height);
