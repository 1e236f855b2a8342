/*
 * Defines the play loop's clocks, counters, level names and story bytes, and gives the engine's
 * text code a hook that reads playRunning.
 */
#include "play/play_state.h"

#include "engine/font/text_hooks.h"

int32_t gameTick = 0;
int32_t settleFrames = 0;
int32_t cutBlackFrames = 0;
uint8_t playRunning = 0;
int32_t soundHoldFrames = 0;
// Atomic because the loading-screen thread advances it while the main thread reads it.
std::atomic<int32_t> frameCounter{0};
int32_t playEndCode = 0;
char currentLevelName[kLevelNameBytes] = {};
char previousLevelName[kLevelNameBytes] = {};
char nextLevelName[kLevelNameBytes] = {};

int32_t settleStartFrame = 0;
int32_t frameResident = 0;
int32_t ambientTimer = 0;
int32_t gauntletClock = 0;
int32_t inputLockFrames = 0;
int32_t combatLockFrames = 0;
// Both pulses start at their rest value of 1.0.
float menuPulse = 1.0f;
float secondPlayerFlash = 1.0f;
uint8_t storyRedirected = 0;
uint8_t enteredByRedirect = 0;
uint8_t* loadingModel = nullptr;
uint8_t* loadingTexture = nullptr;

namespace {
// Reads playRunning on each call, so the text code sees its current value.
bool kerningInFull() { return playRunning != 0; }
} // namespace

// The text code sees playRunning only after this call.
void installPlayStateHooks() { textHooks.kerningInFull = &kerningInFull; }
