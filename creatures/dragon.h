#pragma once
// Dragon: the ice dragon boss "Zuvarev". It wakes when a hero comes near, sweeps a cone of
// frost that throws ice boulders at both heroes, snaps at heroes touching its head and front
// body, leaps and slams down on a hero behind it, and every 10 to 20 seconds takes off,
// hovers dropping falling ice and lands again. Four invisible DragonBody segments cover its
// long body: they take hits for it (one hit a frame lands on the whole beast) and carry its
// contact and slam attacks. Level object name "Dragon"; the segments are made by the dragon.
#include "creatures/creature.h"

class DragonBody;

class Dragon : public Creature {
public:
    Dragon(const Vec3* position, int16_t heading, ObjectParams params);
    ~Dragon() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Dragon"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t kinds) override;
    // The fight starts: the boss meter and the battle music. Releases no held dragon.
    void trigger(int on) override;
    void update() override;
    void draw() override;
    void updatePartMask() override;
    void setState(int state) override;
    uint8_t* hitLatch() override { return &hitThisFrame; }

    // Every hit on the dragon or a segment (0: the dragon itself): hit points, the boss
    // meter, the wounds and the gore at the struck point.
    void takeSegmentDamage(int amount, GameObject* attacker, uint32_t kinds, int segment);
    // Segment 1..4, or null when it was never made (no free pool block) or is gone.
    DragonBody* segment(int n) const;
    // With two players and both heroes present, the hero that is not the target; else null.
    GameObject* otherPlayer() const;
    // A hero more than 10000 off the heading, seen from segment 1 (the dragon without it).
    bool playerBehind() const;
    // Bit 1: the target touches the dragon, segment 1 or segment 2; bit 2: the other hero.
    int playersInContact() const;

    ObjectRef segments[4];
    int32_t vapourTimer = 0;
    int32_t breathEnd = 0;
    int32_t boulderTimer = 0;
    int32_t fallingIceTimer = 0;
    int32_t slamTimer = 0;
    int32_t takeOffTimer = 0;
    uint8_t breathing = 0;
    uint8_t turnWhileLanding = 0;
    uint8_t breathSide = 0;       // kBreathCentre, kBreathLeft, kBreathRight
    int16_t lastBreathAngle = 0;  // the breath's direction the frame before
    uint8_t hitThisFrame = 0;     // one hit a frame lands on the dragon and its segments

private:
    void chooseAttack();
    void breathState(uint8_t events);
    void breatheIce(const Vec3& mouth, int16_t direction);
    void throwBoulders(const Vec3& mouth, int16_t direction);
    void attackTail(uint8_t events);
    void bodySlam(uint8_t events);
    void wingGust();
    void flightState(int state, uint8_t events);
    void dropFallingIce();
    void pickFlightGoal();
    void emitFrostVapour();
    void setFrontSolid(bool solid);
    void setAllSegmentsSolid(bool solid);
    // The mouth (attachment 1 at scale 0.8, 155 back along the heading) and the direction
    // the breath leaves it in.
    Vec3 mouthPoint(int16_t* direction);
    GameObject* struckBody(int segment);
};

class DragonBody : public Creature {
public:
    DragonBody(Dragon* dragon, float distance, float radius, int32_t segment);

    const char* className() const override { return "DragonBody"; }
    // Forwards to its dragon; a segment has no hit points of its own.
    void takeDamage(int amount, GameObject* attacker, uint32_t kinds) override;
    void update() override;
    void draw() override {}
    int saveState(void*) override { return 0; }
    int restoreState(const void*, size_t) override { return 0; }
    uint8_t* hitLatch() override;

    Dragon* dragon() const;
    // Behind the dragon by its distance along the dragon's heading, at its height.
    void follow();

    ObjectRef owner;
    float distance = 0;
    int32_t segmentNumber = 0;
};

// The dragon's own states beyond the pattern's.
inline constexpr int kDragonAwake = 3;
inline constexpr int kDragonBreath = 6;
inline constexpr int kDragonFlying = 12;
inline constexpr int kDragonLanding = 13;
inline constexpr int kDragonTakeOff = 14;
inline constexpr int kDragonCloseAttack = 15;
inline constexpr int kDragonRoar = 16;
inline constexpr int kDragonBodySlam = 17;

// breathSide.
inline constexpr uint8_t kBreathCentre = 9;
inline constexpr uint8_t kBreathLeft = 10;
inline constexpr uint8_t kBreathRight = 11;
