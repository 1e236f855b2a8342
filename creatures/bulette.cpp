/*
 * Runs a bulette, a burrowing monster in a small and a large build; a type 1 bulette also has a
 * second body segment kept beside it. It starts under ground, not solid and flagged to ignore
 * hits, and surfaces when its target comes within range. On the surface it bites while standing
 * and while walking, then burrows again once its surface time runs out and waits before surfacing
 * anew. setState enforces this cycle: under ground only dig out is accepted, and during dig out
 * any request other than 0 becomes idle. The head holds all hit points. BuletteBody forwards its
 * damage to the head, and the head places the body and sets its solidity for each phase.
 */
#include "creatures/bulette.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/gut_chunk.h"
#include "render/model_shadow.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

AssetTable buletteAssets[] = {
    assetLumpRow("bulette.lmp"),
    {"bulette.vif", {nullptr}},          {"bulette.tex", {nullptr}},         {"lowbulette.vif", {nullptr}},
    {"lowbulette.tex", {nullptr}},       {"bu_attack.anm", {nullptr}},       {"bu_death.anm", {nullptr}},
    {"bu_digout.anm", {nullptr}},        {"bu_digunder.anm", {nullptr}},     {"bu_hit.anm", {nullptr}},
    {"bu_idle.anm", {nullptr}},          {"bu_idle_a.anm", {nullptr}},       {"bu_roar.anm", {nullptr}},
    {"bu_turn_left.anm", {nullptr}},     {"bu_turn_right.anm", {nullptr}},   {"bu_under.anm", {nullptr}},
    {"bu_walk.anm", {nullptr}},          {"bu_walkbite.anm", {nullptr}},     {"bu_attack2.anm", {nullptr}},
    {"bu_walkbitefast.anm", {nullptr}},  {"bu_walkfastleft.anm", {nullptr}}, {"bu_walkfastright.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Passed to updateActivation by both the head and the body.
constexpr int kActivationRadius = 600;
constexpr uint32_t kSlash = 8;
// Hits by these kinds bleed: bludgeoning, piercing, slashing.
constexpr uint32_t kBleedingKinds = 0xD;
constexpr uint16_t kDigClip = kAnimHold;  // 4: held at its end

// Per-build values, chosen by small(). The stats feed scaleCreatureStats, and knockback is applied
// on every update.
struct TypeValues {
    float moveSpeed, radius;
    uint8_t drawRadius;
    float drawScale, drawOffset;
    float stats[5];
    float knockback;
};
constexpr TypeValues kSmall{140, 30, 50, 0.45f, -40, {4.5f, 1.4f, 1.3f, 1.1f, 2.5f}, 0.4f};
constexpr TypeValues kLarge{190, 60, 120, 1.0f, -60, {15, 1.2f, 2.5f, 1.0f, 10}, 0.0f};

// Ignores height, so a target on a ledge above still counts as near.
float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

AssetTable* Bulette::classAssets() { return buletteAssets; }

Bulette::Bulette(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, buletteAssets, 100, params) {
    turnRate = 0.5f;
    attackLength = 80.0f;
    playerIndex = getIntParam("type");
    const TypeValues& v = small() ? kSmall : kLarge;
    moveSpeed = v.moveSpeed;
    radius = v.radius;
    drawRadius = v.drawRadius;
    drawScale = v.drawScale;
    drawOffset = v.drawOffset;
    scaleCreatureStats(this, v.stats[0], v.stats[1], v.stats[2], v.stats[3], v.stats[4]);
    active = 0;
    aiState = AiIdle;
    startFirstClip(*this, "bu_idle.anm", false);
    updatePartMask();
    joinSlowBucket(*this);
    // setState(kBuletteUnder) runs while aiState is still AiIdle, so its under-ground guard has
    // not yet engaged.
    flags |= NotSolid;
    setState(kBuletteUnder);
    // Its clock starts at the game's; the setState above took its deadline from the old one.
    surfaceDeadline = clock = gameTick;
    // Snaps to the highest floor within just over its radius, then relinks because the position
    // moved.
    position.z = findHighestFloor(&position, radius + 0.2f);
    relinkInGrid(this);
    // The standing attack clips mark their strike with flag 1, and the fast walking bite gets flag
    // 2 twice; update and chase read these bits.
    writeClipEvent(*this, "bu_attack.anm", 1, {0.4f, 1});
    writeClipEvent(*this, "bu_attack2.anm", 1, {0.3f, 1});
    writeClipEvent(*this, "bu_walkbitefast.anm", 0, {0.1f, 2});
    writeClipEvent(*this, "bu_walkbitefast.anm", 1, {0.4f, 2});
    if (type() == 1) {
        // Without a free block the bulette goes without its body.
        if (BuletteBody* b = createPooledObject<BuletteBody>(&position, this)) {
            body.set(b);
            // Setting the body to non-solid here matters, because setState(kBuletteUnder) ran
            // before the body existed.
            placeBody();
            setBodySolid(false);  // under ground, as the head
        }
    }
}

Bulette::~Bulette() {
    if (GameObject* b = body.get()) {
        // The handle is emptied before the body is deleted, so bodySegment returns null from then
        // on.
        body.clear();
        delete b;
    }
}

Creature* Bulette::bodySegment() const { return static_cast<Creature*>(body.get()); }

void Bulette::setBodySolid(bool solid) {
    Creature* b = bodySegment();
    if (!b) return;
    if (solid) b->flags &= ~uint32_t(NotSolid);
    else b->flags |= NotSolid;
}

// Places the body followDistance units along the heading, at the head's height and facing. With
// heading 0 and the default 70, a head at (0,0,z) puts its body at (70,0,z).
void Bulette::placeBody() {
    Creature* b = bodySegment();
    if (!b) return;
    const float d = static_cast<BuletteBody*>(b)->followDistance;
    b->position = Vec3{position.x + d * cosAngle16(heading), position.y + d * sinAngle16(heading), position.z};
    b->heading = heading;
    relinkInGrid(b);
}

void Bulette::draw() {
    // Small builds draw lowbulette (rows 3 and 4), large builds draw bulette (rows 1 and 2).
    const int row = small() ? 3 : 1;
    // Resetting afterwards keeps the zero darkness from carrying over to later draws.
    shadowDarkness = 0.0f;  // no shadow
    drawTinted(classAsset(*this, row), classAsset(*this, row + 1), nullptr);
    resetShadowSettings();
}

void Bulette::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    // A hit on the head counts as segment 1; BuletteBody passes 0.
    takeSegmentDamage(amount, attacker, kinds, 1);
}

void Bulette::takeSegmentDamage(int amount, GameObject* attacker, uint32_t kinds, int segment) {
    // Damage always reduces the head's hit points, whichever segment was struck. Bleeding needs a
    // body, a bulette that is not dying and a bleeding kind, so a bulette without a body never
    // bleeds here.
    Creature::takeDamage(amount, attacker, kinds);
    Creature* b = bodySegment();
    if (!b || aiState == AiDying || !(kinds & kBleedingKinds)) return;
    // Kept from the game: a hit on the head bleeds at the body, a hit on the body at the head.
    if (segment == 0) bleed(this, radius, attacker);
    else bleed(b, b->radius, attacker);
}

void Bulette::bleed(const GameObject* segment, float segmentRadius, GameObject* attacker) {
    Vec3 at = segment->position;
    // Gore is moved from the segment's centre toward the attacker, to just inside its edge. With
    // radius 60 and an attacker 100 units east, it lands 55 units east, then 70 up.
    if (attacker) {
        const float dx = attacker->position.x - at.x, dy = attacker->position.y - at.y;
        const float d = std::hypot(dx, dy);
        // An attacker on the point itself gives no direction: the gore stays on the point.
        if (d > 0.0f) {
            at.x += dx / d * (segmentRadius - 5.0f);
            at.y += dy / d * (segmentRadius - 5.0f);
        }
    }
    at.z += 70.0f;
    spawnEffect(EffectBloodLasting, &at);
    // One dripping chunk every time, a second in one hit of three, and a non-dripping third in one
    // of nine overall.
    createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), Gore::Dripper);
    if (gameRandom() % 3 == 0) {
        createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), Gore::Dripper);
        if (gameRandom() % 3 == 0) createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), 0);
    }
    // Once the head's hit points are at or below zero, one hit in three also throws a chunk with
    // part value 1..3.
    if (hitPoints < 1 && gameRandom() % 3 == 0) {
        const uint64_t part = 1 + gameRandom() % 3;
        createPooledObject<GutChunk>(&at, "gutchunks.tex", part, 0);
    }
}

void Bulette::turnLayers() {
    AnimChannel* left = channelOf(*this, leftLayer());
    AnimChannel* right = channelOf(*this, rightLayer());
    // Turn layers are driven only while moving or fighting, with the blend scaled down by 1.3. In
    // other states both fade by kLayerFadeOutRate each frame, clamped at zero weight.
    if (aiState == AiWander || aiState == AiChase || aiState == AiResumeChase || aiState == AiMelee) {
        setTurnLayers(left, right, stepTurnBlend(*this, turnBlend, turnBlendSpeed) / 1.3f);
    } else {
        for (AnimChannel* ch : {left, right})
            if (ch) ch->inWeight = std::max(0.0f, ch->inWeight + kLayerFadeOutRate);
    }
}

bool Bulette::reached() {
    return reachTest(*this, 400.0f, 400.0f, 12000);
}

void Bulette::digClods(float largeAhead, float smallAhead, float largeSpread, float smallSpread) {
    // Large builds use the first value of each pair, small builds the second.
    const bool big = !small();
    const float ahead = big ? largeAhead : smallAhead;
    const float spread = big ? largeSpread : smallSpread;
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    // Two clods per call, each placed `ahead` along the heading and scattered by two independent
    // random offsets scaled by radius and spread along a random angle.
    for (int i = 0; i < 2; ++i) {
        const int16_t r = int16_t(gameRandom());
        const float a = (float(gameRandom()) / 65536.0f - 0.5f) * radius;
        const float b = (float(gameRandom()) / 65536.0f - 0.5f) * radius;
        const Vec3 at{position.x + ahead * c + a * spread * cosAngle16(r),
                      position.y + ahead * s + b * spread * sinAngle16(r), position.z};
        spawnEffect(EffectDirtClods, &at);
    }
}

void Bulette::update() {
    const uint8_t* model = classModel();
    // processDamage is skipped while under ground or digging.
    if (aiState != kBuletteUnder && aiState != kBuletteDigOut && aiState != kBuletteDigUnder) processDamage(model);
    updateAfflictions(model);
    updateActivation(kActivationRadius);
    const uint8_t events = advanceAnimation(1.0f);
    // Small builds take 0.4 knockback, large builds none.
    applyKnockback(small() ? kSmall.knockback : kLarge.knockback);
    turnLayers();

    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return reached(); }); break;
    case AiWander: {
        const bool r = reached();
        if (r) {
            setState(AiChase);
            break;
        }
        // The body is non-solid only while the head moves, then becomes solid again and is pulled
        // back to its follow point.
        setBodySolid(false);
        wanderState(*this, false, 300);
        setBodySolid(true);
        placeBody();
        break;
    }
    case AiChase: chase(events); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if ((events & 1) && target.get()) {
            // The melee bite reaches 130 for type 1 and 36 otherwise, on the attack clip's flag-1
            // marker.
            strike(*this, type() == 1 ? 130.0f : 36.0f, minDamage, maxDamage, attack, kSlash);
            attackLength = 10.0f;
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        if (!(flags & Hidden)) {
            flags &= ~uint32_t(NotSolid);
            setBodySolid(true);
        }
        // Once the death clip holds at its end, the bulette is unlinked from its schedule.
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    case kBuletteUnder:
        // Surfaces only after the deadline, with the target within 200 ground units but outside
        // touching distance plus 10. A large bulette (radius 60) under a hero of radius 20
        // surfaces between 90 and 200. Until then, or with no target, it keeps taking the picked
        // target.
        if (checkTarget() && surfaceDeadline < clock) {
            const GameObject* t = target.get();
            const float d = groundDistance(t->position, position);
            if (d < 200.0f && d > t->radius + radius + 10.0f) setState(kBuletteDigOut);
        } else {
            adoptPickedTarget();
        }
        break;
    case kBuletteDigOut:
        // Dig out ends in idle once its held clip finishes. Until then clods fly 25 units behind a
        // small bulette and at the centre of a large one.
        if (anim.flags & kAnimHeldAtEnd) setState(AiIdle);
        else digClods(0, -25.0f, 2.5f, 1.5f);
        break;
    case kBuletteDigUnder:
        // Digging under ends in the under state, with clods thrown ahead.
        if (anim.flags & kAnimHeldAtEnd) setState(kBuletteUnder);
        else digClods(80.0f, 30.0f, 2.5f, 1.5f);
        break;
    case kBuletteWalkingBite:
        if ((events & 1) && target.get()) {
            // Reaches 180 for type 1 and 50 otherwise, followed by an attackLength of 20..39.
            strike(*this, type() == 1 ? 180.0f : 50.0f, minDamage, maxDamage, attack, kSlash);
            attackLength = float(20 + gameRandom() % 20);
        }
        attackTail(*this);
        break;
    default: break;
    }
}

void Bulette::chase(uint8_t events) {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    // The deadline set at dig out (clock + kBuletteSurfaceFrames) ends the chase before any attack
    // check.
    if (surfaceDeadline < clock) {
        setState(kBuletteDigUnder);
        return;
    }
    GameObject* t = target.get();
    // Type 1 bites from 130 units and type 0 from touching distance plus 20; any other type never
    // enters melee from here.
    if (type() == 1 && canSee(t, 130.0f, 2000)) {
        setState(AiMelee);
        return;
    }
    if (type() == 0 && canSee(t, t->radius + radius + 20.0f, 2000)) {
        setState(AiMelee);
        return;
    }
    setBodySolid(false);
    // A type 1 within 130 that failed the check above only turns toward the target; otherwise it
    // pursues to touching distance.
    if (type() == 1 && canSee(t, 130.0f, kAnyDirection)) turnToward(0, &t->position);
    else pursue(t, t->radius + radius, 0.0f);
    setBodySolid(true);
    placeBody();
    // Only the small bulette's walk layer carries the walking bite's markers.
    if ((events & 2) && target.get()) {
        // Reaches 130 for type 1 and 25 otherwise.
        strike(*this, type() == 1 ? 130.0f : 25.0f, minDamage, maxDamage, attack, kSlash);
        attackLength = 10.0f;
    }
}

void Bulette::setState(int state) {
    // A held bulette refuses to wander.
    if (mode != 0 && state == AiWander) return;
    // Under ground, only dig out is accepted. Every other request, including a hit reaction or
    // dying, is dropped and the state is unchanged.
    if (aiState == kBuletteUnder && state != kBuletteDigOut) return;
    // During dig out, any request other than 0 becomes idle, so neither dig under nor melee can
    // cut the dig short.
    if (aiState == kBuletteDigOut && state != 0) state = AiIdle;
    switch (state) {
    case AiIdle:
        // Leaving dig out wipes the held dig clip and rebuilds the layers: idle and walk at full
        // weight, left and right turns at zero for turnLayers to drive.
        if (aiState == kBuletteDigOut) {
            releaseAnimChannels(anim);
            anim.count = 0;
            anim.flags = 0;
            for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
            addLayerChannel(*this, "bu_idle.anm", 1.0f);
            addLayerChannel(*this, walkLayer(), 1.0f);
            addLayerChannel(*this, leftLayer(), 0.0f);
            addLayerChannel(*this, rightLayer(), 0.0f);
        }
        // Idle lasts 240..359 frames.
        stateTimer = clock + 240 + int32_t(gameRandom() % 120);
        break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        fadeInLayer(channelOf(*this, walkLayer()));
        break;
    case AiChase:
        resetPathFields(*this);
        fadeInLayer(channelOf(*this, walkLayer()));
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        oneShotClip(*this, "bu_attack2.anm", 0.2f, 0.2f, kAttackClip);
        stateTimer = 0;
        break;
    case AiHitReaction:
        // A hit never interrupts a running attack, nor any state from kBuletteUnder to
        // kBuletteDigUnder.
        if (((aiState == AiMelee || aiState == kBuletteWalkingBite) && (anim.flags & kAttackChannelRuns)) ||
            (aiState >= kBuletteUnder && aiState <= kBuletteDigUnder))
            return;
        oneShotClip(*this, "bu_hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        // The body gets the dead flags along with the head.
        if (Creature* b = bodySegment()) b->flags |= kDeadFlags;
        pushDeathClip(*this, "bu_death.anm", 0.3f);
        break;
    case kBuletteUnder:
        if (const uint8_t* clip = classClip(*this, "bu_under.anm")) pushAnimationInstant(anim, clip, kLoopedClip);
        flags |= NotSolid;
        resistanceFlags |= IgnoresHits;
        setBodySolid(false);
        // 300 frames under ground before surfacing is allowed.
        surfaceDeadline = clock + 300;
        break;
    case kBuletteDigOut:
        if (const uint8_t* clip = classClip(*this, "bu_digout.anm")) pushAnimationInstant(anim, clip, kDigClip);
        flags &= ~uint32_t(NotSolid);
        resistanceFlags &= ~uint32_t(IgnoresHits);
        setBodySolid(true);
        // Surface time before the chase burrows again.
        surfaceDeadline = clock + kBuletteSurfaceFrames;
        break;
    case kBuletteDigUnder:
        // Dig under keeps the surface solidity until the under state removes it.
        if (const uint8_t* clip = classClip(*this, "bu_digunder.anm")) pushAnimationInstant(anim, clip, kDigClip);
        break;
    case kBuletteWalkingBite:
        if (AnimChannel* walk = channelOf(*this, walkLayer())) fadeOutLayer(walk);
        oneShotClip(*this, "bu_attack.anm", 0.4f, 0.2f, kAttackClip);
        stateTimer = 0;
        break;
    default: break;  // values above 14 are only stored
    }
    aiState = int16_t(state);
}

// The body has no asset table; it takes its owner's heading and keeps a handle back to it.
BuletteBody::BuletteBody(const Vec3* p, Bulette* owner) : Creature(p, owner ? owner->heading : 0, nullptr, 1000, nullptr) {
    radius = 50.0f;
    followDistance = 70.0f;
    segment = 0;
    if (owner) head.set(owner);
    active = 0;
    scheduleEvery60th();
}

BuletteBody::~BuletteBody() { head.clear(); }

void BuletteBody::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    // Body hits reach the head as segment 0; with no head, the damage is dropped.
    if (auto* h = static_cast<Bulette*>(head.get())) h->takeSegmentDamage(amount, attacker, kinds, segment);
}

// The body only tracks activation; the head's placeBody moves it.
void BuletteBody::update() { updateActivation(kActivationRadius); }
