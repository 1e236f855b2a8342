#pragma once
// Images of "fx.lmp" that the effect drawing binds every frame, each through a LumpEntryRef
// resolved again whenever the lumps changed.
#include <cstdint>

enum class FxImage { Trail, FloorSprite };

// The image, or null when "fx.lmp" or the entry is missing. The loading-screen thread never
// loads: while the loading screen runs, only a lump already loaded is looked into.
uint8_t* fxImage(FxImage which);
