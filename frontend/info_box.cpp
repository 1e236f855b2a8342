// The info band at the top of the screen and the boss meter at the bottom.
#include "frontend/hud.h"

#include "play/boss_meter.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/front_end_flags.h"
#include "play/play_state.h"
#include "render/draw_list.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cstring>

char16_t infoText[kInfoTextUnits] = {};
int16_t infoTimer = 0;
int32_t infoAlpha = 0;
BossMeterState bossMeter = {};

namespace {

constexpr int32_t kInfoBucket = 6;
constexpr int32_t kMeterBucket = 5;
constexpr int32_t kMeterBarFull = 203;

uint32_t colourOf(int32_t alpha, uint32_t rgb) { return uint32_t(std::clamp(alpha, 0, 255)) << 24 | rgb; }

// In the last 32 frames the alpha is timer x 4 (e.g. 10 gives 40); before that it rises 4 per
// frame, capped at 128.
void drawInfoBand() {
    if (infoTimer <= 0) return;
    if (infoTimer < 32)
        infoAlpha = infoTimer * 4;
    else
        infoAlpha += 4;
    infoAlpha = std::min(infoAlpha, 128);
    // The timer runs only while settleFrames is 0, so the band holds while the game settles.
    if (settleFrames == 0) --infoTimer;
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    queueTextBegin(font, kInfoBucket, 1, colourOf(infoAlpha, 0x1E6464u));
    selectTextFont(font);
    drawCentredText16(320, 72, infoText, kInfoTextUnits, 0);
    queueTextEnd();
    const int32_t off = hudCentringOffset();
    // A dark band at half the text's alpha spans the whole window width.
    queueFilledRect(-off, 75, 640 + off, 98, kInfoBucket, colourOf(infoAlpha / 2, 0));
}

void drawBossMeter() {
    if (cutSceneUiActive || screenOpen || scriptOwnsCamera) return;
    BossMeterState& m = bossMeter;
    // The maximum follows the highest health seen, so the bar is measured against it until
    // resetBossMeter.
    m.maximum = std::max(m.maximum, bossMeterHealth);
    // The meter is hidden once there is no health or maximum and it has fully faded.
    if ((bossMeterHealth <= 0 || m.maximum <= 0) && m.alpha <= 0) {
        m.shownLastFrame = 0;
        return;
    }
    // After the boss's health reaches 0, the meter fades by 4 per frame with its health held at 0.
    if (bossMeterHealth <= 0) {
        m.alpha -= 4;
        bossMeterHealth = 0;
    }
    const int32_t y = int32_t(tweak::bossmeter_pos_y - 14.0f);
    char name[kBossMeterNameBytes] = {};
    // At most kBossMeterNameBytes - 1 bytes are copied, so the name stays terminated.
    std::memcpy(name, bossMeterName, strnlen(bossMeterName, kBossMeterNameBytes - 1));
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefontsmall.fnt");
    queueTextBegin(font, kMeterBucket, 1, colourOf(m.alpha, 0x464646u));
    selectTextFont(font);
    // The name's line holds the bar: it is written over the bar (queued at the bucket's head,
    // beneath the texts) and seen through the frame's window.
    drawCentredText16(320, y + 28, lookupText(name), kInfoTextUnits, 0);
    queueTextEnd();
    uint32_t colour;
    // On the first frame shown the alpha is set to 78 with a fixed colour; a frame where health
    // dropped flashes grey.
    if (!m.shownLastFrame) {
        m.alpha = 78;
        colour = 0x4E181850u;
    } else if (bossMeterHealth < m.previousHealth) {
        colour = colourOf(m.alpha, 0x808080u);
    } else {
        colour = colourOf(m.alpha, 0x181850u);
    }
    const int32_t length = barLength(float(bossMeterHealth), float(m.maximum), kMeterBarFull);
    queueFilledRect(218, y + 34, 218 + length, y + 49, kMeterBucket, colour);
    if (const uint8_t* frame = requireLumpEntry("hud.lmp", "bossmeter.tex"))
        addSprite2D(frame, 209, y + 29, kInfoBucket);
    // Kept for the next frame's hit check.
    m.previousHealth = bossMeterHealth;
    m.shownLastFrame = 1;
}

} // namespace

// Copies up to 255 units, always terminated; a null text gives an empty band. Frames are clamped
// to 0..32767 to fit the 16-bit timer.
void setInfoText(const char16_t* text, int32_t frames) {
    int32_t n = 0;
    for (; text && text[n] && n < kInfoTextUnits - 1; ++n) infoText[n] = text[n];
    infoText[n] = 0;
    infoTimer = int16_t(std::clamp(frames, 0, 32767));
}

void resetBossMeter() {
    clearBossMeter();
    bossMeter.maximum = 0;
}

void drawInfoBox() {
    drawInfoBand();
    drawBossMeter();
}
