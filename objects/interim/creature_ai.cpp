// Interim: the creature AI's overrides of the base's virtual functions until the creature AI
// lands. A hit is only booked; the other overrides do what the AI's least form needs.
#include "creatures/creature.h"
#include "creatures/projectile.h"
#include "play/play_state.h"
#include "objects/object_flags.h"

void Creature::takeDamage(int amount, GameObject* from, uint32_t kinds) {
    damageKinds |= kinds;
    lastHitFrame = gameTick;
    // An owned missile's hit counts as its shooter's.
    if (from && (from->flags & OwnedMissile)) from = static_cast<Projectile*>(from)->shooter.get();
    attacker.set(from);
    hitPoints = static_cast<int16_t>(hitPoints - amount);
    damageTaken = static_cast<int16_t>(damageTaken + amount);
}

void Creature::bumped(GameObject**) {}

void Creature::pathResult(int) {
    waypoints[0] = Waypoint{kNoWaypoint, kNoWaypoint};
    pathAnswered = 1;
}

int Creature::restoreState(const void*, size_t) { return 0; }
int Creature::saveState(void*) { return 0; }
void Creature::updatePartMask() {}
