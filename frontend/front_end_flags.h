#pragma once
// The front end's shared flags: the screens that own the display, the two players' game and
// the inputs the players use now (the menu pause itself is play/pause.h). Plain globals, main
// thread only.
#include "play/pause.h"

#include <cstdint>

// Set when play starts with two players.
extern uint8_t twoPlayerGame;

// The controller screens' overrides of the prompts (which input the first player uses now is
// the pad builder's mouseKeyboardActive and controllerActive, input/pad_state.h).
extern uint8_t forceKeyPrompts;
extern uint8_t forcePadPrompts;
// The pause menu's top level shows: the only time the mouse works in a two-player game.
extern uint8_t pauseTopMenuShowing;
// The mouse points at the object the hero could use (the hero's interaction prompt).
extern uint8_t pointingAtTarget;

// A conversation or cut scene owns the screen: the HUD hides.
extern uint8_t cutSceneUiActive;
// The level-up or inventory screen of a player is open.
extern int32_t screenOpen;
// The inventory screen shows.
extern int32_t inventoryOpen;
// The main menu's end credits show: no cursor.
extern uint8_t endCreditsShowing;

// The two players' menu flash factors (rest at 1.0; menus set 2.0 when they open or a choice
// is made). Player 0's is the menus' pulse of the play loop.
float& menuFlash(int player);
// One frame of decay toward 1.0: f := (f - 1) x 0.8 + 1 while above 1.
void decayMenuFlash();

// Mouse usable: keyboard and mouse are the active input, and the game is not a two-player game
// unless the pause menu's top level shows.
bool mouseUsable();
// Key prompts active: texts name keys instead of showing button glyphs.
bool keyPromptsActive();
// A menu shows (its accept and back keys stand for the glyphs of those buttons).
bool menuShowsForGlyphs();
