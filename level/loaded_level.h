#pragma once
// What the code below the level change reads of the loaded level: the loading flag, the
// level's world entry, the sky dome and the water's environment texture; the test a level
// name passes; and the level teardown for the code below the game folder that ends a level.
// The level change itself (loadLevel, resetLevelState) is game/level_loader.h.
#include <cstdint>

// 1 for the whole of loadLevel.
extern int32_t levelLoadingFlag;
// The level's "world" entry and its size; null while no level is loaded.
extern uint8_t* levelWorldRecord;
extern int32_t levelWorldSize;
// Sky dome: first and second ".vif" and ".tex" entries of "dome.lmp" (null when absent).
extern uint8_t* domeModels[2];
extern uint8_t* domeTextures[2];
// The first ".tex" entry of "waterenv.lmp".
extern uint8_t* waterEnvTexture;

// Level names come from scripts, action strings and menus: a usable one is not empty, shorter
// than 80 bytes, its "%s.lmp" fits a loaded-lump name, it has no '/' or '\' and the disc
// reader would open it.
bool levelNameAcceptable(const char* name);

// The level teardown (resetLevelState, with `unload` the level's lumps go too) as the legal
// screen and the movie loop reach it: the game's start-up installs it
// (installLevelTeardown, game/level_loader.h). Null tears nothing down.
using LevelTeardown = void (*)(int32_t unload);
extern LevelTeardown levelTeardownHook;
