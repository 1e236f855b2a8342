/*
 * Runs the Zombie creature. Its constructor draws a random body: gait, thrower flag and lost parts
 * in variantBits, which then choose its model, its strikes, its sight and which states it may
 * enter. Each update first runs damage, afflictions, activation, animation and knockback, then
 * branches on aiState. The clip events written at construction drive its step speeds, strikes,
 * throws and death splats. setState turns the buried and rising states into a fixed sequence, and
 * sends crawlers away from idle, melee and hit reactions. A dead intact zombie with a target rises
 * as a crawling torso. Swamp throwers lob ZombieProjectile muck, which splatters on impact.
 */
#include "creatures/zombie.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/shaman_spells.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "props/cosmetic_prop.h"
#include "props/effect_spawner.h"
#include "props/gut_chunk.h"
#include "props/loot.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rows 13..16 are the four walk clips, read by index through kWalkRowFirst. Adding a row before
// them would shift the walks.
AssetTable zombieAssets[] = {
    assetLumpRow("zombie.lmp"),
    {"zombie.vif", {nullptr}},        {"zomb_arml.vif", {nullptr}},     {"zomb_armr.vif", {nullptr}},
    {"zomb_arms.vif", {nullptr}},     {"zomb_legs.vif", {nullptr}},     {"zomb_top.vif", {nullptr}},
    {"zombie.tex", {nullptr}},        {"blueskin.tex", {nullptr}},      {"swampzombie.tex", {nullptr}},
    {"z_idle1.anm", {nullptr}},       {"z_idle1a.anm", {nullptr}},      {"z_idle2.anm", {nullptr}},
    {"z_walk1.anm", {nullptr}},       {"z_walk2.anm", {nullptr}},       {"z_walk3.anm", {nullptr}},
    {"z_walk4.anm", {nullptr}},       {"z_run.anm", {nullptr}},         {"torsocrawl.anm", {nullptr}},
    {"z_attack1.anm", {nullptr}},     {"z_hitreact.anm", {nullptr}},    {"z_death1.anm", {nullptr}},
    {"z_death2.anm", {nullptr}},      {"z_death3.anm", {nullptr}},      {"z_death4.anm", {nullptr}},
    {"z_crawldeath.anm", {nullptr}},  {"swzomb_throw1.anm", {nullptr}}, {"swzomb_throw2.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr int kWalkRowFirst = 13;
// `a` and `b` are the move speeds set at the step events: stepA fires with flag 2 and stepB with
// flag 4, at the given clip times.
struct Gait {
    float a, b;
    ClipEvent stepA, stepB;
};
// The constructor's walk draw picks the walk row and the gait by the same index. For example, a
// draw of 1 gives z_walk2 at speed 50 from 0.1 s and 70 from 0.5 s.
constexpr Gait kGaits[4] = {
    {65, 45, {0.1f, 2}, {0.7f, 4}},
    {50, 70, {0.1f, 2}, {0.5f, 4}},
    {45, 60, {0.01f, 2}, {0.35f, 4}},
    {50, 50, {0.01f, 2}, {0.89f, 4}},
};
// A crawler stops at each pull event (speed 0) and lunges at 70.
constexpr float kCrawlA = 0, kCrawlB = 70;

constexpr uint8_t kStepA = 2, kStepB = 4, kThrowRelease = 8;
constexpr float kThrowSpeed = 275.0f;
constexpr int32_t kCrawlerHitPoints = 10;
constexpr uint32_t kPiecePartArmA = 8, kPiecePartArmB = 16, kPiecePartHead = 4;
constexpr int32_t kPieceCreation = 39;
constexpr int32_t kYellowGore = 2;

// Writes the event of slot `index` (0..3) into one of its clips (nothing when it is missing).
void writeClipEvent(const Creature& c, const char* name, int index, float seconds, uint8_t flags) {
    uint8_t* clip = const_cast<uint8_t*>(classClip(c, name));
    if (!clip) return;
    KOT::storeF32LE(clip + 20 + 8 * index, seconds);
    KOT::storeU32LE(clip + 24 + 8 * index, flags);
}

void playZombieCue(const char* name, GameObject* on) {
    if (const uint8_t* clip = requireLumpEntry("zombie.lmp", name)) playEffectOnObject(clip, on, 1.0f);
}

float horizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

AssetTable* Zombie::classAssets() { return zombieAssets; }

// The base constructor receives a random value from 6 to 27.
Zombie::Zombie(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, zombieAssets, int16_t(6 + gameRandom() % 22), params) {
    creatureFamily = kUndeadFamily;
    moveSpeed = 45.0f;
    turnRate = 0.7f;
    radius = 12.0f;
    aiState = AiIdle;
    attackLength = 60.0f;
    startFirstClip(*this, "z_idle1.anm", true);
    zombieType = getIntParam("type");
    if (swamp()) scaleCreatureStats(this, 1.0f, 1.0f, 1.4f, 1.0f, 0.8f);
    else scaleCreatureStats(this, 1.6f, 1.0f, 1.1f, 1.0f, 0.8f);

    thrower = (gameRandom() & 1) ? 1 : 0;
    // A single 0..3 draw picks both the walk clip and its gait speeds.
    const uint32_t walk = gameRandom() & 3;
    walkRow = uint8_t(kWalkRowFirst + walk);
    gaitA = kGaits[walk].a;
    gaitB = kGaits[walk].b;
    uint32_t bits = 0;
    // Each part is lost with a chance of 85/256, about one in three, drawn separately. Swamp
    // zombies never get bit 0x2.
    if ((gameRandom() & 0xFF) < 0x55) bits |= 0x1;
    if ((gameRandom() & 0xFF) < 0x55 && !swamp()) bits |= 0x2;
    if ((gameRandom() & 0xFF) < 0x55) bits |= kArmALost;
    if ((gameRandom() & 0xFF) < 0x55) bits |= kArmBLost;
    variantBits = bits;
    updatePartMask();
    joinSlowBucket(*this);

    // Slots 0 and 1 of each walk clip hold that gait's two step events.
    for (int i = 0; i < 4; ++i) {
        const char* name = zombieAssets[kWalkRowFirst + i].name;
        writeClipEvent(*this, name, 0, kGaits[i].stepA.time, kGaits[i].stepA.flags);
        writeClipEvent(*this, name, 1, kGaits[i].stepB.time, kGaits[i].stepB.flags);
    }
    // The crawl's two pulls a cycle: a stop at each flag 2, a lunge at each flag 4.
    writeClipEvent(*this, "torsocrawl.anm", 0, 0.01f, kStepA);
    writeClipEvent(*this, "torsocrawl.anm", 1, 0.1f, kStepB);
    writeClipEvent(*this, "torsocrawl.anm", 2, 0.4f, kStepA);
    writeClipEvent(*this, "torsocrawl.anm", 3, 0.5f, kStepB);
    writeClipEvent(*this, "z_attack1.anm", 0, 0.3f, kStepA);
    writeClipEvent(*this, "swzomb_throw1.anm", 0, 1.85f, kThrowRelease);
    writeClipEvent(*this, "swzomb_throw2.anm", 0, 1.85f, kThrowRelease);
    // Slot 1 of every standing death clip fires flag 2 at 1.1 s, which the dying state turns into
    // a floor splat.
    for (const char* death : {"z_death1.anm", "z_death2.anm", "z_death3.anm", "z_death4.anm"})
        writeClipEvent(*this, death, 1, 1.1f, kStepA);

    // A "buried" zombie starts 100 below the floor, waiting for a target.
    if (getIntParam("buried") != 0 && aiState != kZombieBuried) setState(kZombieBuried);
}

const char* Zombie::kindTextureName() const {
    return zombieType == 0 ? "zombie.tex" : zombieType == 1 ? "blueskin.tex" : "swampzombie.tex";
}

const uint8_t* Zombie::kindTexture() const { return classEntry(*this, kindTextureName()); }

const uint8_t* Zombie::limbModel() const {
    const char* name = "zombie.vif";
    // Arms come before legs in this order, so a zombie missing one arm and its legs still draws
    // with the one-armed model. A lost head does not change the model.
    if ((variantBits & (kArmALost | kArmBLost)) == (kArmALost | kArmBLost)) name = "zomb_arms.vif";
    else if (variantBits & kArmALost) name = "zomb_arml.vif";
    else if (variantBits & kArmBLost) name = "zomb_armr.vif";
    else if (variantBits & kLegsLost) name = "zomb_legs.vif";
    return classEntry(*this, name);
}

const char* Zombie::walkClip() const {
    return walkRow >= kWalkRowFirst && walkRow < kWalkRowFirst + 4 ? zombieAssets[walkRow].name : "z_walk1.anm";
}

void Zombie::draw() { drawTinted(classAsset(*this, 1), kindTexture(), limbModel()); }

void Zombie::gait(uint8_t events) {
    // When both bits come in the same frame, B wins because it is applied second.
    if (events & kStepA) moveSpeed = gaitA;
    if (events & kStepB) moveSpeed = gaitB;
}

bool Zombie::sightTest() {
    GameObject* t = target.get();
    // A headless zombie never sees a target, so it cannot leave idle or wander by sight.
    return !(variantBits & kHeadLost) && t &&
           seenNearOrAhead(*this, t, 300.0f, 400.0f, 0x4000);
}

void Zombie::update() {
    // In the "crypt" levels, once orbDestroyed is set, every zombie that is not dying removes
    // itself. The return keeps this update from touching the deleted object.
    if (aiState != AiDying && std::strncmp(currentLevelName, "crypt", 5) == 0 && getGameVar("orbDestroyed") != 0) {
        delete this;
        return;
    }
    const uint8_t* limbs = limbModel();
    // Buried and rising zombies skip damage processing.
    if (aiState != kZombieBuried && aiState != kZombieRising) processDamage(limbs);
    updateAfflictions(limbs);
    updateActivation(600);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(1.0f);

    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return sightTest(); }); break;
    case AiWander:
        if (checkTarget() && sightTest()) {
            setState(AiChase);
            break;
        }
        gait(events);
        // Each failed step toward the goal is counted. On the fourth failure the zombie picks a
        // new goal within 300.
        if (!headForGoal()) ++stepFailures;
        if (stepFailures > 3) {
            pickWanderGoal(300);
            stepFailures = 0;
        }
        break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Only a swamp thrower whose arm B and legs are intact throws, and only with the target in
        // sight within 350.
        if (swamp() && thrower && !(variantBits & (kArmBLost | kLegsLost)) && canSee(t, 350.0f, 3000)) {
            setState(kZombieThrow);
            break;
        }
        if (crawler()) {
            // A crawler never enters melee. It strikes on its own from the chase, at each pull
            // event, when within reach + 10.
            if ((events & kStepA) && canSee(t, reach + 10.0f, 2000)) {
                strike(*this, 36.0f, minDamage, maxDamage, attack, 1);
                break;
            }
        } else if (canSee(t, reach + 25.0f, 2000)) {
            setState(AiMelee);
            break;
        }
        gait(events);
        pursue(t, reach, 0);
        break;
    }
    case AiResumeChase:
        gait(events);
        approachPoint();
        break;
    case AiMelee:
        if (target.get() && (events & kStepA)) {
            // One strike for each intact arm, at 0.3 s into the swing. An intact zombie hits
            // twice, and an armless one not at all.
            if (!(variantBits & kArmALost)) strike(*this, 36.0f, minDamage, maxDamage, attack, 1);
            if (!(variantBits & kArmBLost)) strike(*this, 36.0f, minDamage, maxDamage, attack, 1);
            // The swing then runs on for 30..89 frames.
            attackLength = float(30 + gameRandom() % 60);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // A headless zombie cannot see, so after a hit it wanders instead of chasing.
        if (!(anim.flags & kHitChannelRuns)) setState((variantBits & kHeadLost) ? AiWander : AiChase);
        break;
    case AiDying:
        // A blood splat at the 1.1 s event of the standing death clips, unless the zombie is
        // Hidden.
        if ((events & kStepA) && !(flags & Hidden)) {
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(position, angle, float(25 + gameRandom() % 10), 6, 1);
        }
        if (anim.flags & kAnimHeldAtEnd) riseAsCrawler();
        break;
    case kZombieBuried: {
        if (!checkTarget()) {
            // Until it has a target, a buried zombie only takes the picked one.
            adoptPickedTarget();
            break;
        }
        GameObject* t = target.get();
        const float d = horizontalDistance(t->position, position);
        // It rises when the target is near but not right on top. With both radii at 12, that means
        // between 34 and 150 units away.
        if (d < 150.0f && d > t->radius + radius + 10.0f) {
            playZombieCue("spel_brrow_out_skel1.anm", this);
            setState(kZombieRising);
        }
        break;
    }
    case kZombieRising: {
        const float floor = findHighestFloor(&position, radius);
        // It climbs 2.5 units a tick while at or below the floor. From 100 below, that takes 41
        // ticks, then it goes to idle.
        if (position.z <= floor) {
            position.z += 2.5f;
            relinkInGrid(this);
        } else {
            setState(AiIdle);
        }
        const Vec3 at{position.x, position.y, floor};
        // Dirt clods burst at floor level on every rising tick, including the last.
        spawnEffect(EffectDirtClods, &at);
        break;
    }
    case kZombieThrow: throwMuck(events); break;
    default: break;
    }
}

// At the held end of a death clip: an intact zombie that still has a target rises as a
// crawling torso; any other stays down (a swamp zombie leaving its poison cloud).
void Zombie::riseAsCrawler() {
    // A missing arm or legs, no target, or being Hidden keeps the body down.
    if (!(variantBits & (kArmALost | kArmBLost | kLegsLost)) && checkTarget() && !(flags & Hidden)) {
        becomeCrawler();
        return;
    }
    if (swamp()) {
        const Vec3 centre{position.x, position.y, position.z + 0.5f * height};
        // The swamp zombie's cloud lasts 180 ticks, the shaman's 300.
        if (poisonGasSpell* cloud = createPooledObject<poisonGasSpell>(&centre, int32_t(GasOfZombies))) {
            cloud->lifeEnd = gameTick + 180;
            // The cloud is also narrowed, to a radius of 20.
            cloud->radius = 20;
        }
        playZombieCue("spel_cas_zomgas.anm", this);
    }
    unlinkAll(&schedule);
}

void Zombie::becomeCrawler() {
    // The torso is half the height, comes back with 10 hit points, and is solid and alive again.
    height *= 0.5f;
    hitPoints = kCrawlerHitPoints;
    flags &= ~uint32_t(NotSolid | NotAlive);
    const bool hadCloth = variantBits & 0x2;
    // The crawler counts as having lost its legs and loses bit 0x2. Whether bit 0x2 was set
    // decides the cosmetic prop's flags.
    variantBits = (variantBits | kLegsLost) & ~uint32_t(0x2);
    createPooledObject<CosmeticPropAnim>(&position, heading, height, radius, "zombie.lmp", "zombie.vif",
                                         kindTextureName(), "z_death3.anm", 3u, hadCloth ? 0x80E0 : 0xE0);
    updatePartMask();
    if (const uint8_t* crawl = classClip(*this, "torsocrawl.anm")) pushAnimationInstant(anim, crawl, kLoopedClip);
    // It turns about half a circle and moves 10 units along the new heading, away from the prop
    // left where it fell.
    heading = int16_t(heading + 0x7FFF);
    position.x += 10.0f * cosAngle16(heading);
    position.y += 10.0f * sinAngle16(heading);
    relinkInGrid(this);
    setState(AiChase);
    // The crawl speeds are set after setState(AiChase), so the next pull events use them.
    gaitA = kCrawlA;
    gaitB = kCrawlB;
    drawOffset = -10.0f;
}

void Zombie::throwMuck(uint8_t events) {
    GameObject* t = target.get();
    if (t) aim_ = leadAimPoint(*this, *t, kThrowSpeed);
    if (t && (events & kThrowRelease)) {
        const float c = cosAngle16(heading), s = sinAngle16(heading);
        // The muck leaves 25 units ahead and 80 up.
        const Vec3 from{position.x + 25.0f * c, position.y + 25.0f * s, position.z + 80.0f};
        int delta = int16_t(headingOfOffset(aim_.x - from.x, aim_.y - from.y) - heading);
        delta = std::clamp(delta, -4000, 4000);
        // Unlike spreadThrowHeading, the spread is a fixed ±2000 whatever the target's speed.
        const int16_t a = int16_t(heading + delta + int(gameRandom() % 4000) - 2000);
        const float dx = aim_.x - position.x, dy = aim_.y - position.y, dz = aim_.z - position.z;
        // The lob is 80..119 scaled by the 3D distance / 275. At 275 units it is 80..119.
        const float lob = float(80 + gameRandom() % 40) * std::sqrt(dx * dx + dy * dy + dz * dz) / kThrowSpeed;
        const Vec3 v{kThrowSpeed * cosAngle16(a), kThrowSpeed * sinAngle16(a), lob};
        createPooledObject<ZombieProjectile>(&from, &v, int16_t(heading - 0x4000), this);
        attackLength = float(30 + gameRandom() % 60);
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Zombie::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    // Only non-crawlers, at a one-in-4 chance, and only for damage with kind bit 1 or 8 set. The
    // base damage below always applies.
    if (!crawler() && (gameRandom() & 3) == 0 && (kinds & (1 | 8))) {
        uint32_t piece = 0;
        // Parts are lost in order: arm A, then arm B, then the head. Once all three are gone, none
        // is marked and piece stays 0.
        if (!(variantBits & kArmALost)) variantBits |= kArmALost, piece = kPiecePartArmA;
        else if (!(variantBits & kArmBLost)) variantBits |= kArmBLost, piece = kPiecePartArmB;
        else if (!(variantBits & kHeadLost)) variantBits |= kHeadLost, piece = kPiecePartHead;
        if (GutChunk* chunk = GutChunk::spawnAtBone(position, heading, modelView(classModel()), &anim, "zombie.lmp",
                                                    "zombie.vif", kindTextureName(), piece, kPieceCreation,
                                                    kYellowGore)) {
            chunk->bounceMarksLeft = 2;
            chunk->settled = 0;
        }
        updatePartMask();
    }
    Creature::takeDamage(amount, by, kinds);
}

int Zombie::restoreState(const void* record, size_t size) {
    const int used = Creature::restoreState(record, size);
    // A crawler restored with hit points left is rebuilt as one: half height, chasing, with its
    // animation reduced to the looped crawl and its crawl gait.
    if (used > 0 && hitPoints > 0 && crawler()) {
        height *= 0.5f;
        setState(AiChase);
        releaseAnimChannels(anim);
        for (AnimChannel& ch : anim.channels) ch = AnimChannel{};
        anim.count = 0;
        anim.flags = 0;
        if (const uint8_t* crawl = classClip(*this, "torsocrawl.anm")) pushAnimationInstant(anim, crawl, kLoopedClip);
        gaitA = kCrawlA;
        gaitB = kCrawlB;
        drawOffset = -10.0f;
    }
    return used;
}

void Zombie::setState(int state) {
    // While mode is nonzero, the zombie never wanders, and a buried one only accepts rising.
    if (mode != 0) {
        if (state == AiWander) return;
        if (aiState == kZombieBuried && state != kZombieRising) return;
    }
    // A buried zombie always goes to rising, and a rising one always goes to idle, whatever state
    // was asked for. This is why update's setState(AiIdle) ends the rise.
    if (aiState == kZombieBuried) state = kZombieRising;
    else if (aiState == kZombieRising) state = AiIdle;
    // Crawlers have no idle and wander instead.
    if (crawler() && state == AiIdle) state = AiWander;
    switch (state) {
    case AiIdle: {
        stateTimer = 0;
        static const char* const kIdles[3] = {"z_idle1.anm", "z_idle1a.anm", "z_idle2.anm"};
        loopClip(*this, kIdles[gameRandom() % 3], 0.3f);
        break;
    }
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        if (!crawler()) loopClip(*this, walkClip(), 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        // Coming from AiResumeChase keeps the walk clip already playing. Crawlers keep the crawl.
        if (!crawler() && aiState != AiResumeChase) loopClip(*this, walkClip(), 0.3f);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        if (crawler()) {
            state = AiChase;
            break;
        }
        enterAttack(*this, "z_idle1a.anm", 0.1f, "z_attack1.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A running swing is not interrupted. A crawler answers a hit by chasing.
        if (aiState == AiMelee && (anim.flags & kAttackChannelRuns)) return;
        if (crawler()) {
            state = AiChase;
            break;
        }
        oneShotClip(*this, "z_hitreact.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying: {
        static const char* const kDeaths[4] = {"z_death1.anm", "z_death2.anm", "z_death3.anm", "z_death4.anm"};
        const char* clip = nullptr;
        if (crawler()) clip = "z_crawldeath.anm";
        else if (variantBits & (kArmALost | kArmBLost | kLegsLost)) clip = kDeaths[gameRandom() & 3];
        else if (checkTarget()) clip = "z_death3.anm";
        else clip = kDeaths[gameRandom() & 3];
        pushDeathClip(*this, clip, 0.3f);
        dropLoot(position, heading, 36.0f, 2, 1.0f, 0.6f, 1.6f, 0.25f);
        break;
    }
    case kZombieBuried:
        flags |= NotSolid;
        // It is sunk 100 units below the highest floor under its radius, and is not solid while
        // there.
        position.z = findHighestFloor(&position, radius) - 100.0f;
        relinkInGrid(this);
        break;
    case kZombieRising:
        flags &= ~uint32_t(NotSolid);
        loopClip(*this, "z_idle1.anm", 0.3f);
        break;
    case kZombieThrow:
        enterAttack(*this, "z_idle1a.anm", 0.1f,
                    (gameRandom() & 1) ? "swzomb_throw2.anm" : "swzomb_throw1.anm", 0.1f, 0.1f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}

// ---- The thrown muck ----

ZombieProjectile::ZombieProjectile(const Vec3* at, const Vec3* v, int16_t facing, Creature* from)
    : SpinningMissile(MissilePlain, requireLumpEntry("fx.lmp", "gutchunks.vif"),
                      requireLumpEntry("fx.lmp", "gutchunks_yellow.tex"), at, v, facing, from, 0, 0,
                      from ? from->maxDamage : 0, from ? from->maxDamage : 0, 0, 0xC0100, from ? from->attack : 0, 4) {
    // The muck expires 300 ticks after it is thrown.
    spin = 0;
    expireTick = gameTick + 300;
}

void ZombieProjectile::update() {
    spin = int16_t(spin - 2000);
    velocity.z -= 9.0f;
    // While rising faster than 1 a tick, it trails particles on about one tick in three.
    if (velocity.z > 1.0f && gameRandom() % 3 == 0) emitParticle(&zombieMuckEmitter, position, Vec3{0, 0, 0}, 0.0f);
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    if (report) {
        // Any report ends the muck in this tick. Only object and ground reports leave ichor, and
        // the ground also gets one of two splat kinds, 7 or 8.
        expireTick = gameTick;
        if (report == StepTouchedObject) {
            spawnEffect(EffectIchor, &position);
        } else if (report == StepHitGround) {
            const Vec3 at{position.x, position.y, sampleFloorHeight(&position) + 5.0f};
            const uint32_t kind = gameRandom() & 1;
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(at, angle, 20.0f, int32_t(7 + kind), 0);
            spawnEffect(EffectIchor, &at);
        }
    }
    if (gameTick >= expireTick) delete this;
}

// Draws a random mask of 1..3 on each call.
void ZombieProjectile::draw() { drawSpinningMissile(uint64_t(1 + gameRandom() % 3)); }
