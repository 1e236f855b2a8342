#pragma once
// Zombie: the shambling undead in three kinds ("type" 0 ordinary, 1 blue-skinned, 2 swamp).
// It lurches (each walking clip switches between two speeds at its footfalls), may lie buried
// until a target comes near, loses arms and head to blows (each lost arm one strike fewer, a
// headless one notices nothing by sight), rises once as a crawling torso when struck down
// intact with a target, and in the crypt levels vanishes once the orb is destroyed. Swamp
// zombies throw muck (ZombieProjectile) and leave a poison cloud. Level object name "Zombie".
#include "creatures/creature.h"
#include "creatures/spinning_missile.h"

class Zombie : public Creature {
public:
    Zombie(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Zombie"; }
    void update() override;
    void draw() override;
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    int restoreState(const void* record, size_t size) override;
    void setState(int state) override;

    bool crawler() const { return variantBits & kLegsLost; }
    bool swamp() const { return zombieType == 2; }
    // The texture of its kind, and its name.
    const uint8_t* kindTexture() const;
    const char* kindTextureName() const;
    // The model its shadow and gore are cut from: the one that matches its lost limbs.
    const uint8_t* limbModel() const;

    static constexpr uint32_t kHeadLost = 0x10, kArmALost = 0x20, kArmBLost = 0x40, kLegsLost = 0x100;

    uint8_t walkRow = 13;   // its walking clip's asset row
    float gaitA = 45, gaitB = 45;
    int32_t zombieType = 0;
    uint8_t thrower = 0;

private:
    void gait(uint8_t events);
    bool sightTest();
    void riseAsCrawler();
    void becomeCrawler();
    void throwMuck(uint8_t events);
    const char* walkClip() const;
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kZombieBuried = 11;
inline constexpr int kZombieRising = 12;
inline constexpr int kZombieThrow = 13;

// The swamp zombie's thrown muck: a lump of yellow gore that arcs under gravity, spins, hurts
// what it touches and leaves a muck decal where it lands.
class ZombieProjectile : public SpinningMissile {
public:
    ZombieProjectile(const Vec3* position, const Vec3* velocity, int16_t heading, Creature* thrower);

    const char* className() const override { return "ZombieProjectile"; }
    void update() override;
    void draw() override;
};
