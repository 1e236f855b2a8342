// Interim: the world's tasks with empty bodies (see the header).
#include "objects/interim/world_tasks.h"

#include "engine/demon.h"

#include <cstring>

// These starting camera values equal the ones a level teardown puts back.
int32_t cameraHeading = 0xE000;
int32_t cameraTilt = 10000;
int32_t deathCountdown = 180;
int32_t cameraExtraDistance = 0;
WorldBounds worldBounds = {};
uint8_t exploredMap[kExploredMapSide * kExploredMapSide] = {};

// Only clears every explored cell; the mode argument is not used.
void initAutomap(int32_t) { std::memset(exploredMap, 0, sizeof exploredMap); }
void drawAutomap() {}
void cameraTask() {}
void drawWorldTask() {}
void delayDrawWorld() {}

// Adds the camera, drawWorld and delayDrawWorld tasks through addDemon with the numbers 1, 20 and
// 23. Repeated calls depend on addDemon keeping rows it already has.
void registerWorldTasks() {
    addDemon(cameraTask, 1, "camera");
    addDemon(drawWorldTask, 20, "drawWorld");
    addDemon(delayDrawWorld, 23, "delayDrawWorld");
}

void resetNewGame() {}
void bindEquipmentModels() {}
void resetCamera() {}
