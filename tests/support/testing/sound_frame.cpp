#include "tests/support/testing/sound_frame.h"

#include "audio/sound_system.h"
#include "play/play_state.h"

namespace testsupport {

double mixGameFrame(LoopbackAudio& audio) {
    updateSound();
    ++frameCounter;
    audio.renderGameFrame();
    return lastGameFrameRms(audio);
}

double lastGameFrameRms(const LoopbackAudio& audio) {
    const size_t n = audio.gameFrameLength();
    return channelRms(audio.samples(), audio.frames() - n, n, 0);
}

} // namespace testsupport
