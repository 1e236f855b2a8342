#pragma once
// The thrown boulder of the Yeti, the Ogre and the FrostGiant: a missile that arcs under
// gravity, spins, hurts the first object it touches (never one of its thrower's class) and
// shatters into seven rolling pieces where it strikes. Also the aiming shared by the throwers.
#include "creatures/creature_traits.h"
#include "creatures/spinning_missile.h"

class Creature;

// Which class threw the boulder; it picks the pieces' lump and the class the boulder spares.
enum BoulderThrower : int8_t { ThrownByYeti = 0, ThrownByFrostGiant = 1, ThrownByOgre = 2 };

class YetiProjectile : public SpinningMissile {
public:
    YetiProjectile(const uint8_t* model, const uint8_t* texture, const Vec3* position,
                   const Vec3* velocity, int16_t heading, GameObject* shooter, int minDamage,
                   int maxDamage, int attack, int throwerKind);

    const char* className() const override { return "YetiProjectile"; }
    void update() override;
    void touch(GameObject* other) override;

    int8_t throwerKind = ThrownByYeti;

private:
    void shatter(int report);
};

// The levels whose boulders are rock (brown, dust and pierce) rather than ice.
bool inRockLevel();
// The class a thrower kind stands for (Yeti, FrostGiant, Ogre; other kinds count as 0).
CreatureClass boulderThrowerClass(int throwerKind);

// The aim point at a target: its position, led for a hero by (horizontal distance / divisor)
// x the hero's carried velocity.
Vec3 leadAimPoint(const Creature& c, const GameObject& target, float divisor);
// The throw's heading from `from` to `aim`, held within `clamp` of the creature's heading,
// then spread: at a hero by D = int(speed x k + 1) (held to 1..16383) as (r mod 2D) - D, at
// anything else by (r mod 2000) - 1000. One draw.
int16_t spreadThrowHeading(const Creature& c, const Vec3& from, const Vec3& aim, int16_t clamp,
                           const GameObject& target, float k);

// The upward speed a thrower gives its boulder, from the distance to where it aims and the
// target's height over the thrower.
using BoulderRise = float (*)(float distance, float targetRise);

// Where a thrower holding its boulder in hand lets go: its model's attachment 0.
Vec3 boulderHandPoint(Creature& thrower);

// Throws a boulder of the thrower's "boulder.vif" from `from` at `aim`: the heading spread at
// `target` by `spreadK`, `speed` along it and `rise` upward, the distance measured from the
// thrower to the aim point at height `distanceZ`. The attack then runs on for 30-59 frames.
void throwBoulder(Creature& thrower, const GameObject& target, const Vec3& from, const Vec3& aim,
                  float spreadK, float speed, float distanceZ, BoulderRise rise,
                  const uint8_t* texture, int throwerKind);
