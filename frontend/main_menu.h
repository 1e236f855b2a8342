#pragma once
// The main menu: the front end the game runs before every game. The menu music and the menu's
// lumps are prepared by startMenuMusic; then the movie loop plays the menu's background movie
// and calls mainMenuFrame once per frame until it returns 2 (play starts). Through list menus
// over transition movies a player starts a new game (player count, difficulty, a class per
// hero), the tutorial or the gauntlet, loads a game or continues a finished one in insane
// mode, changes the options and the controls, watches the credits, or quits. After a finished
// game the front end opens on the credits, which then roll to their end without input.
// Main thread only.
#include "frontend/list_menu.h"

#include <cstdint>

// Screens of the front end.
enum FrontEndScreen : int32_t {
    kScreenMain = 0,
    kScreenPlayers = 1,
    kScreenDifficulty = 2,
    kScreenClass = 3,
    kScreenOptions = 4,
    kScreenCredits = 5,
    kScreenControlsPlayers = 6,
    kScreenKeyboardOrController = 7,
    kScreenMenuOrGameKeys = 8,
    kScreenKeyLists = 9,
};

extern int32_t frontEndScreen;
extern MenuItem* frontEndMenu;
// The hero whose class is being picked (0 or 1), the classes picked (archer 0, sorceress 1,
// fighter 2; Morvan 3 is the gauntlet's), the difficulty a new game gets, and the pad of the
// first pick of a two-player start (-1 none).
extern int32_t classPickPlayer;
extern uint8_t chosenClasses[2];
extern int32_t chosenDifficulty;
extern int32_t firstPickPad;
// The credits roll reached its "END" line.
extern uint8_t creditsEndSeen;
// The black hold at the front end's start.
extern int32_t menuIntroHold;

// One credits line: an 8-bit text and whether it is a heading. The last line is "END".
struct CreditsLine {
    const char* text;
    uint8_t heading;
};
extern const CreditsLine CreditsTable[];
extern const int32_t kCreditsLineCount;

// The new-game reset of the game flow (flags, level names, quests, game variables), which
// lives above the front end; installed at start-up (null: nothing).
extern void (*newGameResetHook)();

// Called by the game main each time the front end starts, before the movie loop.
void startMenuMusic();
// The movie loop's callback: 2 ends the front end and starts play, 0 goes on.
int32_t mainMenuFrame();
// The new game of the chosen player count, difficulty and classes, in "cuttown".
void startNewGame();
// The front end's state at rest, the menus' selections and rows as at start-up, the one-time
// start-level shortcut armed again (tests).
void resetMainMenu();

// Inspection: the menu tables.
MenuItem* mainMenuTable(int32_t screen, bool longForm);
