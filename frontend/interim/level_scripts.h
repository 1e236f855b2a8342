#pragma once
// Interim: the level start of the front end until the save system lands: binds "script.scr"
// of the level lump, runs "preStart", reads "objects.ob" (no saved level states yet) and runs
// "start". The start points begin at the origin, heading 0, none taken.
#include <cstdint>

void startLevelScripts(uint8_t* levelLump);
