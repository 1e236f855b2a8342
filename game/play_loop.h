#pragma once
// One play of the game: the play's set-up, one frame per iteration (pending level change with
// the settle loop and the loading-screen stop, the draw pass, the logic pass, the per-frame
// clocks, frame end) and the end of the play. Main thread only.
#include <cstdint>

// Runs one play: returns when playEndCode is non-zero after a frame, or at once when
// runningFlag is clear.
void runPlayLoop();
// Performs the level change named by nextLevelName. False when the level could not be loaded
// (the play then ends with kPlayEndLevelFailed).
bool changeLevel();

// The parts of runPlayLoop, for tests.
void setUpPlay();
void runPlayFrame();
void endPlay();
// The settle loop after a level change: until ten quiet frames pass (10 s at most).
void settleAfterLevelChange();
// The environment music timer, once per frame: when ambientTimer runs out it is drawn anew and
// the level's first "_env_" clip starts as music (not in "tavern", not over other music).
void environmentMusicStep();
