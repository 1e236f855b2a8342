#pragma once
// The base of everything that walks, fights and dies: heroes, monsters, bosses and
// townsfolk. It holds the shared record the AI works on, scales a monster's statistics by
// difficulty, level and player count, draws the model with the affliction tints, turns with
// damping, steers around obstacles and blinks aside.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "anim/anim_channels.h"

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
inline constexpr int16_t kNoWaypoint = -32768;

struct Waypoint {
    int16_t x, y;
};

class Creature : public GameObject {
public:
    Creature(const Vec3* position, int16_t heading, AssetTable* assets, int16_t hitPoints,
             ObjectParams params);
    ~Creature() override;

    // The AI's overrides of the base's takeDamage, bumped, pathResult, restoreState and
    // saveState.
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void bumped(GameObject** overlapped) override;
    void pathResult(int ok) override;
    int restoreState(const void* record, size_t size) override;
    int saveState(void* record) override;

    virtual void updatePartMask();
    // Turns toward the point (mode 1: away from it) with damping; gives the angle that was
    // still to turn before this step.
    virtual int16_t turnToward(int mode, const Vec3* point);
    virtual void setState(int state);
    virtual void runDeathScript();

    // The model draw of every creature class: shadow, then the model with the hit flash,
    // frozen, cold and poison tints. The shadow model defaults to the model.
    void drawTinted(const uint8_t* model, const uint8_t* textures, const uint8_t* shadowModel);
    // Into the AlwaysList near the view focus, a SlowBucket far from it; keeps the state in
    // `active` and gives it.
    int updateActivation(int radius);
    // The boss blink: moves up to `distance` sideways to the freest heading whose ground is
    // level with the creature; then faces the point when one is given.
    void teleportAside(const Vec3* facePoint, float distance);

    AnimChannelStack anim{kAnimStackMaxCapacity};
    uint64_t partMask = ~uint64_t(0);
    float moveSpeed = 0;
    float turnRate = 0;            // turns per second
    int16_t hitPoints = 0;
    int16_t damageTaken = 0;
    int16_t minDamage = 0;
    int16_t maxDamage = 0;
    int16_t attack = 0;
    float experience = 0;
    float drawScale = 1.0f;
    float drawOffset = 0;          // drawn this far ahead along the heading
    uint8_t aiSerial = 0;          // spreads the AI work over frames
    uint8_t mode = 0;              // 0 normal, the "wait" value, or 3 hidden
    int16_t aiState = AiIdle;
    int16_t armour = 0;
    uint8_t active = 0;            // 1 while in the AlwaysList by activation
    int32_t stateTimer = 0;
    float attackLength = 60.0f;    // frames an attack state lasts
    Vec3 approachPoint{0, 0, 0};   // walked to before a queued state
    Vec3 goalPoint{0, 0, 0};
    ObjectRef target;
    int16_t turnVelocity = 0;      // Angle16 units per frame
    Waypoint waypoints[kWaypointCount] = {};
    int32_t waypointIndex = 0;
    uint8_t pathAnswered = 0;
    int32_t nextState = 0;
    uint32_t damageKinds = 0;      // OR of the HitFlags received
    ObjectRef attacker;            // the shooter for an owned missile
    Vec3 chasePoint{0, 0, 0};
    int32_t steerSide = SteerNone;
    Vec3 home{0, 0, 0};
    float leash = 1000.0f;
    int32_t retargetTimer = 0;
    int32_t clock = 0;             // not advanced while frozen
    int32_t lastHitFrame = 0;      // gameTick of the last hit
    uint8_t freezeLevel = 0;       // 1..60 while slowed by cold
    float burnTime = 0, coldTime = 0, shockTime = 0, poisonTime = 0; // seconds
};

// Given to each constructed creature, then raised by one (wraps at 256); the level unload
// resets it.
extern uint8_t creatureSerialCounter;
// Set by the hero draw around its call of drawTinted: the scene light colours stay tinted.
extern uint8_t keepTintedLighting;

// A monster constructor's scaling by difficulty, level grade, level flags and player count
// (one GameRandom draw).
void scaleCreatureStats(Creature* creature, float hitPointScale, float armourScale,
                        float damageScale, float attackScale, float experienceScale);

// A side step around what blocks the way ahead, or zero: three forward probes of lookAhead
// (centre, left and right edge); the chosen side sticks while any probe stays blocked. Zero
// too when the nearest thing ahead is the target itself.
Vec3* steerAroundObstacles(Vec3* out, Creature* creature, float lookAhead, float unused,
                           GameObject* target);
