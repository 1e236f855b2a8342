#pragma once
// DrowFemale: the drow priestess. She fights in melee and casts from a distance (an acid arrow
// or a frost sphere, led on a moving hero), watches until her cooldown lets her cast again,
// dodges sideways from missiles, and drops gear and loot at death. Level object name
// "DrowFemale". The take-damage slot with the dodge is shared with DrowMale.
#include "creatures/creature.h"

#include <cstdint>

class DrowFemale : public Creature {
public:
    DrowFemale(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "DrowFemale"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    // Always 1: every priestess casts and dodges.
    int32_t type() const { return playerIndex; }

    int32_t castCooldown = 0;  // clock before which no cast starts

private:
    void castState(uint8_t events);
    void watchState();
    void dodgeState();
    void dying(uint8_t events);
    void dropGear();
    Vec3 aim_{0, 0, 0};
};

// The drows' own states.
inline constexpr int kDrowCast = 11;       // the priestess's cast
inline constexpr int kDrowShoot = 11;      // the crossbowman's shot
inline constexpr int kDrowHoldOff = 12;
inline constexpr int kDrowWatch = 13;      // the priestess after a cast
inline constexpr int kDrowWait = 13;       // the swordsman while others crowd the target
inline constexpr int kDrowDodge = 14;

// The priestess's outfit from one draw r.
uint32_t drowFemaleOutfit(uint32_t r);

// The take-damage slot of both drows: a type 1 drow hit by an owned missile dodges (kDrowDodge)
// unless attacking or casting with the attack channel running, reacting, dying or already
// dodging; a hit without an attacker is no missile. Then the creature's own take-damage.
void drowTakeDamage(Creature& c, int32_t type, int amount, GameObject* attacker, uint32_t kinds);
// The launch heading of a cast or a bolt at the aim point: the direction held within 1000 of
// the heading, plus random(1000) - 500 (one draw).
int16_t drowLaunchHeading(const Creature& c, const Vec3& aim);
// The sidestep of both drows: a random side, the clearest heading from 17000 that way, the
// goal 100 along it at the creature's height (one draw).
void drowPickDodgeGoal(Creature& c);
