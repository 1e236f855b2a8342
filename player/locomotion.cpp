// The hero's locomotion step: the stick turned into a camera-relative heading and speed, the
// walk, jog and sprint blend, wading, landing, the end of a rush, and the rule that keeps a
// hero inside the camera view.
#include "player/player.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_motion.h"
#include "play/play_state.h"
#include "player/hero_combat.h"
#include "player/hero_reactions.h"
#include "player/hero_spells.h"
#include "player/hero_world.h"
#include "player/player_record.h"
#include "render/emitter_defs.h"
#include "render/water.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>

namespace {

// Angle16 has 65536 units per turn, so 32768 units are half a turn (π radians).
constexpr double kAngleToRadians = M_PI / 32768.0;
// Angle16 units per radian.
constexpr double kRadiansToAngle = 10430.378;

// The cast to int16_t wraps any int32 sum, such as heading + yaw + 0x4000, back into one turn.
double angleRadians(int32_t a) { return double(int16_t(a)) * kAngleToRadians; }

// The splash of a hero entering water: loud with particles when a jump lands in it.
void enterWater(Player& hero, const Vec3& p, float surface) {
    // Set first, so that move stops probing for water and starts disturbing it each frame instead.
    hero.wading = 1;
    gameRandom(); // drawn and not used
    const uint8_t* clip = requireLumpEntry("fx.lmp", "foly_wtrsplash_sml1.anm");
    if (hero.jumpStarted) {
        playEffectOnObject(clip, &hero, 1.0f);
        disturbWater(&p, 3000.0f, 24.0f);
        // The drops spread over a 19.11-unit disc at the surface height. Their rise speed
        // 14.4*(s.z+1.2) stays positive, and faster-rising drops get a smaller last argument, down
        // to about 0.04.
        for (int i = 0; i < 407; ++i) {
            Vec3 r, s;
            randomInUnitSphere(r);
            randomInUnitSphere(s);
            const Vec3 at = {p.x + 19.11f * r.x, p.y + 19.11f * r.y, surface};
            const Vec3 v = {40.4f * s.x, 40.4f * s.y, 14.4f * (s.z + 1.2f)};
            emitParticle(&heroWaterSplashEmitter, at, v, 1.0f - 0.0303f * v.z);
        }
    } else {
        playEffectOnObject(clip, &hero, 0.4f);
        disturbWater(&p, 1000.0f, 24.0f);
    }
}

void setChannelWeight(Player& hero, int channel, float weight) {
    // A hero with fewer loaded channels than the index is left unchanged.
    if (channel >= hero.anim.count) return;
    hero.anim.channels[channel].inWeight = weight;
    hero.anim.channels[channel].outWeight = weight;
}

void fadeChannel(Player& hero, int channel) {
    // Only the out rate changes; the channel keeps its weights while it fades.
    if (channel < hero.anim.count) hero.anim.channels[channel].outRate = -7.0f / 120.0f;
}

// A landed rush step: past 45 frames the rush ends; against a wall or an object the hero
// bumps back (2 damage of its own from a wall).
void endRush(Player& hero, int result) {
    // Ticks since the rush state began.
    const int32_t t = gameTick - hero.stateStartTick;
    if (!(result & (MoveHitWorld | MovePushed))) {
        // A free rush step simply continues until the rush is more than 45 ticks old.
        if (t > 45) {
            stopRushTrails(hero);
            hero.stateStartTick = gameTick;
            hero.heroState = HeroReady;
            fadeChannel(hero, 3);
        }
        return;
    }
    const HeroWorldHooks& w = heroWorld();
    playEffectOnObject(requireLumpEntry("fx.lmp", "spel_cas_bullend.anm"), &hero, 1.0f);
    if (w.cameraShake) w.cameraShake(10.0f);
    const Vec3 p = hero.position;
    for (int k = 0; k < 8; ++k) {
        const uint32_t r1 = gameRandom(), r2 = gameRandom(), r3 = gameRandom();
        // Eight effects scattered in a 12 by 12 square around the hero, from the feet up to 71
        // units high.
        const Vec3 at = {p.x - 6 + float(r1 % 12), p.y - 6 + float(r2 % 12), p.z + float(r3 % 72)};
        if (w.spawnEffect) w.spawnEffect(2, at);
    }
    stopRushTrails(hero);
    fadeChannel(hero, 3);
    hero.stateStartTick = gameTick;
    hero.heroState = HeroStagger;
    playHeroReaction(hero.playerIndex, 11);
    if (const uint8_t* clip = hero.styleClip(StyleHit)) pushAnimation(hero.anim, clip, 0.1f, 0.1f, 8);
    // A MovePushed result alone staggers the hero without this damage.
    if (result & MoveHitWorld) hero.takeDamage(2, &hero, 0x1000);
}

} // namespace

// Returns 1 and rewrites *v only when the velocity was changed. *planeMask gets a bit for each
// view plane the hero stands behind.
int Player::clipToView(Vec3* v, uint32_t* planeMask) {
    *planeMask = 0;
    const HeroWorldHooks& w = heroWorld();
    Vec3 normals[4], points[4];
    if (!w.viewPlanes || !w.viewPlanes(position, normals, points)) return 0;
    float d[4];
    bool outside = false;
    for (int j = 0; j < 4; ++j) {
        // Signed distance to plane j; a negative value means the hero is outside that side of the
        // view.
        d[j] = (position.x - points[j].x) * normals[j].x + (position.y - points[j].y) * normals[j].y +
               (position.z - points[j].z) * normals[j].z;
        outside |= d[j] < 0;
    }
    if (!outside) return 0;
    // Scaled to per-tick movement, the same /60 that move uses for its targets.
    Vec3 u = {v->x / 60.0f, v->y / 60.0f, v->z / 60.0f};
    bool used = false;
    for (int j = 0; j < 4; ++j) {
        if (!(d[j] < 0)) continue;
        *planeMask |= 1u << j;
        const Vec3& n = normals[j];
        const float s = n.x * u.x + n.y * u.y + n.z * u.z;
        // Only a component heading further out is removed. If a second outside plane also needs
        // removing, all movement stops, as when the hero is pressed into a corner.
        if (s < 0) {
            if (used) {
                u = {0, 0, 0};
                break;
            }
            u = {u.x - s * n.x, u.y - s * n.y, u.z - s * n.z};
            used = true;
        }
    }
    if (!used) return 0;
    *v = {60.0f * u.x, 60.0f * u.y, 60.0f * u.z};
    return 1;
}

uint8_t Player::move(int moveMode, const PadState& pad) {
    // Clamped so a stray playerIndex still reads one of the two records.
    PlayerRecord& r = playerRecords[std::clamp(playerIndex, 0, 1)];
    const HeroWorldHooks& w = heroWorld();
    const Vec3 p = position;
    const int16_t yaw = w.cameraYaw ? w.cameraYaw() : 0;
    // A NaN or infinite stick axis counts as 0.
    const float X = std::isfinite(pad.leftStickX) ? pad.leftStickX : 0.0f;
    const float Y = std::isfinite(pad.leftStickY) ? pad.leftStickY : 0.0f;

    // On purpose a quarter turn, 16384, not 16834: that walks every stick push 450 units (2.5
    // degrees) askew of where it points, and faceMousePoint turns by the same 0x4000.
    const int32_t a = wholeAngleUnits(-kRadiansToAngle * std::atan2(X, Y));
    // The heading the stick asks for, measured against the camera yaw.
    const int16_t wanted = int16_t(-16384 - a - yaw);
    // Capped at 0.814, so a diagonal of length 1.414 moves no faster than a straight push.
    float c = std::min(0.814f, 0.814f * std::sqrt(X * X + Y * Y));
    float A = 0, B = 0;
    if (c > 0.01f && moveMode != MoveRush) {
        const int16_t e = int16_t(heading - wanted);
        if (moveMode != MoveNone) {
            // Turning eases in: each call takes 40% of the remaining error when walking and 20%
            // otherwise. For example, an error of 1000 while walking turns 400. MoveNone computes
            // A and B without turning.
            const int32_t step = int32_t(std::abs(int32_t(e)) * (moveMode == MoveWalk ? 0.4f : 0.2f));
            heading = int16_t(e > 0 ? heading - step : heading + step);
        }
        A = c * float(std::cos(angleRadians(heading + yaw)));
        // cos(x + quarter turn) is -sin x, so A and B are c times the cosine and minus the sine of
        // the world heading.
        B = c * float(std::cos(angleRadians(heading + yaw + 0x4000)));
    }
    // Rush and swing count as full deflection, so the wading checks below treat the hero as
    // moving.
    if (moveMode == MoveRush || heroState == HeroSwing) c = 1.0f;

    if (wading) {
        // A still hero re-disturbs the water only every 16th tick. When disturbWater finds no
        // water, wading ends.
        if (!(c < 0.01f && gameTick % 16 != 0) && !disturbWater(&p, 300.0f, 12.0f)) wading = 0;
    } else if (float surface = 0.0f; gameTick % 4 == 0 && probeWater(&p, 12.0f, &surface)) {
        // The probe's box reaches one unit past the radius: 13 around the hero.
        enterWater(*this, p, surface);
    }

    Vec3 v = {0, 0, 0};
    uint8_t steps = 0;
    if (moveMode == MoveWalk) {
        float g;
        // The gait rate g rises piecewise: 1 at c 0.43 and 1.35 at 0.7. Since c never exceeds
        // 0.814, g peaks at about 1.41.
        if (c < 0.43f) g = c / 0.43f;
        else if (c < 0.7f) g = 1.0f + (c - 0.43f) / 0.27f * 0.35f;
        else g = 1.35f + (c - 0.7f) / 0.3f * 0.15f;
        if (g > 0.01f) {
            // The blend ramps by 0.1 per tick, so it takes ten ticks to reach full. While it is
            // full, channel 0 is rewound every tick.
            locomotionBlend = std::min(locomotionBlend + 0.1f, 1.0f);
            if (locomotionBlend >= 1.0f && anim.count > 0) anim.channels[0].time = 0;
        } else {
            locomotionBlend = std::max(locomotionBlend - 0.1f, 0.0f);
        }
        if (g < 0.01f && locomotionBlend < 0.05f) {
            advanceHeroAnimation(1.0f);
        } else {
            // Class 2 plays the cycle 1.67 times faster. The footstep bit passed on is the run
            // step from c 0.6 up, otherwise the walk step.
            const uint8_t events = advanceHeroAnimation(r.heroClass == 2 ? g * 1.67f : g);
            steps = events & (c >= 0.6f ? kRunStep : kWalkStep);
        }
        // Limits how fast c may rise, 0.05 per tick, for the channel weights only; the velocity
        // uses A and B computed earlier.
        if (c > lastStickMagnitude + 0.05f) c = lastStickMagnitude + 0.05f;
        setChannelWeight(*this, 1, locomotionBlend);
        // At full blend, channel 2 gets 0.45 at c 0.6, and channel 3 gets at most about 0.34 at c
        // 0.814.
        setChannelWeight(*this, 2, 3.0f * (c - 0.45f) * locomotionBlend);
        setChannelWeight(*this, 3, 3.0f * (c - 0.7f) * locomotionBlend);
        lastStickMagnitude = c;

        float F[2] = {1, 0}, R[2] = {0, 1};
        if (w.cameraAxes) w.cameraAxes(F, R);
        const float fl = std::hypot(F[0], F[1]), rl = std::hypot(R[0], R[1]);
        // Only the direction of the camera axes counts. A full push moves about 146.5 units per
        // second, 2.44 per tick.
        if (fl > 0) F[0] /= fl, F[1] /= fl;
        if (rl > 0) R[0] /= rl, R[1] /= rl;
        v.x = 180.0f * A * F[0] - 180.0f * B * R[0];
        v.y = 180.0f * A * F[1] - 180.0f * B * R[1];
        if (jumpShouted && jumpStarted) v.x *= 1.25f, v.y *= 1.25f;
        // The walk velocity before lunge and freeze; carriedVelocity is built from it below.
        moveVelocity[0] = v.x;
        moveVelocity[1] = v.y;
    } else if (moveMode == MoveRush) {
        // A rush runs at 300 along the hero's own heading, ignoring the camera.
        v.x = 300.0f * float(std::cos(angleRadians(heading)));
        v.y = 300.0f * float(std::sin(angleRadians(heading)));
    }
    // The forward lunge of a melee swing.
    if (heroState == HeroSwing)
        if (const LungeWindow* lunge = meleeLunge(r.heroClass, r.weaponStyle)) {
            const float t = float(gameTick - stateStartTick);
            // Inside the lunge window this replaces whatever velocity the mode produced.
            if (t >= lunge->first && t <= lunge->last) {
                v.x = lunge->speed * float(std::cos(angleRadians(heading)));
                v.y = lunge->speed * float(std::sin(angleRadians(heading)));
            }
        }
    moveDirection[0] = v.x;
    moveDirection[1] = v.y;

    // freezeLevel 1..60 slows linearly: 30 halves the speed and 60 stops the hero. 0, or anything
    // above 60, leaves full speed.
    const float slow = (freezeLevel >= 1 && freezeLevel <= 60) ? float(60 - freezeLevel) / 60.0f : 1.0f;
    v.x *= slow;
    v.y *= slow;

    uint32_t planes = 0;
    // v.z is still 0 here, so the view rule only shapes horizontal movement. The targets tx and ty
    // include its correction.
    clipToView(&v, &planes);
    const float tx = p.x + v.x / 60.0f, ty = p.y + v.y / 60.0f;
    v.z = verticalSpeed;
    const int result = moveObject(this, &v);

    if (result & (MoveHitWorld | MovePushed)) {
        // A blocked or pushed move carries no velocity on.
        carriedVelocity[0] = carriedVelocity[1] = 0;
    } else {
        carriedVelocity[0] = moveVelocity[0] * slow;
        carriedVelocity[1] = moveVelocity[1] * slow;
    }

    if (result & MoveLanded) {
        // Landing sets the timer to 5; each tick off the ground counts it down to 0.
        r.groundTimer = 5;
        if (jumpLaunched) {
            playFootstep();
            // Fades the top channel.
            if (anim.count > 0) anim.channels[anim.count - 1].outRate = -7.0f / 120.0f;
            jumpStarted = jumpLaunched = 0;
            heroState = HeroReady;
        }
        // A rush is only ended or bumped on a step whose result has MoveLanded.
        if (moveMode == MoveRush) endRush(*this, result);
    } else {
        r.groundTimer = int8_t(std::max(r.groundTimer - 1, 0));
    }

    // If the hero ended elsewhere than aimed and started outside a view plane, a step that went
    // further out of that plane is undone horizontally. This is skipped while a script owns the
    // camera.
    if (!scriptOwnsCamera && (position.x != tx || position.y != ty)) {
        const HeroWorldHooks& hw = heroWorld();
        Vec3 normals[4], points[4];
        if (planes && hw.viewPlanes && hw.viewPlanes(p, normals, points))
            for (int j = 0; j < 4; ++j) {
                if (!(planes & (1u << j))) continue;
                const float dot = (position.x - p.x) * normals[j].x + (position.y - p.y) * normals[j].y;
                if (dot < 0) {
                    position.x = p.x;
                    position.y = p.y;
                    break;
                }
            }
    }
    // Step events are reported only in walk mode.
    return moveMode == MoveWalk ? steps : 0;
}
