#pragma once
// The saved state of props (Prop, PhProp, ItemProp and their kin): the three names as offsets
// into the object block's string area, the part mask, the rotation as a scaled quaternion and
// the truncated transform position. A mask with one bit set keeps its bit number (24 bytes);
// any other keeps its low 32 bits, sign-extended on the way back (32 bytes).
#include "engine/math/matrix.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kPropStateSingleSize = 24;
inline constexpr int kPropStateMultiSize = 32;

struct PropStateRecord {
    int32_t lumpName = -1, modelName = -1, textureName = -1; // string offsets, -1 none
    uint64_t partMask = 0;
    Matrix33 rotation{};
    float position[3] = {0, 0, 0};
};

// Writes the record (names already interned) and returns its length, 24 or 32.
int writePropStateRecord(uint8_t* out, const PropStateRecord& state);
// Reads a record of at most `size` bytes: its length, 0 when short or refused (a single-part
// bit number of 64 or more). A zero quaternion reads as no rotation.
int readPropStateRecord(const uint8_t* in, size_t size, PropStateRecord* out);
