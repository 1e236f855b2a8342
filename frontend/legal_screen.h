#pragma once
// The legal screen shown once at start-up (301 frames whatever the pads do) and the frame
// callback that lets a movie run to its end.
#include <cstdint>

void runLegalScreen();
// Draws one frame; non-zero once gameTick is above 300.
int32_t drawLegalFrame();
// 1 once the movie decoder reached the end of the current movie.
int32_t movieEnded();
// The text width for a virtual screen width: min(1, width / 854) x 700, whole.
int32_t legalTextWidth(int32_t virtualWidth);
// "gamefontsmall.fnt" below a text width of 640, else "gamefontmed.fnt".
inline const char* legalFontName(int32_t textWidth) {
    return textWidth < 640 ? "gamefontsmall.fnt" : "gamefontmed.fnt";
}
