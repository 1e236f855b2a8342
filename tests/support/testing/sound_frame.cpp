/*
 * Puts the sound layer's globals into a known state and mixes game frames on the loopback device.
 */
#include "tests/support/testing/sound_frame.h"

#include "audio/anim_sounds.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "play/pause.h"
#include "play/play_state.h"

namespace testsupport {

void startSoundLayerAtOrigin() {
    effectsVolume = 1.0f;
    cameraEye = {0, 0, 0};
    cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    menuPaused = 0;
    soundHoldFrames = 0;
    frameCounter = 0;
    initSoundSystem();
    buildSemitoneTable();
    for (float& g : groupVolumes) g = 1.0f;
}

double mixGameFrame(LoopbackAudio& audio) {
    updateSound();
    // The counter steps after the update and before the mix, in that order.
    ++frameCounter;
    audio.renderGameFrame();
    return lastGameFrameRms(audio);
}

double lastGameFrameRms(const LoopbackAudio& audio) {
    const size_t n = audio.gameFrameLength();
    // Takes the last n sample frames, n being one game frame long; channel 0 is the left.
    return channelRms(audio.samples(), audio.frames() - n, n, 0);
}

} // namespace testsupport
