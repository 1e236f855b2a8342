#pragma once
// The base of everything that walks, fights and dies: heroes, monsters, bosses and
// townsfolk. It holds the shared record the AI works on, scales a monster's statistics by
// difficulty, level and player count, draws the model with the affliction tints, turns with
// damping, steers around obstacles and blinks aside.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "anim/anim_channels.h"
#include "creatures/creature_traits.h"
#include "props/model_emitters.h"

#include <cstdint>

// The shared AI state numbers; 11 and up (and 2, 4) mean what each class makes of them.
enum AiState : int16_t {
    AiIdle = 0,
    AiWander = 1,
    AiClassSpecial = 2,
    AiChase = 3,
    AiRunChase = 4,
    AiResumeChase = 5,
    AiMelee = 6,
    AiFlee = 7,
    AiHitReaction = 8,
    AiDying = 9,
    AiSecondAttack = 11,
};

// Creature::mode.
inline constexpr uint8_t kCreatureModeHidden = 3;
// steerSide.
enum SteerSide : int32_t { SteerNone = 0, SteerRight = 1, SteerLeft = 2 };

inline constexpr int kWaypointCount = 16;
// creatureFamily of the undead (disruption destroys them).
inline constexpr uint8_t kUndeadFamily = 16;
// Creature::mode while a cut scene or conversation holds the creature.
inline constexpr uint8_t kCreatureModeHeld = 2;
inline constexpr int16_t kNoWaypoint = -32768;

struct Waypoint {
    int16_t x, y;
};

class Creature : public GameObject {
public:
    Creature(const Vec3* position, int16_t heading, AssetTable* assets, int16_t hitPoints,
             ObjectParams params);
    ~Creature() override;

    // ---- Hits, damage and afflictions (creature_hit.cpp, creature_damage.cpp) ----

    // The creature side of resolveHit: class gates, shield block, to-hit and critical rolls,
    // weapon elements, resistances, affliction timers, the damage number and the impact.
    int receiveHit(GameObject* attacker, int minDamage, int maxDamage, int attack, int bonus,
                   uint32_t weaponFlags, uint32_t hitFlags) override;
    // Books a hit for the next damage reaction: hit points, damage taken, kinds, the tick,
    // the direction it came from and the attacker (an owned missile's shooter). A waiting
    // creature ignores it.
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void setBurnTime(float seconds) override;
    // One melee blow at the target from `reach` ahead, landing within 60 of the target.
    void meleeStrike(float reach, int minDamage, int maxDamage, int attack, uint32_t hitFlags);
    // The damage reaction of the frame (every class calls it first in its update): alarm,
    // flash, blood and gore, knock-back, the hurt state or the death and its experience.
    // `model` is the creature's posed model (may be null).
    void processDamage(const uint8_t* model);
    // Runs the burning, shock, cold and poison timers (right after processDamage).
    void updateAfflictions(const uint8_t* model);
    // The byte that lets one hit a frame land on a creature and its body parts; null for
    // creatures without one (a boss with parts returns its own, the parts their owner's).
    virtual uint8_t* hitLatch();

    // ---- Activation and targeting (creature_targeting.cpp) ----

    // Into the AlwaysList near the view focus, a SlowBucket far from it; keeps the state in
    // `active` and gives it.
    int updateActivation(int radius);
    // True on the creature's AI frame of n (a power of two): (aiSerial ^ gameTick) & (n - 1) 0.
    bool onAiFrame(int n) const;
    bool canSee(GameObject* target, float range, int16_t halfAngle);
    // Whether other creatures jam the way to the target; recomputed on the frame of 8 only,
    // otherwise `previous` comes back.
    bool blockedByCrowd(GameObject* target, float range, float probeLength, bool previous);
    // The hero to go after, or null.
    GameObject* pickTarget();
    // Holds the hero pickTarget finds, if any, in place of the current target.
    void adoptPickedTarget();
    // Whether the creature is still engaged with its target; may switch between heroes.
    bool checkTarget();

    // ---- Movement (creature_movement.cpp) ----

    // One movement step: the velocity (units per second) becomes this frame's step in place.
    // Returns MoveResult bits (objects/object_motion.h).
    int moveStep(Vec3* velocity);
    void applyKnockback(float scale);
    // Advances the animation channels by dt frames, slowed by the freeze level; gives the
    // timed-event flags passed.
    uint8_t advanceAnimation(float dt);

    // ---- Saved state and small overrides (creature_state.cpp) ----

    int restoreState(const void* record, size_t size) override;
    int saveState(void* record) override;
    void bumped(GameObject** overlapped) override;
    void holdForScene() override;
    void releaseFromScene() override;
    virtual void updatePartMask();

    // ---- Steering and waypoints (creature_steering.cpp) ----

    int approachPoint();
    void pursue(GameObject* target, float stopDistance, float pathWidth);
    void fleeFrom(GameObject* threat);
    bool headForGoal();
    void pickWanderGoal(int radius);
    int16_t findClearHeading(const Vec3* point, int16_t heading, int32_t side);
    int nextWaypoint(float* outX, float* outY, const Vec3* goal, float width, float mode);
    void requestPath(const Vec3* goal, float width, float mode);
    void pathResult(int ok) override;

    // ---- The base's own operations (creature.cpp) ----

    // Turns toward the point (mode 1: away from it) with damping; gives the angle that was
    // still to turn before this step.
    virtual int16_t turnToward(int mode, const Vec3* point);
    virtual void setState(int state);
    virtual void runDeathScript();

    // The model draw of every creature class: shadow, then the model with the hit flash,
    // frozen, cold and poison tints. The shadow model defaults to the model.
    void drawTinted(const uint8_t* model, const uint8_t* textures, const uint8_t* shadowModel);
    // The boss blink: moves up to `distance` sideways to the freest heading whose ground is
    // level with the creature; then faces the point when one is given.
    void teleportAside(const Vec3* facePoint, float distance);
    // The class's model: row 1 of its asset table, or null.
    const uint8_t* classModel() const;
    // (60 - freezeLevel) / 60 while slowed by cold (levels 1..60), else 1.
    float freezeFactor() const;

    AnimChannelStack anim{kAnimStackMaxCapacity};
    uint64_t partMask = ~uint64_t(0);
    float moveSpeed = 0;
    float turnRate = 0;            // turns per second
    int16_t hitPoints = 0;
    int16_t damageTaken = 0;       // booked since the last damage reaction
    int16_t minDamage = 0;
    int16_t maxDamage = 0;
    int16_t attack = 0;
    float experience = 0;
    float drawScale = 1.0f;
    float drawOffset = 0;          // drawn this far ahead along the heading
    uint8_t aiSerial = 0;          // spreads the AI work over frames
    uint8_t mode = 0;              // 0 normal, the "wait" value, 2 held by a scene, 3 hidden
    int16_t aiState = AiIdle;
    int16_t armour = 0;
    uint8_t active = 0;            // 1 while in the AlwaysList by activation
    int32_t stateTimer = 0;
    float attackLength = 60.0f;    // frames an attack state lasts
    Vec3 approachPos{0, 0, 0};     // walked to before a queued state; the current waypoint
    Vec3 goalPoint{0, 0, 0};
    ObjectRef target;
    int16_t turnVelocity = 0;      // Angle16 units per frame
    Waypoint waypoints[kWaypointCount] = {};
    int32_t waypointIndex = 0;     // kWaypointCount: a search is pending
    uint8_t pathAnswered = 0;      // set by a failed search, read and cleared by headForGoal
    int32_t nextState = 0;         // the queued state
    uint32_t damageKinds = 0;      // OR of the HitFlags booked since the last reaction
    ObjectRef attacker;            // the last attacker (the shooter for an owned missile)
    Vec3 chasePoint{0, 0, 0};      // position at the last pursuit step
    int32_t steerSide = SteerNone;
    Vec3 home{0, 0, 0};
    float leash = 1000.0f;
    int32_t retargetTimer = 0;
    int32_t clock = 0;             // not advanced while frozen
    int32_t lastHitFrame = 0;      // gameTick of the last hit
    uint8_t freezeLevel = 0;       // 1..60 while slowed by cold
    float burnTime = 0, coldTime = 0, shockTime = 0, poisonTime = 0; // seconds

    uint32_t resistanceFlags = 0;  // ResistanceFlags
    uint8_t creatureFamily = 0;    // kUndeadFamily marks the undead
    uint8_t wading = 0;            // 1 while standing in water
    int16_t knockbackHeading = 0;  // from the last attacker toward the creature
    int16_t approachHeading = 0;   // a heading at which an approach also ends
    float knockbackSpeed = 0;      // run down by applyKnockback
    int32_t playerIndex = 0;       // heroes: player 0 or 1; other classes: their type
    uint32_t variantBits = 0;      // model variant selection
    Vec3 avoidVector{0, 0, 0};     // side step chosen by the obstacle probe
    const void* pathTarget = nullptr; // what the current path leads to (compared only)
    int32_t pathHoldUntil = 0;     // waypoints are not refreshed until this tick
    int32_t waypointTimeout = 0;   // the current waypoint is given up after this tick
    int32_t stepFailures = 0;      // kept by the classes' wandering
    int32_t lastPursueFrame = 0;
    int32_t stuckFrames = 0;       // pursuit steps without moving
    ModelEffectState modelEffectState{};

private:
    const CreatureTraits* traits_ = nullptr;
    void spillBlood(const uint8_t* model);
    void hurtReaction();
    void die(const uint8_t* model);
    void blowApart();
    void awardExperience();
    void refreshWaypoints(const Vec3& goal, float width, float mode);

public:
    // The class's row of the shared per-class rules (creature_traits.h), looked up once.
    const CreatureTraits& traits();
};

// Set by the hero draw around its call of drawTinted: the scene light colours stay tinted.
extern uint8_t keepTintedLighting;

// Whom a hit is blamed on: an owned missile's shooter while it lives, else the hitter itself.
GameObject* blamedAttacker(GameObject* by);

// A monster constructor's scaling by difficulty, level grade, level flags and player count
// (one GameRandom draw).
void scaleCreatureStats(Creature* creature, float hitPointScale, float armourScale,
                        float damageScale, float attackScale, float experienceScale);

// A side step around what blocks the way ahead, or zero: three forward probes of lookAhead
// (centre, left and right edge); the chosen side sticks while any probe stays blocked. Zero
// too when the nearest thing ahead is the target itself.
Vec3* steerAroundObstacles(Vec3* out, Creature* creature, float lookAhead, float unused,
                           GameObject* target);

// The free fraction (0..1) of a probe against the world and the objects (ignoring `ignore`,
// wall mask 3) from 13 above the point along the heading; 1 when nothing is hit on the way.
float probeClearance(GameObject* ignore, const Vec3* point, int16_t heading, float length);
// The heading of an offset (dx, dy): 0x4000 - atan2(dx, dy) in Angle16 units, the atan2 part
// truncated; 0 for an offset that is not a number.
int16_t headingOfOffset(float dx, float dy);
