#pragma once
// Two operations of the load/save task that restart play from outside the normal save and load: the
// death menu (kLoadSaveDeathMenu), opened when every hero is down (back to the main menu, continue
// from a save, or in the gauntlet start it again), and the continue in insane mode
// (kLoadSaveContinue), offered by the main menu: a new game in game mode 3 with the heroes of a
// save, keeping their experience, levels and abilities, with fresh starting equipment and a fresh
// quest list. The continue's last part runs in the level change (finishContinue). Main thread only.
#include <cstdint>

// Death menu steps.
enum DeathMenuStep : int32_t {
    kDeathMenuChoice = 0,
    kDeathMenuBrowse = 1,
    kDeathMenuGauntlet = 3,
};
// Continue steps (after the information screen and the save browser).
enum ContinueStep : int32_t {
    kContinuePads = 0,
    kContinueRead = 1,
    kContinueStart = 2,
    kContinueWaitForLevel = 3,
    kContinueError = 9,
};

// Set once the continue's information screen is confirmed (the main menu clears it).
extern int32_t continueInfoConfirmed;

// The task's state handlers.
void deathMenuOperation();
void continueInsaneOperation();
// The level change's part of the continue (kLoadSaveContinue): each hero's record becomes its
// last-saved copy with the fresh record's quest list (hero 0's for both), recall level and
// recall position; then the task goes idle and every hero gets empty bags refilled with its
// class's starting equipment.
void finishContinue();
