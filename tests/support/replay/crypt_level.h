#pragma once
// The crypt of the orb for replays, "crypt2" (its name starts the crypt rule of the undead):
// 8 x 6 floor tiles of 160 units, the west half (x below 480) at height 12 and the east half
// at 13, and a well 16 units around (480, 480) at height 0 where the orb rests at 0.6. Its
// rise ends one step of 1/60 past 1, 24.4 up: it hovers at 25 (to a float's rounding below),
// 13 over the west floor, where its skeletons climb out, and 12 over the east floor, where
// none do. The room is closed by a force field
// called "orbBlocker" at its west end (off until the orb rises) and opened again by the timer
// "orbTimer" (two seconds after the orb's explosion it turns the field off). Zombies: one
// buried in the west of the room, one awake in the south-west corner, both within the orb's
// reach, and one awake beyond it at the far east end.
#include "tests/support/replay/replay.h"

namespace testsupport::replay {

inline constexpr float kCryptWestFloor = 12.0f;
inline constexpr float kCryptEastFloor = 13.0f;
inline const Vec3 kCryptOrbRest{480.0f, 480.0f, 0.6f};

WorldBuilder cryptWorld();
// The level "crypt2" with its world and objects (the orb, the force field, the timer and the
// three zombies).
ReplayLevel cryptLevel();

} // namespace testsupport::replay
