/*
 * Declares the core command handlers named in the executor's table. Each takes only the device and
 * reads its own payload from the device's ring at the read cursor, as handleClear and
 * handlePushBuffer do, so a handler's reads must follow its command's word layout.
 */
#pragma once
// Command handlers of the device core, for the executor's table.
struct GlDevice;

void handleSignalFence(GlDevice* device);
void handleClear(GlDevice* device);
void handleSetTexture(GlDevice* device);
void handleStageState(GlDevice* device);
void handleStageStateStamped(GlDevice* device);
void handleSetPalette(GlDevice* device);
void handleRenderState(GlDevice* device);
void handleVsConstants(GlDevice* device);
// Replays the method words carried inside the command, after checking that they and the end
// pointer fit the payload.
void handlePushBuffer(GlDevice* device);
void handlePopValue(GlDevice* device);
void handleStoreValue(GlDevice* device);
void handleReleaseUse(GlDevice* device);
// Calls a function pointer and data taken from the ring, on the thread running the executor.
void handleCallback(GlDevice* device);
void handleColourFactors(GlDevice* device);
void handleGammaRamp(GlDevice* device);
void handleBlockA(GlDevice* device);
void handleMatrixSlot(GlDevice* device);
void handleMatrixArrayA(GlDevice* device);
void handleMatrixArrayB(GlDevice* device);
void handleBlockB(GlDevice* device);
void handleBlockC(GlDevice* device);
void handleLight(GlDevice* device);
void handleLightEnable(GlDevice* device);
void handleStop(GlDevice* device);
