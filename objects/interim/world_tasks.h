#pragma once
// Interim: the camera and world drawing tasks, the automap and the play tasks of the world
// (registration, equipment models, new-game reset), until they land: task bodies are empty,
// the values the level loader and the play loop set are plain globals.
#include <cstdint>

// Camera values the level teardown puts back.
extern int32_t cameraHeading; // Angle16 as stored (0xE000 after a teardown)
extern int32_t cameraTilt;    // 10000 after a teardown
extern int32_t deathCountdown;
extern int32_t cameraExtraDistance;
// The level's world box (every world object's box), set by the level loader.
struct WorldBounds {
    float min[3];
    float max[3];
};
extern WorldBounds worldBounds;

// The automap's explored cells, 33 x 33, row-major.
inline constexpr int kExploredMapSide = 33;
extern uint8_t exploredMap[kExploredMapSide * kExploredMapSide];
void initAutomap(int32_t mode);
void drawAutomap();

// Task bodies: "camera" (1) and "drawWorld" (20) are also run directly by the settle loop.
void cameraTask();
void drawWorldTask();
void delayDrawWorld();
// Registers the world's tasks (idempotent; a routine already present keeps its row).
void registerWorldTasks();
void resetNewGame();
void bindEquipmentModels();
void resetCamera();
