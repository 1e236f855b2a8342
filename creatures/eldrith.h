#pragma once
// Eldrith: the armoured sword-and-shield boss of her arena. She waits in a conversation until
// the level's script releases her, then fights in three stages: at two thirds and at one
// third of her hit points she grows (lightning drawn from the arena's Zap points) and
// changes model, speed, reach and attacks. She blocks with her shield, strikes in combos,
// kicks or bashes with the shield, throws a homing sword (EldrithSword), calls a rain of six
// falling swords and breathes a lightning beam. Her death shrinks her, sets
// "SLEY_EldrithDead" and starts the cut scene "eldrithend"; during it a second trigger plays
// a slow dissolve, after which she is gone and the arena rumbles. Level object name "Eldrith".
#include "creatures/creature.h"
#include "render/trails.h"

#include <cstdint>

class Eldrith : public Creature {
public:
    Eldrith(const Vec3* position, int16_t heading, ObjectParams params);
    ~Eldrith() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Eldrith"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void trigger(int on) override;
    void update() override;
    void draw() override;
    void setState(int state) override;
    void updatePartMask() override;
    int restoreState(const void* record, size_t size) override;

    // The stage's sword-away bit is clear.
    bool swordInHand() const;
    // The sword is back in her hand: variant bits 0, the part mask of the stage's model.
    void takeSwordBack();
    // Her sword hand: attachment 3 of the stage's model under her pose, heading and scale.
    Vec3 swordHand();
    // The stage's model (row by stage), texture and falling-sword model and texture.
    const uint8_t* stageModel() const;
    const uint8_t* stageEntry(const char* name) const;
    // The Zap strike, the arcs over her body and, with arcs, the arcs to bodies near her.
    void updateTransformLightning(bool withArcs);

    int8_t stage = 0;
    uint8_t crateRising = 0;   // the end dissolve runs
    uint8_t gone = 0;          // the dissolve has finished
    float riseHeight = 0;      // the rising crate above her feet
    uint8_t beamStarted = 0;
    uint8_t dialogStarted = 0;
    int8_t attacksLeft = 0;    // melee attacks before the next bash or kick
    int8_t comboCount = 0;
    int32_t attackReadyTime = 0;
    // Held across frames as checked references: a bolt not refreshed for two ticks goes back to
    // the renderer and may be dealt to another owner; such a reference then resolves to none.
    BoltRef boltHandle = BoltRef::None;
    BoltRef arcBolts[2] = {BoltRef::None, BoltRef::None};
    int32_t transformStart = 0;
    int32_t lungeUntil = 0;
    int8_t zapSlot = 0;
    int32_t zapRepickTime = 0;
    int32_t loopSound = -1;
    int32_t heroSwapTime = 0;
    int32_t maxHitPoints = 0;
    AnimChannelStack helmetPose{kAnimStackMaxCapacity};

private:
    void retarget();
    float stageReach() const;
    void chase();
    void guard();
    void strikeState(uint8_t events);
    void comboState(uint8_t events, bool lunge);
    void bashState(uint8_t events);
    void throwState(uint8_t events);
    void rainState(uint8_t events);
    void swordTail();
    void beamState();
    void growthState();
    void deathState();
    void dissolve();
    void rumble();
    void setBlock(bool on);
    void setSwordAway();
    uint32_t swordAwayBit() const;
    int32_t playOwn(const char* cue);
    void replaceLoop(const char* cue);
    Vec3 aim_{0, 0, 0};
};

// Her own states.
inline constexpr int kEldrithGuard = 4;
inline constexpr int kEldrithBeam = 11;
inline constexpr int kEldrithThrow = 12;
inline constexpr int kEldrithRain = 13;
inline constexpr int kEldrithGrowth = 14;
inline constexpr int kEldrithHelmetOff = 15;
inline constexpr int kEldrithHelmetOn = 16;
inline constexpr int kEldrithLunge = 17;
inline constexpr int kEldrithCombo = 18;
inline constexpr int kEldrithBash = 19;
// resistanceFlags: her shield blocks hits from in front.
inline constexpr uint32_t kBlockBit = 0x100000;

// The lightning target ring: the level's "Zap" objects (which make no object) store their
// positions here, eight at most, the ninth replacing the first. The ring is emptied when a
// level is loaded; a slot not written since then is no target.
inline constexpr int kZapPointCount = 8;
extern Vec3 zapPoints[kZapPointCount];
extern bool zapPointWritten[kZapPointCount];
extern int zapPointNext;
extern int zapPointTotal;  // points added since the ring was last emptied
void addZapPoint(const Vec3& position);
void clearZapPoints();

// Set when her dissolve has finished (cleared by her constructor); her draws since the
// conversation's second trigger (10,000,000 after construction).
extern bool eldrithGone;
extern int32_t eldrithDrawCount;
