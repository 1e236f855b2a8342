#include "audio/sound_hooks.h"

#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/engine_hooks.h"

namespace {

int32_t registerSoundSampleHook(char* name, uint8_t* data, int32_t size) {
    // The name is the lump directory's own: the registry renames it in place to ".vag".
    return registerSoundSample(name, data, size < 0 ? 0 : size_t(size));
}

} // namespace

void installSoundHooks() {
    engineHooks.registerSoundSample = &registerSoundSampleHook;
    engineHooks.soundMemoryLeft = &soundMemoryLeft;
    engineHooks.stopAllSounds = &stopAllSounds;
    engineHooks.raiseSoundMemoryLevels = &raiseSoundRegistryLevels;
    engineHooks.forgetSoundsIn = &forgetSoundsIn;
}
