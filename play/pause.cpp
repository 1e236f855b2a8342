/*
 * Defines the pause flags and holds the story test, which isGamePaused consults only when the
 * modal scene holds without a menu pause.
 */
#include "play/pause.h"

int32_t menuPaused = 0;
uint8_t gamePausedFlag = 0;
uint8_t modalPauseFlag = 0;

namespace {
StoryRunningTest storyRunning = nullptr;
} // namespace

void setMenuPaused(int32_t value) {
    menuPaused = value;
    // The byte mirror is 1 for any non-zero value.
    gamePausedFlag = value != 0;
}

StoryRunningTest setStoryRunningTest(StoryRunningTest test) {
    const StoryRunningTest old = storyRunning;
    storyRunning = test;
    return old;
}

int32_t isGamePaused() {
    if (menuPaused) return 1;
    // With no test installed, the modal flag alone pauses.
    if (modalPauseFlag && !(storyRunning && storyRunning())) return 1;
    return 0;
}
