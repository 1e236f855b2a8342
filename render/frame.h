#pragma once
// Frame begin and end: fade, background colour, screen constant, the menu-scene layering of
// the draw list, the gamma ramp with brightness, fade and black frames, and the present.
#include <cstdint>

// 128 normal, 0 black, above 128 brighter; stepped by 8 toward 128 at every frame begin.
extern int32_t screenFade;
// While non-zero each frame end counts it down and shows black.
extern int32_t blackFrames;
extern float worldBrightness;
extern int32_t logicPassesPerFrame;

struct ClearColour {
    uint8_t red, green, blue;
};
// The background of the current level at the current eye height, flags and black frames.
ClearColour clearColourFor();
// The 768-byte ramp (red, green, blue tables alike) for an exponent and a fade factor.
void buildGammaRamp(uint8_t out[768], float exponent, float fade);
// Frontend off and a full-screen screen open over play: the inventory, the shop or the level-up.
bool menuSceneActive();

void beginFrame();
// flags go to presentFrame unchanged.
void endFrame(uint32_t presentFlags);
// Black until the next frame end writes a ramp.
void blackOutScreen();
// Drops what a menu-scene frame left for the next frame's begin to draw, text copies and all.
// A loading screen about to draw on its own thread calls it first: that thread must not free
// those copies into the block heap while this one goes on allocating from it.
void dropPendingBuckets();
