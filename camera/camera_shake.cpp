/*
 * Keeps the larger of the view shake and the new amount; with vibration on, each living hero among
 * the first two players gets a full-strength rumble of trunc(2 × amount) frames with decrement
 * 1/frames, unless a longer rumble already runs.
 */
#include "camera/camera_shake.h"

#include "input/pad_state.h"
#include "play/live_options.h"
#include "player/player_record.h"
#include "render/view.h"

#include <cmath>

void startCameraShake(float amount) {
    if (amount > cameraShake) cameraShake = amount;
    if (!vibration) return;
    for (int p = 0; p < playerCount && p < 2; ++p) {
        const PlayerRecord& rec = playerRecords[p];
        if (!rec.player || !(rec.hitPoints > 0.0f)) continue;
        const float f = std::trunc((amount + amount) / 60.0f * 60.0f);
        const int32_t frames = int32_t(std::fmin(f, 1.0e9f));
        PadRumble& r = padRumble[p];
        if (frames > r.framesLeft) {
            r.framesLeft = frames;
            r.strength = 1.0f;
            r.decrement = 1.0f / float(frames);
        }
    }
}
