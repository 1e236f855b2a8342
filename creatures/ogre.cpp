/*
 * Builds the Ogre from its asset table and random variant bits, then runs it as a state machine.
 * Each frame, update takes the clip event bits from runPrologue and dispatches on aiState.
 * setState switches clips, speed and side effects before storing the new state. The clip events
 * written in the constructor pace the fight: attack clips raise the strike bit, and the throw clip
 * raises the pick-up and release bits that throwState reads. holdingBoulder is set and cleared by
 * throwState and read by draw, so the boulder shows only between pick-up and release.
 */
#include "creatures/ogre.h"

#include "creatures/creature_pattern.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"

#include <cmath>
#include <cstring>

namespace {

AssetTable ogreAssets[] = {
    assetLumpRow("ogre.lmp"),
    {"ogre.vif", {nullptr}},       {"ogre.tex", {nullptr}},       {"attack1.anm", {nullptr}},
    {"attack2.anm", {nullptr}},    {"attack3.anm", {nullptr}},    {"attack4.anm", {nullptr}},
    {"death.anm", {nullptr}},      {"death2.anm", {nullptr}},     {"hit.anm", {nullptr}},
    {"hit2.anm", {nullptr}},       {"smellmeat.anm", {nullptr}},  {"walk.anm", {nullptr}},
    {"walk1.anm", {nullptr}},      {"walk2.anm", {nullptr}},      {"idle_1.anm", {nullptr}},
    {"idle_2.anm", {nullptr}},     {"runogre.anm", {nullptr}},    {"throw.anm", {nullptr}},
    {"boulder.vif", {nullptr}},    {"boulder.tex", {nullptr}},    {"boulderbrown.tex", {nullptr}},
    {nullptr, {nullptr}},
};

// Every attack clip raises bit 1 at 0.5, which AiMelee turns into a strike. throw.anm raises
// kPickUpBit at 0.6 and kReleaseBit at 2.3, so the boulder is in hand between the two. Both death
// clips raise bit 4.
constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.5f, 1}, {0, 0}},  {"attack2.anm", {0.5f, 1}, {0, 0}},
    {"attack3.anm", {0.5f, 1}, {0, 0}},  {"attack4.anm", {0.5f, 1}, {0, 0}},
    {"throw.anm", {2.3f, 1}, {0.6f, 2}}, {"death.anm", {0.8f, 4}, {0, 0}},
    {"death2.anm", {1.5f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.5f};
constexpr uint8_t kReleaseBit = 1, kPickUpBit = 2;
constexpr uint32_t kBlunt = 1;

const char* const kAttacks[4] = {"attack1.anm", "attack2.anm", "attack3.anm", "attack4.anm"};

} // namespace

AssetTable* Ogre::classAssets() { return ogreAssets; }

Ogre::Ogre(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, ogreAssets, 0, params) {
    // 12 plus a remainder of 0 to 27, so 12 to 39 hit points.
    hitPoints = int16_t(12 + gameRandom() % 28);
    ogreType = getIntParam("type");
    // Only burneye1, burneye2 and burneye3 match exactly: the eighth character must be 1 to 3 and
    // the ninth the terminator.
    greyBoulders = std::strncmp(currentLevelName, "burneye", 7) == 0 && currentLevelName[7] >= '1' &&
                   currentLevelName[7] <= '3' && currentLevelName[8] == 0;

    // One draw sets every variant bit. Bits 1, 0x10 and (as 0x2000) 0x20 copy r, and at most one
    // of 2, 4 and 8 is set. Type 0 always has 0x200; other types always have 0x40, 0x1000, 0x4000
    // and one of 0x400 or 0x800. Example: r = 0x26 with type 0 gives 0x2222.
    const uint32_t r = gameRandom();
    uint32_t bits = r & 1;
    if (r & 2) bits |= 2;
    else if (r & 4) bits |= 4;
    else if (r & 8) bits |= 8;
    if (r & 0x10) bits |= 0x10;
    bits |= 0x20;
    if (r & 0x20) bits |= 0x2000;
    if (ogreType == 0) {
        if (r & 0x40) bits |= 0x80;
        if (r & 0x80) bits |= 0x100;
        bits |= 0x200;
    } else {
        bits |= 0x40 | ((r & 0x40) ? 0x400 : 0x800) | 0x1000 | 0x4000;
    }
    variantBits = bits;

    if (ogreType == 0) scaleCreatureStats(this, 4.0f, 1.0f, 2.0f, 2.0f, 4.0f);
    else scaleCreatureStats(this, 5.2f, 1.2f, 2.2f, 3.2f, 5.2f);
    radius = 20.0f;
    height = 72.0f;
    drawRadius = 45;
    turnRate = 0.5f;
    drawScale = ogreType == 0 ? 0.95f : 1.05f;
    drawOffset = -5.0f;
    moveSpeed = ogreType == 0 ? 50.0f : 60.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    updatePartMask();
    startFirstClip(*this, "idle_1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void Ogre::draw() {
    drawCreatureModel(*this);
    if (!holdingBoulder) return;
    // In the hand: at the attachment point the boulder names, posed with the body just drawn.
    drawAttachedModel(classEntry(*this, "boulder.vif"),
                      classEntry(*this, greyBoulders ? "boulder.tex" : "boulderbrown.tex"),
                      classModel());
}

void Ogre::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return canSee(target.get(), 400.0f, kAnyDirection); }); break;
    case AiWander: wanderState(*this, checkTarget() && canSee(target.get(), 400.0f, kAnyDirection), 300); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Melee is tried before the throw. A target within reach plus 15 is struck, one seen
        // within 400 gets a boulder, and any other is pursued.
        if (canSee(t, reach + 15.0f, 3000))
            setState(AiMelee);
        else if (canSee(t, 400.0f, 3000))
            setState(kOgreThrow);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        // Bit 1 is the attack clips' strike event. After each strike, attackLength is re-rolled to
        // 15 to 29.
        if (target.get() && (events & 1)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, kBlunt);
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 4, 26, 8, 35.0f); break;
    case kOgreThrow: throwState(events); break;
    default: break;
    }
}

void Ogre::throwState(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        // Kept as the throwers have it: idle, then the tail's end test at once.
        holdingBoulder = 0;
        setState(AiIdle);
    } else {
        // The lead point is recomputed every frame so the release aims at the latest motion. The
        // lift passed on is the target's rise plus distance less 140: 300 away on level ground
        // gives 160.
        aim_ = leadAimPoint(*this, *t, 350.0f);
        if (events & kPickUpBit) holdingBoulder = 1;
        if (events & kReleaseBit) {
            holdingBoulder = 0;
            // The Ogre measures its throw at the target's height.
            throwBoulder(
                *this, *t, boulderHandPoint(*this), aim_, 10.0f, 350.0f, t->position.z,
                [](float distance, float targetRise) { return targetRise + (distance - 140.0f); },
                classEntry(*this, greyBoulders ? "boulder.tex" : "boulderbrown.tex"), ThrownByOgre);
        }
    }
    // With no target, the tail test gets no aim point. When the tail ends, the boulder is dropped
    // and the chase resumes.
    if (attackTailDone(*this, t ? &aim_ : nullptr)) {
        holdingBoulder = 0;
        setState(AiChase);
    }
}

void Ogre::setState(int state) {
    switch (state) {
    case AiIdle:
        enterIdle(*this, 240, 120, "idle_1.anm", 0.3f);
        break;
    case AiWander:
        moveSpeed = ogreType == 0 ? 50.0f : 60.0f;
        enterWander(*this, 300, "walk1.anm", 0.3f);
        break;
    case AiChase:
        moveSpeed = ogreType == 0 ? 175.0f : 185.0f;
        resetPathFields(*this);
        // Coming from AiResumeChase, the running clip is kept instead of restarting the run loop.
        if (aiState != AiResumeChase) loopClip(*this, "runogre.anm", 0.3f);
        break;
    // A request for AiResumeChase stores AiChase and leaves speed, path fields and clip untouched.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle_2.anm", 0.3f, kAttacks[gameRandom() & 3], 0.3f, 0.3f);
        break;
    case AiHitReaction:
        // A hit cannot interrupt an attack or throw whose attack channel still runs. Returning
        // here also leaves aiState as it was.
        if ((aiState == AiMelee || aiState == kOgreThrow) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, (gameRandom() & 1) ? "hit2.anm" : "hit.anm", 0.3f, 0.3f, kHitClip);
        break;
    case AiDying: {
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        pushDeathClip(*this, "death2.anm", 0.3f);
        dropLoot(position, heading, 36.0f, 2, 4.0f, 1.0f, 6.0f, 0.5f);
        const VifHeader model = modelView(classModel());
        // Type 0 always carries 0x200 and other types 0x4000, so each ogre has one piece to shed.
        // The bit is cleared even when the model data is missing, so a second dying call spawns
        // nothing.
        constexpr struct { uint32_t bit; int part; } kPieces[] = {{0x200, 10}, {0x4000, 15}};
        for (const auto& piece : kPieces) {
            if (!(variantBits & piece.bit)) continue;
            variantBits &= ~piece.bit;
            if (model.data)
                PhProp::spawnAtBone(position, heading, model, &anim, "ogre.lmp", "ogre.vif", "ogre.tex",
                                    uint64_t(1) << piece.part, 0x2001);
        }
        updatePartMask();
        // No death script: this class's deaths never ran one.
        break;
    }
    case kOgreThrow:
        enterAttack(*this, "idle_2.anm", 0.1f, "throw.anm", 0.1f, 0.2f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
