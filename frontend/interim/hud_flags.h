#pragma once
// Interim: the HUD's flags and hint timers that the camera, the automap and the play tasks
// touch, until the HUD lands.
#include <cstdint>

// Set while conversations and cut scenes hide the HUD.
extern uint8_t hudHiddenFlag;
// Set while an inventory, shop or level-up panel is open.
extern uint8_t panelOpenFlag;
// The front end's modal pause; nothing sets it yet.
extern uint8_t modalPauseFlag;
// Per player seven frame counters of HUD hints; the first is the camera's "cannot turn" hint.
inline constexpr int kHudHintTimers = 7;
extern int32_t hudHintTimers[2][kHudHintTimers];
// Body of the task "HelpMessage" (priority 50): nothing to show yet.
void helpMessageTask();
