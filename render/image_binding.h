#pragma once
// Lump images (TexImage records) on texture stages: the device texture of a fixed-up image
// and its palette, and the share of the power-of-two texture the image covers.
#include <cstdint>

struct ResourceHeader;

// Null unless the image has a device texture (a fixed-up image, or a streamed one with its
// texture), or while no device exists.
const void* imageTextureObject(const uint8_t* image);
// The palette resource of the image, or null.
const ResourceHeader* imagePalette(const uint8_t* image);
// Binds the image's texture and palette to the stage; null unbinds both.
void bindImageToStage(uint32_t stage, const uint8_t* image);
// width / pow2(width) and height / pow2(height); 1 and 1 without an image.
void imageUvScale(const uint8_t* image, float& us, float& vs);
