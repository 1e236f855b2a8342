#pragma once
// Interim: the cut scene player's flags read by the renderer, until cut scene playback lands.
#include <cstdint>

// Non-zero while a cut scene plays.
extern uint8_t cutScenePlaying;
// Extra letterbox height of a letterboxed cut scene (32 or 47), 0 otherwise.
extern int32_t letterboxExtra;
// 1 lets the keyboard's skip binding act as pad bit 0x2000 (logos, act movies, the ending).
extern uint8_t cutSceneInput;
// Task bodies of the story until conversations and cut scenes land: "Dialog Demon" (110) and
// "cutFrame" (300), also run by the settle loop while a cut scene plays. No-ops.
void dialogDemon();
void cutFrame();
