#pragma once
// Renderer start-up: the render lock, the block-heap arena, the draw list, the device with a
// back buffer 480 lines high, the game's vertex and pixel shaders, first states, the first
// gamma ramp and one black frame.
#include "engine/flat_colour.h"

#include <cstdint>

inline constexpr int32_t kPixelShaderSlotBytes = 1280;
// A vertex shader text must be shorter than this (a terminator follows it in the buffer).
inline constexpr int32_t kVertexShaderTextBytes = 10240;
// Pixel shader texts are read into a heap buffer of at most this many bytes.
inline constexpr int32_t kPixelShaderTextBytes = 65536;
inline constexpr uint32_t kRendererRingBytes = 0x300000;

// A pixel shader record copied from the device, after a leading word; selected with the
// address of the record. The leading word is widened to 8 bytes so that the record's pointers
// stay aligned.
struct alignas(8) PixelShaderSlot {
    uint64_t lead;
    uint8_t record[kPixelShaderSlotBytes - 8];
};
static_assert(sizeof(PixelShaderSlot) == kPixelShaderSlotBytes);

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

// Start-up, once, on the main thread holding the window: false (with a message naming the
// file) when a shader file is missing or a vertex text is too long; the game then stops.
bool initRenderer();
// The renderer's answers to the engine and the world block, as initRenderer installs them:
// the text code's draw-list calls, the lumps' texture and model fix-ups and releases, and the
// world block's device work.
void installRendererHooks();

// Tests: stops the render thread, frees the device, the pixel shader stages, the render lock
// and the block-heap arena, and puts the lump and text hooks back.
void shutDownRenderer();

// Reads a vertex shader text and creates its record for the declaration tokens; *indexOut :=
// *counter, then the counter counts on. False (message naming the path) when the file is
// missing or holds kVertexShaderTextBytes bytes or more.
bool loadVertexShaderFile(const uint32_t* declaration, const char* path, void** shaderOut,
                          int32_t* indexOut, int32_t* counter);
// Reads a pixel shader text and copies the device's record into the slot after its leading
// word. False (message naming the path) when the file is missing, too long, or its record does
// not fit the slot.
bool loadPixelShaderFile(const char* path, PixelShaderSlot* slot);
