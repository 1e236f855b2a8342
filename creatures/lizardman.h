#pragma once
// Lizardman in four types by "type" (or at random): 0 a fighter that strikes, kicks and runs
// at its target's back, 1 a spear thrower, 2 a caster, 3 a firebomb thrower. Every hit breaks a
// scale piece off; at death its head may fly off to a slashing blow and its gear drops. Its
// spears and firebombs are lizardmanProjectiles; a firebomb leaves five burning patches.
// Level object name "Lizardman".
#include "creatures/creature.h"
#include "creatures/spinning_missile.h"

#include <cstddef>

class Lizardman : public Creature {
public:
    Lizardman(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Lizardman"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void setState(int state) override;
    // The saved state, then the type read back from the visible parts.
    int restoreState(const void* record, size_t size) override;

    int32_t type = 0;
    uint8_t modelVariant = 0;     // 1 draws "lizardman2.vif"
    uint8_t holdingFirebomb = 0;
    int32_t deathClip = 11;       // asset row of the chosen death clip (11 or 12)
    Vec3 lastTargetPosition{0, 0, 0};
    int32_t spellCooldown = 0;    // a clock deadline

private:
    void approach();
    void runAtBack();
    void keepDistance();
    void throwState(uint8_t events);
    void castState(uint8_t events);
    Vec3 hand(int attachment) const;
    Vec3 aim_{0, 0, 0};
};

// The spear and the firebomb: a spinning missile with a light that falls under gravity; a
// firebomb burns as it flies and leaves five fires when it lands or its time is up.
class lizardmanProjectile : public SpinningMissile {
public:
    lizardmanProjectile(const uint8_t* model, const uint8_t* texture, const Vec3* position, const Vec3* velocity,
                        int16_t heading, GameObject* owner, int minDamage, int maxDamage, int attack, int kind);

    const char* className() const override { return "lizardmanProjectile"; }
    void update() override;

    uint8_t kind = 0;  // 0 spear, 1 firebomb
};

// The hand's flames of a firebomb thrower (and of a flying firebomb): two flames and a glow.
void emitFirebombFlames(const Vec3& at);

// The lizardman's own states beyond the pattern's.
inline constexpr int kLizardKeepDistance = 11;
inline constexpr int kLizardThrow = 12;
inline constexpr int kLizardCast = 13;
inline constexpr uint32_t kLizardSpearInHand = 0x10;
inline constexpr uint32_t kLizardHeadOff = 0x4000;
