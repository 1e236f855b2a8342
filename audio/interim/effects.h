#pragma once
// Interim: effect playback until the sound core lands.

struct GameObject;

// Plays a sound-event entry; a missing entry plays nothing.
void playEffectOnObject(const void* entry, GameObject* object, float volume);
