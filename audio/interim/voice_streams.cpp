/*
 * Every stream, music and ambient entry point here returns at once, and the lookups answer null or
 * 0; no state is kept.
 */
#include "audio/interim/voice_streams.h"

void initVoiceStreamChannels() {}
void updateMusicDucking() {}
void updateVoiceStreams() {}
void fireAmbientSounds() {}
void updateStreamChannelLevels() {}
void queueStreamEnd(int32_t) {}
void queueStreamClip(int32_t, const char*, int32_t, int32_t, int32_t) {}
void resetStream(int32_t) {}
const uint8_t* findDialogIndex() { return nullptr; }
void playMusic(const char*, int32_t) {}
void queueMusicClip(const uint8_t*, int32_t) {}
uint32_t getMusicFlags() { return 0; }
void parseAmbientSchedule(const char*) {}
