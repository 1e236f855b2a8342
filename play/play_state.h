#pragma once
// The play loop's own state: the per-frame clocks and counters of a
// play, the story redirection bytes and the loading-screen model of the language.
#include <atomic>
#include <cstdint>

// Logic clock: +1 per logic pass that is neither paused nor settling.
extern int32_t gameTick;
// Quiet frames still wanted after a load; while non-zero the logic stands.
extern int32_t settleFrames;
// Frames still shown black after a camera cut; the play loop counts it down.
extern int32_t cutBlackFrames;
// Set while a play runs (the movie-loop menus clear it); text kerning counts in full then.
extern uint8_t playRunning;
// No sound effect starts while it is non-zero (3 after each level change).
extern int32_t soundHoldFrames;
// Advanced by every presented frame: by the loading-screen thread while a level loads, when
// the main thread reads it too.
extern std::atomic<int32_t> frameCounter;
// Non-zero ends the play loop (see the kPlayEnd values below).
extern int32_t playEndCode;

// Level names: the current one, the one the heroes left, and a pending change (non-empty).
inline constexpr int kLevelNameBytes = 80;
extern char currentLevelName[kLevelNameBytes];
extern char previousLevelName[kLevelNameBytes];
extern char nextLevelName[kLevelNameBytes];

// Frames still wanted before the screen fades in after a settle: the start of the last one.
extern int32_t settleStartFrame;
// Set to 1 before drawing; world drawing clears it on geometry whose texture is not resident.
extern int32_t frameResident;
extern int32_t ambientTimer;
// Frames left in "gauntlet" (54000 after each level change).
extern int32_t gauntletClock;
extern int32_t inputLockFrames;
// Set by boss and combat code; recall and saving are refused while it is non-zero.
extern int32_t combatLockFrames;
// The menus' highlight pulse of the first player (and the play loop) and of the second
// player: 1.0 at rest, set higher when something is chosen or shown, decaying back.
extern float menuPulse;
extern float secondPlayerFlash;
// The current level change is a story redirection / the level left was entered by one.
extern uint8_t storyRedirected;
extern uint8_t enteredByRedirect;
// The loading-screen model and texture of the current language.
extern uint8_t* loadingModel;
extern uint8_t* loadingTexture;

// Lets the engine's text code see playRunning (its kerning counts in full during a play).
void installPlayStateHooks();

// playEndCode values: 101 the game was finished; 102 a level could not be loaded.
inline constexpr int32_t kPlayEndGameFinished = 101;
inline constexpr int32_t kPlayEndLevelFailed = 102;
