#pragma once
// Interim: the play loop's clocks and the pending level name until the game flow lands.
#include <cstdint>

// Logic clock: +1 per logic pass that is neither paused nor settling.
extern int32_t gameTick;
// Quiet frames still wanted after a load; while non-zero the logic stands.
extern int32_t settleFrames;
// Frames still shown black after a camera cut; the play loop counts it down.
extern int32_t cutBlackFrames;
// A non-empty name is a pending level change.
inline constexpr int kLevelNameBytes = 80;
extern char nextLevelName[kLevelNameBytes];
// Set while a play runs (the movie-loop menus clear it); text kerning counts in full then.
extern uint8_t playRunning;
