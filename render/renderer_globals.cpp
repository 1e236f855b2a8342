// The renderer's shader globals, filled by its start-up.
#include "render/renderer.h"

// Opaque shader pointers kept as void*; each stays null until assigned, so any code that reads one
// before then gets null.
void* skinShader = nullptr;
void* haloShader = nullptr;
void* flatShader = nullptr;
void* worldShader = nullptr;
void* shadowShader = nullptr;
void* normalShader = nullptr;
void* normalFloatShader = nullptr;
void* particleShader = nullptr;
int32_t vertexShaderIndex[8] = {};

// These slots are value-initialised, so every field reads zero until the renderer assigns it.
PixelShaderSlot worldPixelShader = {};
PixelShaderSlot normalPixelShader = {};
PixelShaderSlot pointPixelShader = {};
PixelShaderSlot reflectPixelShader = {};
PixelShaderSlot refworldPixelShader = {};
PixelShaderSlot notexturePixelShader = {};
