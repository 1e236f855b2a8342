// The golems' shared shape and the three sleepers: the black steel golem with its plates, the
// brass golem with its poison breath, the bronze golem.
#include "creatures/golems.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"

namespace {

// These names must match kBlackSteelEvents, kBlackSteelWalks and the names takePlate passes.
AssetTable blackSteelAssets[] = {
    assetLumpRow("g_bsteel.lmp"),
    {"blksteel_golem.vif", {nullptr}}, {"blksteel_golem.tex", {nullptr}}, {"attack1.anm", {nullptr}},
    {"attack2.anm", {nullptr}},        {"death.anm", {nullptr}},          {"hitreaction.anm", {nullptr}},
    {"shutdown.anm", {nullptr}},       {"sleeping.anm", {nullptr}},       {"startup.anm", {nullptr}},
    {"walk.anm", {nullptr}},           {"walk2.anm", {nullptr}},          {"walkattak1.anm", {nullptr}},
    {"walkattak2.anm", {nullptr}},     {"walkattak3.anm", {nullptr}},     {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},          {nullptr, {nullptr}},
};
// Brass and bronze spell their attack clip attak1, and their events and startAttack use that
// spelling.
AssetTable brassAssets[] = {
    assetLumpRow("g_brass.lmp"),
    {"brassgolem.vif", {nullptr}},   {"brassgolem.tex", {nullptr}}, {"attak1.anm", {nullptr}},
    {"death.anm", {nullptr}},        {"hitreaction.anm", {nullptr}}, {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},        {"poisonbreath.anm", {nullptr}}, {"sleeping.anm", {nullptr}},
    {"wakeup.anm", {nullptr}},       {"walk.anm", {nullptr}},       {"idle1_to_idle2.anm", {nullptr}},
    {nullptr, {nullptr}},
};
AssetTable bronzeAssets[] = {
    assetLumpRow("g_bronze.lmp"),
    {"bronze.vif", {nullptr}},  {"bronze.tex", {nullptr}},        {"attak1.anm", {nullptr}},
    {"death.anm", {nullptr}},   {"hitreaction.anm", {nullptr}},   {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},   {"poisonbreath.anm", {nullptr}},  {"sleep.anm", {nullptr}},
    {"awake.anm", {nullptr}},   {"walk.anm", {nullptr}},          {nullptr, {nullptr}},
};

// attack1 and attack2 fire bit 4 for classUpdate's blow; the walk-attack clips fire bit 1
// (kWalkStrikeA) and bit 2 (kWalkStrikeB), which chase turns into strikes while walking.
constexpr ClipEventRow kBlackSteelEvents[] = {
    {"attack1.anm", {0.4f, 4}, {0, 0}},    {"attack2.anm", {0.4f, 4}, {0, 0}},
    {"walkattak1.anm", {0.1f, 1}, {0, 0}}, {"walkattak2.anm", {0.1f, 1}, {0.5f, 2}},
    {"walkattak3.anm", {0.1f, 1}, {0.1f, 2}},
};
// attak1 bit 2 is the melee blow attackStep waits on; every bit-1 breath marker is a poison
// strike.
constexpr ClipEventRow kBrassEvents[] = {
    {"attak1.anm", {0.2f, 2}, {0, 0}},
    {"poisonbreath.anm", {0.2f, 1}, {0.7f, 1}},
};
// The breath's third and fourth markers.
constexpr ClipEvent kBrassBreathLate[2] = {{1.2f, 1}, {1.7f, 1}};
// Bit 1 is the blow BronzeGolem::classUpdate passes to attackStep.
constexpr ClipEventRow kBronzeEvents[] = {{"attak1.anm", {0.1f, 1}, {0, 0}}};

//                                   hp  spread  scale                        speed  radius draw variant knock sleeper
constexpr GolemSpec kBlackSteel{18, 162, {5, 1.2f, 3, 1.2f, 3}, 100, 20, 0, 0, 0.25f, true,
                                "sleeping.anm", 0.3f, "startup.anm", 0.1f, 0.1f, "walk2.anm", 0.6f,
                                "hitreaction.anm", "death.anm", 10, 4000, 20, 20, 420};
constexpr GolemSpec kBrass{18, 162, {3, 1.2f, 2, 1, 1}, 80, 25, 48, 1, 0.25f, true,
                           "sleeping.anm", 0.1f, "wakeup.anm", 0.01f, 0.1f, "walk.anm", 0.1f,
                           "hitreaction.anm", "death.anm", 30, 2000, 20, 20, 420};
constexpr GolemSpec kBronze{18, 162, {3, 1.2f, 2, 1, 1}, 60, 25, 48, 1, 0.25f, true,
                            "sleep.anm", 0.3f, "awake.anm", 0.01f, 0.1f, "walk.anm", 0.1f,
                            "hitreaction.anm", "death.anm", 10, 2000, 30, 60, 420};

constexpr uint8_t kBlackSteelStrikeBit = 4, kWalkStrikeA = 1, kWalkStrikeB = 2;
// walk2 carries no strike marker; the three walkattak clips strike as they loop.
constexpr const char* kBlackSteelWalks[4] = {"walk2.anm", "walkattak1.anm", "walkattak2.anm", "walkattak3.anm"};

} // namespace

// ---- The shared shape ----

Golem::Golem(const Vec3* p, int16_t facing, ObjectParams params, AssetTable* assets, const GolemSpec& spec)
    : Creature(p, facing, assets, int16_t(spec.baseHitPoints + gameRandom() % uint32_t(spec.hitPointSpread)), params),
      spec_(spec) {
    // The five scale entries go to scaleCreatureStats in order.
    scaleCreatureStats(this, spec.scale[0], spec.scale[1], spec.scale[2], spec.scale[3], spec.scale[4]);
    flags |= ArmourPlate;
    resistanceFlags |= 0x1;  // resistant to piercing
    // setState refuses a hit reaction until clock passes hitCooldown, so none plays in the first
    // firstHitCooldown ticks.
    hitCooldown = clock + spec.firstHitCooldown;
    moveSpeed = spec.moveSpeed;
    turnRate = 0.5f;
    radius = spec.radius;
    if (spec.drawRadius) drawRadius = spec.drawRadius;
    attackLength = 60.0f;
    aiState = AiIdle;
    variantBits = spec.startVariant;
    updatePartMask();
    startFirstClip(*this, spec.idleClip, false);
    joinSlowBucket(*this);
}

void Golem::draw() { drawCreatureModel(*this); }

void Golem::update() {
    const uint8_t events = runPrologue(*this, PrologueSpec{600, spec_.knockback});
    switch (aiState) {
    case AiIdle: {
        // Without a target the golem adopts one this frame and may chase on a later one; with a
        // target not yet seen near or ahead it stays idle.
        const bool engaged = checkTarget();
        if (engaged && seenNearOrAhead(*this, target.get(), 300.0f, 400.0f, 10000)) {
            setState(AiChase);
        } else if (!engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case AiChase: {
        if (!checkTarget()) {
            setState(AiIdle);
            break;
        }
        // A sleeper does nothing while it wakes.
        if (spec_.sleeper && (anim.flags & kAttackChannelRuns)) break;
        GameObject* t = target.get();
        // Reach is both radii; subclasses override chase to add their own choices.
        chase(t, t->radius + radius, events);
        break;
    }
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        dyingUpdate(events);
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    // Melee, breath and other class states run through classUpdate.
    default: classUpdate(events); break;
    }
}

void Golem::chase(GameObject* t, float reach, uint8_t) {
    if (canSee(t, reach + spec_.meleeMargin, spec_.meleeAngle)) setState(AiMelee);
    else pursue(t, reach, 0.0f);
}

// Base hooks: no class states. setState writes aiState even when enterClassState returns false.
void Golem::classUpdate(uint8_t) {}

bool Golem::enterClassState(int) { return false; }

// Strikes on the given event bit and rerolls the length as attackLengthBase + random %
// attackLengthSpread. Once attackTailDone reports the tail over, the golem chases again, turning
// toward the target meanwhile when turning is set.
void Golem::attackStep(uint8_t events, uint8_t strikeBit, float reach, uint32_t kind, bool turning) {
    if (target.get() && (events & strikeBit)) {
        strike(*this, reach, minDamage, maxDamage, attack, kind);
        attackLength = float(spec_.attackLengthBase + int32_t(gameRandom() % uint32_t(spec_.attackLengthSpread)));
    }
    if (attackTailDone(*this, turning ? targetPosition(*this) : nullptr)) setState(AiChase);
}

// Loops idle2 under the attack clip in the attack slot and zeroes stateTimer for the tail count.
void Golem::startAttack(const char* clip) {
    loopClip(*this, "idle2.anm", 0.1f);
    oneShotClip(*this, clip, 0.1f, 0.1f, kAttackClip);
    stateTimer = 0;
}

void Golem::setState(int state) {
    if (state == AiWander) state = AiIdle;  // golems never wander
    switch (state) {
    case AiIdle: loopClip(*this, spec_.idleClip, spec_.idleBlend); break;
    case AiChase: {
        const int from = aiState;
        resetPathFields(*this);
        // The walk clip restarts only when entering from another state; a sleeper leaving idle
        // also plays its wake clip in the attack slot, which chase waits out.
        if (from != AiChase) loopClip(*this, spec_.walkClip, spec_.walkBlend);
        if (from == AiIdle && spec_.sleeper)
            oneShotClip(*this, spec_.wakeClip, spec_.wakeBlendIn, spec_.wakeBlendOut, kAttackClip);
        break;
    }
    // Resume becomes chase with no path or clip change.
    case AiResumeChase: state = AiChase; break;
    case AiHitReaction:
        // While an attack-slot clip runs, only idle, chase, hit reaction or dying may take a hit
        // reaction, so melee and breath are not cut short.
        if (anim.flags & kAttackChannelRuns) {
            if (aiState != AiIdle && aiState != AiChase && aiState != AiHitReaction && aiState != AiDying) return;
        }
        if (hitCooldown >= clock) return;
        // At most one hit reaction per 420 ticks.
        hitCooldown = clock + 420;
        oneShotClip(*this, spec_.hitClip, 0.1f, 0.1f, kHitClip);
        break;
    case AiDying: dyingSetState(); break;
    default: enterClassState(state); break;
    }
    aiState = int16_t(state);
}

// ---- Black steel golem ----

AssetTable* BlackSteelGolem::classAssets() { return blackSteelAssets; }

BlackSteelGolem::BlackSteelGolem(const Vec3* p, int16_t facing, ObjectParams params)
    : Golem(p, facing, params, blackSteelAssets, kBlackSteel) {
    // Recorded after scaling, for loseRandomPlate's below-half test.
    startHitPoints = hitPoints;
    writeClipEvents(*this, kBlackSteelEvents, std::size(kBlackSteelEvents));
}

void BlackSteelGolem::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    // The chance is drawn only for hits above 20.
    if (amount > 20 && gameRandom() % 3 == 0) loseRandomPlate();
    // Plates go before the damage lands, so the below-half test sees hit points from before this
    // hit.
    Creature::takeDamage(amount, attacker, kinds);
}

bool BlackSteelGolem::takePlate(int plate) {
    // Plates 0 to 14 only. Returns true only for a plate not lost before; the loss sets its bit in
    // variantBits and throws one piece per row of kBlackSteelPlatePieces.
    if (plate < 0 || plate > 14) return false;
    const bool was = plateLost(plate);
    if (!was) {
        variantBits |= 1u << plate;
        const VifHeader model = modelView(classModel());
        // A zero entry still throws a piece that shows no part (kept as specified).
        for (const auto& pieces : kBlackSteelPlatePieces)
            if (model.data)
                PhProp::spawnAtBone(position, heading, model, &anim, "g_bsteel.lmp", "blksteel_golem.vif",
                                    "blksteel_golem.tex", pieces[plate], 0x4001);
    }
    // Runs even for a plate already lost.
    updatePartMask();
    return !was;
}

void BlackSteelGolem::losePlate(int plate) { takePlate(plate); }

void BlackSteelGolem::loseRandomPlate() {
    const bool belowHalf = hitPoints < startHitPoints / 2;
    // Up to eight draws, stopping at the first new loss; eight misses lose nothing. Faces 3 and 7
    // count only below half hit points and move on to the next plate of their pair: with plate 3
    // gone, face 3 takes plate 9.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int plate = -1;
        switch (gameRandom() % 8) {
        case 0: plate = 0; break;
        case 1: plate = 1; break;
        case 2: plate = 2; break;
        case 4: plate = 4; break;
        case 5: plate = 7; break;
        case 6: plate = 8; break;
        case 3:
            if (belowHalf) plate = plateLost(3) ? 9 : 3;
            break;
        case 7:
            if (belowHalf) plate = plateLost(10) ? 11 : 10;
            break;
        default: break;
        }
        if (plate >= 0 && !plateLost(plate) && takePlate(plate)) return;
    }
}

void BlackSteelGolem::chase(GameObject* t, float reach, uint8_t events) {
    // Its walk clips strike as it goes.
    if ((events & kWalkStrikeA) && !plateLost(10)) strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
    if ((events & kWalkStrikeB) && !plateLost(3)) strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
    Golem::chase(t, reach, events);
}

void BlackSteelGolem::classUpdate(uint8_t events) {
    if (aiState != AiMelee) return;
    if (target.get() && (events & kBlackSteelStrikeBit)) {
        // The blow needs the plates that carry it; without them it does no damage.
        const bool intact = attackChoice == 3 ? !plateLost(1) && !plateLost(3) : !plateLost(0) && !plateLost(1);
        if (intact) strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
        // The length is rerolled even when the blow does no damage.
        attackLength = float(spec_.attackLengthBase + int32_t(gameRandom() % uint32_t(spec_.attackLengthSpread)));
    }
    if (attackTailDone(*this, targetPosition(*this))) setState(AiChase);
}

bool BlackSteelGolem::enterClassState(int state) {
    if (state != AiMelee) return false;
    // With plate 10 lost it always picks 4 (attack2); with only plate 3 lost, 3 (attack1); with
    // both present, a coin flip.
    if (plateLost(10) || plateLost(3)) attackChoice = plateLost(10) ? 4 : 3;
    else attackChoice = (gameRandom() & 1) ? 4 : 3;
    startAttack(attackChoice == 3 ? "attack1.anm" : "attack2.anm");
    return true;
}

void BlackSteelGolem::setState(int state) {
    if (state == AiWander) state = AiIdle;
    if (state == AiIdle) {
        const bool wasIdle = aiState == AiIdle;
        Golem::setState(state);
        // shutdown plays only when the golem returns to idle from another state.
        if (!wasIdle) oneShotClip(*this, "shutdown.anm", 0.1f, 0.1f, 0);
        return;
    }
    if (state == AiChase) {
        const int from = aiState;
        resetPathFields(*this);
        // A random walk clip every time, each striking on its own events.
        loopClip(*this, kBlackSteelWalks[gameRandom() % 4], 0.6f);
        // startup plays only from idle; aiState is written here without Golem::setState, so the
        // spec's wake fields are not used.
        if (from == AiIdle) oneShotClip(*this, "startup.anm", 0.1f, 0.1f, kAttackClip);
        aiState = AiChase;
        return;
    }
    Golem::setState(state);
}

void Golem::dyingSetState() {
    // Death script first, then the spec's death clip; subclasses add to it.
    runDeathScript();
    pushDeathClip(*this, spec_.deathClip, 0.3f);
}

void BlackSteelGolem::dyingSetState() {
    Golem::dyingSetState();
    // A hidden golem sheds no plates.
    if (flags & Hidden) return;
    if (gameRandom() & 1) losePlate(14);
    // Then one to four random plate losses, each of which may find nothing.
    const int n = 1 + int(gameRandom() % 4);
    for (int i = 0; i < n; ++i) loseRandomPlate();
}

// ---- Brass golem ----

AssetTable* BrassGolem::classAssets() { return brassAssets; }

BrassGolem::BrassGolem(const Vec3* p, int16_t facing, ObjectParams params)
    : Golem(p, facing, params, brassAssets, kBrass) {
    writeClipEvents(*this, kBrassEvents, std::size(kBrassEvents));
    // The breath's two extra markers go into slots 2 and 3, giving four bit-1 markers at 0.2, 0.7,
    // 1.2 and 1.7.
    writeClipEvent(*this, "poisonbreath.anm", 2, kBrassBreathLate[0]);
    writeClipEvent(*this, "poisonbreath.anm", 3, kBrassBreathLate[1]);
}

void BrassGolem::chase(GameObject* t, float reach, uint8_t) {
    // Melee range wins; otherwise a target within 150 and angle 2000 starts the breath.
    if (canSee(t, reach + spec_.meleeMargin, spec_.meleeAngle)) setState(AiMelee);
    else if (canSee(t, 150.0f, 2000)) setState(kBrassBreath);
    else pursue(t, reach, 0.0f);
}

void BrassGolem::classUpdate(uint8_t events) {
    if (aiState == AiMelee) {
        attackStep(events, 2, 36.0f, 0, true);
        return;
    }
    if (aiState != kBrassBreath) return;
    // Each bit-1 marker is a strike at reach 100 for 4 to 24, kind 0x40000.
    if (target.get() && (events & 1)) strike(*this, 100.0f, 4, 24, attack, 0x40000);
    // Two particles per frame while the breath clip runs. They come from attachment 1 when model
    // data exists, and otherwise from the body position with no direction; velocity is 50 along
    // the direction, plus 10 of random spread and 30 downward.
    if (anim.flags & kAttackChannelRuns) {
        const VifHeader model = modelView(classModel());
        for (int i = 0; i < 2; ++i) {
            Vec3 at = position, dir{0, 0, 0};
            if (model.data) attachmentPosition(model, position, heading, &anim, 1, &at, &dir, 1.0f);
            Vec3 s;
            randomInUnitSphere(s);
            const Vec3 v{50.0f * dir.x + 10.0f * s.x, 50.0f * dir.y + 10.0f * s.y, 10.0f * s.z - 30.0f};
            emitParticle(&brassGolemSteamEmitter, at, v, 0.0f);
        }
    }
    if (attackTailDone(*this, targetPosition(*this))) {
        // breathRest is set 180 to 359 ticks ahead before returning to chase.
        breathRest = clock + 180 + int32_t(gameRandom() % 180);
        setState(AiChase);
    }
}

bool BrassGolem::enterClassState(int state) {
    if (state == AiMelee) {
        startAttack("attak1.anm");
        return true;
    }
    if (state != kBrassBreath) return false;
    loopClip(*this, "idle2.anm", 0.1f);
    oneShotClip(*this, "poisonbreath.anm", 0.3f, 0.3f, kAttackClip);
    stateTimer = 0;
    // The breath sets its own length of 15 to 29; melee keeps the old length until its first
    // strike.
    attackLength = float(15 + gameRandom() % 15);
    return true;
}

// ---- Bronze golem ----

AssetTable* BronzeGolem::classAssets() { return bronzeAssets; }

BronzeGolem::BronzeGolem(const Vec3* p, int16_t facing, ObjectParams params)
    : Golem(p, facing, params, bronzeAssets, kBronze) {
    writeClipEvents(*this, kBronzeEvents, std::size(kBronzeEvents));
}

void BronzeGolem::classUpdate(uint8_t events) {
    // Melee only: bit 1, reach 36, kind 8, turning toward the target.
    if (aiState == AiMelee) attackStep(events, 1, 36.0f, 8, true);
}

bool BronzeGolem::enterClassState(int state) {
    if (state != AiMelee) return false;
    startAttack("attak1.anm");
    return true;
}
