#pragma once
// Voice banks, clip indexes and music. Speech, music and ambient sounds are headerless Xbox
// ADPCM banks, one per level and language ("%s.vat", ".vbg", ...) plus the shared "mouth"
// bank; a clip index ("dialog.bin" and its language variants) in the level's lump and another
// in "mouth.lmp" name their clips. These calls turn clip names and numbers into stream clips,
// and keep the music channel's volume: the music option, its tweak value and the ducking
// while a conversation runs. Main thread only.
#include "audio/clip_index.h"

#include <cstdint>

// Ducks the music while a conversation runs: the story layer installs the query; none
// means no conversation.
extern bool (*conversationRunningHook)();
// 1.0 normally; down to 0.7 while a conversation runs.
extern float musicDuck;

// The current level's clip index for the current language (level lump "%s.lmp" loaded, its
// language entry present); an empty view otherwise.
ClipIndexView findDialogIndex();
// The shared bank's clip index ("mouth.lmp", the language's entry; the lump is loaded when
// it is not); an empty view when there is none.
ClipIndexView findMouthIndex();
// The level bank of the current language ("%s.vbf" for French, ...), or "%s.vat" when that
// cannot be opened; "" for a language without banks. A static buffer.
const char* voiceBankFileName();

// Queues clip i of the level's index from the level bank: 0 without an index or a playable
// clip i, else queueStreamClip's result.
int32_t queueIndexedClip(int32_t channel, int32_t clip, int32_t flags);
// The first clip of the level's index named exactly `name`, on channel 2 with `flags`.
void queueMusicClip(const char* name, int32_t flags);
// The first clip of the shared index named `name` ignoring case, from the shared bank.
void playMouthClip(int32_t channel, const char* name, int32_t flags);

// musicVolume x musicDuck x "groupVolume_musicVolume" / 256.
float musicFactor();
// Channel 2 takes the music factor, applied at once.
void setMusicChannelFactor();
// With the music option at 0.05 or above: the music factor, then the clip with the music flag.
void playMusic(const char* name, int32_t flags);
void playSharedMusic(const char* name, int32_t flags);
// Clip i on channel 2 as held cut-scene music (0xA8).
void queueMusicByIndex(int32_t clip);
// While channel 2 plays music: its factor follows the music factor again.
void refreshMusicVolume();
// The flags of channel 2's clip being read and of every queued clip, ORed.
int32_t getMusicFlags();
// Once per sound update: the duck moves 0.005 toward 0.7 or 1.0.
void updateMusicDucking();
// Teardown: the duck back at 1.0.
void resetVoiceBanks();
