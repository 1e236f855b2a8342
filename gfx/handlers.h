#pragma once
// Command handlers of the device core, for the executor's table.
struct GlDevice;

void handleSignalFence(GlDevice* device);    // 9
void handleClear(GlDevice* device);          // 11
void handleSetTexture(GlDevice* device);     // 17
void handleStageState(GlDevice* device);     // 18
void handleStageStateStamped(GlDevice* device); // 19
void handleSetPalette(GlDevice* device);     // 20
void handleRenderState(GlDevice* device);    // 21
void handleVsConstants(GlDevice* device);    // 25
void handlePushBuffer(GlDevice* device);     // 32
void handlePopValue(GlDevice* device);       // 46
void handleStoreValue(GlDevice* device);     // 47
void handleReleaseUse(GlDevice* device);     // 48
void handleCallback(GlDevice* device);       // 49
void handleColourFactors(GlDevice* device);  // 50
void handleGammaRamp(GlDevice* device);      // 51
void handleBlockA(GlDevice* device);         // 52
void handleMatrixSlot(GlDevice* device);     // 53
void handleMatrixArrayA(GlDevice* device);   // 54
void handleMatrixArrayB(GlDevice* device);   // 55
void handleBlockB(GlDevice* device);         // 56
void handleBlockC(GlDevice* device);         // 58
void handleLight(GlDevice* device);          // 59
void handleLightEnable(GlDevice* device);    // 60
void handleStop(GlDevice* device);           // 61
