#pragma once
// Interim: the per-pad controller records until the pad builder lands.
#include <cstdint>

struct PadState {
    int32_t presence;
    int32_t port;
    uint32_t held;          // buttons down this frame
    uint32_t pressed;       // buttons that went down this frame
    uint32_t repeat;        // pressed plus auto-repeat of held buttons
    uint32_t previousHeld;
    uint32_t released;      // buttons that came up this frame
    float leftStickX, leftStickY, rightStickX, rightStickY;
    float analog[12];
    // -1 while camera-left is held, +1 for camera-right.
    float cameraTurnAxis;
};

// Bit of `pressed`: the camera-centre button.
inline constexpr uint32_t kPadCameraCentre = 0x4000;

inline constexpr int kPadCount = 4;
extern PadState padStates[kPadCount];
// Set by the camera while no hero lives: the next pad update keeps only pad 1's menu buttons,
// zeroes its sticks and clears the flag.
extern int32_t padLockFlag;
