#pragma once
// The five golems: slow creatures that never wander, resist piercing weapons, react to a hit at
// most once per 420 frames and fight with one or two heavy blows. The black steel, brass and
// bronze golems stand switched off until a hero comes near, wake with a start-up clip and
// shut down again when they lose their target. Each has one thing of its own: the black steel
// golem loses armour plates (physics pieces) that weaken its blows, the brass golem breathes
// poison, the onyx golem inhales and breathes fire under a growing orange light, the steel
// golem stomps and drops the sword "onyxsword" when it dies. Level object names
// "BlackSteelGolem", "BrassGolem", "BronzeGolem", "OnyxGolem", "SteelGolem".
#include "creatures/creature.h"
#include "render/light_grid.h"

#include <cstdint>

// What tells the golems apart in their shared shape.
struct GolemSpec {
    int16_t baseHitPoints, hitPointSpread;
    float scale[5];          // hit points, armour, damage, attack, experience
    float moveSpeed, radius;
    uint8_t drawRadius;      // 0: the default
    uint32_t startVariant;
    float knockback;
    bool sleeper;
    const char* idleClip;    // the first and state-0 clip
    float idleBlend;
    const char* wakeClip;    // sleepers: played from 0 into 3
    float wakeBlendIn, wakeBlendOut;
    const char* walkClip;
    float walkBlend;
    const char* hitClip;
    const char* deathClip;
    float meleeMargin;       // the melee reach test: both radii + margin
    int16_t meleeAngle;
    int32_t attackLengthBase, attackLengthSpread;
    int32_t firstHitCooldown;
};

class Golem : public Creature {
public:
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t hitCooldown = 0;  // clock before which no hit reaction shows

protected:
    Golem(const Vec3* position, int16_t heading, ObjectParams params, AssetTable* assets, const GolemSpec& spec);

    // The chase's choice once the target checks out: an attack state or the pursuit.
    virtual void chase(GameObject* target, float reach, uint8_t events);
    // States beyond the shared ones (6 and the class's own).
    virtual void classUpdate(uint8_t events);
    // Entering a state beyond the shared ones; false leaves the number only stored.
    virtual bool enterClassState(int state);
    // Entering the death: the death script and the death clip, then the class's part.
    virtual void dyingSetState();
    virtual void dyingUpdate(uint8_t) {}

    // An attack state's frame: the strike on its event with a target, then the tail.
    // (The tail turns toward the target while the attack clip runs when `turning`.)
    void attackStep(uint8_t events, uint8_t strikeBit, float reach, uint32_t kind, bool turning);
    // idle2 under the attack clip.
    void startAttack(const char* clip);

    const GolemSpec& spec_;
};

class BlackSteelGolem : public Golem {
public:
    BlackSteelGolem(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "BlackSteelGolem"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void setState(int state) override;

    // Plate k (0..14) comes off when still on: three pieces fly; the part mask is recomputed.
    void losePlate(int plate);
    // Up to eight tries at a plate that is still on (3, 9, 10, 11 only below half the start
    // hit points); stops at the first that came off.
    void loseRandomPlate();
    bool plateLost(int plate) const { return (variantBits >> plate) & 1u; }

    uint8_t attackChoice = 3;   // 3: "attack1.anm", 4: "attack2.anm"
    int16_t startHitPoints = 0;

protected:
    void chase(GameObject* target, float reach, uint8_t events) override;
    void classUpdate(uint8_t events) override;
    bool enterClassState(int state) override;
    void dyingSetState() override;

private:
    // Whether losePlate took a plate off (it was on).
    bool takePlate(int plate);
};

class BrassGolem : public Golem {
public:
    BrassGolem(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "BrassGolem"; }

    // Kept as specified: written at the end of a breath, read by nothing.
    int32_t breathRest = 0;

protected:
    void chase(GameObject* target, float reach, uint8_t events) override;
    void classUpdate(uint8_t events) override;
    bool enterClassState(int state) override;
};

class BronzeGolem : public Golem {
public:
    BronzeGolem(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "BronzeGolem"; }

protected:
    void classUpdate(uint8_t events) override;
    bool enterClassState(int state) override;
};

class OnyxGolem : public Golem {
public:
    OnyxGolem(const Vec3* position, int16_t heading, ObjectParams params);
    ~OnyxGolem() override;
    static AssetTable* classAssets();
    const char* className() const override { return "OnyxGolem"; }
    void update() override;

    // Whether the breath light is in the light grid.
    bool lightInGrid() const { return breathLight.gridLink != nullptr; }

    PointLight breathLight = {};
    int32_t breathDelay = 0;
    uint8_t breathLit = 0;

protected:
    void chase(GameObject* target, float reach, uint8_t events) override;
    void classUpdate(uint8_t events) override;
    bool enterClassState(int state) override;
    void dyingSetState() override;
    void dyingUpdate(uint8_t events) override;

private:
    void breathState();
    void breathe();
};

class SteelGolem : public Golem {
public:
    SteelGolem(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "SteelGolem"; }
    void draw() override;

protected:
    void chase(GameObject* target, float reach, uint8_t events) override;
    void classUpdate(uint8_t events) override;
    bool enterClassState(int state) override;
    void dyingSetState() override;
};

// The golems' own states.
inline constexpr int kBrassBreath = 11;
inline constexpr int kOnyxBlow = 11;        // "attack2.anm", close
inline constexpr int kOnyxFireBreath = 12;
inline constexpr int kSteelLongBlow = 11;
inline constexpr int kSteelStomp = 12;

// The plate table: the mesh-part masks of the three pieces of plate k.
inline constexpr uint32_t kBlackSteelPlatePieces[3][15] = {
    {0x20, 0x400, 0x100, 0x10, 0x800, 0, 0, 0x1000, 0x4000, 0x40, 0x2, 0x4, 0, 0, 0x80},
    {0, 0, 0x200, 0, 0, 0, 0, 0x2000, 0x10000, 0, 0, 0x8, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0, 0, 0},
};

// The steel golem's sword: the item of "onyxsword" thrown 36 above the point as a physics prop
// of its equipment model row that can be picked up; none when the text names no item or the
// row is outside the table (or no pool block is free).
class PhProp;
PhProp* dropOnyxSword(const Vec3& position);
