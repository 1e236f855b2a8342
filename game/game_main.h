#pragma once
// The game's main routine, run once by the port start-up on the main thread.
// The armour model table ("armor.yak": 4096 bytes of 12-byte rows, equipmentModelBuffer) and
// its read's done byte are the armour streaming's.
#include "movies/movie_loop.h"
#include "player/armor_stream.h"

#include <cstdint>

// Always 0.
int gameMain(int argc, char** argv);

// The parts of gameMain, for tests: start-up (through the text lumps), one main-menu
// iteration, the armour table read (-1 without the file: no wait).
void gameStartUp();
void mainMenuIteration();
int32_t readArmorTable();
// The main menu's movie loop as each main-menu iteration plays it (after startMenuMusic): the
// looping "empty.xmv" of "mainmenu.lmp" at the screen's width with menuFrame as the loop's
// per-frame callback (the game's is mainMenuFrame), the keyboard's movie skip off.
void playMainMenuLoop(MovieFrameCallback menuFrame);
// What the legal screen starts from: black frames, the screen fade at black (so the screen
// fades in) and the movie key skip on.
void prepareLegalScreen();

// The game language of a store language code (German, French, Spanish, Italian; English for
// every other code).
int8_t languageOfStoreCode(int code);
// The ending movie of a game language and whether it fills the screen width.
struct EndingMovie {
    const char* file;
    uint8_t fillWidth;
};
EndingMovie endingMovieOf(int8_t language);
// The three logo movies; an accept (or start) press that stops one skips the ones after it.
void playLogoMovies();

// Hands the sound layer what it asks of the renderer and the story: whether the texture cache
// is ready (the voice streams wait for it) and whether a conversation runs (the music ducks).
void installSoundQueries();

// Hands the camera the HUD's "no camera" indicator and the death menu's start.
void installCameraHooks();

// Hands the save system the camera's focus, pitch and yaw and the automap's mode and explored
// cells to store in a save and restore from one, and where the triggers of the level are.
void installSaveGameHooks();
// Hands the save system the front end's operations of the load/save task (the death menu, the
// continue, hero export and import) and what its screens ask of the front end: the mouse, the
// screen's mouse zones and the browser's drawing.
void installSaveScreenHooks();
// Hands the props the save system's state and requests (the save crystal) and the HUD's gold
// with its flying amount (chests and gold pickups).
void installPropHooks();
