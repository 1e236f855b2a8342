#include "audio/interim/voice_streams.h"

void initVoiceStreamChannels() {}
void updateMusicDucking() {}
void updateVoiceStreams() {}
void fireAmbientSounds() {}
void updateStreamChannelLevels() {}
void queueStreamEnd(int32_t) {}
