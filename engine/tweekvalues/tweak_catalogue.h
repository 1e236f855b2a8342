#pragma once
// The tuning values of the game, each a plain float read directly by its users (whole-number
// and on/off values are truncated by their readers). The rows, their registrations and the
// built-in table all come from tweak_catalogue.def.
#include "engine/tweak_registry.h"

namespace tweak {
#define KRUX_TWEAK(name, kind, compiled, builtIn) extern float name;
#define KRUX_GROUP_VOLUME_TWEAK(name, group, compiled, builtIn)
#include "engine/tweekvalues/tweak_catalogue.def"
#undef KRUX_TWEAK
#undef KRUX_GROUP_VOLUME_TWEAK
} // namespace tweak

// "groupVolume_N" is group N, "groupVolume_g1_NN" group 100 + NN, "groupVolume_g2_NN" group
// 200 + NN; percent (100 is full volume).
inline constexpr int kGroupVolumeTweakCount = 300;
extern float groupVolumeTweaks[kGroupVolumeTweakCount];

inline constexpr int32_t kTweakCatalogueRows = 742;
// One row per catalogue name, ended by a null name.
extern const TweakDefault builtInTweakDefaults[kTweakCatalogueRows + 1];
