#pragma once
// The shared pause test and the flags it reads: a menu or screen pauses the game through
// menuPaused; the modal scene of the inventory screen and the shop pauses it unless the story
// holds the screen (a conversation or a cut scene runs). Every game folder reads these.
#include <cstdint>

// Non-zero while a menu or screen pauses the game; gamePausedFlag is its byte mirror, kept
// equal by every writer through setMenuPaused.
extern int32_t menuPaused;
extern uint8_t gamePausedFlag;
void setMenuPaused(int32_t value);
// The modal scene of the inventory screen and the shop.
extern uint8_t modalPauseFlag;

// The story code says whether a conversation or a cut scene runs (none until the game's
// start-up sets it: installConversationHooks). Returns the previous test.
using StoryRunningTest = bool (*)();
StoryRunningTest setStoryRunningTest(StoryRunningTest test);

// 1 while a menu pauses the game, or while the modal scene holds outside the story; else 0.
int32_t isGamePaused();
