#pragma once
// Full-screen movies in a frame loop of their own: one movie frame per presented frame,
// with the frame begin and end, the sound update, the pads and an optional per-frame
// callback that draws over the movie (the main menu, the ending). Afterwards the level
// state, the lumps of level 0, the sounds and the draw list are gone.
#include <cstdint>

using MovieFrameCallback = int32_t (*)();

// Set around the first logo: any of the four pads may end a movie (else only the pads of
// the players in the game).
extern uint8_t demoMode;

// The pad bits that accept in menus (the play tasks' live mask), read through the game flow,
// which sets it at start-up. Null: the default mask 0x1008.
extern int32_t (*movieAcceptButtons)();

// Plays the movie to its end. lumpName and entryName name a lump movie (the menu), else
// fileName a file under "d:\res\". Without a callback an accept or back press after the
// first 31 frames, or the movie's end, ends the loop; with one only its non-zero result
// does, one frame later. displayMode 1 draws the picture at the screen's width;
// cutSceneInputValue holds cutSceneInput for the loop. The other two arguments are unused.
void playMovieLoop(const char* lumpName, const char* entryName, MovieFrameCallback frameCallback,
                   int32_t loopFlag, const char* fileName, int32_t unused1, uint8_t displayMode,
                   int32_t unused2, uint8_t cutSceneInputValue);

// Set while playMovieLoop runs (the loop keeps cutSceneInput at its argument meanwhile: set
// for the logos, the act transitions and the ending, so that the keyboard's pause key skips
// the movie as the back button does; clear for the main menu's loop).
extern uint8_t movieLoopRunning;

// Inspection: movies played since start-up and the last one's name.
extern int32_t moviesPlayed;
extern char lastMovieName[64];

// The pressed buttons that stopped the last movie (0 when it ran out or a callback ended it).
// The end steps build the pad states again, which takes that press out of the pads' words.
extern uint32_t movieStopButtons;
