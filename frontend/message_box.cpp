// The message box of play and the per-player messages.
#include "frontend/message_box.h"

#include "audio/sound_effects.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/list_menu.h"
#include "frontend/button_maps.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"

#include <algorithm>

HudMessage hudMessageBox = {};
PlayerMessage playerMessageBox[2] = {};

namespace {

constexpr int32_t kBucket = 6;
constexpr int32_t kInputLockFrames = 60;

// Copies up to the first zero unit, keeping at most N-1 units and always ending with a zero; a
// null text gives an empty string. For example, N 256 with a 300-unit title keeps its first 255
// units.
template <int32_t N> void copyCut(char16_t (&out)[N], const char16_t* text) {
    int32_t n = 0;
    for (; text && text[n] && n < N - 1; ++n) out[n] = text[n];
    out[n] = 0;
}

// Alpha, clamped to 0..255, goes in the top byte, then blue, green and red in the low byte. Only
// alpha is clamped, so r, g and b must already be 0..255.
uint32_t rgb(int32_t r, int32_t g, int32_t b, int32_t alpha, float flash) {
    const uint32_t colour = uint32_t(std::clamp(alpha, 0, 255)) << 24 | uint32_t(b) << 16 |
                            uint32_t(g) << 8 | uint32_t(r);
    return flashColour(colour, flash);
}

// One box: title, wrapped body, the continue prompt, the frame and the dark rectangle under
// the text. Returns the body's height.
struct BoxLayout {
    // Horizontal positions and widths of one box; its vertical positions are fixed in queueBox.
    int32_t centreX, bodyX, bodyWidth, frameX, frameWidth, darkX0, darkX1;
};

// Heights follow the wrapped body's height h. The prompt is drawn at h+138, the frame is h+76 tall
// from y 94, and the dark rectangle runs from 102 to h+178. With h 42, the prompt sits at 180 and
// the dark rectangle ends at 220. A null or empty body gives h 0.
void queueBox(const BoxLayout& box, const char16_t* title, const char16_t* body, float flash,
              int32_t promptAlpha) {
    const uint8_t* font = modalScreenFont();
    queueTextBegin(font, kBucket, 1, rgb(78, 68, 40, 0x80, flash));
    selectTextFont(font);
    drawCentredText16(box.centreX, 100, title, kMessageTitleUnits, 0);
    const int32_t height = body && body[0]
                               ? drawWrappedText16(box.bodyX, 130, body, box.bodyWidth, 0, 480, 21,
                                                   rgb(70, 70, 70, 0x80, flash))
                               : 0;
    char16_t prompt[kMessageTitleUnits];
    formatText(prompt, kMessageTitleUnits, lookupText("MemcardContinue"), {char16_t(menuAcceptGlyph)});
    queueTextColour(rgb(70, 70, 70, promptAlpha, flash));
    drawCentredText16(box.centreX, height + 138, prompt, kMessageTitleUnits, 0);
    queueTextEnd();
    queueWindowFrame(box.frameX, 94, box.frameWidth, height + 76, kBucket, rgb(128, 128, 128, 0x80, flash),
                     nullptr, 0, 0);
    queueFilledRect(box.darkX0, 102, box.darkX1, height + 178, kBucket, 0x3F000000u);
}

// Pads of the players in play whose pressed word holds an accept bit; their bits removed.
bool takeAccept(int32_t first, int32_t last) {
    // The accept bits are cleared on every pad checked, not only the first, so one press leaves no
    // accept for other code this frame.
    bool taken = false;
    for (int32_t p = first; p <= last && p < kPadCount; ++p)
        if (padStates[p].pressed & uint32_t(menuAcceptMask)) {
            padStates[p].pressed &= ~uint32_t(menuAcceptMask);
            taken = true;
        }
    return taken;
}

} // namespace

const uint8_t* modalScreenFont() {
    if (frontEndActive) return requireLumpEntry("frontend.lmp", "gamefontsmall.fnt");
    return requireLumpEntry("font.lmp", "gamefontmed.fnt");
}

void showHudMessage(const char16_t* title, const char16_t* body) {
    const int32_t handle =
        playEffectOnObject(requireLumpEntry("fx.lmp", "butn_message.anm"), nullptr, 1.0f);
    // The low byte of the handle indexes the effect slot.
    if (isEffectHandle(handle)) effectSlots[handle & 0xFF].keepsPlayingWhilePaused = 1;
    copyCut(hudMessageBox.title, title);
    copyCut(hudMessageBox.body, body);
    hudMessageBox.showing = 1;
    // Restarting the timer makes a box that is already showing wait its full 90 frames again.
    hudMessageBox.closeTimer = kMessageCloseFrames;
    menuFlash(0) = 2.0f;
}

void showPlayerMessage(int32_t player, const char16_t* title, const char16_t* body) {
    if (player < 0 || player > 1) return;
    PlayerMessage& m = playerMessageBox[player];
    copyCut(m.title, title);
    copyCut(m.body, body);
    m.showing = 1;
    menuFlash(player) = 2.0f;
}

void helpMessageTask() {
    HudMessage& box = hudMessageBox;
    // The timer counts down every frame, whether the box is showing or not.
    if (box.closeTimer > 0) --box.closeTimer;
    if (box.showing) {
        setMenuPaused(1);
        frontEndBusy = 1; // particles stand still
        // The prompt fades in near the end of the wait: timer 90 gives 0, timer 5 gives 78, and
        // timer 0 gives 128.
        const int32_t promptAlpha = std::clamp(128 - 10 * box.closeTimer, 0, 128);
        queueBox({324, 126, 404, 116, 416, 124, 540}, box.title, box.body, menuFlash(0), promptAlpha);
        // Pad 1 may accept only when playerCount is 2 or more. A playerCount of 0 reads pad 0
        // alone, and 3 reads pads 0 and 1.
        const int32_t lastPad = std::clamp(playerCount, 1, 2) - 1;
        if (box.closeTimer == 0 && takeAccept(0, lastPad)) {
            box.showing = 0;
            inputLockFrames = kInputLockFrames;
            box.closeTimer = kInputLockFrames;
            frontEndBusy = 0;
            // The game stays paused if a screen is still open.
            if (!screenOpen) setMenuPaused(0);
        }
        // While the help box shows, no per-player message is drawn or closed.
        return;
    }
    for (int32_t r = 0; r < 2; ++r) {
        PlayerMessage& m = playerMessageBox[r];
        if (!m.showing) continue;
        // Each player's box is centred on their half: x 160 for player 0 and 480 for player 1. For
        // player 1 the body starts at 356 and the dark rectangle spans 354 to 622.
        const int32_t c = 160 + 320 * r;
        queueBox({c, c - 124, 256, c - 134, 268, c - 126, c + 142}, m.title, m.body, menuFlash(r), 0x80);
        // Only the player's own pad closes their message, with no waiting time.
        if (takeAccept(r, r)) {
            m.showing = 0;
            inputLockFrames = kInputLockFrames;
        }
    }
}
