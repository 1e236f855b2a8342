#pragma once
// Reads what sampling an OpenGL texture gives: the texture is drawn, point-sampled, over a
// scratch framebuffer of its level's size with the fixed-function pipeline (GL_REPLACE, so
// luminance and alpha textures expand as a shader would see them), then read back. OpenGL
// state that the device caches is put back afterwards; texture bindings are left for the
// caller to forget (the texture's filters become GL_NEAREST).
#include <cstdint>
#include <vector>

namespace testsupport {

struct SampledImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // rows top first (the texture's row 0 first)
};

// `target` GL_TEXTURE_2D (or a cube face target for face reads is not supported).
SampledImage sampleTexture(uint32_t textureName, uint32_t level = 0);
// The level's size as OpenGL holds it (0 x 0 when the level has no image).
void textureLevelSize(uint32_t textureName, uint32_t level, uint32_t& width, uint32_t& height);

} // namespace testsupport
