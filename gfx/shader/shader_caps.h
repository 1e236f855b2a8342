#pragma once
// The capability view of the device for the shader text functions: capability rows, driver
// values and the attribute locations of the state cache.
#include "gfx/shader/shader_text.h"

struct GlDevice;

// Empty caps for a null device.
ShaderCaps shaderCapsOf(GlDevice* device);
