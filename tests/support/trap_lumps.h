#pragma once
// The lumps of the traps and level dressing, built from the model, texture, clip and sample
// builders: the watcher turret ("watcher.lmp": its stand with or without the muzzle
// attachment, the eyebulb and cornea, the five clips and the four shot cues), the force field's
// hum ("forcedr.lmp"), the water stair's lump and its sample ("waterst.lmp", "temple1f.vag")
// and the crypt cover ("cryptpal.lmp").
#include "tests/support/lump_builder.h"

#include <cstdint>

namespace testsupport {

struct WatcherLumpDesc {
    bool muzzle = true;          // attachment 0 on "watcher.vif"
    int32_t openFrames = 30;     // "watcher_on.anm"
    int32_t closeFrames = 30;    // "watcher_off.anm"
};
// Attachment 0 sits this far ahead of the eye (along the heading) and this far above it.
inline constexpr float kWatcherMuzzleAhead = 20.0f;
inline constexpr float kWatcherMuzzleRise = 30.0f;
// The shot cues' tones: variant v sounds 50 v above this.
inline constexpr double kWatcherShotHertz = 900.0;
void addWatcherEntries(LumpBuilder& lump, const WatcherLumpDesc& desc = {});

// The force field's hum "door_forcefield.anm" (a cue playing "door_forcefield.vag", a tone
// of this pitch).
inline constexpr double kForceFieldHumHertz = 330.0;
void addForceFieldEntries(LumpBuilder& lump);

// The water stair's sample "temple1f.vag" (a tone of this pitch, one second).
inline constexpr double kWaterStairHertz = 520.0;
void addWaterStairEntries(LumpBuilder& lump);

void addCryptPallEntries(LumpBuilder& lump);

} // namespace testsupport
