#pragma once
// Images of "fx.lmp" that the effect drawing binds every frame, each through a LumpEntryRef
// resolved again whenever the lumps changed.
#include <cstdint>

enum class FxImage { Trail, FloorSprite };

// The image, or null when "fx.lmp" or the entry is missing. While the loading screen runs
// nothing is looked up (the main thread is loading): the image resolved before is kept.
uint8_t* fxImage(FxImage which);
