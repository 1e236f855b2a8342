#pragma once
// Interim: the program step of the draw set-up, until the shader programs land. The program
// the caller has bound stays; every stage holding a texture samples it as a 2D texture.
#include <cstdint>

struct GlDevice;

struct DrawProgram {
    uint32_t samplerKinds; // 2 bits per stage, 0 = not sampled
    bool usesAlphaTest;    // the chosen pixel stage tests alpha
};

// False when no program can be drawn with (reported by the caller).
bool selectDrawProgram(GlDevice* device, DrawProgram& out);
