#pragma once
// Interim: the renderer's start-up until the renderer lands with its shaders and first
// states: the ring size and constant base, the presentation words (width from the window's
// aspect, 480 lines), createGlDevice with the shader-cache warm-up, the render lock, the
// 64 MiB block-heap arena, the drawing-thread hook of the lock, the texture fix-up and release
// hooks of the lump manager, and one black frame.
// The main thread holds the window lock with the context current.
#include <cstdint>

struct GlDevice;

GlDevice* initRenderer();
// Tests: stops the render thread and frees the device, the lock and the arena.
void shutDownRenderer();
