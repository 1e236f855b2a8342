/*
 * Runs the swords Eldrith releases as missiles, in one of two modes fixed at construction. A
 * thrown sword spins, homes on its target, then flies back to her hand; a falling sword drops
 * along its velocity and draws an aiming bolt to where it will land. Each tick both find her
 * through the missile's shooter link, and without her they end themselves by zeroing expireTick,
 * which update checks after the step. On its first contact each falling sword restores her sword
 * by clearing her variant bits, and destroying a thrown sword hands it back too.
 */
#include "creatures/eldrith_sword.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "camera/camera_shake.h"
#include "creatures/eldrith.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/vif_model.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include <cmath>

namespace {

// Horizontal speed of a thrown sword, rewritten into the velocity from the heading every tick.
constexpr float kThrowSpeed = 400.0f;
// Largest turn per tick while homing, in 16-bit angle units where 0x4000 is a quarter turn: about
// 6 degrees.
constexpr int16_t kHomingTurn = 1092;
// Ticks a sword lives unless a catch, a hit or a landing resets expireTick.
constexpr int32_t kLife = 300;

int32_t playSwordCue(const char* cue, GameObject* on) {
    return playEffectOnObject(requireLumpEntry("eldrith.lmp", cue), on, 1.0f);
}

// Turns the heading toward the bearing by at most `step` (a difference of 0 turns the other way).
int16_t turnToward(int16_t heading, int16_t bearing, int16_t step) {
    // The int16 cast wraps the difference, so the shorter way round wins: heading 30000 toward
    // bearing -30000 gives d = 5536 and turns positive. No clamp is applied, so even a small
    // difference moves a full step.
    const int16_t d = int16_t(bearing - heading);
    return int16_t(d > 0 ? heading + step : heading - step);
}

} // namespace

EldrithSword::EldrithSword(GameObject* target, const uint8_t* swordModel, const uint8_t* texture,
                           const Vec3* at, const Vec3* v, int16_t facing, Eldrith* from, int swordMode,
                           int minimum, int maximum)
    : MissileWeapon(MissileQuiet, swordModel, texture, at, v, facing, from, 0, 0, minimum, maximum, 0, 0, 10000,
                    8) {
    expireTick = gameTick + kLife;
    // Homing ends 60 ticks after the throw; for a falling sword the aiming line starts 30 ticks
    // in.
    returnTick = gameTick + 60;
    returning = 0;
    if (target) targetLink.set(target);
    mode = swordMode;
    scale = from ? from->drawScale : 1.0f;
    heading = facing;
    // The falling sword's yaw and pitch come from its velocity so the drawn model points along its
    // path.
    if (mode == kSwordFalling) {
        playSwordCue("spel_cas_eld_swordfall.anm", this);
        const float horizontal = std::hypot(velocity.x, velocity.y);
        heading = int16_t(atan2Angle16(velocity.y, velocity.x));
        pitch = int16_t(-atan2Angle16(velocity.z, horizontal));
    } else {
        sound = playSwordCue("eld_swordtwirl_loop.anm", this);
        repeatSound(sound);
        // draw adds 0x4000 back, so the drawn yaw equals the facing.
        heading = int16_t(facing - 0x4000);
    }
}

EldrithSword::~EldrithSword() {
    // Only a thrown sword returns her sword here; falling swords do it on contact.
    if (mode == kSwordThrown)
        if (Eldrith* e = owner()) e->takeSwordBack();
    if (sound != -1) stopSound(sound);
    sound = -1;
    targetLink.clear();
}

// Null when the shooter link is empty or not an Eldrith; both steps then end the sword.
Eldrith* EldrithSword::owner() const { return dynamic_cast<Eldrith*>(shooter.get()); }

void EldrithSword::update() {
    if (mode == kSwordFalling) fallingStep();
    else thrownStep();
    // The step may have zeroed expireTick; the sword is deleted in this same update, so nothing
    // may use it afterwards.
    if (gameTick >= expireTick) delete this;
}

void EldrithSword::thrownStep() {
    setEffectVolume(sound, 1.0f);
    // The spin is visual only; pitch wraps at 16 bits.
    pitch = int16_t(pitch + 3000);
    Eldrith* e = owner();
    if (!e) {
        expireTick = 0;
        return;
    }
    velocity.x = kThrowSpeed * cosAngle16(heading);
    velocity.y = kThrowSpeed * sinAngle16(heading);
    Vec3 step = velocity;
    if (projectileStep(this, &step) & StepHitGround) {
        spawnEffect(EffectSmokeBurstFlash, &position);
        expireTick = 0;
        e->takeSwordBack();
    }
    // Once set, returning stays set: after 60 ticks, or as soon as the target link is empty.
    if (gameTick > returnTick || !targetLink.get()) returning = 1;
    if (returning) {
        const Vec3 hand = e->swordHand();
        const float dx = hand.x - position.x, dy = hand.y - position.y;
        const float d = std::hypot(dx, dy);
        const int16_t bearing = int16_t(atan2Angle16(dy, dx));
        // Caught within 12 units; inside 120 it aims straight at the hand so the turn limit cannot
        // carry it past; farther out it turns at the homing rate.
        if (d < 12.0f) {
            expireTick = 0;
            e->takeSwordBack();
        } else if (d < 120.0f) {
            heading = bearing;
        } else {
            heading = turnToward(heading, bearing, kHomingTurn);
        }
    } else if (GameObject* t = targetLink.get()) {
        heading = turnToward(heading, int16_t(atan2Angle16(t->position.y - position.y, t->position.x - position.x)),
                             kHomingTurn);
    }
}

void EldrithSword::fallingStep() {
    Eldrith* e = owner();
    if (!e) {
        spawnEffect(EffectSmokeBurstFlash, &position);
        expireTick = 0;
        return;
    }
    // After contact the velocity keeps a fifth of its downward speed, so the sword sinks on
    // without collision until its remaining ticks run out.
    if (velocity.z < 0) {
        if (returning) {
            position.x += velocity.x / 60.0f;
            position.y += velocity.y / 60.0f;
            position.z += velocity.z / 60.0f;
            relinkInGrid(this);
        } else {
            Vec3 step = velocity;
            const int result = projectileStep(this, &step);
            if (result) {
                returning = 1;
                // Struck an object after leaving the flying hit state: it stops and ends this
                // tick.
                if ((result & StepTouchedObject) && hitState != MissileFlying) {
                    expireTick = 0;
                    velocity = Vec3{0, 0, 0};
                } else if (result & StepHitGround) {
                    if (e->variantBits == 0) playSwordCue("spel_hit_eld_swordfall.anm", this);
                    startCameraShake(5.0f);
                    expireTick = gameTick + 60;
                    spawnEffect(EffectSmokeBurstFlash, &position);
                    velocity = Vec3{velocity.x * 0.2f, velocity.y * 0.2f, velocity.z * 0.2f};
                }
                // The first sword down gives her the sword back; later ones only hit.
                if (e->variantBits != 0) playSwordCue("spel_end_eld_swordfall.anm", this);
                e->variantBits = 0;
                e->partMask = modelDrawPartMask(modelView(e->stageEntry("eldrith3.vif")), 0);
            }
        }
    }
    // The aiming line to the landing point.
    if (!returning && velocity.z < 0 && gameTick > returnTick - 30) {
        Vec3 from = position, along = velocity;
        float f = sweepWorld(currentWorld, &from, &along, 1200.0f, 3);
        // A negative sweep result is clamped, putting the landing point at the sword itself.
        if (f < 0) f = 0;
        const Vec3 land{position.x + velocity.x * 0.98f * f, position.y + velocity.y * 0.98f * f,
                        position.z + velocity.z * 0.98f * f};
        // The bolt reference may no longer resolve after the renderer reclaims it, so a new bolt
        // is made then.
        LightningBolt* bolt = resolveBoltRef(aimBolt);
        if (!bolt) {
            bolt = createLightningBolt(position, land, 360, 5, 15.9f, 8.5f);
            aimBolt = boltRefOf(bolt);
        }
        updateLightningBolt(bolt, position, land, 128, 360);
        Vec3 s;
        randomInUnitSphere(s);
        // Sparks at the landing point: a random direction of length up to 21.6 plus a small upward
        // push.
        emitParticle(&eldrithShockEmitter, land, Vec3{21.6f * s.x, 21.6f * s.y, 21.6f * s.z + 1.633f}, 0.0f);
    }
}

// Builds a scaled rotation from heading and pitch and draws every part of the sword model.
void EldrithSword::draw() {
    // Turned by heading + 0x4000 about the vertical, pitched about the sword's side axis.
    const Angle16 yaw = Angle16(int16_t(heading + 0x4000));
    const float cy = cosAngle16(yaw), sy = sinAngle16(yaw);
    const float cp = cosAngle16(Angle16(pitch)), sp = sinAngle16(Angle16(pitch));
    // Rows: the side axis (x) stays level; y and z tilt by the pitch about it.
    Matrix43 m = {{{cy * scale, sy * scale, 0},
                   {-sy * cp * scale, cy * cp * scale, sp * scale},
                   {sy * sp * scale, -cy * sp * scale, cp * scale},
                   {position.x, position.y, position.z}}};
    if (mode == kSwordFalling) {
        // The point leads: 30 along the axis the pitch tilts.
        m.m[3][0] += 30.0f * -sy * cp;
        m.m[3][1] += 30.0f * cy * cp;
        m.m[3][2] += 30.0f * sp;
    }
    drawModel(model, textures, &position, &m, nullptr, ~uint64_t(0));
}
