/*
 * Runs a summoned blade that hovers near its caster. Each update first settles the state (follow,
 * wind-up, charge, slash or whirl). The state then sets the frame's goal point, target angles and
 * spring gains. After that, yaw, pitch, roll and position are integrated as damped springs with
 * small tick-based wobbles, and the life counter runs down. search picks victims and strikeNearest
 * handles whirl hits; both deal damage through resolveHit scaled by power. draw renders the item's
 * weapon model with a halo and then emits glitter from the model's points, which swells into a
 * burst as life runs out.
 */
#include "creatures/quillet_blade.h"

#include "audio/sound_effects.h"
#include "creatures/creature.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/equipment_models.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kBladeFlags = NotSolid | NotSaved;
constexpr float kPi = 3.14159265358979f;
constexpr float kCasterPointHeight = 60.0f;
constexpr float kLeashReach = 600.0f;     // farther from the caster's point: back to following
constexpr float kFollowReach = 60.0f;     // the goal stays this close to the caster's point
constexpr float kSearchReach = 360.0f;    // victims are chosen within this of the caster's point
constexpr float kMobReach = 120.0f;       // enemies this close count toward a whirl
// search tests crowd > kMobCount, so a whirl takes four or more enemies within 120.
constexpr int kMobCount = 3;              // more than this many: whirl
constexpr float kSlashReach = 180.0f;     // a victim this close is slashed without a charge
constexpr float kStrikeReach = 24.0f;
constexpr float kWhirlReach = 72.0f;
constexpr int kWindUpFrames = 60;         // the charge starts once the counter exceeds this
constexpr int kStrokeFrames = 60;         // a stroke restarts once its frame exceeds this
constexpr int kStrokeHitFrame = 48;
constexpr int kEndCueLife = 54;
constexpr float kRestPitch = -10000.0f;
constexpr float kRestRoll = 16384.0f;
constexpr int kChargeAttack = 40;
constexpr int kStrikeAttack = 30;
constexpr uint32_t kChargeHitFlags = 0x104;
constexpr uint32_t kStrikeHitFlags = 0x108;

const char* const kDescriptors[5] = {"dagger+5+iceburst", "shortsword+5+iceburst",
                                     "longsword+5+iceburst", "scimitar+5+iceburst",
                                     "greatsword+5+iceburst"};

void playFx(const char* name, GameObject* on) {
    playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

// Null objects, non-creatures, heroes and anything flagged not alive all fail this test.
bool isEnemy(const GameObject* o) {
    return o && (o->flags & IsCreature) && !(o->flags & (IsHero | NotAlive));
}

float distanceBetween(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The sine of an angle given in Angle16 units as a whole number (wrapping at 16 bits).
float sinUnits(int32_t units) { return sinAngle16(Angle16(uint16_t(uint32_t(units)))); }
// The value is cut to 16 bits, so 65536 + 16384 wraps to 16384, which is a quarter turn.
float cosUnits(int32_t units) { return cosAngle16(Angle16(uint16_t(uint32_t(units)))); }

// Heading of a direction as the blade's yaw counts it.
float yawToward(float dx, float dy) { return -std::trunc(std::atan2(dx, dy) * 65536.0f / (2 * kPi)); }

// Moves p toward the centre until it lies within reach of it.
void pullWithin(Vec3& p, const Vec3& centre, float reach) {
    // A point already within reach, including one at the centre with length 0, is left alone, so
    // the division below never divides by zero.
    const Vec3 d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length <= reach) return;
    // For example, with length 120 and reach 60, k is 0.5 and p moves halfway to the centre.
    const float k = reach / length;
    p = Vec3{centre.x + d.x * k, centre.y + d.y * k, centre.z + d.z * k};
}

bool noWallBetween(const Vec3& from, const Vec3& to) {
    // With no world loaded, every pair of points counts as clear.
    if (!currentWorld) return true;
    Vec3 start = from;
    Vec3 direction{to.x - from.x, to.y - from.y, to.z - from.z};
    const float t = sweepWorld(currentWorld, &start, &direction, 1.0f, 3);
    // A sweep result outside 0 to 1 counts as no wall; a hit anywhere along the segment blocks.
    return t < 0 || t > 1;
}

// Enemies found in a box around the point: x and y within reach, z within 1200.
int enemiesAround(const Vec3& at, float reach, GameObject** out, int maxCount) {
    // The vertical span is much wider than the horizontal one, so enemies far above or below are
    // still returned; callers then measure the true 3D distance.
    const Vec3 lo{at.x - reach, at.y - reach, at.z - 1200.0f};
    const Vec3 hi{at.x + reach, at.y + reach, at.z + 1200.0f};
    return queryObjectsInBox(&lo, &hi, out, maxCount);
}

} // namespace

// Negative kinds and kinds of 4 or more all use the last descriptor. A kind of -1 therefore pairs
// that look with power 0.
const char* bladeDescriptor(int kind) { return kDescriptors[kind >= 0 && kind < 4 ? kind : 4]; }

QuilletBlade::QuilletBlade(const Vec3* at, int16_t h, GameObject* caster, int kind)
    : GameObject(at, nullptr, nullptr) {
    heading = h;
    if (caster) casterLink.set(caster);
    power = kind + 1; // a kind of -1 gives power 0: hits of no damage, as the spell always did
    parseItemDescriptor(bladeDescriptor(kind), &item);
    flags |= kBladeFlags;
    // Relinking and scheduling in the constructor lets update run from the first frame.
    relinkInGrid(this);
    scheduleEveryFrame(this);
    playFx("spel_cas_mord.anm", this);
    // Roll starts at its rest value and goal starts at the current position, so the springs begin
    // without any pull.
    roll = kRestRoll;
    goal = position;
    life = kBladeLife;
    // The count is capped at 255 here and the destructor only decrements it above 0, so the two
    // stay paired.
    if (liveBladeCount < 255) ++liveBladeCount;
}

QuilletBlade::~QuilletBlade() {
    if (liveBladeCount > 0) --liveBladeCount;
    casterLink.clear();
    targetLink.clear();
}

void QuilletBlade::search(const Vec3& casterPoint) {
    GameObject* found[128];
    const int n = enemiesAround(casterPoint, kSearchReach, found, 128);
    int crowd = 0;
    GameObject* chosen = nullptr;
    float chosenDistance = 0;
    // The loop also stops at the first null entry.
    for (int i = 0; i < n && found[i]; ++i) {
        GameObject* o = found[i];
        // Only creatures in mode 0 that the blade can see from its own position are considered,
        // not ones visible from the caster's point.
        if (!isEnemy(o) || static_cast<Creature*>(o)->mode != 0) continue;
        if (!noWallBetween(position, o->position)) continue;
        const float d = distanceBetween(o->position, casterPoint);
        if (d <= kMobReach) ++crowd;
        if (d <= kSearchReach && (!chosen || d < chosenDistance)) chosen = o, chosenDistance = d;
    }
    // A whirl wins even when a victim was found, and it sets no target.
    if (crowd > kMobCount) {
        state = Whirl;
        playFx("spel_whirl_mord.anm", this);
        counter = 0;
    } else if (chosen) {
        targetLink.set(chosen);
        counter = 0;
        // A nearest enemy at 200 gets a wind-up and then a charge; one at 150 is slashed at once.
        state = chosenDistance > kSlashReach ? WindUp : Slash;
    }
}

void QuilletBlade::strikeNearest() {
    GameObject* found[128];
    const int n = enemiesAround(position, kWhirlReach, found, 128);
    GameObject* nearest = nullptr;
    float nearestDistance = 0;
    for (int i = 0; i < n && found[i]; ++i) {
        // Unlike search, this ignores mode and walls: any enemy within 72 of the blade can be hit.
        if (!isEnemy(found[i])) continue;
        const float d = distanceBetween(found[i]->position, position);
        if (d <= kWhirlReach && (!nearest || d < nearestDistance)) nearest = found[i], nearestDistance = d;
    }
    if (!nearest) return;
    // The two damage values are 2 and 8 times power; for example, power 3 passes 6 and 24.
    resolveHit(nearest, this, 2 * power, 8 * power, kStrikeAttack, 0, 0, kStrikeHitFlags);
    playFx("spel_hit_mord.anm", this);
}

void QuilletBlade::update() {
    GameObject* caster = casterLink.get();
    // Without a caster, the point is the blade itself, so the blade searches around where it
    // stands.
    const Vec3 casterPoint = caster ? Vec3{caster->position.x, caster->position.y,
                                           caster->position.z + kCasterPointHeight}
                                    : position;
    const bool cameraOwned = storyOwnsCamera();
    // Being more than 600 from the caster's point, or the story taking the camera, forces Follow
    // over any attack in progress.
    if ((caster && distanceBetween(position, casterPoint) > kLeashReach) || cameraOwned) state = Follow;

    // This frame's motion settings: the defaults unless the state sets its own.
    float yawGoal = float(heading);
    float yawGain = 0.0003f, yawDamping = 0.01f, stiffness = 0.003f, damping = 0.05f;
    float rollGoal = kRestRoll, pitchGoal = kRestPitch;

    GameObject* victim = targetLink.get();
    // This check is what lets the WindUp, Charge and Slash cases below dereference victim: they
    // only run with a living enemy victim.
    if ((state == WindUp || state == Charge || state == Slash) && !isEnemy(victim)) {
        state = Follow;
        pitchGoal = kRestPitch;
    } else {
        switch (state) {
        case Follow:
            // The blade only turns to face its motion above 1 unit a frame, so a nearly still
            // blade keeps its heading.
            if (velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 1.0f)
                yawGoal = yawToward(velocity.x, velocity.y);
            if (caster) pullWithin(goal, casterPoint, kFollowReach);
            // While the story owns the camera, the blade follows but picks no victims.
            if (!cameraOwned) search(casterPoint);
            break;
        case WindUp:
            yawGoal = yawToward(victim->position.x - position.x, victim->position.y - position.y);
            yawGain = 0.05f, yawDamping = 0.1f;
            pitchGoal = 0;
            pitchSpeed -= pitchSpeed * 0.1f;
            // The counter is tested before it is incremented, so the charge starts on the 62nd
            // wind-up frame, when counter 61 exceeds 60.
            if (counter > kWindUpFrames) {
                state = Charge;
                playFx("spel_charge_mord.anm", this);
            }
            ++counter;
            break;
        case Charge: {
            goal = Vec3{victim->position.x, victim->position.y, victim->position.z + 48.0f};
            const Vec3 d{goal.x - position.x, goal.y - position.y, goal.z - position.z};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length > 0) {
                const Vec3 u{d.x / length, d.y / length, d.z / length};
                const float along = velocity.x * u.x + velocity.y * u.y + velocity.z * u.z;
                // Velocity is projected onto the line toward the goal, which drops sideways drift
                // so the spring pulls straight in.
                velocity = Vec3{u.x * along, u.y * along, u.z * along};
            }
            yawGoal = yawToward(victim->position.x - position.x, victim->position.y - position.y);
            yawGain = 0.05f, yawDamping = 0.1f;
            pitchGoal = 0;
            // Within 24 of the goal, the charge lands its hit and the blade moves straight into
            // slashing with a fresh counter.
            if (length <= kStrikeReach) {
                resolveHit(victim, this, 20 * power, 20 * power, kChargeAttack, 0, 0, kChargeHitFlags);
                counter = 0;
                state = Slash;
            }
            break;
        }
        case Slash: {
            pullWithin(goal, Vec3{victim->position.x, victim->position.y, victim->position.z + 60.0f},
                       kStrikeReach);
            yawGain = 0.1f, yawDamping = 0.6f;
            stiffness = 0.006f;
            damping = 0.15f;
            const int32_t m = ++counter;
            // Each stroke holds pitch at -10000 for frames 1-30 and at -20000 for frames 31-42,
            // then returns to 0. The hit lands on frame 48. At frame 61 the counter resets, so
            // strokes repeat every 61 frames.
            pitchGoal = m <= 30 ? -10000.0f : m <= 42 ? -20000.0f : 0.0f;
            if (m == kStrokeHitFrame) {
                resolveHit(victim, this, 2 * power, 8 * power, kStrikeAttack, 0, 0, kStrikeHitFlags);
                playFx("spel_hit_mord.anm", this);
            }
            if (m > kStrokeFrames) counter = 0;
            break;
        }
        case Whirl: {
            if (!caster) {
                state = Follow;
                break;
            }
            ++counter;
            rollGoal = 0;
            stiffness = 0.01f;
            damping = 0.2f;
            // Yaw speed is forced every frame during a whirl, and the yaw spring below adds to it,
            // so the blade spins.
            yawSpeed = -3500.0f;
            pitchGoal = 0;
            // A strike comes every 20 frames from frame 80 on.
            if (counter > 60 && counter % 20 == 0) strikeNearest();
            const int32_t theta = counter * 512;
            goal = Vec3{caster->position.x + 36.0f * cosUnits(theta),
                        caster->position.y + 36.0f * sinUnits(theta), caster->position.z + 36.0f};
            // At 512 units a frame, theta first exceeds 65536 at counter 129, after one full
            // circle of radius 36. That leaves strikes at 80, 100 and 120 only.
            if (theta > 65536) state = Follow;
            break;
        }
        // Any unknown state falls back to Follow.
        default:
            state = Follow;
            break;
        }
    }

    // Spring angles: pitch and roll with a constant wobble, yaw by its gains.
    float s = (pitchGoal - pitch) * 0.05f + pitchSpeed;
    // Each frame, the spring step is 5% of the angle error plus the last speed, reduced by 20%.
    s -= 0.2f * s;
    pitch += s;
    // The stored speed adds a wobble of amplitude 20. At 1024 units a tick it repeats every 64
    // ticks; roll uses 800 units a tick.
    pitchSpeed = 20.0f * cosUnits(int32_t(uint32_t(gameTick - 16) * 1024u)) + s;

    // The difference is cast to int16, so it wraps into -32768 to 32767 and the blade turns the
    // shorter way round.
    s = float(int16_t(wholeAngleUnits(yawGoal) - wholeAngleUnits(yaw))) * yawGain + yawSpeed;
    s -= s * yawDamping;
    yawSpeed = s;
    yaw += s;

    s = (rollGoal - roll) * 0.05f + rollSpeed;
    s -= 0.2f * s;
    roll += s;
    rollSpeed = 20.0f * sinUnits(int32_t(uint32_t(gameTick) * 800u)) + s;

    // Spring position with a small wobble.
    const uint32_t t = uint32_t(gameTick);
    // The goal pulls with the state's stiffness, and each axis adds a 0.01 wobble at its own rate.
    velocity.x += 0.01f * sinUnits(int32_t(t * 403u)) + stiffness * (goal.x - position.x);
    velocity.y += 0.01f * sinUnits(int32_t(t * 358u)) + stiffness * (goal.y - position.y);
    velocity.z += 0.01f * sinUnits(int32_t(t * 332u)) + stiffness * (goal.z - position.z);
    position.x += velocity.x;
    position.y += velocity.y;
    position.z += velocity.z;
    // Damping is applied after the move, so the next frame starts from the reduced velocity.
    velocity.x -= damping * velocity.x;
    velocity.y -= damping * velocity.y;
    velocity.z -= damping * velocity.z;
    relinkInGrid(this);

    --life;
    if (life == kEndCueLife) playFx("spel_end_mord.anm", this);
    // The delete has to stay last: nothing may touch members after it.
    if (life < 1) delete this;
}

void QuilletBlade::draw() {
    const EquipmentModelRow* row = equipmentModelRow(itemModelIndex(item));
    // With no model row or model data, neither the model nor any glitter is drawn.
    if (!row || !row->modelData) return;
    Matrix43 matrix;
    buildTransform(matrix, position, Angle16(wholeAngleUnits(yaw)), Angle16(wholeAngleUnits(pitch)),
                   Angle16(wholeAngleUnits(roll)), 1.0f);
    // A blue halo with a thin yellow rim, for this draw only.
    static const HaloLayer kBladeHalo[2] = {{{0, 0, 168, 100}, 400.0f}, {{60, 60, 0, 100}, 100.0f}};
    // The halo is set through draw settings that resetModelDrawSettings restores after the call.
    // The array is static, so the pointer stays valid during the draw.
    haloLayerCount = 2;
    haloLayers = kBladeHalo;
    drawModel(row->modelData, row->textureData, &position, &matrix, nullptr, ~uint64_t(0));
    resetModelDrawSettings();
    emitGlitter(row->modelData, matrix);
}

void QuilletBlade::emitGlitter(const uint8_t* weapon, const Matrix43& matrix) {
    const VifHeader model = modelView(weapon);
    const int32_t points = modelPointCount(model);
    // A weapon model without points has nowhere to glitter from (no burst either).
    if (points <= 0) return;
    int n = 2;
    float speed = 0;
    // At life 1 this emits the final burst of 3000 particles at speed 100. Under 120 frames the
    // output ramps: at life 60, m is 0.5, giving 52 particles at speed 25. Otherwise two still
    // particles are emitted.
    if (life == 1) {
        n = 3000, speed = 100;
    } else if (life < 120) {
        const float m = std::min(1.0f, float(life) / 120.0f);
        n = 2 + int(std::trunc((1 - m) * 100));
        speed = (1 - m) * 50;
    }
    for (int i = 0; i < n; ++i) {
        Vec3 local;
        float size = 0;
        // points is above 0 here, so the modulo is safe and picks a valid point.
        modelPointLocal(model, int32_t(gameRandom() % uint32_t(points)), local, &size);
        // The jitter span grows with the chosen point's size.
        const float span = size * 256.0f * 0.00001f * 35.35f;
        float j[3];
        for (float& v : j) v = (float(gameRandom()) / 65536.0f - 0.5f) * span;
        const float (*r)[3] = matrix.m;
        // Rows 0 to 2 of the matrix rotate and scale the local point, row 3 adds the blade's
        // position, and then the jitter is added.
        const Vec3 at{local.x * r[0][0] + local.y * r[1][0] + local.z * r[2][0] + r[3][0] + j[0],
                      local.x * r[0][1] + local.y * r[1][1] + local.z * r[2][1] + r[3][1] + j[1],
                      local.x * r[0][2] + local.y * r[1][2] + local.z * r[2][2] + r[3][2] + j[2]};
        Vec3 S;
        // Each particle moves in a random direction at up to the given speed; with speed 0 it
        // stays where it is emitted.
        randomInUnitSphere(S);
        emitParticle(&quilletBladeEmitter, at, Vec3{speed * S.x, speed * S.y, speed * S.z}, 0.0f);
    }
}
