#pragma once
// Interim stand-ins for the voice stream channels and the ambient schedule: the sound update
// calls them at their places in the frame; they do nothing yet.
#include <cstdint>

void initVoiceStreamChannels();
void updateMusicDucking();
void updateVoiceStreams();
void fireAmbientSounds();
void updateStreamChannelLevels();
// Ends the queue of a stream channel (0..2) unless it is full or already ends so.
void queueStreamEnd(int32_t channel);
