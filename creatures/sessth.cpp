/*
 * Defines a boss creature: its assets, the clip events that trigger strikes and death effects, and
 * construction with boss stats. Each update shows or hides a held-pose part as the mode changes,
 * feeds the boss meter and music, and then runs the AI state machine. setState is the only place
 * states change: it starts the matching clip and timers and writes aiState last. As a result, a
 * refused change (wander while mode is nonzero, or a hit reaction that cannot start) leaves the
 * state as it was. Armour pieces break at random below 100 hit points. Death spawns a falling
 * piece, clears the quest entry and sets a game variable.
 */
#include "creatures/sessth.h"

#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/quest_list.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"

namespace {

AssetTable sessthAssets[] = {
    assetLumpRow("sessth.lmp"),
    {"sessth.vif", {nullptr}},        {"sessth.tex", {nullptr}},      {"sess_attack1.anm", {nullptr}},
    {"sess_attack2.anm", {nullptr}},  {"sess_dead.anm", {nullptr}},   {"sess_death.anm", {nullptr}},
    {"sess_hit.anm", {nullptr}},      {"sess_idle1.anm", {nullptr}},  {"sess_idle2.anm", {nullptr}},
    {"sess_run.anm", {nullptr}},      {"sess_walk.anm", {nullptr}},   {nullptr, {nullptr}},
};

// The second number of each pair matches an event bit tested below: attack1 gives 4 (first
// strike), attack2 gives 8 (second strike), and death gives 1 (piece falls) and 4 (decal).
constexpr ClipEventRow kClipEvents[] = {
    {"sess_attack1.anm", {0.3f, 4}, {0, 0}},
    {"sess_attack2.anm", {0.35f, 8}, {0, 0}},
    {"sess_death.anm", {2.0f, 1}, {9.0f, 4}},
};

constexpr PrologueSpec kPrologue{600, 0.0f};  // never pushed
constexpr uint8_t kFirstStrike = 4, kSecondStrike = 8;
constexpr uint8_t kPieceFalls = 1, kDeathDecal = 4;
constexpr int kBreakablePieces = 6;
constexpr int kFallingArmourPiece = 3;

} // namespace

AssetTable* Sessth::classAssets() { return sessthAssets; }

Sessth::Sessth(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, sessthAssets, 50, params) {
    leash = 3000.0f;
    scaleCreatureStats(this, 1.0f, 1.0f, 4.0f, 2.6f, 20.0f);
    resistanceFlags |= 0x10000;
    hitPoints = bossHitPoints(2500);
    moveSpeed = 80.0f;
    turnRate = 0.5f;
    radius = 25.0f;
    drawRadius = 35;
    stateTimer = 60;
    heldPose = 0;
    comboCount = 0;
    variantBits = 0;
    // With variantBits cleared, the model starts with no broken or extra parts shown.
    updatePartMask();
    startFirstClip(*this, "sess_idle1.anm", true);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void Sessth::trigger(int on) { bossTrigger(*this, on, "mx_ba_grankeep_l.vag"); }

void Sessth::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    // The check runs before the damage is applied, so the blow that takes hit points below 100
    // does not roll yet.
    if (hitPoints < 100) breakArmour();
    Creature::takeDamage(amount, by, kinds);
}

void Sessth::breakArmour() {
    // Each qualifying hit has a 1 in 5 chance. A piece that is already broken wastes the roll, so
    // all six pieces take many hits.
    if (gameRandom() % 5 != 0) return;
    const int piece = int(gameRandom() % kBreakablePieces);
    if (variantBits & (1u << piece)) return;
    variantBits |= 1u << piece;
    updatePartMask();
    // Only piece 3 also drops a physics prop.
    if (piece == kFallingArmourPiece) {
        const VifHeader model = modelView(classModel());
        if (model.data)
            PhProp::spawnAtBone(position, heading, model, &anim, "sessth.lmp", "sessth.vif", "sessth.tex",
                                0x1000, 0x4001);
    }
}

void Sessth::update() {
    // heldPose records whether the part is shown, so updatePartMask only runs when the mode
    // actually changes.
    if (mode != 0 && !heldPose) {
        heldPose = 1;
        variantBits |= kSessthHeldPart;
        updatePartMask();
    } else if (mode == 0 && heldPose) {
        heldPose = 0;
        variantBits &= ~kSessthHeldPart;
        updatePartMask();
    }
    if (getGameVar("SLEY_LKBattleInit") != 0) setBossMeter("Sesssth", hitPoints);
    if (mode == 0) {
        // The music restarts whenever stream 2 falls silent while the boss is alive.
        if (getStreamStatus(2) == 0 && hitPoints > 0) playMusic("mx_ba_grankeep_l.vag", 3);
        combatLockFrames = 120;
    }
    // Events are read once per frame and then handed to the melee and dying handlers.
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: {
        const bool engaged = checkTarget();
        // Transitions wait while a script owns the camera, but target adoption below still runs.
        if (scriptOwnsCamera == 0) {
            if (engaged && seenNearOrAhead(*this, target.get(), 400.0f, 500.0f, 18000))
                setState(AiChase);
            else if (stateTimer < clock)
                setState(AiWander);
        }
        if (aiState == AiIdle && !engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case AiWander: wanderState(*this); break;
    case AiChase: {
        GameObject* t = target.get();
        if (!t) {
            setState(AiIdle);
            break;
        }
        const float reach = t->radius + radius;
        // The boss goes to melee when the target is visible within the combined radii plus 25.
        // Otherwise it waits if a crowd blocks the way, or else pursues.
        if (canSee(t, reach + 25.0f, 6000))
            setState(AiMelee);
        else if (blockedByCrowd(t, 6.0f * radius, 3.0f * radius, false))
            setState(kSessthCrowdWait);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee: meleeState(events); break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kSessthCrowdWait:
        if (!target.get()) {
            setState(AiIdle);
            break;
        }
        // The wait ends when the timer passes the clock or the crowd clears. Meanwhile the boss
        // keeps turning toward the target every frame.
        if (stateTimer < clock || !blockedByCrowd(target.get(), 6.0f * radius, 3.0f * radius, true))
            setState(AiChase);
        if (const Vec3* p = targetPosition(*this)) turnToward(0, p);
        break;
    default: break;
    }
}

void Sessth::meleeState(uint8_t events) {
    if (target.get()) {
        if (events & kFirstStrike) {
            strike(*this, 40.0f, minDamage, maxDamage, attack, 0x80008);
            // After each strike, attackLength is set to 20 to 39.
            attackLength = float(20 + gameRandom() % 20);
        }
        if (events & kSecondStrike) {
            strike(*this, 40.0f, minDamage, maxDamage, attack, 0x282008);
            attackLength = float(20 + gameRandom() % 20);
        }
    }
    attackTail(*this);
}

void Sessth::dying(uint8_t events) {
    // A hidden boss spawns no falling piece.
    if (!(flags & Hidden)) {
        if (events & kPieceFalls) {
            const VifHeader model = modelView(classModel());
            if (model.data)
                PhProp::spawnAtBone(position, heading, model, &anim, "sessth.lmp", "sessth.vif", "sessth.tex",
                                    0x2000, 0x2001);
            variantBits |= kSessthDeathPiece;
            updatePartMask();
        }
    }
    dyingState(*this, events, kDeathDecal, 20, 8);
}

void Sessth::draw() { drawCreatureModelLargeShadow(*this); }

void Sessth::setState(int state) {
    if (state == AiWander && mode != 0) return;
    switch (state) {
    case AiIdle:
        // Kept as specified: the deadline is not offset by the clock.
        stateTimer = 120 + int32_t(gameRandom() % 180);
        loopClip(*this, "sess_idle1.anm", 0.1f);
        break;
    case AiWander:
        enterWander(*this, 300, "sess_walk.anm", 0.1f);
        moveSpeed = 80.0f;
        break;
    case AiChase:
        resetPathFields(*this);
        loopClip(*this, "sess_run.anm", 0.1f);
        moveSpeed = 155.0f;
        break;
    // The chase state is recorded without starting a clip or changing speed.
    case AiResumeChase: state = AiChase; break;
    case AiMelee: {
        loopClip(*this, "sess_idle2.anm", 0.1f);
        bool first = true;
        // With comboCount 0 the first attack always plays. After one, it plays two times in three;
        // after two or more, one time in two. The second attack resets the count.
        if (comboCount == 1) first = gameRandom() % 3 != 0;
        else if (comboCount >= 2) first = (gameRandom() & 1) != 0;
        if (first) ++comboCount;
        else comboCount = 0;
        oneShotClip(*this, first ? "sess_attack1.anm" : "sess_attack2.anm", 0.1f, 0.1f, kAttackClip);
        stateTimer = 0;
        break;
    }
    case AiHitReaction:
        if (!enterHitReaction(*this, "sess_hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        // A dying boss becomes solid unless it is hidden.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        removeQuestEntry("KingQuestTitle");
        queueStreamEnd(2);
        setGameVar("SLEY_KilledKing", 1);
        pushDeathClip(*this, "sess_death.anm", 0.1f);
        // Two separate loot drops are made at the boss's position.
        for (int i = 0; i < 2; ++i) dropLoot(position, heading, 36.0f, 2.0f, 3.6f, 1.0f, 6.0f, 1.0f);
        break;
    case kSessthCrowdWait:
        enterCrowdWait(*this, "sess_idle2.anm", 0.1f, 240, 240);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
