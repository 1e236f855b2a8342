// The legal screen and the movie end test.
#include "frontend/legal_screen.h"

#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "engine/disc/disc_reader.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "play/play_state.h"
#include "level/loaded_level.h"
#include "movies/movie_player.h"
#include "input/pad_state.h"
#include "port/running_flag.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/tex_image.h"

#include <algorithm>

namespace {
constexpr uint32_t kFullIntensity = 0x80808080u;
constexpr uint32_t kLegalTextColour = 0x40808080u;
constexpr int32_t kLegalFrames = 300;
constexpr int32_t kTextUnits = 1024;
} // namespace

int32_t legalTextWidth(int32_t virtualWidth) {
    // Scales 700 units by the screen width's share of 854, capped at 1. A width of 640 gives
    // 640/854*700 ≈ 524.6, stored as 524; any width of 854 or more gives 700.
    return static_cast<int32_t>(std::min(1.0f, float(virtualWidth) / 854.0f) * 700.0f);
}

int32_t drawLegalFrame() {
    const int32_t width = legalTextWidth(virtualScreenWidth());
    requireNeededLump("plegal.lmp");
    // The line sprite is centred on x = 320; when the entry is missing, only the text is drawn.
    if (uint8_t* line = requireLumpEntry("plegal.lmp", "legalline.tex"))
        queueSprite(line, 320 - texWidth(line) / 2, 0, 0, 1, kFullIntensity);
    const uint8_t* font = requireLumpEntry("font.lmp", legalFontName(width));
    queueTextBegin(font, 3, 1, kLegalTextColour);
    beginTextDraw(font, kLegalTextColour, 0); // the wrap measures with this font
    char16_t text[kTextUnits];
    const char16_t* legal = lookupText("legalText");
    int32_t n = 0;
    // Copies at most 1023 units, so a longer or missing table text still ends terminated.
    for (; legal && legal[n] && n + 1 < kTextUnits; ++n) text[n] = legal[n];
    text[n] = 0;
    drawWrappedCentredText16(320, 240, text, width, -100, 580, 21);
    endTextDraw();
    queueTextEnd();
    // Returns 1 once gameTick exceeds 300, which ends runLegalScreen's loop; pad input cannot end
    // it early.
    return gameTick > kLegalFrames ? 1 : 0;
}

void runLegalScreen() {
    gameTick = 0;
    blackFrames = 2;
    blackOutScreen();
    playRunning = 1;
    blackOutScreen();
    int32_t done = 0;
    while (!done && runningFlag) {
        beginFrame();
        updatePadStates();
        done = drawLegalFrame();
        pollDisc(0);
        // The input lock counts down only on frames when neither pad holds a button outside bits
        // 20 to 23.
        if (inputLockFrames > 0 && !(((padStates[0].held | padStates[1].held) & 0xFF0FFFFFu)))
            --inputLockFrames;
        ++gameTick;
        endFrame(0);
        updateSound();
    }
    // Reached when the frames run out or runningFlag clears; it tears down, resets stream channels
    // 0 to 2 and frees lumps down to 1.
    if (levelTeardownHook) levelTeardownHook(1);
    blackOutScreen();
    for (int32_t channel = 0; channel < 3; ++channel) resetStream(channel);
    freeLumpsDownTo(1);
}

int32_t movieEnded() { return movieFinished ? 1 : 0; }
