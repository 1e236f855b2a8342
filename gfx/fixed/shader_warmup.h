#pragma once
// The warm-up of the fixed-function shader cache at device creation: the shipped and the
// per-user folders are read and every valid file compiled, with a progress screen (an
// optional picture and a bar) drawn on the creating thread before the render thread runs.
#include <cstdint>

struct GlDevice;

// The quit listener's mark in the device's warm-up stop flag.
inline constexpr uint32_t kWarmUpQuitFlag = 0x8876086A;

// What one warm-up did (tests).
struct WarmUpReport {
    uint64_t total = 0;          // entries by the counts (the bar's total)
    uint64_t filesRead = 0;      // files handed to a reader
    uint32_t vertexStored = 0;   // texts compiled and entered
    uint32_t pixelStored = 0;
    uint32_t pairsLinked = 0;
    uint32_t rejected = 0;       // invalid names, files or texts that did not compile
    uint32_t framesDrawn = 0;    // progress frames drawn (and swapped)
    bool listenerRegistered = false;
    bool builtinShadersLoaded = false;
    bool hadPicture = false;
};

// Runs once on the creating thread with the OpenGL context current.
void warmShaderCache(GlDevice* device, WarmUpReport* report = nullptr);

// The progress frame's parts, for tests: the picture's half extents for a picture of w x h
// on a window of aspect a, and the bar's right end for done of total (never past 0.75).
void progressPictureExtent(float w, float h, float aspect, float* x, float* y);
float progressBarEnd(uint64_t done, uint64_t total);

// Test hook: draw progress frames without swapping (the caller reads the pixels back).
void setWarmUpSwapForTests(bool swap);
// Test hook: one progress frame of done out of total, with the built-in shaders and the
// picture "xdk_fixedfunc_gen.png" when there is one, not swapped.
void drawWarmUpFrameForTests(GlDevice* device, uint64_t done, uint64_t total);
