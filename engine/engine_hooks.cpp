/*
 * Holds the one global engine hook table and its defaults, each of which does nothing or gives the
 * answer that needs no subsystem. kDefaults fills the slots by position, so its order must follow
 * the EngineHooks fields. resetEngineHooks copies the whole table back and undoes every installed
 * hook.
 */
#include "engine/engine_hooks.h"

#include "gfx/device.h"
#include "port/winemu/windows_thread.h"

namespace {
constexpr int32_t kSoundBudget = 0x200000;

void releaseNothing(uint8_t*) {}
int32_t keepEverything(uint8_t*, int32_t) { return 0; }
void releaseNothingSized(uint8_t*, int32_t) {}
void nothingSized(uint8_t*, int32_t) {}
int32_t keepSample(char*, uint8_t*, int32_t) { return 0; }
// With no samples registered, the whole budget counts as free.
int32_t wholeBudget() { return kSoundBudget; }
void nothingAtLevel(int32_t) {}
void keepSounds(const uint8_t*, size_t) {}
void nothing() {}
// Never returns, so the main thread stays parked in short sleeps.
void sleepForever() {
    for (;;) WINEMU::Sleep(1);
}

// The only default that acts is becomeDrawingThread, which goes in the recordDrawingThread slot.
constexpr EngineHooks kDefaults{
    keepEverything, releaseNothing, keepEverything, releaseNothingSized, nothingSized,
    nothingSized,   keepEverything, releaseNothingSized, keepSample,    wholeBudget,
    nothingAtLevel, nothingAtLevel, keepSounds,     nothing,             becomeDrawingThread,
    nothing,        sleepForever,
};
} // namespace

EngineHooks engineHooks = kDefaults;

void resetEngineHooks() { engineHooks = kDefaults; }
