#pragma once
// Interim: the per-pad controller records and their builder until the pad builder lands. The
// builder takes the port's snapshots (their bits as they stand), keeps which input the first
// player uses, and merges the menu keys, the scroll arrows and the hot zone clicks of the
// virtual controls into pad 0.
#include <cstdint>

struct PadState {
    int32_t presence;       // 15 while the pad is present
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

// Pad word bits.
inline constexpr uint32_t kPadWordUp = 0x100;
inline constexpr uint32_t kPadWordDown = 0x200;
inline constexpr uint32_t kPadWordLeft = 0x40;
inline constexpr uint32_t kPadWordRight = 0x80;
inline constexpr uint32_t kPadWordStart = 0x1000;
inline constexpr uint32_t kPadWordBack = 0x2000;
// Bit of `pressed`: the camera-centre button.
inline constexpr uint32_t kPadCameraCentre = 0x4000;

inline constexpr int kPadCount = 4;
extern PadState padStates[kPadCount];
// Set by the camera while no hero lives: the next pad update keeps only pad 1's menu buttons,
// zeroes its sticks and clears the flag.
extern int32_t padLockFlag;

// Builds the pad states from the port's snapshots (once per presented frame).
void updatePadStates();
