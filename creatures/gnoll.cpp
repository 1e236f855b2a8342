/*
 * Runs a melee monster whose armour pieces are chosen at random for each spawn. The constructor
 * rolls 4 to 17 hit points and scales them by "type". It also packs the pieces into variantBits
 * from one random word and can lay the gnoll down as a corpse. update takes event bits from
 * runPrologue and then runs the state switch, while setState applies each state's clips, speeds
 * and timers. Pieces leave through detachPart: one at a time on some hits, and all that remain at
 * death.
 */
#include "creatures/gnoll.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_motion.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"

#include <cmath>

namespace {

// detachPart reads rows 0 to 2 (lump, model, texture) by index, so those stay first.
AssetTable gnollAssets[] = {
    assetLumpRow("gnoll.lmp"),
    {"gnoll.vif", {nullptr}},    {"gnoll.tex", {nullptr}},    {"death.anm", {nullptr}},
    {"hit.anm", {nullptr}},      {"hit2.anm", {nullptr}},     {"run.anm", {nullptr}},
    {"attack1.anm", {nullptr}},  {"attack2.anm", {nullptr}},  {"attack3.anm", {nullptr}},
    {"idle1.anm", {nullptr}},    {"idle2.anm", {nullptr}},    {"walk.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// update reads bit 1: an attack clip's 0.3 marker lands the blow and the death clip's 1.0 marker
// lays the decal.
constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.3f, 1}, {0.1f, 2}},
    {"attack2.anm", {0.3f, 1}, {0.1f, 2}},
    {"attack3.anm", {0.3f, 1}, {0.1f, 2}},
    {"run.anm", {0.1f, 1}, {0, 0}},
    {"death.anm", {1.0f, 1}, {0, 0}},
};
constexpr const char* kAttackClips[3] = {"attack1.anm", "attack2.anm", "attack3.anm"};

constexpr PrologueSpec kPrologue{600, 0.8f};
constexpr float kRadius = 18.0f;
constexpr uint32_t kSlashing = 8;
constexpr uint32_t kKnockOffKinds = 0x9;  // bludgeoning or slashing

// The mesh part mask of a detachable variant bit; 0 for the others.
uint64_t detachedPartMask(int bit) {
    switch (bit) {
    case 0: return 2;
    case 1: return 4;
    case 3: return 16;
    case 4: return 32;
    default: return 0;
    }
}

} // namespace

AssetTable* Gnoll::classAssets() { return gnollAssets; }

Gnoll::Gnoll(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, gnollAssets, 0, params) {
    // The base got 0; this roll gives 4 to 17 before type scaling.
    hitPoints = int16_t(4 + gameRandom() % 14);
    moveSpeed = 100.0f;
    turnRate = 1.2f;
    radius = kRadius;
    drawRadius = 40;
    damageTaken = 0;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;

    playerIndex = getIntParam("type");
    if (type() == 1)
        scaleCreatureStats(this, 1.4f, 1.2f, 1, 1, 1);
    else
        scaleCreatureStats(this, 1, 1.2f, 1, 1, 1);

    // One word decides every piece, and 0x2 and 0x10 exclude each other. Example for type 0 with r
    // = 0xB: 5, plus 0x2, plus 0x20, giving 0x27.
    const uint32_t r = gameRandom();
    uint32_t bits;
    if (type() == 0) {
        bits = (r & 1) ? 5 : 12;
        if (r & 0x2) bits |= 0x2;
        else if (r & 0x4) bits |= 0x10;
        if (r & 0x8) bits |= 0x20;
        if (r & 0x10) bits |= 0x200;
    } else {
        // Other types always get exactly one of 0x40 and 0x100, and 0x200 only together with 0x80
        // or 0x400.
        bits = (r & 1) ? 1 : 8;
        if (r & 0x2) bits |= 0x2;
        else if (r & 0x4) bits |= 0x10;
        if (r & 0x8) bits |= 0x20;
        bits |= (r & 0x10) ? 0x40 : 0x100;
        if (r & 0x20) {
            bits |= 0x80;
            if (r & 0x40) bits |= 0x200;
        } else if (r & 0x40) {
            bits |= 0x400 | 0x200;
        }
    }
    variantBits = bits;
    updatePartMask();
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));

    // A placed corpse sets the dying fields directly rather than through setState, so it gets no
    // death script, loot or thrown pieces.
    if (getIntParam("dead")) {
        flags |= kDeadFlags;
        aiState = AiDying;
        hitPoints = 0;
        drawRadius = 70;
        holdAtEnd(*this, "death.anm");
        unlinkAll(&schedule);
        layDecal();
    }
}

void Gnoll::layDecal() {
    const Angle16 along = Angle16(heading + 2000);
    const Vec3 at{position.x + 40.0f * cosAngle16(along), position.y + 40.0f * sinAngle16(along),
                  position.z};
    const Angle16 angle = Angle16(gameRandom());
    const float size = float(15 + gameRandom() % 4);
    addFloorSprite(at, angle, size, 0, 1);
}

void Gnoll::detachPart(int bit, bool flying) {
    const uint64_t mask = detachedPartMask(bit);
    // The bit is cleared before the piece is thrown, so a later call for the same bit returns
    // here; a knocked-off piece is not thrown again at death.
    if (!mask || !(variantBits & (1u << bit))) return;
    variantBits &= ~(1u << bit);
    const VifHeader model = modelView(classAsset(*this, 1));
    // No free block: the piece is not thrown, the part still goes.
    if (model.data)
        PhProp::spawnAtBone(position, heading, model, &anim, classAssetName(*this, 0),
                            classAssetName(*this, 1), classAssetName(*this, 2), mask,
                            flying ? 0x4023 : 0x4001);
    updatePartMask();
}

void Gnoll::takeDamage(int amount, GameObject* from, uint32_t kinds) {
    // Only kinds in 0x9 roll. Bit 1 gets a 1-in-10 chance, and bit 4 rolls only when bit 1 did not
    // come off, so one hit loses at most one piece; the damage is applied afterwards either way.
    if (kinds & kKnockOffKinds) {
        bool knocked = false;
        if ((variantBits & 0x2) && gameRandom() % 10 == 0) {
            detachPart(1, true);
            knocked = true;
        }
        if (!knocked && (variantBits & 0x10) && gameRandom() % 10 == 0) detachPart(4, true);
    }
    Creature::takeDamage(amount, from, kinds);
}

void Gnoll::draw() { drawCreatureModel(*this); }

void Gnoll::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleState(*this, false); break;
    case AiWander: wanderState(*this); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Melee first, then crowd wait. Otherwise, one frame in 30 and with at most two creatures
        // within 1.75 target radii of the target, the gnoll weighs running.
        if (canSee(t, reach + 20.0f, 6000)) {
            setState(AiMelee);
        } else if (blockedByCrowd(t, 500.0f, 3 * kRadius, false)) {
            setState(kGnollCrowdWait);
        } else if (gameRandom() % 30 == 0 && countCreaturesNear(&t->position, 1.75f * t->radius) <= 2) {
            // A target facing the gnoll is walked at; one that shows its back is run down.
            const int16_t toTarget = atan2Angle16(t->position.y - position.y, t->position.x - position.x);
            // The int16_t cast wraps the difference: toTarget 30000 and heading -30000 give 60000,
            // which wraps to -5536; |diff| is 5536, under 0x3FFF, so the gnoll runs.
            const int diff = std::abs(int(int16_t(toTarget - t->heading)));
            if (diff > 0x3FFF)
                pursue(t, reach, 0);
            else
                setState(AiRunChase);
        } else {
            pursue(t, reach, 0);
        }
        // Recorded every frame so run chase can measure how far the target moved in one frame.
        if (GameObject* still = target.get()) lastTargetPosition = still->position;
        break;
    }
    case AiRunChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        if (canSee(t, reach + 20.0f, 6000)) {
            setState(AiMelee);
        } else if (gameRandom() % 30 != 0) {
            pursue(t, reach, 0);
        } else {
            // One frame in 30 the gnoll measures that step: a target that moved under 1.6667 sends
            // it back to a walking chase.
            const float dx = t->position.x - lastTargetPosition.x, dy = t->position.y - lastTargetPosition.y;
            if (std::sqrt(dx * dx + dy * dy) < 1.6667f)
                setState(AiChase);
            else
                pursue(t, reach, 0);
        }
        if (GameObject* still = target.get()) lastTargetPosition = still->position;
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & 1)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, kSlashing);
            // The next length is 15 to 29.
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        if ((events & 1) && !(flags & Hidden)) layDecal();
        break;
    case kGnollCrowdWait: crowdWaitState(*this, 500.0f, 3 * kRadius); break;
    default: break;
    }
}

void Gnoll::setState(int state) {
    switch (state) {
    case AiIdle:
        enterIdle(*this, 240, 120, "idle1.anm", 0.3f);
        break;
    case AiWander:
        resetPathFields(*this);
        moveSpeed = 100.0f;
        pickWanderGoal(300);
        loopClip(*this, "walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        moveSpeed = 100.0f;
        // Coming from AiResumeChase the gnoll keeps its clip.
        if (aiState != AiResumeChase) loopClip(*this, "walk.anm", 0.3f);
        break;
    case AiRunChase:
        // Run chase keeps the current path fields and runs at 220 against the walk's 100.
        moveSpeed = 220.0f;
        if (aiState != AiResumeChase) loopClip(*this, "run.anm", 0.3f);
        break;
    // A resume request becomes a plain chase with no path reset or clip change.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle2.anm", 0.1f, kAttackClips[gameRandom() % 3], 0.1f, 0.1f);
        break;
    case AiHitReaction:
        if (!enterHitReaction(*this, "hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        drawRadius = 70;
        // Run at death on purpose: a restored gnoll corpse runs it "once more", so a level's gnoll
        // trigger is meant to fire here; classes whose deaths never ran one keep none.
        runDeathScript();
        pushDeathClip(*this, "death.anm", 0.3f);
        dropLoot(position, heading, 36.0f, 2, 1.6f, 0.6f, 1.6f, 0.25f);
        // Falling pieces for whichever detachable bits are still set.
        for (int bit : {0, 1, 3, 4}) detachPart(bit, false);
        break;
    case kGnollCrowdWait:
        enterCrowdWait(*this, "idle2.anm", 0.1f, 240, 240);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
