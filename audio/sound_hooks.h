#pragma once
// The sound layer's part of the lump fix-up and unload: sample registration, the sound
// budget, the global stop, the level marks and the samples leaving with their memory.

// Installs the sound hooks of the lump manager (done by initSoundSystem).
void installSoundHooks();
