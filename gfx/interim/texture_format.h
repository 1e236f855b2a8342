#pragma once
// Interim: the two format classes the uniform upload needs, until the format catalogue lands.
#include <cstdint>

// Texels in bit-interleaved order.
bool isSwizzledFormat(uint32_t format);
// 4 x 4 blocks.
bool isBlockCompressedFormat(uint32_t format);
