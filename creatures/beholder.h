#pragma once
// Beholder: the floating eye boss ("Davivi"). Placed held, it talks when triggered and fights
// once released: it hovers, turns slowly, keeps its distance (beyond the nearer of two heroes),
// bites at close range and from afar fires a fan of burning trails led by beams, five magic
// missiles or two charged lightning balls; after a fire attack a volley of thirty DodgeBalls.
// Its twelve eye stalks are cut one by one as its last 240 hit points go, each stump
// bleeding; below 450 its beams turn green and its trails home. Level object name "Beholder".
#include "creatures/creature.h"
#include "creatures/projectile.h"
#include "render/trails.h"

struct BeamRecord {
    TrailRef trail = TrailRef::None;
    Vec3 direction{0, 0, 0};
    Vec3 current{0, 0, 0};
    Vec3 start{0, 0, 0};
    Vec3 end{0, 0, 0};
};

inline constexpr int kBeholderStalks = 12;

struct EmitterDef;
// The blood of a cut stalk's stump, made on first use (a DodgeBall bursts with the static
// dodgeBallEmitter).
EmitterDef& beholderStumpEmitter();

class Beholder : public Creature {
public:
    Beholder(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Beholder"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void trigger(int on) override;
    void update() override;
    void draw() override;
    int16_t turnToward(int mode, const Vec3* point) override;
    void setState(int state) override;

    // The five burning trails of a fire attack: turn rate (k - 2) x 0.5 x a and weave
    // amplitude int((k - 2) x 0.5 x b); homing on the target when asked.
    void fireTrailRing(float a, float b, bool homing);
    // Attachment point `index` of the main model, posed, with its direction; false (the
    // position and the heading) without the model.
    bool attachment(int index, Vec3* at, Vec3* direction);

    int32_t attackCooldown = 0;
    Vec3 hoverVelocity{0, 0, 0};
    uint8_t holdPoseTaken = 0;
    int32_t yawnDeadline = 0;
    int32_t framesInState = 0;
    int32_t attackKind = 0;
    int32_t glowSize = 0;
    int32_t stalkTimers[13] = {};
    BeamRecord beams[5];

private:
    void holdPose();
    void fight(float& dx, float& dy);
    void position3(float& dx, float& dy);
    void stalkAttack(uint8_t events);
    void fireAttack();
    void strikeWith(int kind);
    void dying();
    void hover(float dx, float dy);
    void bleedStumps();
    void desireToward(const Vec3& point, float& dx, float& dy) const;
    // One turn a frame at most: the update's turns toward the target, a goal or a step point.
    void turnOnce(const Vec3& point);
    bool turned_ = false;
};

inline constexpr int kBeholderStalkAttack = 11;
inline constexpr int kBeholderVolley = 12;
inline constexpr int kBeholderYawn = 13;

// The Beholder's glowing shot: flies straight, hurts any creature it touches by 10 and bursts
// when it hits something or after 600 frames.
class DodgeBall : public Projectile {
public:
    DodgeBall(const Vec3* position, GameObject* owner, const Vec3* velocity);

    const char* className() const override { return "DodgeBall"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    int32_t age = 0;
    Vec3 velocity{0, 0, 0};
};
