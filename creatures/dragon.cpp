/*
 * Runs the ice dragon boss and its four trailing DragonBody segments. Once a frame, update() runs
 * the damage, the activation and the animation, and turns the clip event bits that
 * advanceAnimation returns into actions through a state switch. setState starts the clip for each
 * state, so clip-driven states end when their animation channel stops. Segments are placed behind
 * the dragon along its heading every frame. Hits on a segment go to the dragon's
 * takeSegmentDamage, and the segments share the dragon's one-hit-a-frame latch. Solidity of the
 * dragon and its segments is switched on and off by clip events during close attacks, take-off and
 * landing.
 */
#include "creatures/dragon.h"

#include "anim/anim_clip.h"
#include "audio/sound_effects.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "camera/camera.h"
#include "camera/camera_shake.h"
#include "creatures/creature_pattern.h"
#include "creatures/dragon_projectile.h"
#include "creatures/dummy_damager.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/effect_spawner.h"
#include "props/gut_chunk.h"
#include "render/emitter_defs.h"
#include "render/model_shadow.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Assets the class loads from dragon.lmp; the terminating row of nulls ends the table, and
// classEntry and classClip look names up in it.
AssetTable dragonAssets[] = {
    assetLumpRow("dragon.lmp"),
    {"dragona.vif", {nullptr}},       {"dragona.tex", {nullptr}},      {"dragonb.vif", {nullptr}},
    {"dragonb.tex", {nullptr}},       {"lowdragon.vif", {nullptr}},    {"lowdragon.tex", {nullptr}},
    {"atakclose.anm", {nullptr}},     {"awake.anm", {nullptr}},        {"blow_ice.anm", {nullptr}},
    {"blow_ice_l.anm", {nullptr}},    {"blow_ice_r.anm", {nullptr}},   {"blow_ice_md.anm", {nullptr}},
    {"dead.anm", {nullptr}},          {"death.anm", {nullptr}},        {"hit.anm", {nullptr}},
    {"hover.anm", {nullptr}},         {"idle1.anm", {nullptr}},        {"idle1toidle2.anm", {nullptr}},
    {"idle2.anm", {nullptr}},         {"landing.anm", {nullptr}},      {"roar.anm", {nullptr}},
    {"sleeping.anm", {nullptr}},      {"takeoff.anm", {nullptr}},      {"atakjump.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// The four timed markers of a clip (flags 0: unused).
struct DragonClipEvents {
    const char* clip;
    ClipEvent marks[4];
};
// Only the flags values matter to update(): bit 1 starts breath, a gust or a slam, bit 2 deals
// contact damage or shakes, bits 4 and 8 make the front solid or not solid, and 0x10 shakes the
// camera during the death clip.
constexpr DragonClipEvents kClipEvents[] = {
    {"blow_ice.anm", {{0.7f, 1}, {0.1f, 2}, {0.3f, 4}, {3.0f, 8}}},
    {"blow_ice_l.anm", {{1.0f, 1}, {0.1f, 2}, {1.0f, 4}, {3.0f, 8}}},
    {"blow_ice_r.anm", {{1.0f, 1}, {0.1f, 2}, {1.0f, 4}, {3.0f, 8}}},
    {"blow_ice_md.anm", {{1.5f, 1}, {0, 0}, {0, 0}, {0, 0}}},
    {"atakclose.anm", {{0.3f, 2}, {0.6f, 4}, {3.0f, 8}, {0, 0}}},
    {"atakjump.anm", {{0.8f, 1}, {0, 0}, {0, 0}, {0, 0}}},
    {"landing.anm", {{1.3f, 1}, {1.3f, 2}, {0, 0}, {0, 0}}},
    {"takeoff.anm", {{0.5f, 1}, {0.8f, 2}, {1.5f, 2}, {0, 0}}},
    {"death.anm", {{3.0f, 0x10}, {0, 0}, {0, 0}, {0, 0}}},
    {"roar.anm", {{0.5f, 1}, {1.5f, 1}, {0, 0}, {0, 0}}},
};

// One body segment: how far behind the dragon it trails, its collision radius, and whether it
// blocks movement.
struct SegmentRow {
    float distance, radius;
    bool solid;
};
// Segments 1 and 2 sit 55 and 95 behind and are not solid at first, so heroes can reach the head.
// Segments 3 and 4 at 170 and 240 are solid.
constexpr SegmentRow kSegments[4] = {{55, 30, false}, {95, 35, false}, {170, 50, true}, {240, 50, true}};

constexpr int kBaseHitPoints = 1500;
constexpr int kActivationRadius = 1200;
constexpr int kSegmentActivationRadius = 600;
constexpr float kWakeRange = 500.0f;
constexpr float kBreathRange = 2000.0f;
constexpr int16_t kBreathHalfAngle = 18000;
constexpr int16_t kSnapHalfAngle = 4000;
constexpr int kBehindAngle = 10000;
constexpr float kMouthScale = 0.8f;
constexpr float kMouthBack = 155.0f;
constexpr float kMaxPullBack = 200.0f;
constexpr float kFlightSight = 400.0f;
constexpr float kGustReach = 300.0f;
// Wound stages: each one opens when hit points fall to 240, 220, and so on down to 80, at
// attachments 2 through 10.
constexpr int kWoundCount = 9;
constexpr uint32_t kContactHitFlags = 0x41;
constexpr uint32_t kContactKinds = 0x202040;
constexpr uint32_t kGustKinds = 0x202000;
constexpr int32_t kMusicChannel = 2;
// Event flags of the dragon's clips.
constexpr uint8_t kEvent1 = 1, kEvent2 = 2, kEvent4 = 4, kEvent8 = 8, kDeathShake = 0x10;

LumpEntryRef castCueRef;

// Sets the lump reference up on first use, when its lumpName is still null, and resolves it on
// every call, so a missing entry gives null.
const uint8_t* castCue() {
    if (!castCueRef.lumpName) initLumpEntryRef(castCueRef, "dragon.lmp", "spel_cas_dragice.anm");
    return resolveLumpEntryRef(castCueRef);
}

// Overwrites the marker slots inside each loaded clip in place. Marker k's time goes at byte 20+8k
// and its flags at byte 24+8k. Writing stops at the first row whose flags are 0, so
// blow_ice_md.anm gets only marker 0. Clips that are not loaded are skipped.
void writeDragonClipEvents(const Creature& c) {
    for (const DragonClipEvents& row : kClipEvents) {
        uint8_t* clip = const_cast<uint8_t*>(classClip(c, row.clip));
        if (!clip) continue;
        for (int k = 0; k < 4 && row.marks[k].flags; ++k) {
            KOT::storeF32LE(clip + 20 + 8 * k, row.marks[k].time);
            KOT::storeU32LE(clip + 24 + 8 * k, row.marks[k].flags);
        }
    }
}

float distance3(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int16_t angleTo(const Vec3& from, const Vec3& to) { return headingOfOffset(to.x - from.x, to.y - from.y); }

// The sweep from `last` to `now` passed over x (signed 16-bit comparison).
bool swept(int16_t last, int16_t now, int16_t x) { return (last < x && x < now) || (now < x && x < last); }

Player* heroObject(int i) { return playerRecords[i].player; }

// Null counts as not alive.
bool alive(const GameObject* o) { return o && !(o->flags & NotAlive); }

} // namespace

AssetTable* Dragon::classAssets() { return dragonAssets; }

// Starts asleep, with no collision and not drawn (Hidden), in AiIdle. The first take-off is 600 to
// 1199 ticks away.
Dragon::Dragon(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, dragonAssets, 1000, params) {
    scaleCreatureStats(this, 1.0f, 1.4f, 4.0f, 5.0f, 30.0f);
    hitPoints = bossHitPoints(kBaseHitPoints);
    resistanceFlags = 0x2100;
    moveSpeed = 500.0f;
    turnRate = 0.4f;
    radius = 40.0f;
    drawRadius = 255;
    drawHeight = 255;
    active = 0;
    aiState = AiIdle;
    attackLength = 60.0f;
    leash = 3000.0f;
    vapourTimer = clock + 180;
    fallingIceTimer = slamTimer = 0;
    takeOffTimer = clock + 600 + int32_t(gameRandom() % 600);
    // On that one level the model is drawn smaller and lowered.
    if (std::strcmp(currentLevelName, "icecave3") == 0) {
        drawScale = 0.8f;
        drawOffset = -180.0f;
    }
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    // Must follow startFirstClip's class setup so the clips it patches can be found through
    // classClip.
    writeDragonClipEvents(*this);

    // Each segment's constructor already calls follow(), so it starts behind the dragon.
    for (int i = 0; i < 4; ++i) {
        // No free block: the segment is missing and every rule skips it.
        DragonBody* body = createPooledObject<DragonBody>(this, kSegments[i].distance, kSegments[i].radius, i + 1);
        if (!body) continue;
        if (!kSegments[i].solid) body->flags |= NotSolid;
        segments[i].set(body);
    }
    // The dragon's own collision is off; the segments carry the bulk. setFrontSolid turns it on
    // for close attacks.
    flags |= NotSolid | Hidden;
    relinkInGrid(this);
    addToAlwaysDrawList(this);
}

// Segments are owned by the dragon and deleted with it.
Dragon::~Dragon() {
    for (ObjectRef& s : segments)
        if (GameObject* body = s.get()) delete body;
}

// Numbering is 1-based; 0 and anything above 4 give null.
DragonBody* Dragon::segment(int n) const {
    if (n < 1 || n > 4) return nullptr;
    return static_cast<DragonBody*>(segments[n - 1].get());
}

// Also null when the target is neither hero, for example when it is some other object.
GameObject* Dragon::otherPlayer() const {
    if (playerCount != 2) return nullptr;
    Player* a = heroObject(0);
    Player* b = heroObject(1);
    if (!a || !b) return nullptr;
    GameObject* t = target.get();
    if (t == a) return b;
    if (t == b) return a;
    return nullptr;
}

bool Dragon::playerBehind() const {
    // Seen from segment 1; from the dragon itself when that segment is missing.
    const GameObject* from = segment(1);
    if (!from) from = this;
    auto behind = [&](const GameObject* hero) {
        // The angle to the hero relative to the heading is wrapped to int16. A hero straight ahead
        // gives about 0, and one straight behind gives about ±32768, which is well past 10000.
        return hero && std::abs(int(int16_t(angleTo(from->position, hero->position) - heading))) > kBehindAngle;
    };
    return behind(target.get()) || behind(otherPlayer());
}

int Dragon::playersInContact() const {
    auto touching = [&](const GameObject* hero) {
        if (!hero) return false;
        // Counts as touching within 20 units of slack beyond the two radii. Only the dragon and
        // segments 1 and 2 are tested, not the rear segments.
        if (distance3(hero->position, position) < hero->radius + radius + 20.0f) return true;
        for (int n = 1; n <= 2; ++n)
            if (const DragonBody* s = segment(n))
                if (distance3(hero->position, s->position) < hero->radius + s->radius + 20.0f) return true;
        return false;
    };
    return (touching(target.get()) ? 1 : 0) | (touching(otherPlayer()) ? 2 : 0);
}

// Covers only the head end: the dragon and segments 1 and 2.
void Dragon::setFrontSolid(bool solid) {
    GameObject* front[3] = {this, segment(1), segment(2)};
    for (GameObject* o : front) {
        if (!o) continue;
        if (solid) o->flags &= ~uint32_t(NotSolid);
        else o->flags |= NotSolid;
    }
}

void Dragon::setAllSegmentsSolid(bool solid) {
    for (int n = 1; n <= 4; ++n)
        if (DragonBody* s = segment(n)) {
            if (solid) s->flags &= ~uint32_t(NotSolid);
            else s->flags |= NotSolid;
        }
}

// ---- Hits ----

void Dragon::takeDamage(int amount, GameObject* by, uint32_t kinds) { takeSegmentDamage(amount, by, kinds, 0); }

// Falls back to the dragon when the segment number is missing or the segment is gone, so gore
// always has a position.
GameObject* Dragon::struckBody(int n) {
    if (n == 0) return this;
    GameObject* s = segment(n);
    return s ? s : this;
}

void Dragon::takeSegmentDamage(int amount, GameObject* by, uint32_t kinds, int n) {
    Creature::takeDamage(amount, by, kinds);
    // The boss meter mirrors hit points after each hit.
    bossMeterHealth = hitPoints;

    const VifHeader low = modelView(classEntry(*this, "lowdragon.vif"));
    // Each wound bit fires once. For example, a hit that drops hit points to 150 opens stages 0 to
    // 4 (240 down to 160) in one call, and each gets a blood effect at its attachment.
    for (int i = 0; i < kWoundCount; ++i) {
        const uint32_t bit = uint32_t(1) << i;
        if (hitPoints > 240 - 20 * i || (variantBits & bit)) continue;
        Vec3 at = position;
        if (low.data) attachmentPosition(low, position, heading, &anim, i + 2, &at, nullptr, drawScale);
        spawnEffect(EffectBlood, &at);
        variantBits |= bit;
    }
    updatePartMask();

    // Gore only for the bleeding hit kinds, and never once dying has started.
    if (!(kinds & kBleedingHitFlags) || aiState == AiDying) return;
    const GameObject* body = struckBody(n);
    Vec3 at = body->position;
    if (by) {
        const float dx = by->position.x - at.x, dy = by->position.y - at.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // An attacker standing on the body's point gives no direction: the point itself.
        if (length > 0) {
            // Moves the gore point from the struck body's centre to 5 inside its rim, toward the
            // attacker, and 70 up. With radius 50 and an attacker 200 away along x, x grows by
            // 200·45/200 = 45.
            const float k = (body->radius - 5.0f) / length;
            at.x += dx * k;
            at.y += dy * k;
            at.z += 70.0f;
        }
    }
    spawnEffect(EffectBloodLasting, &at);
    // One chunk always, a second one in three hits, a third one in nine. A killing hit may add one
    // more with a count of 1 to 3.
    createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), 0);
    if (gameRandom() % 3 == 0) {
        createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), 0);
        if (gameRandom() % 3 == 0) createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), 0);
    }
    if (hitPoints <= 0 && gameRandom() % 3 == 0)
        createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(1 + gameRandom() % 3), 0);
}

void Dragon::updatePartMask() {
    partMask = modelDrawPartMask(modelView(classEntry(*this, "lowdragon.vif")), variantBits);
}

// The meter name, health and music are set here only. The on value is ignored.
void Dragon::trigger(int) {
    std::snprintf(bossMeterName, sizeof bossMeterName, "%s", "Zuvarev");
    bossMeterHealth = hitPoints;
    playMusic("mx_ba_burneye4_l.vag", 3);
}

// ---- Update ----

void Dragon::update() {
    // Cleared each frame so the first hit this frame on the dragon or any segment goes through the
    // shared latch.
    hitThisFrame = 0;
    if (aiState == AiDying) {
        // Kept: at 0 the pull-back steps up once and back, so the corpse leaves at 0.
        if (cameraExtraDistance > 0) cameraExtraDistance -= 1.0f;
        else cameraExtraDistance += 1.0f;
    } else if (aiState != AiIdle && cameraExtraDistance < kMaxPullBack) {
        // While engaged, the camera pulls back one unit a frame, up to 200.
        cameraExtraDistance += 1.0f;
    }
    // On that level the view focus follows the dragon.
    if (std::strcmp(currentLevelName, "snowpeak") == 0) viewFocusPoint = position;

    const uint8_t* low = classEntry(*this, "lowdragon.vif");
    processDamage(low);
    updateAfflictions(low);
    updateActivation(kActivationRadius);
    // Events are read once here and passed down, so each clip marker is acted on in the frame it
    // passes.
    const uint8_t events = advanceAnimation(1.0f);
    emitFrostVapour();

    GameObject* t = target.get();
    switch (aiState) {
    // Sleeping: it wakes when the target is seen within 500 in any direction. Without a target it
    // takes the picked one and checks again next frame.
    case AiIdle: {
        const bool engaged = checkTarget();
        if (engaged && canSee(target.get(), kWakeRange, kAnyDirection)) {
            setState(kDragonAwake);
        } else if (!engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case kDragonAwake: chooseAttack(); break;
    case kDragonBreath:
        breathState(events);
        attackTail(events);
        break;
    case kDragonCloseAttack: attackTail(events); break;
    case AiHitReaction:
        // A hit can turn straight into a take-off when a hero is behind and the slam timer has run
        // out. Otherwise it returns to awake when the hit clip ends.
        if (slamTimer < clock && playerBehind()) setState(kDragonTakeOff);
        else if (!(anim.flags & kHitChannelRuns)) setState(kDragonAwake);
        break;
    case AiDying:
        if (events & kDeathShake) startCameraShake(15.0f);
        // Removes itself from the schedule only after the death clip is held at its end and the
        // camera has come back in.
        if ((anim.flags & kAnimHeldAtEnd) && cameraExtraDistance <= 0) unlinkAll(&schedule);
        break;
    case kDragonFlying:
    case kDragonLanding:
    case kDragonTakeOff: flightState(aiState, events); break;
    case kDragonRoar:
        // A roar's first event throws a gust, and the roar ends with its clip.
        if ((events & kEvent1) && t) wingGust();
        if (!(anim.flags & kAttackChannelRuns)) setState(kDragonAwake);
        break;
    case kDragonBodySlam: bodySlam(events); break;
    default: break;
    }
}

// The first matching rule wins. A slam is chosen while a hero is behind and the slam timer has run
// out. A take-off is chosen when its timer has run out. A snap is chosen when the target is within
// touching range plus 40 inside the snap half-angle. Breath is chosen when the target is within
// 2000 inside the breath half-angle. A snap is also chosen on body contact. Last comes a slam for
// a hero behind, this time ignoring the timer. With no match the dragon stays awake and tries
// again next frame.
void Dragon::chooseAttack() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (slamTimer < clock && playerBehind()) {
        setState(kDragonBodySlam);
    } else if (takeOffTimer < clock) {
        takeOffTimer = clock + 600 + int32_t(gameRandom() % 600);
        setState(kDragonTakeOff);
    } else if (canSee(t, t->radius + radius + 40.0f, kSnapHalfAngle)) {
        setState(kDragonCloseAttack);
    } else if (canSee(t, kBreathRange, kBreathHalfAngle)) {
        setState(kDragonBreath);
    } else if (playersInContact()) {
        setState(kDragonCloseAttack);
    } else if (playerBehind()) {
        setState(kDragonBodySlam);
    }
}

// The direction comes from the attachment's axis, which stays (0,1,0) when the low model is not
// loaded.
Vec3 Dragon::mouthPoint(int16_t* direction) {
    Vec3 mouth = position, axis{0, 1, 0};
    const VifHeader low = modelView(classEntry(*this, "lowdragon.vif"));
    if (low.data) attachmentPosition(low, position, heading, &anim, 1, &mouth, &axis, kMouthScale);
    mouth.x -= kMouthBack * cosAngle16(heading);
    mouth.y -= kMouthBack * sinAngle16(heading);
    if (direction) *direction = int16_t(-atan2Angle16(axis.x, axis.y) - 16385);
    return mouth;
}

// Event 1 opens a 120-tick breath, even while one is running. Each breathing frame emits frost and
// may throw a boulder. lastBreathAngle is stored last, so the next frame's sweep runs from this
// frame's direction.
void Dragon::breathState(uint8_t events) {
    if (events & kEvent1) {
        breathing = 1;
        breathEnd = clock + 120;
    } else if (!breathing) {
        return;
    } else if (breathEnd < clock) {
        breathing = 0;
        return;
    }
    int16_t o = 0;
    Vec3 mouth = mouthPoint(&o);
    if (breathSide != kBreathCentre) {
        // A side breath moves the origin 12 units off the heading toward that side.
        const int16_t side = int16_t(heading + (breathSide == kBreathRight ? -24000 : 24000));
        mouth.x += 12.0f * cosAngle16(side);
        mouth.y += 12.0f * sinAngle16(side);
    }
    breatheIce(mouth, o);
    throwBoulders(mouth, o);
    lastBreathAngle = o;
}

// 32 frost particles a frame leave about 100 along the breath direction with a random spread of
// 20. Every 8th tick a frost damager follows them.
void Dragon::breatheIce(const Vec3& mouth, int16_t o) {
    const float ox = 100.0f * cosAngle16(o), oy = 100.0f * sinAngle16(o);
    Vec3 velocity{0, 0, 0};
    for (int i = 0; i < 32; ++i) {
        Vec3 q, r;
        randomInUnitSphere(q);
        randomInUnitSphere(r);
        // The damager below takes the last velocity, whether or not the particle store took it.
        velocity = Vec3{20.0f * r.x + ox, 20.0f * r.y + oy, 20.0f * r.z};
        emitParticle(&dragonFrostEmitter, Vec3{mouth.x + 6.0f * q.x, mouth.y + 6.0f * q.y, mouth.z + 6.0f * q.z},
                     velocity, 0.0f);
    }
    if (gameTick % 8 == 0) {
        const Vec3 at{mouth.x + 20.0f * cosAngle16(heading), mouth.y + 20.0f * sinAngle16(heading), mouth.z};
        createPooledObject<DummyDamager>(&at, &velocity, 60, 5.0f, int32_t(DamagerDragonFrost), this, 1);
    }
}

// A boulder is thrown when the throw timer has run out, or when the breath sweep since last frame
// passed over the target's or the other hero's direction from the mouth. A crossed target is aimed
// at exactly.
void Dragon::throwBoulders(const Vec3& mouth, int16_t o) {
    GameObject* t = target.get();
    GameObject* other = otherPlayer();
    const int16_t v = t ? angleTo(mouth, t->position) : heading;
    const int16_t w = other ? angleTo(mouth, other->position) : heading;
    const int16_t last = lastBreathAngle;
    const bool crossedTarget = swept(last, o, v);
    const bool crossedOther = other && swept(last, o, w);
    if (!(boulderTimer < clock || crossedTarget || crossedOther)) return;
    int16_t aim;
    if (crossedTarget) aim = v;
    // Kept: the downward sweep does not ask for a second hero (without one, w is the heading).
    else if ((other && last < w && w < o) || (o < w && w < last)) aim = w;
    else aim = int16_t(o - 3000 + int32_t(gameRandom() % 6000));
    const float c = cosAngle16(aim), s = sinAngle16(aim);
    const Vec3 from{mouth.x + 20.0f * c, mouth.y + 20.0f * s, mouth.z};
    const Vec3 velocity{300.0f * c, 300.0f * s, 0};
    // A full pool throws nothing; the breath goes on.
    createPooledObject<DragonProjectile>(dragonBoulderModel(), dragonBoulderTexture(), &from, &velocity,
                                         int16_t(heading - 0x4000), this);
    if (const uint8_t* cue = castCue()) playEffectOnObject(cue, this, 1.0f);
    // The next timed throw comes 20 to 39 ticks later.
    boulderTimer = clock + 20 + int32_t(gameRandom() % 20);
}

// The close attack and the breath share this tail. Event 2 damages each touching hero and throws
// creatures sideways. The state ends early for a slam, or when the attack clip stops, and both
// exits make the front not solid again.
void Dragon::attackTail(uint8_t events) {
    if (events & kEvent4) setFrontSolid(true);
    if (events & kEvent8) setFrontSolid(false);
    if ((events & kEvent2) && target.get()) {
        const int contact = playersInContact();
        GameObject* heroes[2] = {target.get(), otherPlayer()};
        const GameObject* from = segment(1);
        if (!from) from = this;
        for (int i = 0; i < 2; ++i) {
            if (!(contact & (1 << i)) || !heroes[i]) continue;
            GameObject* hero = heroes[i];
            resolveHit(hero, this, 10, 10, 10000, 0, 0, kContactHitFlags);
            if (!(hero->flags & IsCreature)) continue;
            auto* c = static_cast<Creature*>(hero);
            // Thrown off to the side of the heading line it stands on.
            const float hx = cosAngle16(heading), hy = sinAngle16(heading);
            // This is the sign of the 2D cross product of the heading and the offset from segment
            // 1. A positive value throws the hero a quarter turn one way, any other value a
            // quarter turn the other way.
            const float cross = hx * (hero->position.y - from->position.y) - hy * (hero->position.x - from->position.x);
            c->knockbackHeading = int16_t(heading + (cross > 0 ? 0x4000 : -0x4000));
            c->damageKinds |= kContactKinds;
        }
    }
    if (slamTimer < clock && playerBehind()) {
        setFrontSolid(false);
        setState(kDragonBodySlam);
    } else if (!(anim.flags & kAttackChannelRuns)) {
        setFrontSolid(false);
        setState(kDragonAwake);
    }
}

// On event 1, each living hero within reach of any segment is hit once, checking segments 1 to 4
// in order with reaches 55, 60, 80 and 80. The slam always leads into a take-off when the hit clip
// ends.
void Dragon::bodySlam(uint8_t events) {
    if (events & kEvent1) {
        startCameraShake(5.0f);
        GameObject* heroes[2] = {target.get(), otherPlayer()};
        constexpr float reach[4] = {55, 60, 80, 80};
        for (GameObject* hero : heroes) {
            if (!alive(hero)) continue;
            for (int n = 1; n <= 4; ++n) {
                const DragonBody* s = segment(n);
                if (s && distance3(hero->position, s->position) < reach[n - 1]) {
                    resolveHit(hero, this, minDamage, maxDamage, attack, 0, 0, kContactHitFlags);
                    break;
                }
            }
        }
    }
    if (!(anim.flags & kHitChannelRuns)) setState(kDragonTakeOff);
}

// Tests both player records directly, not the target. The reach is horizontal only, so height does
// not matter. The knockback heading points away from segment 3.
void Dragon::wingGust() {
    // From segment 3; from the dragon itself when that segment is missing.
    const GameObject* from = segment(3);
    if (!from) from = this;
    for (int i = 0; i < 2; ++i) {
        Player* hero = heroObject(i);
        if (!hero) continue;
        GameObject* o = hero;
        const float dx = o->position.x - from->position.x, dy = o->position.y - from->position.y;
        if (!(std::sqrt(dx * dx + dy * dy) < kGustReach)) continue;
        o->takeDamage(10, this, HitUnblockable);
        hero->damageKinds |= kGustKinds;
        hero->knockbackHeading = headingOfOffset(dx, dy);
    }
}

// Falling ice drops in all three flight states.
void Dragon::flightState(int state, uint8_t events) {
    dropFallingIce();
    GameObject* t = target.get();
    switch (state) {
    case kDragonTakeOff:
        if (events & kEvent1) setAllSegmentsSolid(false);
        if ((events & kEvent2) && t) wingGust();
        if (!(anim.flags & kAttackChannelRuns)) setState(kDragonFlying);
        break;
    case kDragonFlying: {
        if (!t) {
            setState(kDragonLanding);
            break;
        }
        GameObject* other = otherPlayer();
        const bool seen = canSee(t, kFlightSight, kAnyDirection);
        // With two heroes, it lands when it sees neither within 400. With one hero, losing the
        // target is enough to land.
        if (other && !seen && !canSee(other, kFlightSight, kAnyDirection)) {
            setState(kDragonLanding);
        } else if (seen) {
            // Two failed steps toward the goal, or 600 ticks, bring a new goal.
            if (!headForGoal()) ++stepFailures;
            if (stepFailures > 1 || stateTimer < clock) {
                pickFlightGoal();
                stepFailures = 0;
                stateTimer = clock + 600;
            }
        } else {
            setState(kDragonLanding);
        }
        break;
    }
    case kDragonLanding:
        // Event 1 stops it turning toward the target; before that, it turns each frame.
        if (events & kEvent1) turnWhileLanding = 0;
        if (events & kEvent2) startCameraShake(5.0f);
        if (turnWhileLanding && t) turnToward(0, &t->position);
        if (!(anim.flags & kAttackChannelRuns)) {
            setAllSegmentsSolid(true);
            setState(kDragonAwake);
            // Lands solid again, and the next timed slam cannot come for 180 to 359 ticks.
            slamTimer = clock + 180 + int32_t(gameRandom() % 180);
        }
        break;
    default: break;
    }
}

// Every 4 ticks it picks a random point in a sphere of 600 centred 600 above the dragon. Ice drops
// there only if the floor found below that point is within 30 of the dragon's height.
void Dragon::dropFallingIce() {
    if (!(fallingIceTimer < clock)) return;
    Vec3 p;
    randomInUnitSphere(p);
    const Vec3 at{position.x + 600.0f * p.y, position.y + 600.0f * p.x, position.z + 600.0f + 600.0f * p.z};
    if (std::fabs(findHighestFloor(&at, 20.0f) - position.z) <= 30.0f) {
        const int16_t facing = int16_t(gameRandom());
        createPooledObject<DragonFallingIce>(dragonBoulderModel(), dragonBoulderTexture(), &at, facing, this);
    }
    fallingIceTimer = clock + 4;
}

// Up to 10 tries. Each picks a random point 100 + 1000·gameRandom()/65536 from the target at the
// dragon's height, and accepts it when the floor 150 back along the heading is within 12 of that
// height. When every try fails, or there is no target, the goal is its own position.
void Dragon::pickFlightGoal() {
    if (GameObject* t = target.get()) {
        for (int i = 0; i < 10; ++i) {
            const int16_t a = int16_t(gameRandom());
            const float d = 100.0f + 1000.0f * (float(gameRandom()) / 65536.0f);
            const Vec3 c{t->position.x + d * cosAngle16(a), t->position.y + d * sinAngle16(a), position.z};
            const Vec3 test{c.x - 150.0f * cosAngle16(heading), c.y - 150.0f * sinAngle16(heading), c.z};
            if (std::fabs(findHighestFloor(&test, radius + 375.0f) - position.z) <= 12.0f) {
                goalPoint = c;
                return;
            }
        }
    }
    goalPoint = position;
}

// Vapour comes only in the last 60 ticks before vapourTimer. Once the timer passes, it is set 180
// ahead.
void Dragon::emitFrostVapour() {
    if (vapourTimer >= clock + 60) return;
    // The burst size falls over a 400-tick cycle: 8 at its start, capped to 3, then 2 from tick
    // 150, 1 from tick 175, and none from tick 200 on.
    int n = 8 - (clock % 400) / 25;
    if (n > 3) n = 3;
    if (n > 0) {
        int16_t o = 0;
        const Vec3 mouth = mouthPoint(&o);
        const float ox = 5.0f * cosAngle16(o), oy = 5.0f * sinAngle16(o);
        for (int i = 0; i < n; ++i) {
            Vec3 q, r;
            randomInUnitSphere(q);
            randomInUnitSphere(r);
            emitParticle(&dragonSmokeEmitter, Vec3{mouth.x + 30.0f * q.x, mouth.y + 30.0f * q.y, mouth.z + 30.0f * q.z},
                         Vec3{0.5f * r.x + ox, 0.5f * r.y + oy, 0.5f * r.z}, 0.0f);
        }
    }
    if (vapourTimer < clock) vapourTimer = clock + 180;
}

// ---- States ----

void Dragon::setState(int state) {
    // Wander requests are dropped when mode is not 0.
    if (state == AiWander && mode != 0) return;
    // While flying, going idle means landing first.
    if (state == AiIdle && aiState == kDragonFlying) state = kDragonLanding;
    switch (state) {
    case AiIdle: loopClip(*this, "idle1.anm", 0.1f); break;
    case kDragonAwake:
        if (aiState == AiIdle) {
            loopClip(*this, "idle2.anm", 0.1f);
            oneShotClip(*this, "idle1toidle2.anm", 0.01f, 0.01f, kHitClip);
        }
        break;
    // Resuming the chase means going back to awake; no clip changes.
    case AiResumeChase: state = kDragonAwake; break;
    case kDragonBreath: {
        stateTimer = 0;
        breathing = 0;
        GameObject* t = target.get();
        // This is the target's angle off the heading. Below -7000 gives the right breath, -7000 to
        // 5000 the centre, and above that the left. For example, 6000 gives blow_ice_l.anm.
        const int a = t ? int(int16_t(angleTo(position, t->position) - heading)) : 0;
        const char* clip;
        if (a < -7000) breathSide = kBreathRight, clip = "blow_ice_r.anm";
        else if (a < 5001) breathSide = kBreathCentre, clip = "blow_ice.anm";
        else breathSide = kBreathLeft, clip = "blow_ice_l.anm";
        oneShotClip(*this, clip, 0.1f, 0.1f, kAttackClip);
        break;
    }
    case AiHitReaction:
        // Hits do not interrupt breath or states 12 to 17. Returning here leaves aiState
        // unchanged.
        if (aiState == kDragonBreath || (aiState >= kDragonFlying && aiState <= kDragonBodySlam)) return;
        oneShotClip(*this, "hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        // The segments stop counting as alive, so slams and other alive checks skip them.
        for (int n = 1; n <= 4; ++n)
            if (DragonBody* s = segment(n)) s->flags |= NotAlive;
        queueStreamEnd(kMusicChannel);
        setGameVar("zuvarevDead", 1);
        // Kept at its end once held, so the base channel's end is seen.
        if (const uint8_t* clip = classClip(*this, "death.anm")) pushAnimationBlendIn(anim, clip, 1.0f, kDeathClip | kAnimKeep);
        break;
    case kDragonFlying:
        // Coming from take-off, the hover loop that take-off started keeps playing.
        if (aiState != kDragonTakeOff) loopClip(*this, "hover.anm", 0.1f);
        resetPathFields(*this);
        pickFlightGoal();
        stateTimer = clock + 600;
        break;
    case kDragonLanding:
        loopClip(*this, "idle2.anm", 1.0f);
        oneShotClip(*this, "landing.anm", 0.3f, 0.3f, kAttackClip);
        turnWhileLanding = 1;
        break;
    case kDragonTakeOff:
        loopClip(*this, "hover.anm", 1.0f);
        oneShotClip(*this, "takeoff.anm", 0.3f, 0.3f, kAttackClip);
        break;
    case kDragonCloseAttack:
        stateTimer = 0;
        oneShotClip(*this, "atakclose.anm", 0.1f, 0.2f, kAttackClip);
        break;
    case kDragonRoar: oneShotClip(*this, "roar.anm", 0.1f, 0.1f, kAttackClip); break;
    case kDragonBodySlam: oneShotClip(*this, "atakjump.anm", 0.1f, 0.2f, kHitClip); break;
    default: break;  // other numbers are only stored
    }
    // Every accepted request is stored, including numbers the switch does not handle.
    aiState = int16_t(state);
}

// ---- Draw ----

void Dragon::draw() {
    shadowDarkness = 0.0f;
    // A mode other than 0 draws the two-part model. Mode 0 draws the low model, whose part mask
    // shows the opened wounds.
    if (mode != 0) {
        drawTinted(classEntry(*this, "dragona.vif"), classEntry(*this, "dragona.tex"), nullptr);
        drawTinted(classEntry(*this, "dragonb.vif"), classEntry(*this, "dragonb.tex"), nullptr);
    } else {
        drawTinted(classEntry(*this, "lowdragon.vif"), classEntry(*this, "lowdragon.tex"), nullptr);
    }
    resetShadowSettings();
}

// ---- Segments ----

DragonBody::DragonBody(Dragon* dragon, float behind, float r, int32_t n)
    : Creature(&dragon->position, dragon->heading, nullptr, 1000, nullptr) {
    scaleCreatureStats(this, 1.0f, 1.4f, 4.0f, 5.0f, 30.0f);
    // The segment copies the dragon's resistances, so hits on it are resisted the same way.
    resistanceFlags = dragon->resistanceFlags;
    radius = r;
    distance = behind;
    segmentNumber = n;
    // The dragon makes its segments again whenever it is made: they are never saved.
    flags |= NotSaved;
    owner.set(dragon);
    // Placed at once so the segment is in the grid from the start.
    follow();
    joinSlowBucket(*this);
}

Dragon* DragonBody::dragon() const { return static_cast<Dragon*>(owner.get()); }

// Shares the dragon's latch, so one hit a frame counts for the whole beast. A segment without its
// dragon has no latch.
uint8_t* DragonBody::hitLatch() {
    Dragon* d = dragon();
    return d ? d->hitLatch() : nullptr;
}

// A segment whose dragon is gone ignores hits.
void DragonBody::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    if (Dragon* d = dragon()) d->takeSegmentDamage(amount, by, kinds, segmentNumber);
}

// The segment's height always equals the dragon's; only x and y trail behind.
void DragonBody::follow() {
    if (Dragon* d = dragon()) {
        position.x = d->position.x - distance * cosAngle16(d->heading);
        position.y = d->position.y - distance * sinAngle16(d->heading);
        position.z = d->position.z;
    }
    relinkInGrid(this);
}

// Segments wake within 600, half the dragon's 1200, then follow the dragon's position from this
// frame.
void DragonBody::update() {
    updateActivation(kSegmentActivationRadius);
    follow();
}
