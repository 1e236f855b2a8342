#pragma once
// The invisible short-lived projectile that carries a spray's damage: the heroes' burning
// hands and cone of cold (with the per-frame sprays that throw it), the fire circle spell,
// the golem's breath, the dragon's frost and the vapour jet. Each touch rolls its chance to
// hurt; on the ground most kinds burst (flames or frost) and go.
#include "creatures/projectile.h"
#include "engine/math/angle16.h"

#include <cstdint>

// What a damager is, by the spray that made it.
enum DummyDamagerKind : int16_t {
    DamagerSteam = 0,        // the vapour jet: gone at any contact
    DamagerBurningHands = 1, // flames where it lands
    DamagerConeOfCold = 3,   // frost where it lands
    DamagerFireCircle = 4,   // stays its whole life, with the burning loop sound
    DamagerGolemBreath = 5,  // flames where it lands
    DamagerDragonFrost = 6,  // frost where it lands
};

class DummyDamager : public Projectile {
  public:
    // velocity in units per second; lifetime in frames; level: the caster's feat level (1 for
    // a caster that is no hero). The owner takes the blame for its hits.
    DummyDamager(const Vec3* position, const Vec3* velocity, int32_t lifetimeFrames, float radius,
                 int32_t kind, GameObject* owner, int32_t level);
    ~DummyDamager() override;
    const char* className() const override { return "DummyDamager"; }
    void update() override;
    void touch(GameObject* other) override;

    Vec3 velocity;
    int16_t kind;
    int16_t life; // frames left
    int16_t level;
    int32_t loopVoice; // the fire circle's burning loop, -1 when none
};

// One frame of the spray from the caster's hand along a heading: flame particles and, on
// every tick divisible by 8, a burning-hands damager.
void emitBurningHandsCone(const Vec3& source, Angle16 heading, GameObject* caster);
// The same for the cone of cold: spray and frost particles and a cone-of-cold damager.
void emitConeOfCold(const Vec3& source, Angle16 heading, GameObject* caster);
