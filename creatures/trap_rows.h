#pragma once
// The factory rows of the traps and level dressing.
class ObjectClassRegistry;

// "Watcher", "CryptPall", "ForceField", "WaterStair", "Teleporter",
// "WeaponRack", "MissileTrap", "Shooter", "fireballShooter", "arrowShooter", "Steam".
void registerTrapRows(ObjectClassRegistry& registry);
