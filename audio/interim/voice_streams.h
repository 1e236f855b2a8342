#pragma once
// Interim stand-ins for the voice stream channels, the music stream and the ambient schedule:
// the sound update and the game flow call them at their places; they do nothing yet.
#include <cstdint>

void initVoiceStreamChannels();
void updateMusicDucking();
void updateVoiceStreams();
void fireAmbientSounds();
void updateStreamChannelLevels();
// Ends the queue of a stream channel (0..2) unless it is full or already ends so.
void queueStreamEnd(int32_t channel);
// Queues a byte range of a file on a stream channel (length -1: the rest of the file).
void queueStreamClip(int32_t channel, const char* fileName, int32_t flags, int32_t offset,
                     int32_t length);
// Stops and empties stream channel 0, 1 or 2.
void resetStream(int32_t channel);
// The level's clip index ("dialog.bin": 68-byte rows {name[64], int32 offset} ended by an
// empty name), or null: the least form has none.
const uint8_t* findDialogIndex();
// Plays a clip of the level's bank on the music channel.
void playMusic(const char* clipName, int32_t mode);
// Queues a clip row of the index on the music channel after refreshing its volume.
void queueMusicClip(const uint8_t* clipRow, int32_t flags);
// Bit 0x20: a music clip is playing.
uint32_t getMusicFlags();
// Reads the level's "ambient.bin" schedule (null: none).
void parseAmbientSchedule(const char* text);
