#pragma once
// Renderer start-up: the render lock, the block-heap arena, the draw list, the device with a
// back buffer 480 lines high, the game's vertex and pixel shaders, first states, the first
// gamma ramp and one black frame.
#include <cstdint>

inline constexpr int32_t kPixelShaderSlotBytes = 1280;

// A pixel shader record copied from the device, after one leading word; selected with the
// address just after that word.
struct PixelShaderSlot {
    uint32_t lead;
    uint8_t record[kPixelShaderSlotBytes - 4];
};

// Vertex shader objects in creation order (index 0..7).
extern void* skinShader;
extern void* haloShader;
extern void* flatShader;
extern void* worldShader;
extern void* shadowShader;
extern void* normalShader;
extern void* normalFloatShader;
extern void* particleShader;
extern int32_t vertexShaderIndex[8];

extern PixelShaderSlot worldPixelShader;
extern PixelShaderSlot normalPixelShader;
extern PixelShaderSlot pointPixelShader;
extern PixelShaderSlot reflectPixelShader;
extern PixelShaderSlot refworldPixelShader;
extern PixelShaderSlot notexturePixelShader;

// The record address setPixelShaderProgram takes.
inline const void* pixelShaderRecord(const PixelShaderSlot& slot) { return slot.record; }
