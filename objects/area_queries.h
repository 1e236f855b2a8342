#pragma once
// Spatial services over the ActorGrid: creatures near a point, the nearest hero, a free spot
// to place an object, and damage to everything within a radius.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

// Objects with IsCreature within the cube centre +- r (at most 127 are looked at).
int countCreaturesNear(const Vec3* centre, float r);
// The live hero of the first playerCount records nearest in three dimensions; the first
// record wins a tie. Null when there is none.
GameObject* findNearestPlayer(const Vec3* point);
// A spot within spread of around, on a floor no more than 6 units above it, clear of wall
// samples and of solid objects within r. Never fails: after 50 tries the last candidate that
// passed the world tests (or around) is given.
Vec3* findFreeSpot(Vec3* out, const Vec3* around, int spread, int r);

// Damage falling off linearly from maxDamage at innerRadius to 0 at outerRadius, to every
// object of the ActorGrid but heroes. Fire sets a creature burning unless it is peaceful.
void applyAreaDamage(GameObject* attacker, const Vec3* centre, int maxDamage, float innerRadius,
                     float outerRadius, uint32_t hitFlags);
// The same with a floor of minDamage; heroes and peaceful creatures are not spared.
void applyAreaDamageWithMinimum(GameObject* attacker, const Vec3* centre, int maxDamage,
                                float innerRadius, float outerRadius, uint32_t hitFlags,
                                int minDamage);
