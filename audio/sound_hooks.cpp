#include "audio/sound_hooks.h"

#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/engine_hooks.h"

namespace {

int32_t registerSoundSampleHook(const char* name, uint8_t* data, int32_t size) {
    // The name is the lump directory's own: the registry renames it in place to ".vag".
    const int32_t kept =
        registerSoundSample(const_cast<char*>(name), data, size < 0 ? 0 : size_t(size));
    // The fix-up counts the bytes kept, where the registry says 0 for "all of them".
    return kept == 0 ? size : kept;
}

} // namespace

void installSoundHooks() {
    engineHooks.registerSoundSample = &registerSoundSampleHook;
    engineHooks.soundMemoryLeft = &soundMemoryLeft;
    engineHooks.stopAllSounds = &stopAllSounds;
    engineHooks.raiseSoundMemoryLevels = &raiseSoundRegistryLevels;
}
