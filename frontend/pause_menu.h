#pragma once
// The pause menu: the task "warpMenu" (110, draw pass), registered for the whole play of a
// game. A player's pause button opens it over the frozen game and that player alone drives
// it: back to the game, load a game, recall to the hub, the options with the controller and
// key screens, the change of heroes, or out to the main menu after a yes/no question. A hidden
// developer top level offers a level list. The recall to the hub, with its refusals, is here
// too. Main thread only.
#include "engine/math/vector.h"
#include "frontend/list_menu.h"

#include <cstdint>

// Submenus.
enum PauseMenuState : int32_t {
    kPauseTop = 0,
    kPauseLevelList = 1,
    kPauseOptions = 2,
    kPausePlayerChoice = 3,
    kPauseKeyboardOrController = 4,
    kPauseMenuOrGameKeys = 5,
    kPauseKeyLists = 6,
};

extern uint8_t pauseMenuOpen;
extern int32_t pauseMenuOwner;
extern int32_t pauseMenuState;
extern MenuItem* pauseMenuCurrent;
extern uint8_t exitConfirmPending;

// The held word of the first pad that opens the developer top level instead.
inline constexpr uint32_t kDeveloperMenuChord = 0x1001464;

// The task body.
void pauseMenuTask();
// The menu closed, its question dropped and its pause ended (the game unpaused, particles
// running): the end of play, a change of heroes.
void clearPauseMenuFlags();
// The recall of the pause menu (and of the inventory's recall potion): it starts or an info
// text says why not; nothing happens while a hero is in mid-air.
void recallToTown();
// In a two-player game the keyboard is not offered (the controller row is selected).
void limitKeyboardChoice();

// The recall's glowing cylinder at a hero, made by the props above the front end (installed
// by the game; null: none).
extern void (*recallEffectHook)(const Vec3& position);

// The state at rest and the tables as at start-up (tests).
void resetPauseMenu();
// Inspection.
MenuItem* pauseMenuTable(int32_t state, bool developer);
