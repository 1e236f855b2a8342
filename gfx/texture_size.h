#pragma once
// Texture and surface sizes by the header words, unscaled and scaled by the device's target
// scales, with the header's resource-word flags they read.
#include "gfx/device.h"

#include <cstdint>

struct GlDevice;

// Resource-word flags of a texture header (the usage flags shifted left by 25).
inline constexpr uint32_t kHeaderColourTarget = 1u << 25;
inline constexpr uint32_t kHeaderDepthTarget = 1u << 26;
inline constexpr uint32_t kHeaderScaleA = 1u << 27;
inline constexpr uint32_t kHeaderSurface = 1u << 30;
inline constexpr uint32_t kHeaderScaleB = 1u << 31;
inline constexpr uint32_t kHeaderSizedBySizeWord = 0x46000000u; // bits 25, 26, 30

// Width and height by the header words (not scaled) and scaled by the device's target scales.
void textureSize(const TextureHeader* header, uint32_t& width, uint32_t& height);
void scaledTextureSize(const GlDevice* device, const TextureHeader* header, uint32_t& width,
                       uint32_t& height);
