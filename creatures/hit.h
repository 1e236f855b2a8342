#pragma once
// The creature side of the hit protocol: resolveHit and its three flag words
// (objects/hit.h), the impact animation by material and hit kind, the floating damage
// number, and the spark burst of a shield or a metal body. The creature path of resolveHit is
// Creature::receiveHit, the melee blow of the classes Creature::meleeStrike.
#include "engine/math/vector.h"
#include "objects/hit.h"

#include <cstdint>

class GameObject;

// Plays the impact animation of "fx.lmp" on the target, chosen by its armour material (a
// hero's equipped armour, else its object flags) and the hit's kind with one draw. Returns
// the effect handle, -1 when nothing plays.
int32_t playHitEffect(GameObject* target, uint32_t hitFlags, bool landed);
// A floating number or text over the object when the damage display option is on (a pool
// record permitting).
void showDamageNumber(GameObject* over, const char* text, int32_t criticalMark,
                      int32_t resistanceMark);
// Sparks flying off a point (shield blocks, metal bodies).
void emitHitSparks(const Vec3& at, int count);
