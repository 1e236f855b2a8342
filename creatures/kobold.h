#pragma once
// Kobold: the small pack monster in three kinds by "type": 0 fights in melee and fetches a
// powder keg to the hero to set it off, 1 throws spears and backs away from a hero who comes
// close, 2 throws spears from its post and never moves. A creature hurt nearby calls idle
// kobolds to the spot; a kobold that sets off a keg makes the kobolds around it run. Each
// wears a random outfit whose loose parts fall off to hits and in death; "dead" places a
// corpse. Level object name "Kobold".
#include "creatures/creature.h"

class Container;

class Kobold : public Creature {
public:
    Kobold(const Vec3* position, int16_t heading, ObjectParams params);
    ~Kobold() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Kobold"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void notify(int kind, float radius, const Vec3* point, GameObject* source) override;
    void setState(int state) override;

    // Clears the variant bit and throws its loose part off as a physics piece (none when no
    // pool block is free); nothing when the bit is clear.
    void dropPart(int bit);
    // Lets go of the claimed container: a carried one is put down (its claim cleared, the
    // kobold's radius back to 12); the link goes in any case.
    void releaseContainer();
    Container* carriedContainer() const;

    int8_t koboldType = 0;
    int8_t deathClip = 0;   // asset row of its death clip, 14..16
    ObjectRef carried;      // the claimed container

private:
    void chase();
    bool handleContainer(GameObject* t, float reach);
    void attackState(uint8_t events);
    void runState();
    void fetchState();
    void dyingDecal();
    void placeDead();
    float walkSpeed() const { return koboldType == 2 ? 0.0f : 60.0f; }
    Vec3 aim_{0, 0, 0};
};

// The kobold's own states beyond the pattern's.
inline constexpr int kKoboldCalled = 11;
inline constexpr int kKoboldFetch = 12;
// Kobold variant bits.
inline constexpr uint32_t kKoboldSpearInHand = 0x8;
// Container kind bit: claimed by a kobold.
inline constexpr uint32_t kContainerClaimed = 0x10;
// Notify kinds the kobold answers.
inline constexpr int kNotifyHurt = 0, kNotifyKegLit = 1;
