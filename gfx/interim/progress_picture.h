#pragma once
// Interim: the warm-up's picture texture until PNG textures land (no picture is made).
#include <cstddef>
#include <cstdint>

struct ProgressPicture {
    void* texture = nullptr; // the texture header, null when none
    uint32_t glName = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

bool makeProgressPicture(const uint8_t* bytes, size_t size, ProgressPicture& out);
void releaseProgressPicture(ProgressPicture& picture);
