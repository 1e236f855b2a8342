#pragma once
// Interim: the ice shatter of a frozen creature's death, until the ice pieces land; counted.
#include "engine/math/vector.h"

#include <cstdint>

struct AnimChannelStack;

// Breaks the posed model into ice pieces.
void shatterIntoIceChunks(const uint8_t* model, AnimChannelStack* channels, const Vec3& position,
                          int16_t heading, float radius, float scale, float offset);
// Calls since start-up (tests reset it).
extern int32_t iceShatterCount;
