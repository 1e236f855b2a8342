#pragma once
// Spatial services over the ActorGrid: creatures near a point and damage to everything within
// a radius (a free spot to place an object is objects/free_spot.h, the nearest hero
// player/player_record.h).
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

// Objects with IsCreature within the cube centre +- r (at most 127 are looked at).
int countCreaturesNear(const Vec3* centre, float r);
// GameObject::notify(kind, radius, point, the object itself) on every object of the ActorGrid
// in the cube point +- radius (at most 127, in query order): the alarm a hurt creature raises.
void broadcastNotify(int kind, float radius, const Vec3* point);

// Damage falling off linearly from maxDamage at innerRadius to 0 at outerRadius, to every
// object of the ActorGrid but heroes. Fire sets a creature burning unless it is peaceful.
void applyAreaDamage(GameObject* attacker, const Vec3* centre, int maxDamage, float innerRadius,
                     float outerRadius, uint32_t hitFlags);
// The same with a floor of minDamage; heroes and peaceful creatures are not spared.
void applyAreaDamageWithMinimum(GameObject* attacker, const Vec3* centre, int maxDamage,
                                float innerRadius, float outerRadius, uint32_t hitFlags,
                                int minDamage);
