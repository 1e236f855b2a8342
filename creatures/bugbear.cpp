/*
 * Runs a bugbear in one of three variants picked by the class type. The constructor rolls and
 * scales its stats from the type's row of kVariants and chooses which gear bits it wears. update
 * then drives a state machine in which every transition passes through setState, which sets the
 * clip, move speed and timers for the new state. Clip markers written at construction come back
 * from runPrologue as flag bits, so strikes and death land on marked frames. The chief (type 2)
 * feeds the boss meter both near a hero and after each hit, unless the game variable ethonCellKey
 * is set. Death drops loot and throws off worn gear, which also removes those parts from the drawn
 * model.
 */
#include "creatures/bugbear.h"

#include "audio/voice_banks.h"
#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/boss_meter.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/vif_model.h"
#include "script/game_vars.h"

namespace {

AssetTable bugbearAssets[] = {
    assetLumpRow("bugbear.lmp"),
    {"bugbear.vif", {nullptr}},       {"bugbear.tex", {nullptr}},
    {"bugbvariation.vif", {nullptr}}, {"bugbvariation.tex", {nullptr}},
    {"idle_1.anm", {nullptr}},        {"idle_2.anm", {nullptr}},
    {"idle1a.anm", {nullptr}},        {"walkslow.anm", {nullptr}},
    {"atack.anm", {nullptr}},         {"atack2.anm", {nullptr}},
    {"hit.anm", {nullptr}},           {"death.anm", {nullptr}},
    {"death2.anm", {nullptr}},        {"walkfast.anm", {nullptr}},
    {"run.anm", {nullptr}},           {"bgbr16.anm", {nullptr}},
    {"attack1.vag", {nullptr}},       {"attack2.vag", {nullptr}},
    {"death.vag", {nullptr}},         {"hit1.vag", {nullptr}},
    {"hit2.vag", {nullptr}},          {"run.vag", {nullptr}},
    {"sight1.vag", {nullptr}},        {"sight2.vag", {nullptr}},
    {nullptr, {nullptr}},
};

// Each row names a clip and two markers, each a time and the flag bit it raises. update strikes on
// flag 2 (kStrikeFlag) and hands flag 4, which both death clips raise, to dyingState.
constexpr ClipEventRow kClipEvents[] = {
    {"atack.anm", {0.8f, 1}, {0.2f, 2}},
    {"atack2.anm", {1.5f, 1}, {0.3f, 2}},
    {"run.anm", {0.1f, 1}, {0, 0}},
    {"hit.anm", {0.1f, 1}, {0, 0}},
    {"death.anm", {3.79f, 4}, {0, 0}},
    {"death2.anm", {1.5f, 4}, {0, 0}},
};

// One row per type, read through variantOf. The model and texture rows index bugbearAssets, where
// row 0 is the lump, so row 1 is bugbear.vif, 2 bugbear.tex, 3 bugbvariation.vif and 4
// bugbvariation.tex.
struct Variant {
    float scale[5];       // hit points, armour, damage, attack, experience
    int maskModelRow;     // the model whose variant table gives the part mask
    int modelRow, textureRow;
    const char* deathClip;
    float goldFactor, lootLevel, itemChance;
};
constexpr Variant kVariants[3] = {
    {{2.5f, 1.3f, 1.0f, 2.0f, 2.0f}, 1, 1, 2, "death2.anm", 2, 5, 0.5f},
    {{3.0f, 1.3f, 1.1f, 2.0f, 2.5f}, 1, 1, 4, "death2.anm", 2, 6, 0.5f},
    {{6.0f, 1.3f, 1.3f, 2.5f, 3.0f}, 3, 3, 4, "death.anm", 4, 9, 1.0f},
};
constexpr const char* kIdleClips[3] = {"idle_1.anm", "idle_2.anm", "idle1a.anm"};

constexpr PrologueSpec kPrologue{600, 0.5f};
constexpr float kRadius = 18.0f;
constexpr uint32_t kBludgeoning = 1;
constexpr int kStrikeFlag = 2;
// The chase halts within its stop distance (both radii) + 5; the attack starts a little beyond
// that, or a bugbear would wait just out of reach of a hero who stands still.
constexpr float kAttackMargin = 10.0f;

// Any type outside 0..2 falls back to the common row, so drawing, the part mask and death still
// find valid assets and values.
const Variant& variantOf(int type) { return kVariants[type >= 0 && type < 3 ? type : 0]; }

} // namespace

AssetTable* BugBear::classAssets() { return bugbearAssets; }

BugBear::BugBear(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, bugbearAssets, 0, params) {
    // Three rolls of 0..7 on top of 18 (replaced by the scaling below; the draws stay).
    int hp = 18;
    for (int i = 0; i < 3; ++i) hp += int(gameRandom() & 7);
    hitPoints = int16_t(hp);
    moveSpeed = 60.0f;
    turnRate = 0.7f;
    radius = kRadius;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    holdPoseTaken = 0;
    startFirstClip(*this, "idle_1.anm", true);

    // The type lives where the shared code keeps a monster's type.
    playerIndex = readClassType(*this, 3);
    const Variant& v = variantOf(type());
    scaleCreatureStats(this, v.scale[0], v.scale[1], v.scale[2], v.scale[3], v.scale[4]);
    if (type() == 2) resistanceFlags = 0x10000;

    if (type() == 2) {
        variantBits = 75;
    } else if (type() == 1) {
        variantBits = 46;
    } else {
        // A common bugbear wears exactly one of bits 0x1 and 0x4, chosen by bit 0 of the draw, and
        // each of 0x2, 0x8, 0x10 and 0x20 on a draw bit of its own. For example, r = 0x13 gives
        // 0x1 | 0x2 | 0x20 = 0x23.
        const uint32_t r = gameRandom();
        uint32_t bits = (r & 1) ? 1 : 4;
        if (r & 0x2) bits |= 0x2;
        if (r & 0x4) bits |= 0x8;
        if (r & 0x8) bits |= 0x10;
        if (r & 0x10) bits |= 0x20;
        variantBits = bits;
    }
    // Must follow the variant bits, since the mask is derived from them.
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

// While ethonCellKey reads nonzero, the chief fights without touching the meter.
bool BugBear::writesBossMeter() const { return type() == 2 && getGameVar("ethonCellKey") == 0; }

void BugBear::takeDamage(int amount, GameObject* from, uint32_t kinds) {
    Creature::takeDamage(amount, from, kinds);
    // Runs after the base damage, so the meter shows the reduced hit points.
    if (writesBossMeter()) bossMeterHealth = hitPoints;
}

void BugBear::notify(int kind, float, const Vec3* point, GameObject*) {
    // Only alarms of kind 0 are heard, and only by an idle or wandering bugbear; one that is
    // chasing, fighting or dying keeps its course.
    if (kind != 0 || (aiState != AiIdle && aiState != AiWander)) return;
    setState(kBugBearAlerted);
    // Without a point, the previous goalPoint stays.
    if (point) goalPoint = *point;
}

void BugBear::updatePartMask() {
    // The chief's parts come from its own model's variant table, at construction, at death
    // and when restored alike.
    partMask = modelDrawPartMask(modelView(classAsset(*this, variantOf(type()).maskModelRow)), variantBits);
}

void BugBear::draw() {
    const Variant& v = variantOf(type());
    // Model and texture come from the variant, so types 0 and 1 share a mesh and differ only in
    // texture.
    drawTinted(classAsset(*this, v.modelRow), classAsset(*this, v.textureRow), nullptr);
}

void BugBear::update() {
    // While held, the first frame plays idle_1 once without looping. On release a random idle loop
    // takes over, and holdPoseTaken makes each switch happen once per transition.
    if (mode != 0) {
        if (!holdPoseTaken) {
            startFirstClip(*this, "idle_1.anm", false);
            holdPoseTaken = 1;
        }
    } else if (holdPoseTaken) {
        loopClip(*this, kIdleClips[gameRandom() % 3], 0.3f);
        holdPoseTaken = 0;
    }
    const uint8_t events = runPrologue(*this, kPrologue);
    // The meter is shown only while a hero is within 600 units.
    if (writesBossMeter() && heroWithin(*this, 600.0f)) setBossMeter("BugbearChief", hitPoints);

    switch (aiState) {
    case AiIdle: idleState(*this, false); break;
    case AiWander: wanderState(*this); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Adding kAttackMargin to the reach lets the attack start just beyond the stop distance.
        // Failing that, a crowd around the target (tested at six and three radii) sends it to wait
        // rather than push in.
        if (canSee(t, reach + kAttackMargin, 5000))
            setState(AiMelee);
        else if (blockedByCrowd(t, 6 * kRadius, 3 * kRadius, false))
            setState(kBugBearCrowdWait);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        // The hit lands on the flag-2 marker. attackLength then drops to 1..20, compared with the
        // 30..89 set on entering melee.
        if (target.get() && (events & kStrikeFlag)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, kBludgeoning);
            attackLength = float(1 + gameRandom() % 20);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // Stays in the reaction only while the hit clip's channel runs, then resumes the chase.
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 4); break;
    case kBugBearAlerted:
        // An alerted bugbear that passes reachTest chases; one with no goal left to head for goes
        // back to idle.
        if (reachTest(*this))
            setState(AiChase);
        else if (!headForGoal())
            setState(AiIdle);
        break;
    case kBugBearCrowdWait: crowdWaitState(*this, 6 * kRadius, 3 * kRadius); break;
    default: break;
    }
}

void BugBear::throwGearPieces() {
    // Gear always comes off the plain model (row 1), whatever the variant.
    const VifHeader model = modelView(classAsset(*this, 1));
    // Variant bit 0 wears mesh part 2, bit 2 mesh part 5.
    constexpr struct { uint32_t bit; int part; } kPieces[] = {{0x1, 2}, {0x4, 5}};
    // Each worn piece's bit is cleared before its spawn, so a piece is thrown at most once. Type 2
    // starts with 75, which holds bit 0, and type 1 with 46, which holds bit 2; a common bugbear
    // always holds one of the two.
    for (const auto& piece : kPieces) {
        if (!(variantBits & piece.bit)) continue;
        variantBits &= ~piece.bit;
        // No free block: the piece is not thrown, the part still goes.
        if (model.data)
            PhProp::spawnAtBone(position, heading, model, &anim, classAssetName(*this, 0),
                                classAssetName(*this, 1), classAssetName(*this, 2),
                                uint64_t(1) << piece.part, 0x4201);
    }
    // Recomputing the mask hides the removed parts on the body even when no prop could be spawned.
    updatePartMask();
}

void BugBear::setState(int state) {
    // A held bugbear drops a wander request and keeps its state.
    if (mode != 0 && state == AiWander) return;
    // Every state except chase and resume walks at 40. Chase sets 170 below, while a resume keeps
    // whatever speed it already had.
    if (state != AiChase && state != AiResumeChase) moveSpeed = 40.0f;
    switch (state) {
    case AiIdle:
        // Idle lasts 90..179 frames.
        stateTimer = clock + 90 + int32_t(gameRandom() % 90);
        loopClip(*this, kIdleClips[gameRandom() % 3], 0.3f);
        break;
    case AiWander:
        resetPathFields(*this);
        // Coming from a resume, the previous wander goal is kept.
        if (aiState != AiResumeChase) pickWanderGoal(300);
        loopClip(*this, "walkslow.anm", 0.3f);
        break;
    case kBugBearAlerted:
        resetPathFields(*this);
        loopClip(*this, "walkslow.anm", 0.3f);
        break;
    case AiChase:
        moveSpeed = 170.0f;
        // Re-entering chase from a chase or a resume does not restart the run clip.
        if (aiState != AiChase && aiState != AiResumeChase) loopClip(*this, "run.anm", 0.3f);
        break;
    // A resume is stored as a plain chase, without touching the clip or the speed.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle_2.anm", 0.1f, (gameRandom() & 1) ? "atack2.anm" : "atack.anm",
                    0.1f, 0.1f);
        attackLength = float(30 + gameRandom() % 60);
        break;
    case AiHitReaction:
        // A hit never cuts an attack short.
        if (!enterHitReaction(*this, "hit.anm", 0.1f, 0.1f)) return;
        break;
    case kBugBearCrowdWait:
        enterCrowdWait(*this, "idle_2.anm", 0.1f, 240, 240);
        break;
    case AiDying: {
        const Variant& v = variantOf(type());
        // The corpse becomes solid unless it is hidden.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        drawRadius = 60;
        runDeathScript();
        pushDeathClip(*this, v.deathClip, 0.3f);
        if (type() == 2) playMusic("mx_objcomp_sewers_l.vag", 2);
        dropLoot(position, heading, 36.0f, 2, v.goldFactor, 1.0f, v.lootLevel, v.itemChance);
        throwGearPieces();
        break;
    }
    default: break;
    }
    // Every accepted request ends here; the early returns above leave aiState untouched.
    aiState = int16_t(state);
}
