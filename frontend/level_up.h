#pragma once
// The level-up period: the HUD's offer calls startLevelUp, which raises the shown level,
// pauses the world and stages the hero under its own light; the task "stats" runs the
// level-up screen each frame until its close sequence ends the period.
#include <cstdint>

struct PointLight;

// The level-up's player (-1 when none), the ability point spent at this level-up, and the
// light over the stage (none when its allocation failed).
extern int32_t levelUpPlayer;
extern uint8_t abilityChosen;
extern PointLight* levelUpLight;
// Frames the "stats" task waits before it draws.
extern int32_t statsStartupFrames;

// Called by the HUD once it has set the hero-screen-open flag.
void startLevelUp(int32_t player);
// Body of the task "stats" (priority 50).
void runStatsDemon();
// Ends the period (the screen calls it on the frame after back): light, pause and task go,
// the next due level is granted at once.
void closeLevelUp(int32_t player);

// The stage light: colour 51, 39, 18, radius 240 at (41, 151, 46); null when the allocation
// fails. deleteLevelUpLight takes it out of the light grid and frees it.
PointLight* createLevelUpLight();
void deleteLevelUpLight(PointLight* light);
// The allocation the light comes from (a test seam; the main heap by default).
extern void* (*levelUpLightAllocate)(unsigned long size);

// The scene light the level-up and the shop save while they light their stages.
void saveSceneLightForScreen();
// Restores it when saved; true when it was.
bool restoreSceneLightForScreen();
extern int32_t screenSceneLightSaves;
