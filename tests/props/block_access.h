#pragma once
// The object block calls the prop tests use.
#include <cstddef>
#include <cstdint>

// Parameter pool emptied, record budget wide open.
void resetObjectBlockState();
int saveObjectBlockTo(uint8_t* block, int32_t limit);
int loadObjectBlockFrom(uint8_t* block, size_t size);
