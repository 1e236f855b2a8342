#pragma once
// The one entry for shader texts: preprocess, decide the stage, translate, build the stage
// objects and have them compiled where the OpenGL context is.
#include "gfx/device.h"
#include "gfx/shader/shader_text.h"

#include <cstdint>

struct GlDevice;
class Shader;
class PixelStageShader;

// One pixel stage object from a rewritten pixel text, compiled.
PixelStageShader* createPixelStage(const char* text, bool separable);

// Has a stage compiled: at once on the thread that has the OpenGL context (the creating
// thread before the render thread starts, the render thread after); through CmdCompileShader from
// the drawing thread while a render thread runs. Any other thread would compile without a
// context: reported and refused. Returns false when refused.
bool compileStage(Shader* stage, const char* text, int32_t length);

// Registers the shader commands (CmdCompileShader, CmdSetPixelShaderProgram,
// CmdSetPixelShaderConstants) with the executor and makes the program cache.
// Device creation calls it before any shader is made.
void setupShaderState(GlDevice* device);
// Frees the program cache (tests; the game's device lives until the process ends).
void releaseShaderState(GlDevice* device);
