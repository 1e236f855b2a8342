/*
 * Runs a boss with three stages, chosen by hit points in thirds; each stage has its own model,
 * texture, thrown sword and reach. update routes through the end-of-fight rumble, the crate
 * dissolve or the normal frame, in which damage and animation events are processed and the AI
 * state's handler runs. setState sets the clips, the block bit, timers and attack counters for
 * each state, and the handlers read clip event bits to strike, throw or change the model's parts.
 * takeDamage starts a growth when a third of health is crossed. A ring of zap points filled by
 * addZapPoint is the source of the transform lightning, and two globals carry the gone flag and a
 * draw counter.
 */
#include "creatures/eldrith.h"

#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "camera/camera_shake.h"
#include "render/view.h"
#include "creatures/creature_pattern.h"
#include "creatures/eldrith_sword.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "port/input/input_script_seam.h"
#include "player/player.h"
#include "player/player_record.h"
#include "player/quest_list.h"
#include "props/effect_spawner.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"
#include "objects/object_sweeps.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

// A ring of kZapPointCount points: zapPointNext is the slot to write next, and zapPointTotal
// counts every point added, even past the ring's size.
Vec3 zapPoints[kZapPointCount] = {};
bool zapPointWritten[kZapPointCount] = {};
int zapPointNext = 0;
int zapPointTotal = 0;
// Set once the dissolve finishes; every update then only rumbles.
bool eldrithGone = false;
// Counts draws since the helmet went back on; draw reads it to darken the shadow.
int32_t eldrithDrawCount = 0;

void addZapPoint(const Vec3& position) {
    // A full ring overwrites its oldest point.
    zapPoints[zapPointNext] = position;
    zapPointWritten[zapPointNext] = true;
    zapPointNext = (zapPointNext + 1) % kZapPointCount;
    ++zapPointTotal;
}

void clearZapPoints() {
    for (int i = 0; i < kZapPointCount; ++i) zapPoints[i] = Vec3{}, zapPointWritten[i] = false;
    zapPointNext = 0;
    zapPointTotal = 0;
}

namespace {

AssetTable eldrithAssets[] = {
    assetLumpRow("eldrith.lmp"),
    {"eldrith.vif", {nullptr}},     {"eldrtih2.vif", {nullptr}},    {"eldrith3.vif", {nullptr}},
    {"eldrith.tex", {nullptr}},     {"eldrtih2.tex", {nullptr}},    {"eldrith3.tex", {nullptr}},
    {"atak1.anm", {nullptr}},       {"atak2center.anm", {nullptr}}, {"atak2left.anm", {nullptr}},
    {"atak2right.anm", {nullptr}},  {"atak3.anm", {nullptr}},       {"attackseq.anm", {nullptr}},
    {"attackseqb.anm", {nullptr}},  {"block.anm", {nullptr}},       {"hit.anm", {nullptr}},
    {"removehelm.anm", {nullptr}},  {"reputhelm.anm", {nullptr}},   {"swordreturn.anm", {nullptr}},
    {"transform.anm", {nullptr}},   {"eyesready.anm", {nullptr}},   {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},       {"idle3.anm", {nullptr}},       {"idle_eyes.anm", {nullptr}},
    {"idle_talk.anm", {nullptr}},   {"walk1.anm", {nullptr}},       {"walk_2.anm", {nullptr}},
    {"kick.anm", {nullptr}},        {"shieldbash.anm", {nullptr}},  {"offsword.vif", {nullptr}},
    {"offsword.tex", {nullptr}},    {"offhelmet.vif", {nullptr}},   {"offhelmet.tex", {nullptr}},
    {"fsword1.vif", {nullptr}},     {"fsword2.vif", {nullptr}},     {"fsword3.vif", {nullptr}},
    {"fsword1.tex", {nullptr}},     {"fsword2.tex", {nullptr}},     {"fsword3.tex", {nullptr}},
    {nullptr, {nullptr}},
};

// Two {time, flags} markers per clip. For example, atak1 fires flag 1 at 0.3 (the strike) and flag
// 2 at 0.6 (the shield comes up).
constexpr ClipEventRow kClipEvents[] = {
    {"removehelm.anm", {3.2f, 2}, {3.5f, 4}}, {"reputhelm.anm", {4.8f, 16}, {3.7f, 8}},
    {"atak1.anm", {0.3f, 1}, {0.6f, 2}},      {"atak3.anm", {1.2f, 2}, {1.1f, 4}},
    {"kick.anm", {0.43f, 2}, {0, 0}},         {"shieldbash.anm", {0.2f, 2}, {0, 0}},
    {"attackseq.anm", {0.3f, 1}, {0.6f, 1}},  {"attackseqb.anm", {0.5f, 1}, {1.0f, 2}},
};
// The markers past the second of a clip: {clip, index, time, flags}.
struct ExtraEvent {
    const char* clip;
    int index;
    ClipEvent event;
};
// Markers written straight into the clip data in the constructor, after the two set by
// writeClipEvents.
constexpr ExtraEvent kExtraEvents[] = {
    {"removehelm.anm", 2, {5.5f, 8}},
    {"removehelm.anm", 3, {8.0f, 16}},
    {"reputhelm.anm", 2, {2.1f, 4}},
    {"attackseq.anm", 2, {1.06f, 1}},
};

// These tables are indexed by stage through stageIndex.
const char* const kStageModels[3] = {"eldrith.vif", "eldrtih2.vif", "eldrith3.vif"};
const char* const kStageTextures[3] = {"eldrith.tex", "eldrtih2.tex", "eldrith3.tex"};
const char* const kSwordModels[3] = {"fsword1.vif", "fsword2.vif", "fsword3.vif"};
const char* const kSwordTextures[3] = {"fsword1.tex", "fsword2.tex", "fsword3.tex"};
constexpr float kReach[3] = {36.0f, 55.0f, 70.0f};
// The variantBits bit that hides the sword in each stage.
constexpr uint32_t kSwordAwayBits[3] = {2, 1, 4};
// The clip event bit on which throwState lets the sword go; atak3 fires it at 1.1.
constexpr uint8_t kSwordFalls = 4;

// A value from 0 to n - 1; n must not be 0.
int32_t rnd(uint32_t n) { return int32_t(gameRandom() % n); }

// A stage outside 0..2 reads as stage 0.
int stageIndex(int8_t s) { return s >= 0 && s < 3 ? s : 0; }

// The effect handle is returned, which loopSound keeps.
int32_t playFx(const char* lump, const char* cue, GameObject* on, float volume = 1.0f) {
    return playEffectOnObject(requireLumpEntry(lump, cue), on, volume);
}

// The point halfway up the object's height.
Vec3 centreOf(const GameObject* o) { return Vec3{o->position.x, o->position.y, o->position.z + o->height * 0.5f}; }

void spark(const Vec3& at) {
    Vec3 s;
    randomInUnitSphere(s);
    // A random velocity of up to 21.6 with a small upward lift.
    emitParticle(&eldrithShockEmitter, at, Vec3{21.6f * s.x, 21.6f * s.y, 21.6f * s.z + 1.633f}, 0.0f);
}

// Keeps a held bolt alive from `from` to `to`: made again when the reference has expired.
void holdBolt(BoltRef& ref, const Vec3& from, const Vec3& to, int32_t width) {
    LightningBolt* bolt = resolveBoltRef(ref);
    if (!bolt) {
        bolt = createLightningBolt(from, to, width, 5, 15.9f, 8.5f);
        ref = boltRefOf(bolt);
    }
    updateLightningBolt(bolt, from, to, 128, width);
}

// randomUnitFloat shifted down by 0.5, so the value is centred on zero.
float uniformHalf() { return randomUnitFloat() - 0.5f; }

// The death's walk: plain Props, not those of a derived class, that are not creatures.
void hidePlainProp(GameObject* o, void*) {
    // Already in the OutsideList (the walk visits it last): nothing more to do.
    if (o->flags & Hidden) return;
    // Only objects whose exact type is Prop: a derived class fails the typeid test.
    if (typeid(*o) != typeid(Prop) || (o->flags & IsCreature)) return;
    // Out of the grid into the OutsideList, freed with the level; hidden and never saved, so
    // a later save does not bring it back.
    o->flags |= kMarkerFlags | NotSaved;
    o->detachFromGrid();
}

} // namespace

AssetTable* Eldrith::classAssets() { return eldrithAssets; }

Eldrith::Eldrith(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, eldrithAssets, 100, params) {
    scaleCreatureStats(this, 2.0f, 1.5f, 2.0f, 4.0f, 0.0f);
    // Maximum health starts equal to the boss's hit points, so the stage thirds are measured from
    // it.
    hitPoints = bossHitPoints(1500);
    maxHitPoints = hitPoints;
    // The globals are reset per instance. The large draw count keeps draw's early-shadow window
    // closed until trigger sets the count to 0.
    eldrithGone = false;
    eldrithDrawCount = 10000000;
    requireLump("mtlcrate.lmp");
    resistanceFlags |= 0x11001;
    moveSpeed = 110.0f;
    turnRate = 0.5f;
    radius = 20.0f;
    damageTaken = 0;
    active = 0;
    aiState = AiIdle;
    attackLength = 60.0f;
    drawScale = 1.0f;
    stage = 0;
    // 3 to 6 attacks before a bash, with the first attack window 300 to 599 ticks away.
    attacksLeft = int8_t(3 + (gameRandom() & 3));
    comboCount = 0;
    attackReadyTime = 300 + rnd(300);
    heroSwapTime = 0;
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    variantBits = 0;
    updatePartMask();
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    // Each marker takes 8 bytes, time then flags: index 2 is written at offsets 36 and 40. A
    // missing clip is skipped.
    for (const ExtraEvent& e : kExtraEvents)
        if (uint8_t* clip = const_cast<uint8_t*>(classClip(*this, e.clip))) {
            KOT::storeF32LE(clip + 20 + 8 * e.index, e.event.time);
            KOT::storeU32LE(clip + 24 + 8 * e.index, e.event.flags);
        }
}

Eldrith::~Eldrith() {
    // The looping sound is stopped, and the helmet pose channels are released.
    if (loopSound != -1) stopSound(loopSound);
    releaseAnimChannels(helmetPose);
}

const uint8_t* Eldrith::stageModel() const { return classEntry(*this, kStageModels[stageIndex(stage)]); }

const uint8_t* Eldrith::stageEntry(const char* name) const { return classEntry(*this, name); }

uint32_t Eldrith::swordAwayBit() const { return kSwordAwayBits[stageIndex(stage)]; }

// The sword counts as in hand while this stage's away bit is clear.
bool Eldrith::swordInHand() const { return (variantBits & swordAwayBit()) == 0; }

void Eldrith::takeSwordBack() {
    // Clears every variant bit, including the helmet and loose-sword bits.
    variantBits = 0;
    partMask = modelDrawPartMask(modelView(stageModel()), 0);
}

void Eldrith::setSwordAway() {
    variantBits |= swordAwayBit();
    partMask = modelDrawPartMask(modelView(stageModel()), variantBits);
}

Vec3 Eldrith::swordHand() {
    Vec3 at = position, axis{0, 0, 0};
    // Attachment 3 of the stage model, in the current pose and scale.
    attachmentPosition(modelView(stageModel()), position, heading, &anim, 3, &at, &axis, drawScale);
    return at;
}

void Eldrith::setBlock(bool on) {
    // Blocking is the kBlockBit in resistanceFlags.
    if (on) resistanceFlags |= kBlockBit;
    else resistanceFlags &= ~kBlockBit;
}

int32_t Eldrith::playOwn(const char* cue) { return playFx("eldrith.lmp", cue, this); }

void Eldrith::replaceLoop(const char* cue) {
    if (loopSound != -1) stopSound(loopSound);
    // Repeats until stopped.
    loopSound = playOwn(cue);
    repeatSound(loopSound);
}

float Eldrith::stageReach() const { return kReach[stageIndex(stage)]; }

void Eldrith::updatePartMask() {
    const int32_t m = maxHitPoints;
    // Example: with a maximum of 1500, above 1000 is stage 0, above 500 is stage 1, above 0 is
    // stage 2, and 0 or below maps back to stage 0.
    if (hitPoints > m - m / 3) stage = 0;
    else if (hitPoints > m / 3) stage = 1;
    else if (hitPoints > 0) stage = 2;
    else stage = 0;
    partMask = modelDrawPartMask(modelView(stageModel()), variantBits);
}

int Eldrith::restoreState(const void* record, size_t size) {
    const int n = Creature::restoreState(record, size);
    // Saved after her dissolve: she does not come back standing.
    if (hitPoints <= 0 && size >= 8) {
        gone = 1;
        flags |= kMarkerFlags;
        relinkInGrid(this);
    }
    return n;
}

void Eldrith::trigger(int on) {
    // During a cutscene, a trigger starts the crate rise 24 units below her instead.
    if (cutScenePlaying) {
        riseHeight = -24.0f;
        crateRising = 1;
        return;
    }
    // The dialog starts once, only outside mode 0 and only with a dialogScript param: she takes
    // the helmet off and the boss fight is triggered.
    if (mode != 0 && on && !dialogStarted && findParam(params, "dialogScript")) {
        dialogStarted = 1;
        setState(kEldrithHelmetOff);
        bossTrigger(*this, 1, nullptr);
    } else if (on == 1 && dialogStarted) {
        eldrithDrawCount = 0;
        setState(kEldrithHelmetOn);
    } else if (on == 0) {
        bossTrigger(*this, 0, "mx_ba_eldrith_l.vag");
    }
}

void Eldrith::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    const int32_t before = hitPoints;
    Creature::takeDamage(amount, by, kinds);
    const int32_t twoThirds = maxHitPoints - maxHitPoints / 3, oneThird = maxHitPoints / 3;
    // Growth starts only when a hit crosses a third. Example with 1500: 1100 to 950 crosses 1000;
    // a hit from 1100 to 400 crosses both thirds but starts one growth.
    if ((before > twoThirds && hitPoints <= twoThirds) || (before > oneThird && hitPoints <= oneThird))
        setState(kEldrithGrowth);
}

void Eldrith::rumble() {
    // Kept hidden and scheduled every frame so the rumble goes on.
    flags |= Hidden;
    relinkInGrid(this);
    scheduleEveryFrame(this);
    const uint32_t r = gameRandom();
    // The thresholds are nested, so a roll below 800 plays all three effects.
    if (r < 800) {
        startCameraShake(20.0f);
        playFx("fx.lmp", "spel_hit_explarrow.anm", nullptr);
    }
    if (r < 3000) {
        const float volume = float(gameRandom()) / 65536.0f * 0.4f;
        playFx("fx.lmp", "spel_hit_meteor.anm", nullptr, volume);
    }
    if (r < 4000) playFx("fx.lmp", "spel_hit_explarrow.anm", nullptr);
}

void Eldrith::dissolve() {
    // The rise climbs by 0.0559 per update. From -24 it takes about 1221 updates to pass 44.25,
    // where n drops below 0 and she is gone.
    riseHeight += 0.0559f;
    int n = 165;
    // Above 36 the particle count falls by 20 per unit: a rise of 40 gives 85.
    if (riseHeight > 36.0f) n = int(165.0f - (riseHeight - 36.0f) * 20.0f);
    if (n < 0) {
        flags |= Hidden;
        relinkInGrid(this);
        gone = 1;
        eldrithGone = true;
        return;
    }
    for (int i = 0; i < n; ++i) {
        Vec3 s;
        randomInUnitSphere(s);
        const Vec3 at{position.x + 10.5f * s.x, position.y + 10.5f * s.y, position.z + riseHeight + 24.0f};
        const Vec3 v{uniformHalf() * 5.82f, uniformHalf() * 5.82f, uniformHalf() * 5.82f};
        emitParticle(&eldrithMistEmitter, at, v, randomUnitFloat() * 0.27f);
    }
    const VifHeader model = modelView(stageModel());
    const int32_t points = modelPointCount(model);
    // A model without points has nothing to spark from.
    if (points <= 0) return;
    // Up to 3,001 tries over a few hundred points: each point is posed once a frame, when it
    // is first drawn (the pose does not change within the frame).
    struct PosedPoint {
        Vec3 at;
        float size;
        bool posed;
    };
    static std::vector<PosedPoint> posed;  // main thread only
    // The cache covers at most 3001 points; a point beyond that is posed every time it is drawn.
    posed.assign(size_t(std::min(points, 3001)), PosedPoint{{0, 0, 0}, 0.0f, false});
    int sparks = 0;
    for (int tries = 0; tries < 3001 && sparks < 250; ++tries) {
        const int32_t i = int32_t(gameRandom() % uint32_t(points));
        Vec3 p{0, 0, 0};
        float size = 0;
        if (size_t(i) < posed.size() && posed[size_t(i)].posed) {
            p = posed[size_t(i)].at;
            size = posed[size_t(i)].size;
        } else {
            modelPointPosition(model, &anim, position, Angle16(heading), i, p, &size, drawScale);
            if (size_t(i) < posed.size()) posed[size_t(i)] = PosedPoint{p, size, true};
        }
        // Only points in a 15-unit band above the rise line spark.
        if (p.z < riseHeight + 20.0f || p.z > riseHeight + 35.0f || size <= 0) continue;
        // The number of sparks grows with the square of the point's size, and all points together
        // are capped at 250.
        const int count = int(std::ceil(size * size / 2.8315e7f));
        for (int k = 0; k < count && sparks < 250; ++k, ++sparks) {
            const float spread = size * 1e-5f * 35.35f;
            const Vec3 at{p.x + uniformHalf() * spread, p.y + uniformHalf() * spread, p.z + uniformHalf() * spread};
            emitParticle(&eldrithMistShortEmitter, at, Vec3{uniformHalf() * 4.5f, uniformHalf() * 4.5f, uniformHalf() * 4.5f},
                         0.0f);
        }
    }
}

void Eldrith::update() {
    // Once she is gone, nothing but the rumble runs.
    if (eldrithGone) {
        rumble();
        return;
    }
    if (crateRising) {
        dissolve();
        // A finished dissolve ends the update before any AI runs.
        if (gone) return;
    }
    // The boss meter shows her health only after the battle init var is set and outside cutscenes.
    if (getGameVar("SLEY_ElBattleInit") != 0 && !cutScenePlaying) setBossMeter("Eldrith", hitPoints);
    const uint8_t* model = stageModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(600);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(0.2f);

    switch (aiState) {
    case AiIdle:
        // The chase starts only while no script owns the camera and the target is within 500 in
        // any direction.
        if (scriptOwnsCamera == 0 && checkTarget() && canSee(target.get(), 500.0f, kAnyDirection)) {
            setState(AiChase);
        } else if (!target.get()) {
            if (GameObject* found = pickTarget()) target.set(found);
        }
        break;
    case AiChase: chase(); break;
    case kEldrithGuard: guard(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee: strikeState(events); break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: deathState(); break;
    case kEldrithBeam: beamState(); break;
    case kEldrithThrow: throwState(events); break;
    case kEldrithRain: rainState(events); break;
    case kEldrithGrowth: growthState(); break;
    case kEldrithHelmetOff:
        // removehelm fires 2 (the smoke), then 4, 8 and 16, which reveal the parts with bits 8, 1
        // and 4. The mask is always taken from the stage 0 model.
        if (events & 2) {
            const int16_t side = int16_t(heading - 1000);
            const Vec3 at{position.x + 25.0f * cosAngle16(side), position.y + 25.0f * sinAngle16(side), position.z + 1.0f};
            spawnEffect(EffectSmokeBurstFlash, &at);
        }
        if (events & 4) variantBits |= 8;
        if (events & 8) variantBits |= 1;
        if (events & 16) variantBits |= 4;
        if (events & 0x1C) partMask = modelDrawPartMask(modelView(classEntry(*this, "eldrith.vif")), variantBits);
        break;
    case kEldrithHelmetOn:
        // reputhelm clears bit 4 at 2.1 and bit 1 at 3.7, and clears all bits at 4.8. She chases
        // again once the clip ends.
        if (events & 4) variantBits &= ~4u;
        if (events & 8) variantBits &= ~1u;
        if (events & 16) variantBits = 0;
        if (events & 0x1C) partMask = modelDrawPartMask(modelView(classEntry(*this, "eldrith.vif")), variantBits);
        if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
        break;
    case kEldrithLunge: comboState(events, true); break;
    case kEldrithCombo: comboState(events, false); break;
    case kEldrithBash: bashState(events); break;
    default: break;
    }
}

void Eldrith::retarget() {
    // The target swaps only in a two-player game, once heroSwapTime has passed. The next swap time
    // is drawn 300 to 599 ticks ahead even when one hero is down and no swap happens.
    if (playerCount != 2 || heroSwapTime >= clock) return;
    GameObject* a = playerRecords[0].player;
    GameObject* b = playerRecords[1].player;
    if (a && b && !(a->flags & NotAlive) && !(b->flags & NotAlive)) {
        GameObject* next = target.get() == a ? b : a;
        target.clear();
        target.set(next);
    }
    heroSwapTime = clock + 300 + rnd(300);
}

void Eldrith::chase() {
    retarget();
    GameObject* t = target.get();
    if (!t || scriptOwnsCamera != 0) {
        setState(AiIdle);
        return;
    }
    const float reach = radius + t->radius + stageReach();
    // Within weapon reach, guard chooses the attack.
    if (canSee(t, reach, 12000)) {
        setState(kEldrithGuard);
        return;
    }
    const float d = std::hypot(t->position.x - position.x, t->position.y - position.y);
    // She keeps walking in while an attack window has opened in the last 300 ticks, while the
    // target is within 150, or while it is out of sight beyond 500. Otherwise guard chooses a
    // ranged attack.
    if ((attackReadyTime >= clock - 300 && attackReadyTime <= clock) || d < 150.0f || !canSee(t, 500.0f, 12000)) {
        pursue(t, radius + t->radius, 0);
    } else {
        // Kept as specified: a stale ready time is set without the clock.
        if (attackReadyTime < clock - 300) attackReadyTime = 300 + rnd(300);
        setState(kEldrithGuard);
    }
}

void Eldrith::guard() {
    if (checkTarget()) retarget();
    GameObject* t = target.get();
    if (!t || scriptOwnsCamera != 0) {
        setState(AiIdle);
        return;
    }
    const float reach = radius + t->radius + stageReach();
    if (canSee(t, reach, 12000)) {
        // With no attacks left, she bashes, and the bash refills the count.
        if (attacksLeft <= 0) {
            setState(kEldrithBash);
        } else if (stage == 0) {
            bool combo = false;
            // A lunge is never chosen after 0 plain strikes, with a chance of 1 in 3 after one and
            // 1 in 2 after two or more. Stages 1 and 2 always use the second combo.
            if (comboCount == 1) combo = gameRandom() % 3 == 0;
            else if (comboCount >= 2) combo = (gameRandom() & 1) == 0;
            if (combo) {
                setState(kEldrithLunge);
                comboCount = 0;
            } else {
                setState(AiMelee);
                ++comboCount;
            }
        } else {
            setState(kEldrithCombo);
        }
        return;
    }
    // Out of reach, she chases while the attack window is open or the target cannot be seen within
    // 500.
    if ((attackReadyTime >= clock - 300 && attackReadyTime <= clock) || !canSee(t, 500.0f, kAnyDirection)) {
        setState(AiChase);
        return;
    }
    if (attackReadyTime < clock - 300) attackReadyTime = 300 + rnd(300);
    // No ranged attack is chosen while the sword is away.
    if (!swordInHand()) return;
    // Stage 0 always throws. In later stages she uses the beam when the target is within 500 in
    // the narrow cone; otherwise stage 1 throws and stage 2 rains swords.
    if (stage == 0) setState(kEldrithThrow);
    else if (canSee(t, 500.0f, 3000)) setState(kEldrithBeam);
    else setState(stage == 1 ? kEldrithThrow : kEldrithRain);
}

void Eldrith::strikeState(uint8_t events) {
    // atak1's flag 2 raises the shield after the swing.
    if (events & 2) setBlock(true);
    if ((events & 1) && target.get()) {
        strike(*this, stageReach(), minDamage, maxDamage, attack, 8);
        attackLength = float(15 + rnd(15));
    }
    if (attackTailDone(*this, targetPosition(*this))) setState(kEldrithGuard);
}

void Eldrith::comboState(uint8_t events, bool lunge) {
    if (lunge && clock < lungeUntil) {
        // She is pushed along her heading until lungeUntil, 72 ticks after the lunge starts.
        Vec3 v{60.0f * cosAngle16(heading), 60.0f * sinAngle16(heading), 0};
        moveObject(this, &v);
    }
    if (target.get()) {
        // attackseq fires flag 1 three times, so a lunge strikes three times with the heavy flags.
        // attackseqb gives one plain strike on 1 and one heavy strike on 2.
        if (lunge) {
            if (events & 1) {
                strike(*this, stageReach(), minDamage, maxDamage, attack, 0x281008);
                attackLength = float(15 + rnd(15));
            }
        } else {
            if (events & 1) {
                strike(*this, stageReach(), minDamage, maxDamage, attack, 8);
                attackLength = float(15 + rnd(15));
            }
            if (events & 2) {
                strike(*this, stageReach(), minDamage, maxDamage, attack, 0x281008);
                attackLength = float(15 + rnd(15));
            }
        }
    }
    // The shield comes up as soon as the attack clip has stopped.
    if (!(anim.flags & kAttackChannelRuns)) setBlock(true);
    if (attackTailDone(*this, targetPosition(*this))) setState(kEldrithGuard);
}

void Eldrith::bashState(uint8_t events) {
    // shieldbash fires flag 2 at 0.2 and kick fires it at 0.43.
    if (target.get() && (events & 2)) {
        strike(*this, stageReach(), minDamage, maxDamage, attack, 0x281001);
        attackLength = float(15 + rnd(15));
    }
    // Her shield comes up after the bash as after the combos.
    if (!(anim.flags & kAttackChannelRuns)) setBlock(true);
    if (attackTailDone(*this, targetPosition(*this))) setState(kEldrithGuard);
}

void Eldrith::swordTail() {
    const bool running = anim.flags & kAttackChannelRuns;
    // The timer counts only once the attack clip has stopped. She returns to guard when it reaches
    // attackLength, or when the clip has stopped with the sword back in hand.
    if (!running) ++stateTimer;
    if (float(stateTimer) >= attackLength || (!running && swordInHand())) setState(kEldrithGuard);
}

void Eldrith::throwState(uint8_t events) {
    GameObject* t = target.get();
    if (t) {
        aim_ = t->position;
        if (const Player* hero = dynamic_cast<const Player*>(t)) {
            // The aim leads a hero by the hero's velocity times distance / 400: at 200 units away,
            // half a velocity.
            const float d = std::hypot(t->position.x - position.x, t->position.y - position.y) / 400.0f;
            aim_.x += d * hero->carriedVelocity[0];
            aim_.y += d * hero->carriedVelocity[1];
        }
    }
    if ((events & kSwordFalls) && t) {
        Vec3 start = swordHand();
        if (stage == 1) start.z -= 24.0f;
        // The throw turns at most 4000 from her heading, plus up to 1000 of jitter either way. The
        // sword flies at 400 horizontally, and its damage is doubled.
        int off = int16_t(int16_t(atan2Angle16(aim_.y - start.y, aim_.x - start.x)) - heading);
        off = std::clamp(off, -4000, 4000);
        const int16_t w = int16_t(heading + off + rnd(2000) - 1000);
        const Vec3 v{400.0f * cosAngle16(w), 400.0f * sinAngle16(w), float(rnd(40) - 20)};
        const int s = stageIndex(stage);
        createPooledObject<EldrithSword>(t, classEntry(*this, kSwordModels[s]), classEntry(*this, kSwordTextures[s]),
                                         &start, &v, int16_t(w + 0x4000), this, kSwordThrown, 2 * minDamage,
                                         2 * maxDamage);
        // A throw waits up to 120 ticks for the sword.
        attackLength = 120.0f;
        setSwordAway();
    }
    swordTail();
}

void Eldrith::rainState(uint8_t events) {
    GameObject* t = target.get();
    if ((events & 2) && t) {
        const int s = stageIndex(stage);
        // Six swords drop from 500 above her. In a two-player game the first two aim at the live
        // heroes, and the rest land at random within 300 of the target.
        for (int i = 0; i < 6; ++i) {
            const Vec3 start{position.x, position.y, position.z + 500.0f};
            Vec3 aim = t->position;
            GameObject* hero = (playerCount == 2 && i < 2) ? playerRecords[i].player : nullptr;
            if (hero && !(hero->flags & NotAlive)) {
                aim = hero->position;
            } else {
                Vec3 r;
                randomInUnitSphere(r);
                aim = Vec3{aim.x + 300.0f * r.x, aim.y + 300.0f * r.y, aim.z + 300.0f * r.z};
            }
            const float floor = findHighestFloor(&aim, 5.0f);
            // Aims whose floor lies more than 12 units from her own height are skipped, as is a
            // zero-length path.
            if (std::fabs(floor - position.z) > 12.0f) continue;
            aim.z = floor;
            const float dx = aim.x - start.x, dy = aim.y - start.y, dz = aim.z - start.z;
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len <= 0) continue;
            const Vec3 v{500.0f * dx / len, 500.0f * dy / len, 500.0f * dz / len};
            createPooledObject<EldrithSword>(t, classEntry(*this, kSwordModels[s]), classEntry(*this, kSwordTextures[s]),
                                             &start, &v, int16_t(0x4000), this, kSwordFalling, 2 * minDamage,
                                             2 * maxDamage);
        }
        setSwordAway();
        attackLength = float(15 + rnd(15));
    }
    swordTail();
}

void Eldrith::beamState() {
    // The beam starts once the eyes-ready clip has finished. beamStarted keeps this setup from
    // running twice.
    if (!(anim.flags & kAttackChannelRuns) && !beamStarted) {
        if (const uint8_t* clip = classClip(*this, "atak2center.anm")) pushAnimation(anim, clip, 0.1f, 0.3f, 0x10);
        beamStarted = 1;
        playFx("fx.lmp", "spel_cas_lightstart.anm", this);
        if (loopSound != -1) stopSound(loopSound);
        loopSound = playFx("fx.lmp", "spel_cas_lightloop.anm", this);
        repeatSound(loopSound);
    }
    // The beam lasts as long as the hit channel runs.
    if ((anim.flags & kHitChannelRuns) && beamStarted) {
        setEffectVolume(loopSound, 1.0f);
        Vec3 origin = position, axis{0, 0, 0};
        attachmentPosition(modelView(stageModel()), position, heading, &anim, 1, &origin, &axis, drawScale);
        int16_t aimHeading = heading;
        if (checkTarget()) {
            GameObject* t = target.get();
            const int16_t bearing = int16_t(atan2Angle16(t->position.y - position.y, t->position.x - position.x));
            // She tracks the target only within 12000 of her heading; otherwise the beam goes
            // straight ahead.
            if (std::abs(int(int16_t(bearing - heading))) < 12000) aimHeading = bearing;
        }
        const Vec3 direction{420.0f * cosAngle16(aimHeading), 420.0f * sinAngle16(aimHeading), 0};
        Vec3 from{position.x, position.y, position.z + 15.0f};
        Vec3 along = direction;
        GameObject* hit = nullptr;
        // Sweeps 420 units ahead from 15 units above her feet.
        float f = sweepWorldAndObjects(currentWorld, &from, &along, 1.0f, this, &hit, 3);
        Vec3 end;
        if (f >= 0 && f < 1 && hit) {
            end = centreOf(hit);
            if ((hit->flags & (IsCreature | IsHero)) && !(hit->flags & NotAlive)) {
                if (auto* c = dynamic_cast<Creature*>(hit)) c->shockTime = 2.0f;
                // A living creature or hero that is hit is shocked and takes 6 damage on every
                // twelfth tick.
                if (gameTick % 12 == 0) hit->takeDamage(6, this, 0xC0);
            }
        } else {
            // A negative result counts as the full length. The end stops 4 units short of the
            // reach.
            f = std::clamp(f < 0 ? 1.0f : f, 0.0f, 1.0f);
            end = Vec3{position.x + direction.x * f - 4.0f * cosAngle16(aimHeading),
                       position.y + direction.y * f - 4.0f * sinAngle16(aimHeading), position.z + 15.0f};
        }
        // The bolt starts 1/32 of the beam length behind the hand attachment.
        const Vec3 back{origin.x - direction.x / 32.0f, origin.y - direction.y / 32.0f, origin.z};
        LightningBolt* bolt = resolveBoltRef(boltHandle);
        if (!bolt) {
            bolt = createLightningBolt(origin, end, 360, 5, 15.9f, 8.5f);
            boltHandle = boltRefOf(bolt);
        }
        updateLightningBolt(bolt, back, end, 128, 360);
        spark(end);
    }
    // When the channel stops, the loop is stopped, the after-effect plays and she returns to
    // guard.
    if (!(anim.flags & kHitChannelRuns) && beamStarted) {
        if (loopSound != -1) stopSound(loopSound);
        loopSound = -1;
        playFx("fx.lmp", "spel_elctric_afteraffct.anm", this);
        setState(kEldrithGuard);
    }
}

void Eldrith::updateTransformLightning(bool withArcs) {
    const Vec3 centre = centreOf(this);
    // For the first 270 ticks, a bolt runs from one of the first eight zap slots to her centre.
    // The slot is re-picked at random intervals of up to 59 ticks.
    if (clock < transformStart + 270) {
        if (zapRepickTime < clock) {
            boltHandle = BoltRef::None;
            zapRepickTime = clock + rnd(60);
            zapSlot = int8_t(gameRandom() & 7);
        }
        // A slot not written in this level is no target (the origin or an older level's point).
        if (zapPointWritten[zapSlot & 7]) holdBolt(boltHandle, zapPoints[zapSlot & 7], centre, 360);
    }
    // Shock arcs play over her model from tick 15 to tick 285.
    if (clock > transformStart + 15 && clock < transformStart + 285)
        updateModelShockArcs(stageModel(), &anim, position, Angle16(heading), &modelEffectState.shockArcs, 1.0f,
                             drawScale, drawOffset);
    // After 30 ticks, up to two creatures or heroes in a box of ±100 around her are struck, each
    // shocked and damaged every twelfth tick.
    if (withArcs && clock > transformStart + 30) {
        const Vec3 lo{position.x - 100.0f, position.y - 100.0f, position.z - 100.0f};
        const Vec3 hi{position.x + 100.0f, position.y + 100.0f, position.z + 100.0f};
        GameObject* found[128];
        const int n = queryObjectsInBox(&lo, &hi, found, 127);
        int struck = 0;
        for (int i = 0; i < n && struck < 2; ++i) {
            GameObject* o = found[i];
            if (o == this || !(o->flags & (IsCreature | IsHero))) continue;
            const Vec3 at = centreOf(o);
            holdBolt(arcBolts[struck], centre, at, 520);
            spark(at);
            if (!(o->flags & NotAlive)) {
                if (auto* c = dynamic_cast<Creature*>(o)) c->shockTime = 2.0f;
                if (gameTick % 12 == 0) o->takeDamage(6, this, 0xC0);
            }
            ++struck;
        }
    }
}

void Eldrith::growthState() {
    setEffectVolume(loopSound, 1.0f);
    updateTransformLightning(true);
    // She grows by 1/600 per update until the 300-tick timer set by setState runs out.
    drawScale += 1.0f / 600.0f;
    if (stateTimer < clock) {
        if (loopSound != -1) stopSound(loopSound);
        loopSound = -1;
        playOwn("eld_grow_end.anm");
        // Kept as specified: a growth in the last stage wraps to the first.
        if (++stage > 2) {
            stage = 0;
            // Each stage adds 24 to the height, and the wrap to stage 0 sets it to 72.
            height = 72.0f;
        } else {
            height += 24.0f;
        }
        // A test's milestone: the stage she has grown into.
        if (inputScriptLoaded()) reportMilestone("boss \"Eldrith\" stage %d", int(stage));
        // She starts the new stage with the sword in hand.
        takeSwordBack();
        setState(AiChase);
    }
}

void Eldrith::deathState() {
    setEffectVolume(loopSound, 1.0f);
    // She shrinks by 1/300 per update while larger than 1.
    if (drawScale > 1.0f) drawScale -= 1.0f / 300.0f;
    if (stateTimer >= clock) {
        updateTransformLightning(false);
        return;
    }
    // The end waits for the transform's hit channel to finish.
    if (anim.flags & kHitChannelRuns) return;
    setGameVar("SLEY_EldrithDead", 1);
    if (loopSound != -1) stopSound(loopSound);
    loopSound = -1;
    playOwn("eld_grow_end.anm");
    stage = 0;
    variantBits = 0;
    partMask = modelDrawPartMask(modelView(classEntry(*this, "eldrith.vif")), 0);
    // Flags 0x16: the clip holds the hit-channel bit, so this step runs once.
    if (const uint8_t* clip = classClip(*this, "idle3.anm")) pushAnimationBlendIn(anim, clip, 0.3f, 0x16);
    // The end action is run outside any script thread, and the level's floor sprites and plain
    // props are cleared.
    currentThreadIndex = -1;
    runActionString(currentScript, "=eldrithend");
    initFloorSprites();
    forEachObject(hidePlainProp, nullptr);
}

void Eldrith::draw() {
    // Nothing is drawn once she is gone.
    if (gone || eldrithGone) {
        flags |= kMarkerFlags;
        return;
    }
    ++eldrithDrawCount;
    if (crateRising) {
        // The crates are drawn without colour writes.
        modelDrawFlags |= kModelNoColourWrite;
        uint8_t* crate = requireLumpEntry("mtlcrate.lmp", "metalcrate_large_push.vif");
        uint8_t* crateTex = requireLumpEntry("mtlcrate.lmp", "metalcrate_large_push.tex");
        Matrix43 m;
        Vec3 at{position.x, position.y, position.z + riseHeight};
        buildTransform(m, at, Angle16(heading), Angle16(0), Angle16(0), 1.0f);
        drawModel(crate, crateTex, &at, &m, nullptr, ~uint64_t(0));
        // A second crate stands 20 units off until the rise reaches 24; after that, bit 2 is set,
        // which hides the stage 0 sword.
        if (riseHeight < 24.0f) {
            Vec3 second{at.x, at.y - 20.0f, at.z};
            buildTransform(m, second, Angle16(heading), Angle16(0), Angle16(0), 1.0f);
            drawModel(crate, crateTex, &second, &m, nullptr, ~uint64_t(0));
        } else {
            variantBits |= 2;
            partMask = modelDrawPartMask(modelView(stageModel()), variantBits);
        }
        resetModelDrawSettings();
        shadowDarkness = 0.25f;
    }
    const bool early = eldrithDrawCount < 510;
    const Vec3 eye = cameraEye;
    const bool near = std::hypot(eye.x - position.x, eye.y - position.y) < 96.0f;
    // The shadow is dropped while a script owns the camera, during the first 510 draws after the
    // helmet goes on, or after 3600 draws when the camera is within 96.
    shadowDarkness = (scriptOwnsCamera != 0 && (early || (eldrithDrawCount >= 3600 && near))) ? 0.0f : 0.25f;
    drawTinted(stageModel(), classEntry(*this, kStageTextures[stageIndex(stage)]), nullptr);
    shadowDarkness = 0.25f;
    // The loose sword and helmet are drawn only in stage 0.
    if (stage != 0) return;
    if (variantBits & 8) {
        Matrix43 m;
        buildTransform(m, position, Angle16(int16_t(heading + 0x4000)), Angle16(0), Angle16(0), drawScale);
        drawModel(classEntry(*this, "offsword.vif"), classEntry(*this, "offsword.tex"), &position, &m, nullptr,
                  ~uint64_t(0));
    }
    if (variantBits & 4) {
        // The helmet drawn apart, posed by the helmet clip held at frame 480.
        releaseAnimChannels(helmetPose);
        helmetPose.count = 0;
        helmetPose.flags = 0;
        if (const uint8_t* clip = classClip(*this, "removehelm.anm")) {
            pushAnimationInstant(helmetPose, clip, kAnimHold);
            if (helmetPose.count > 0) helmetPose.channels[0].time = 480.0f;
        }
        Matrix43 m;
        const Vec3 at{position.x, position.y, position.z + height * 0.5f};
        buildTransform(m, at, Angle16(int16_t(heading + 0x4000)), Angle16(0), Angle16(0), drawScale);
        drawModel(stageModel(), classEntry(*this, "eldrith.tex"), &at, &m, &helmetPose, 0x80);
    }
}

void Eldrith::setState(int state) {
    // Wandering is refused outside mode 0, and aiState is left unchanged.
    if (state == AiWander && mode != 0) return;
    switch (state) {
    case AiIdle: loopClip(*this, "idle1.anm", 0.3f); break;
    case AiChase:
        setBlock(false);
        // She walks at 130 in stage 1 and at 110 otherwise.
        moveSpeed = stage == 1 ? 130.0f : 110.0f;
        resetPathFields(*this);
        if (aiState != AiResumeChase) loopClip(*this, stage == 2 ? "walk_2.anm" : "walk1.anm", 0.3f);
        break;
    case kEldrithGuard:
        // The block clip is skipped when guarding straight after a strike.
        stateTimer = clock + 60;
        if (aiState != AiMelee) loopClip(*this, "block.anm", 0.3f);
        setBlock(true);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        // Each attack opens the next window 300 to 599 ticks ahead and uses up one attack.
        attackReadyTime = clock + 300 + rnd(300);
        loopClip(*this, "block.anm", 0.1f);
        oneShotClip(*this, "atak1.anm", 0.1f, 0.3f, kAttackClip);
        setBlock(false);
        --attacksLeft;
        stateTimer = 0;
        break;
    case AiHitReaction:
        // A hit does not interrupt a growth, or an attack whose clip is still running; she only
        // drops the block and keeps her state.
        if (aiState == kEldrithGrowth ||
            ((aiState == AiMelee || (aiState >= kEldrithBeam && aiState <= kEldrithRain) ||
              (aiState >= kEldrithLunge && aiState <= kEldrithBash)) &&
             (anim.flags & kAttackChannelRuns))) {
            setBlock(false);
            return;
        }
        // Pushed as an attack clip: she chases again on her next update while it plays.
        oneShotClip(*this, "hit.anm", 0.3f, 0.3f, kAttackClip);
        setBlock(false);
        break;
    case AiDying:
        removeQuestEntry("OnyxQuestTitle");
        queueStreamEnd(2);
        flags &= ~uint32_t(NotSolid);
        // The death reuses the transform: the lightning clock, fresh bolts and a 300-tick timer.
        transformStart = clock;
        boltHandle = arcBolts[0] = arcBolts[1] = BoltRef::None;
        loopClip(*this, "transform.anm", 0.3f);
        setBlock(false);
        stateTimer = clock + 300;
        playOwn("eld_shrink_start.anm");
        replaceLoop("eld_shrink_loop.anm");
        break;
    case kEldrithBeam:
        boltHandle = BoltRef::None;
        beamStarted = 0;
        loopClip(*this, "idle_eyes.anm", 0.1f);
        oneShotClip(*this, "eyesready.anm", 0.1f, 0.3f, kAttackClip);
        setBlock(false);
        stateTimer = 0;
        break;
    case kEldrithThrow:
    case kEldrithRain:
        loopClip(*this, "block.anm", 0.1f);
        oneShotClip(*this, "atak3.anm", 0.1f, 0.3f, kAttackClip);
        setBlock(false);
        stateTimer = 0;
        break;
    case kEldrithGrowth:
        playOwn("eld_grow_start.anm");
        replaceLoop("eld_grow_loop.anm");
        transformStart = clock;
        boltHandle = arcBolts[0] = arcBolts[1] = BoltRef::None;
        loopClip(*this, "transform.anm", 0.3f);
        stateTimer = clock + 300;
        break;
    case kEldrithHelmetOff:
        loopClip(*this, "idle_talk.anm", 0.3f);
        oneShotClip(*this, "removehelm.anm", 0.1f, 0.2f, kAttackClip);
        break;
    case kEldrithHelmetOn:
        loopClip(*this, "idle1.anm", 0.3f);
        oneShotClip(*this, "reputhelm.anm", 0.1f, 0.3f, kAttackClip);
        break;
    case kEldrithLunge:
    case kEldrithCombo:
        attackReadyTime = clock + 300 + rnd(300);
        if (state == kEldrithLunge) lungeUntil = clock + 72;
        loopClip(*this, "block.anm", 0.1f);
        oneShotClip(*this, state == kEldrithLunge ? "attackseq.anm" : "attackseqb.anm", 0.1f, 0.1f, kAttackClip);
        setBlock(false);
        --attacksLeft;
        stateTimer = 0;
        break;
    case kEldrithBash:
        attackReadyTime = clock + 300 + rnd(300);
        loopClip(*this, "block.anm", 0.1f);
        if (stage == 0) oneShotClip(*this, "shieldbash.anm", 0.1f, 0.1f, kAttackClip);
        else oneShotClip(*this, "kick.anm", 0.1f, 0.3f, kAttackClip);
        setBlock(false);
        stateTimer = 0;
        // A bash refills the attacks with 3 to 6 more.
        attacksLeft = int8_t(3 + (gameRandom() & 3));
        break;
    default: break;
    }
    // Stored last, so the cases above can compare against the previous state.
    aiState = int16_t(state);
}
