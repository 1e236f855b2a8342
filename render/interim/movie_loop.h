#pragma once
// Interim: the movie loop without a movie decoder, until movies land: each frame is a frame
// begin, the callback, a frame end and a sound update; a movie ends on its first frame (the end
// flag is set then), except under a mode-1 callback (the menus), which keeps the loop until it
// returns non-zero. A quit ends any loop. Clears playRunning.
#include <cstdint>

using MovieFrameCallback = int32_t (*)();

// Set by the movie decoding when the movie has ended.
extern uint8_t movieEndFlag;
// Any pad may skip / the bound skip key may skip (game main sets them around the logos).
extern uint8_t movieAnyPadSkip;
extern uint8_t movieKeySkip;
// The movie drawing's colour factor (1.0 normally, 0.5 for the ending movie).
extern float movieTint;

void playMovieLoop(const char* lump, const char* entry, MovieFrameCallback callback, int32_t mode,
                   const char* movie, int32_t fill, int32_t keySkip);
// Movies played since start-up, the last one's name (inspection).
extern int32_t moviesPlayed;
extern char lastMovieName[64];
