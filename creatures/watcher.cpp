// The watcher turret and its shot.
#include "creatures/watcher.h"

#include "anim/anim_clip.h"
#include "audio/sound_effects.h"
#include "creatures/spell_bolts.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/world_part.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"
#include "objects/object_sweeps.h"
#include "world/world_block.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The row order is load-bearing: WatcherAsset addresses rows by position, counting the lump row as
// 0, and the null row ends the table.
AssetTableRow watcherAssets[] = {assetLumpRow("watcher.lmp"),
                                 {"watcher.vif", {nullptr}},
                                 {"watcher_eyebulb.vif", {nullptr}},
                                 {"watcher_cornea.vif", {nullptr}},
                                 {"watcher.tex", {nullptr}},
                                 {"watcher_eyebulb.tex", {nullptr}},
                                 {"watcher_cornea.tex", {nullptr}},
                                 {"watcher_base.anm", {nullptr}},
                                 {"watcher_blink.anm", {nullptr}},
                                 {"watcher_on.anm", {nullptr}},
                                 {"watcher_off.anm", {nullptr}},
                                 {"watcher_shoot.anm", {nullptr}},
                                 {nullptr, {nullptr}}};

// Indices into watcherAssets. Inserting or reordering a table row shifts every value here.
enum WatcherAsset {
    BodyModel = 1, EyebulbModel = 2, CorneaModel = 3, BodyTexture = 4, EyebulbTexture = 5, CorneaTexture = 6,
    BaseClip = 7, OnClip = 9, OffClip = 10
};

constexpr float kEyeDrop = 24.0f;            // the model's origin below the placed position
constexpr float kModelScale = 1.3f;
constexpr float kBlendIn = 0.1f;             // seconds
constexpr uint16_t kHeldClip = kAnimCover | kAnimHold;
constexpr uint16_t kLoopedClip = kAnimLoop | kAnimCover;
// Starting from 0 after waking, 39 additions reach 13260, the first value not below kScanTopSpeed.
// The scan speed can therefore overshoot the top speed by less than one step.
constexpr float kScanAcceleration = 340.0f;  // per update while below the top speed
constexpr float kScanTopSpeed = 13000.0f;
constexpr float kTurnDamping = 0.9f;
constexpr float kTrackGain = 10.0f;          // turn speed per unit of angle off the hero
// Both this and kShotCone are compared with the signed angle from the heading that sees returns,
// in Angle16 units.
constexpr int kFieldOfView = 5000;           // |angle| below this is in view
constexpr int kShotCone = 2000;              // |angle| below this is shot at
constexpr int32_t kShotCooldown = 15;
// Counted in updates: trackCounter is 1 on the update of a sighting, so the watcher returns to
// scanning 120 updates after the last sighting.
constexpr int32_t kTrackPatience = 120;      // updates without a sighting before scanning again
// The sweep runs 10% past the hero so it can reach the hero instead of ending just short. A hero
// 200 units away gives a 220-unit sweep.
constexpr float kSightReach = 1.1f;          // multiples of the offset to the hero
constexpr float kBallSpeed = 700.0f;
constexpr float kBallRise = 24.0f;
constexpr int32_t kBallLife = 600;
constexpr int kBallDamage = 1000000;
constexpr uint32_t kBallHitKinds = 0x50;
// sees is tried for player 0 and then player 1, so player 0's hero wins when both are visible.
constexpr int kPlayers = 2;

// An entry of the class's asset table (null when its lump lacks it).
const uint8_t* assetAt(const GameObject& o, int row) {
    // Returns null when no table is bound, as well as when the row's entry is empty.
    return o.assets ? static_cast<const uint8_t*>(o.assets[row].data) : nullptr;
}

void pushBlended(AnimChannelStack& stack, const uint8_t* clip, uint16_t flags) {
    // A missing clip is skipped rather than pushed, so the stack never holds a null clip.
    if (clip) pushAnimationBlendIn(stack, clip, kBlendIn, flags);
}

} // namespace

Watcher::Watcher(const Vec3* at, int16_t facing, ObjectParams list) : GameObject(at, watcherAssets, list) {
    bindResources(watcherAssets);
    heading = facing;
    // The eye point is taken after the base constructor has set position. draw uses it as the
    // model origin, and sees uses it as the base of the angle.
    eyePoint = Vec3{position.x, position.y, position.z - kEyeDrop};
    // The eye shows closed: its closing clip held at its end.
    if (const uint8_t* closing = assetAt(*this, OffClip)) {
        pushAnimationInstant(animation, closing, kHeldClip);
        // Setting the clip's time to its length shows the fully closed pose at once, without
        // playing the close.
        animation.channels[animation.count - 1].time = float(anmClipLength(closing));
    }
    // startOn is handled after the closed pose is in place, so the opening clip blends in over it.
    if (getIntParam("startOn")) trigger(1);
}

void Watcher::trigger(int on) {
    // Scheduling comes before the early returns, so even a repeated call puts the watcher on the
    // every-frame list. An asleep watcher takes itself off again in update once its clip has
    // ended.
    scheduleEveryFrame(this);
    if (on) {
        if (state != WatcherAsleep) return;
        state = WatcherWaking;
        // The scan ramp restarts from rest on each wake.
        turnSpeed = 0.0f;
        pushBlended(animation, assetAt(*this, OnClip), kHeldClip);
    } else {
        if (state == WatcherAsleep) return;
        state = WatcherAsleep;
        pushBlended(animation, assetAt(*this, OffClip), kHeldClip);
    }
}

bool Watcher::sees(int player, int16_t* angle, Vec3* muzzle) {
    GameObject* hero = heroObjectOf(player);
    // A dead or missing hero returns before angle or muzzle is written. Callers only read them
    // after a true result.
    if (!hero || (hero->flags & NotAlive)) return false;
    const float hx = hero->position.x, hy = hero->position.y;
    // The int16 cast wraps the difference into the signed range. For example, a hero at angle
    // 32000 with heading -32000 gives 64000, which becomes -1536, well inside the field of view.
    const int16_t a = int16_t(atan2Angle16(hy - eyePoint.y, hx - eyePoint.x) - heading);
    *angle = a;
    // An out-of-view hero returns before the muzzle is computed.
    if (std::abs(int(a)) >= kFieldOfView) return false;
    // Without attachment 0 the model's origin (the eye point) is the muzzle.
    attachmentPosition(modelView(assetAt(*this, BodyModel)), eyePoint, heading,
                       animation.count > 0 ? &animation : nullptr, 0, muzzle, nullptr, 1.0f);
    // The sweep is horizontal only; its z step is 0.
    Vec3 along{(hx - muzzle->x) * kSightReach, (hy - muzzle->y) * kSightReach, 0.0f};
    GameObject* first = nullptr;
    sweepWorldAndObjects(currentWorld, muzzle, &along, 1.0f, this, &first, 3);
    // The test only passes when the first object met is the hero. A wall, another object or
    // nothing met all fail.
    return first == hero;
}

void Watcher::shoot(const Vec3& muzzle, const GameObject& hero) {
    // The cooldown is set before the pool allocation, so a failed allocation still waits the full
    // cooldown.
    shotCooldown = kShotCooldown;
    const float dx = hero.position.x - muzzle.x, dy = hero.position.y - muzzle.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A hero standing on the muzzle is shot along the heading (no direction to normalise).
    const Vec3 velocity = length > 0.0f
                              ? Vec3{kBallSpeed * dx / length, kBallSpeed * dy / length, 0.0f}
                              : Vec3{kBallSpeed * cosAngle16(heading), kBallSpeed * sinAngle16(heading), 0.0f};
    const Vec3 start{muzzle.x, muzzle.y, muzzle.z + kBallRise};
    WatcherBall* ball = createPooledObject<WatcherBall>(&start, &velocity, this);
    if (!ball) return; // no free block: no shot
    char cue[40];
    // gameRandom() & 3 gives 0 to 3, so one of four cues numbered 1 to 4 is chosen. The cue plays
    // on the ball, not the watcher.
    std::snprintf(cue, sizeof cue, "watch_watcher_shoot%d.anm", int(1 + (gameRandom() & 3)));
    playEffectOnObject(requireLumpEntry("watcher.lmp", cue), ball, 1.0f);
}

void Watcher::update() {
    // Animation advances first, so clipEnded reflects this update's clip time.
    advanceAnimations(animation, 1.0f, position);
    // The cooldown is decremented in every state, so it keeps going negative while the watcher is
    // not shooting.
    --shotCooldown;
    // A stack left empty by missing clips counts as ended.
    const bool clipEnded = (animation.flags & kAnimTopHeldAtEnd) || animation.count == 0;
    switch (state) {
    case WatcherAsleep:
        // The watcher stays scheduled while the closing clip plays, so the damping below and the
        // heading step at the end keep running. For example, 13000 falls to about 4533 after 10
        // updates.
        if (clipEnded) leaveUpdateList(this);
        turnSpeed *= kTurnDamping;
        break;
    case WatcherWaking:
        if (clipEnded) {
            // The looping base clip is pushed only once the opening clip is held at its end.
            pushBlended(animation, assetAt(*this, BaseClip), kLoopedClip);
            state = WatcherScanning;
        }
        break;
    case WatcherScanning: {
        if (turnSpeed < kScanTopSpeed) turnSpeed += kScanAcceleration;
        int16_t a;
        Vec3 muzzle;
        // The angle and muzzle are not used here; a single sighting by either player is enough to
        // switch to tracking.
        for (int p = 0; p < kPlayers; ++p) {
            if (!sees(p, &a, &muzzle)) continue;
            state = WatcherTracking;
            trackCounter = 0;
            break;
        }
        break;
    }
    case WatcherTracking: {
        // Damping applies every update, and a sighting overwrites it. Without a sighting, the turn
        // slows toward a stop.
        turnSpeed *= kTurnDamping;
        int16_t a;
        Vec3 muzzle;
        for (int p = 0; p < kPlayers; ++p) {
            if (!sees(p, &a, &muzzle)) continue;
            trackCounter = 0;
            // A hero 1000 units off gives 10000 units per second, which adds about 166 to the
            // heading each update.
            turnSpeed = kTrackGain * float(a); // turns towards the hero
            // heroObjectOf(p) is non-null here, because sees just returned true for the same p.
            if (std::abs(int(a)) < kShotCone && shotCooldown <= 0) shoot(muzzle, *heroObjectOf(p));
            break; // the first hero seen is the one followed
        }
        if (++trackCounter > kTrackPatience) state = WatcherScanning;
        break;
    }
    default:
        break;
    }
    // noSpin is read every update. Only the heading is frozen; the state machine and turnSpeed
    // still run.
    if (getIntParam("noSpin")) return;
    // The turn speed is per second, divided by 60 per update. The int16 cast wraps: heading 32700
    // plus 216.67 gives 32916, which becomes -32620.
    heading = int16_t(int32_t(float(heading) + turnSpeed / 60.0f));
}

void Watcher::draw() {
    // Resources are bound again before each use of the asset table.
    bindResources(watcherAssets);
    const float s = sinAngle16(heading), c = cosAngle16(heading), k = kModelScale;
    // The model faces its -y axis along the heading.
    const Matrix43 m{{{-k * s, k * c, 0}, {-k * c, -k * s, 0}, {0, 0, k}, {eyePoint.x, eyePoint.y, eyePoint.z}}};
    AnimChannelStack* pose = animation.count > 0 ? &animation : nullptr;
    // The shadow comes from the body model alone, drawn with the same matrix and pose as the
    // parts.
    drawModelShadow(assetAt(*this, BodyModel), &m, pose);
    const int parts[][2] = {{BodyModel, BodyTexture}, {CorneaModel, CorneaTexture}, {EyebulbModel, EyebulbTexture}};
    for (const auto& p : parts)
        drawModel(assetAt(*this, p[0]), assetAt(*this, p[1]), &position, &m, pose, ~uint64_t(0));
}

int Watcher::saveState(void* record) {
    // Only the state is stored, as 4 little-endian bytes. The heading, the speeds and the counters
    // are not saved.
    KOT::storeU32LE(static_cast<uint8_t*>(record), uint32_t(state));
    return kWatcherStateSize;
}

int Watcher::restoreState(const void* record, size_t size) {
    // A short record consumes nothing and restores nothing.
    if (size < size_t(kWatcherStateSize)) return 0;
    // Any non-zero state, including scanning or tracking, calls trigger(1). From the constructed
    // asleep state, that starts waking. A zero state calls trigger(0), which still schedules
    // before returning.
    trigger(KOT::loadU32LE(static_cast<const uint8_t*>(record)) != 0);
    return kWatcherStateSize;
}

WatcherBall::WatcherBall(const Vec3* at, const Vec3* v, GameObject* watcher) : Projectile(at, watcher) {
    velocity = *v;
    scheduleEveryFrame(this);
}

void WatcherBall::update() {
    ++age;
    // projectileStep is given a copy, so it may change the step without altering the stored
    // velocity.
    Vec3 step = velocity;
    // Nothing follows the delete, which the object needs once it no longer exists.
    if (projectileStep(this, &step) || age > kBallLife) delete this;
}

void WatcherBall::touch(GameObject* other) {
    // Non-creatures are ignored. touch does not delete the ball.
    if (other->flags & IsCreature) other->takeDamage(kBallDamage, this, kBallHitKinds);
}

void WatcherBall::draw() {
    GlowSprite glow{};
    glow.x = position.x, glow.y = position.y, glow.z = position.z;
    // Pulses every 16 updates between 5000 and 7000, enlarged by 1.2.
    glow.size = (1000.0f * cosAngle16(Angle16(uint16_t(uint32_t(age - 4) * 4096u))) + 6000.0f) * 1.2f;
    glow.depthBias = 0.0f;
    glow.red = 128, glow.green = 58, glow.blue = 28, glow.alpha = 128;
    glow.texture = boltHaloTexture();
    // The spin advances 2048 per tick, a full 65536 cycle every 32 ticks. Unsigned arithmetic
    // keeps the wrap defined.
    glow.angle = int16_t(uint16_t(uint32_t(gameTick) * 2048u));
    glow.flags = 3;
    queueGlowSprite(glow); // refused when the queue is full
}
