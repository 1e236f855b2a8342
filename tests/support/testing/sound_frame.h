#pragma once
// One game frame of sound heard on OpenAL's loopback device, as the game's frame ends it: the
// sound layer's update, the frame counter's step and a frame of mix.
#include "tests/support/loopback_audio.h"

namespace testsupport {

// Starts the sound layer as a level does, heard from a camera at the origin looking along +z
// (+x on its right), every volume full and nothing paused or held.
void startSoundLayerAtOrigin();

// Mixes one game frame after the frame's logic; the RMS of its left channel.
double mixGameFrame(LoopbackAudio& audio);
// The RMS of the left channel over the last game frame mixed.
double lastGameFrameRms(const LoopbackAudio& audio);

} // namespace testsupport
