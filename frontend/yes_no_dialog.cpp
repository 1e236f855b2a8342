// The yes/no confirmation box.
#include "frontend/message_box.h"

#include "audio/sound_effects.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "frontend/list_menu.h"
#include "frontend/virtual_controls.h"
#include "frontend/button_maps.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/tex_image.h"

#include <algorithm>
#include <cmath>

// Selection 1 means yes and 0 means no in each state; the player argument, clamped to 0 or 1,
// picks the entry, and the mouse path always writes entry 0.
YesNoState yesNoState[2] = {};
// No is preselected: the questions asked here leave the game or sell what the hero holds.
int32_t yesNoLastMouseChoice = kYesNoNoButton;

namespace {

constexpr int32_t kBucket = 7;
// Pad bits that move the highlight: a right press on yes moves it to no, a left press on no moves
// it back to yes.
constexpr uint32_t kLeftBits = 0x400040, kRightBits = 0x800080;

void playBrowse() {
    playEffectOnObject(requireLumpEntry("fx.lmp", "game_butn_browse.anm"), nullptr, 1.0f);
}

// The angle advances 1024 units a frame, so the cosine repeats every 65536 / 1024 = 64 frames.
float pulse() { return cosAngle16(Angle16(uint16_t((frameCounter - 16) * 1024))); }

uint32_t textColour(float factor) { return flashColour(0x801E6464u, factor); }

// The level is clamped before it is copied into all three channels: 300 gives 0x80FFFFFF, -4 gives
// 0x80000000.
uint32_t greyColour(float level) {
    const uint32_t g = uint32_t(std::clamp(int32_t(level), 0, 255));
    return 0x80000000u | g << 16 | g << 8 | g;
}

// A player outside the pads, such as -1, merges both pads' presses so either pad can answer.
uint32_t padWord(int32_t player) {
    if (player >= 0 && player < kPadCount) return padStates[player].pressed;
    return padStates[0].pressed | padStates[1].pressed;
}

struct Button {
    int32_t x, y, width, height;
    bool under(int32_t mx, int32_t my) const {
        return x <= mx && mx <= x + width && y <= my && my <= y + height;
    }
};

// The button under a moving (or clicking) mouse: 0 yes, 1 no, or -1.
int32_t buttonUnderMouse(const Button& yes, const Button& no, bool clickCounts) {
    // Without a usable mouse, in a two-player game, or with a still and unclicked mouse, the keys
    // alone decide.
    if (!mouseUsable() || twoPlayerGame || !(mouseMoved() || (clickCounts && mouseLeftPressed())))
        return -1;
    const int32_t x = mouseVirtualX(1), y = mouseVirtualY();
    if (yes.under(x, y)) return 0;
    if (no.under(x, y)) return 1;
    return -1;
}

} // namespace

int32_t runYesNoDialog(const char16_t* question, int32_t extraWidth, int32_t player, int32_t xOffset) {
    const int32_t i = std::clamp(player, 0, 1);
    YesNoState& state = yesNoState[i];
    const float flash = menuFlash(i);
    const int32_t b = xOffset;
    const bool mouse = mouseUsable();
    VirtualControls* controls = VirtualControls::s_pInstance;
    const uint8_t* button = requireLumpEntry(frontEndActive ? "frontend.lmp" : "hud.lmp", "button.tex");
    const int32_t bw = button ? texWidth(button) : 0, bh = button ? texHeight(button) : 0;

    // The question first: its height places everything below it.
    const uint8_t* font = modalScreenFont();
    queueTextBegin(font, kBucket, 1, textColour(flash));
    selectTextFont(font);
    const int32_t e = drawWrappedCentredText16(b + 320, 200, question, extraWidth + 400, -100, 580, 21);
    const Button yesButton{b + 215, e + 211, bw, bh}, noButton{b + 337, e + 211, bw, bh};
    if (mouse) {
        // The mouse choice uses 0 for yes and 1 for no, the reverse of the selection values, hence
        // the flip when it is stored.
        int32_t choice = yesNoLastMouseChoice;
        const int32_t under = buttonUnderMouse(yesButton, noButton, true);
        if (under >= 0) choice = under;
        if (actionKeyJustPressed(kActionMenuLeft)) choice = 0;
        if (actionKeyJustPressed(kActionMenuRight)) choice = 1;
        yesNoState[0].selection = choice == 0 ? 1 : 0;
        if (choice != yesNoLastMouseChoice) playBrowse();
        yesNoLastMouseChoice = choice;
    }

    // The highlighted label's brightness swings between 1.1 and 1.5 times the menu flash.
    const float selectedFactor = flash * (1.3f + 0.2f * pulse());
    queueTextColour(textColour(state.selection == 1 ? selectedFactor : flash));
    drawCentredText16(b + 255, e + 216, lookupText("yes"), 256, 0);
    queueTextColour(textColour(state.selection == 0 ? selectedFactor : flash));
    drawCentredText16(b + 377, e + 216, lookupText("no"), 256, 0);
    queueTextEnd();

    const float selectedGrey = (200.0f + 30.0f * pulse()) * flash;
    if (button) {
        queueSprite(button, b + 215, e + 211, kBucket, 1,
                    greyColour(state.selection == 1 ? selectedGrey : 128.0f * flash));
        queueSprite(button, b + 337, e + 211, kBucket, 1,
                    greyColour(state.selection == 0 ? selectedGrey : 128.0f * flash));
    }
    if (controls) {
        // Both zones are registered with click-acts set and the back flag clear, so a click on
        // either counts as accept.
        addHotZone(controls->zones, yesButton.x, yesButton.y, bw, bh, -1, 1, 0);
        addHotZone(controls->zones, noButton.x, noButton.y, bw, bh, -1, 1, 0);
    }
    queueWindowFrame(b - (extraWidth + 400) / 2 + 312, 192, extraWidth + 416, e + 64, kBucket,
                     greyColour(128.0f * flash), frontEndActive ? "frontend.lmp" : nullptr, 0, 0);

    // Set to 3 when an answer is given, so the next three calls draw the box but ignore the pads.
    if (state.inputDelay >= 1) {
        --state.inputDelay;
        return 0;
    }
    const uint32_t pressed = padWord(player);
    if ((pressed & kRightBits) && state.selection == 1) {
        state.selection = 0;
        playBrowse();
    } else if ((pressed & kLeftBits) && state.selection == 0) {
        state.selection = 1;
        playBrowse();
    }
    // Nothing is answered until an accept-mask bit is pressed; the call returns 0 on every such
    // frame.
    if (!(pressed & uint32_t(menuAcceptMask))) return 0;
    bool yes = state.selection == 1;
    YesNoState* answered = &state;
    if (mouse) {
        // A click answers with the button under it, whatever the keys highlighted.
        const int32_t under = buttonUnderMouse(yesButton, noButton, true);
        // With nothing under the mouse the last mouse choice stands; any choice other than 1 (no)
        // answers yes.
        yes = (under >= 0 ? under : yesNoLastMouseChoice) != 1;
        answered = &yesNoState[0];
    }
    answered->selection = 0; // no is preselected next time
    if (mouse) yesNoLastMouseChoice = kYesNoNoButton; // with the mouse too
    answered->inputDelay = 3;
    // The answering player's menu flash is raised to 2.0 as feedback.
    menuFlash(answered == &yesNoState[0] ? 0 : 1) = 2.0f;
    // Clears the whole zone list, not only the two buttons, so no stale button stays clickable
    // after the box closes.
    if (controls) clearHotZones(controls->zones);
    // The result is 2 for yes, 1 for no and 0 while the question is still open.
    return yes ? 2 : 1;
}
