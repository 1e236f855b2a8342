#pragma once
// The level loader: turns currentLevelName into a running level (teardown of the previous
// one, hero lumps, the loading screen, the level archive and lump, the world and its model
// lumps, streamed audio and music, the level's parameter row, sky dome, water, weather,
// automap, world bounds, the level scripts) and the level teardown other code calls.
// Main thread only; the loading-screen thread draws meanwhile.
#include "level/loaded_level.h"

#include <cstdint>

struct LevelParams;

// Only the first hero's class lump is wanted (set around the switch for "cuttown").
extern uint8_t singleHeroLumps;
// Makes the level's weather object for the parameter row's non-zero weather type, in the
// loader's order (after the water, before the automap). The weather lives among the props:
// the game's start-up installs it; null makes no weather.
using WeatherMaker = void (*)(int32_t type);
extern WeatherMaker levelWeatherMaker;

inline constexpr const char* kHeroLumps[4] = {"human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"};

// Loads the level named by currentLevelName (previousLevelName is the level left). False
// when the name is refused or the level has no lump, no "world" entry or a refused world:
// the loading screen is then stopped, levelLoadingFlag cleared and the reason reported.
bool loadLevel();
// Test seam (replays): called with a copy of the level's parameter row before the load
// applies it, so a builder level can take any level grade and flags. Null (the default) keeps
// the table's row. Gives the previous seam.
using LevelParamsSeam = void (*)(LevelParams& row);
LevelParamsSeam setLevelParamsSeam(LevelParamsSeam seam);
// Level teardown; with `unload` the level's lumps go too.
void resetLevelState(int32_t unload);
// Hands the code below the game folder the level teardown (levelTeardownHook).
void installLevelTeardown();
// Makes the loaded hero lumps those of the players' classes; 1 when they changed.
int32_t switchHeroLumps();

// The hero lump of a class with the language suffix ("elf_fr.lmp" in French).
void localizedHeroLump(int32_t heroClass, int8_t language, char* out, int32_t outSize);
