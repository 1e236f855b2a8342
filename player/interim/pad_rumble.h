#pragma once
// Interim: each pad's rumble entry until the pad update lands (it runs the entries down).
#include <cstdint>

struct PadRumble {
    int32_t framesLeft;
    float strength;
    float decrement; // per frame
};

extern PadRumble padRumble[4];
