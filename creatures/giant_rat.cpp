/*
 * Runs a rat monster whose size and stats come from its "type" and "color" parameters. The
 * constructor rolls hit points, picks a stats row and a size, and builds four layered channels:
 * idle, run, run left and run right. Fades and the lean spring later move weight between these
 * layers. Each frame, update handles damage, animation events, swimming and knockback, then runs a
 * state switch whose moves all go through setState. setState remaps some requests and applies each
 * state's entry effects before writing aiState, and a slash kill can split the body through
 * cutInTwo.
 */
#include "creatures/giant_rat.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/gut_chunk.h"
#include "render/floor_sprites.h"
#include "render/water.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"

#include <algorithm>

namespace {

// Clips, model and textures are looked up by file name, so the names used below must match these;
// the all-null row closes the table.
AssetTable giantRatAssets[] = {
    assetLumpRow("ratgiant.lmp"),
    {"giant_rat_brown.vif", {nullptr}},         {"giant_rat_brown.tex", {nullptr}},
    {"giant_rat_black.tex", {nullptr}},         {"giant_rat_idlea.anm", {nullptr}},
    {"giant_rat_idleb.anm", {nullptr}},         {"giant_rat_run.anm", {nullptr}},
    {"giant_rat_runleft.anm", {nullptr}},       {"giant_rat_runright.anm", {nullptr}},
    {"giant_rat_death.anm", {nullptr}},         {"giant_rat_attack.anm", {nullptr}},
    {"giant_rat_hitreaction.anm", {nullptr}},   {"giant_rat_walk.anm", {nullptr}},
    {"giant_rat_walkleft.anm", {nullptr}},      {"giant_rat_walkright.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Each row names a clip and its (time, bit) markers, and advanceAnimation returns the bits that
// fire. update reads bit 2 of the attack clip to land a bite and bit 8 of the death clip to lay
// the floor sprite.
constexpr ClipEventRow kClipEvents[] = {
    {"giant_rat_attack.anm", {0.1f, 1}, {0.2f, 2}},
    {"giant_rat_death.anm", {0.8f, 8}, {0, 0}},
};

// The run layer and its two side layers; updateLean weights left against right by the lean.
constexpr const char* kRun = "giant_rat_run.anm";
constexpr const char* kRunLeft = "giant_rat_runleft.anm";
constexpr const char* kRunRight = "giant_rat_runright.anm";
constexpr const char* kModel = "giant_rat_brown.vif";

constexpr uint16_t kDeathChannel = kAnimCover | kAnimHold | kAnimKeep;          // 0x206
// Damage-kind bit of the bite; setState(AiDying) also tests damageKinds for it before a rat may be
// cut in two.
constexpr uint32_t kSlash = 8;
constexpr int kActivationRadius = 600;
// Swimming: held this far under the surface, with the vertical speed that gravity's one
// frame takes back to nothing.
constexpr float kSwimDepth = 5.0f;
constexpr float kSwimLift = 9.0f;
// A caged rat is drawn this far down, inside its cage.
constexpr float kCagedDrop = 28.0f;

// Five multipliers, passed in this order to scaleCreatureStats.
struct RatStats {
    float hitPoints, armour, damage, attack, experience;
};
// By big rat, then black.
constexpr RatStats kStats[2][2] = {{{0.2f, 1.3f, 0.1f, 0.8f, 0.73f}, {0.4f, 1.3f, 0.4f, 0.8f, 0.5f}},
                                   {{5.0f, 1.5f, 1.3f, 1.8f, 4.0f}, {5.2f, 1.5f, 1.6f, 1.8f, 5.0f}}};

void fadeOut(Creature& c, const char* name) { fadeOutLayer(channelOf(c, name)); }
void fadeIn(Creature& c, const char* name, float rate) { fadeInLayer(channelOf(c, name), rate); }

// A target that checks out, seen within 300 in any direction or 400 inside 18000.
bool reached(Creature& c) {
    return reachTest(c, 300.0f, 400.0f, 18000);
}

// Idle and wander look for a hero when they hold none: without it a rat would never find a
// target to chase.
void lookForTarget(Creature& c) {
    // A held target is kept; when pickTarget finds none the rat stays without one and this runs
    // again next frame.
    if (c.target.get()) return;
    if (GameObject* found = c.pickTarget()) c.target.set(found);
}

} // namespace

AssetTable* GiantRat::classAssets() { return giantRatAssets; }

// The base receives 4 + random % 5, that is 4 to 8 hit points, before the stats row scales them.
GiantRat::GiantRat(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, giantRatAssets, int16_t(4 + gameRandom() % 5), params) {
    ratType = getIntParam("type");
    ratColour = getIntParam("color");
    // Row by big(), column by colour; any type or colour other than 1 falls to row or column 0.
    // Example: type 1, color 1 takes {5.2, 1.5, 1.6, 1.8, 5.0}.
    const RatStats& s = kStats[big() ? 1 : 0][ratColour == 1 ? 1 : 0];
    scaleCreatureStats(this, s.hitPoints, s.armour, s.damage, s.attack, s.experience);
    moveSpeed = big() ? 150.0f : 135.0f;
    turnRate = big() ? 0.4f : 1.2f;
    // A big rat is always 1.75; a small one rolls 0.75 + 0.05 × (0..5), so 0.75 to 1.0.
    drawScale = big() ? 1.75f : 0.75f + 0.05f * float(gameRandom() % 6);
    // Radius follows the drawn size: a big rat gets 21 × 1.75 = 36.75, a small one at 0.9 gets
    // 16.2.
    radius = (big() ? 21.0f : 18.0f) * drawScale;
    leash = big() ? 2100.0f : 1000.0f;
    if (big()) drawRadius = 48;
    active = 0;
    aiState = AiIdle;

    // Whatever channels the base set up are released and zeroed, so the four layers below are the
    // only ones.
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    // Idle starts at 1.0 and the run layers at 0; state changes and updateLean shift weight later.
    addLayerChannel(*this, "giant_rat_idlea.anm", 1.0f);
    addLayerChannel(*this, kRun, 0.0f);
    addLayerChannel(*this, kRunLeft, 0.0f);
    addLayerChannel(*this, kRunRight, 0.0f);

    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));

    // A caged rat stops counting as a creature and stops blocking; update then discards its damage
    // each frame, and setState keeps it caged when idle is asked for.
    if (getIntParam("caged") != 0) {
        fadeOut(*this, kRun);
        aiState = kGiantRatCaged;
        flags &= ~uint32_t(IsCreature);
        flags |= NotSolid;
    }
}

// Steps the lean spring, turns the drawn body by it and weights the side run layers by the same
// lean; chase, flee and unseen wandering call it each frame.
void GiantRat::updateLean() {
    stepTurnBlend(*this, lean, leanVelocity);
    bodyTwist = int32_t(lean * 2177.0f);
    setTurnLayers(channelOf(*this, kRunLeft), channelOf(*this, kRunRight), lean);
}

void GiantRat::draw() {
    shadowScale = drawScale * 1.1f;
    // A big rat and a rat cut in two cast no model shadow.
    if (big() || variantBits == 1 || variantBits == 4) shadowDarkness = 0.0f;
    // Heading and height are bent only for this draw call and restored after, so update keeps the
    // true values; the shadow fields return to their defaults.
    const int16_t facing = heading;
    const float z = position.z;
    heading = int16_t(heading - bodyTwist);
    if (aiState == kGiantRatCaged) position.z -= kCagedDrop;
    drawTinted(classModel(), classEntry(*this, textureName()), nullptr);
    heading = facing;
    position.z = z;
    shadowScale = 1.0f;
    shadowDarkness = kDefaultShadowDarkness;
}

void GiantRat::update() {
    const uint8_t* model = classModel();
    // A caged rat never runs processDamage: whatever damage piled up is thrown away each frame.
    if (aiState == kGiantRatCaged) damageTaken = 0;
    else processDamage(model);
    updateAfflictions(model);
    updateActivation(kActivationRadius);

    // A big rat plays its clips at 0.75 speed while running.
    const bool running = aiState == AiChase || aiState == AiResumeChase || aiState == AiFlee;
    const uint8_t events = advanceAnimation(big() && running ? 0.75f : 1.0f);
    // Outside the running states and wander, the side layers get the fade-out rate, so any lean
    // left in them dies away.
    if (!running && aiState != AiWander) {
        for (const char* side : {kRunLeft, kRunRight})
            if (AnimChannel* ch = channelOf(*this, side)) ch->inRate = kLayerFadeOutRate;
    }

    float surface = 0;
    if (aiState != AiDying && probeWater(&position, radius, &surface)) {
        position.z = surface - kSwimDepth;
        verticalSpeed = kSwimLift;
    }
    applyKnockback(big() ? 0.4f : 1.0f);

    switch (aiState) {
    // Every idle frame chooses again. setState refuses wander while mode is nonzero, so the rat
    // then just stays idle and retries next frame.
    case AiIdle:
        lookForTarget(*this);
        if (reached(*this)) setState(AiChase);
        else if (!wading && gameRandom() % 100 == 1) setState(kGiantRatSniff);
        else setState(AiWander);
        break;
    case AiWander: {
        lookForTarget(*this);
        const bool seen = reached(*this);
        if (!seen) updateLean();
        wanderState(*this, seen, 300);
        break;
    }
    // Flee wins below 2 hit points. The crowd check waits until stateTimer, set 180 to 359 ticks
    // ahead on entering chase, has passed, so a rat that has just started chasing is never sent to
    // wait.
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        if (hitPoints < 2) {
            setState(AiFlee);
        } else if (stateTimer < clock && blockedByCrowd(t, 400.0f, 400.0f, false)) {
            setState(kGiantRatCrowdWait);
        } else if (canSee(t, reach + 20.0f, 4000)) {
            setState(AiMelee);
        } else {
            updateLean();
            pursue(t, reach, 0);
        }
        break;
    }
    // Both states play idleb in the hit slot, so each ends when that clip stops.
    case kGiantRatCrowdWait:
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    // After 60 ticks the rat chases again; if the target is also in bite range that frame, the
    // melee call comes second and stands.
    case AiResumeChase: {
        if (stateTimer < clock) setState(AiChase);
        GameObject* t = target.get();
        if (t && checkTarget() && canSee(t, t->radius + radius + 20.0f, 4000)) setState(AiMelee);
        break;
    }
    // Bit 2 is the attack clip's 0.2 marker: one bite at reach 36, then a new length of 15 to 59
    // frames.
    case AiMelee:
        if (GameObject* t = target.get()) {
            if (hitPoints < 2) {
                setState(AiFlee);
                break;
            }
            if (events & 2) {
                strike(*this, 36.0f, minDamage, maxDamage, attack, kSlash);
                attackLength = float(15 + gameRandom() % 45);
            }
            if (anim.flags & kAttackChannelRuns) turnToward(0, &t->position);
        }
        // stateTimer, zeroed on entry, counts only frames after the attack clip ends; with
        // attackLength 30 the rat chases again 30 frames after the clip.
        if (!(anim.flags & kAttackChannelRuns)) ++stateTimer;
        if (float(stateTimer) >= attackLength) setState(AiChase);
        break;
    // Runs from the target until stateTimer (120 to 239 ticks after entry) passes; with no target
    // it stands until then.
    case AiFlee:
        if (clock < stateTimer) {
            if (GameObject* t = target.get()) {
                updateLean();
                fleeFrom(t);
            }
        } else {
            setState(AiIdle);
        }
        break;
    case AiDying: {
        Vec3 still{0, 0, 0};
        moveStep(&still);  // it still falls
        // Bit 8 is the death clip's 0.8 marker: a sprite of size 12 to 15 at a random angle, 25
        // units out for a rat keeping half 1, otherwise 30.
        if ((events & 8) && !(flags & Hidden)) {
            const float size = float(12 + (gameRandom() & 3));
            const Angle16 angle = Angle16(gameRandom());
            const bool front = variantBits == 1;
            const int16_t toward = int16_t(heading - (front ? 20000 : 17000));
            const float distance = front ? 25.0f : 30.0f;
            const Vec3 at{position.x + distance * cosAngle16(toward), position.y + distance * sinAngle16(toward),
                          position.z};
            addFloorSprite(at, angle, size, 0, 1);
        }
        turnToward(0, &approachPos);
        // Once the death clip holds at its end the rat leaves the schedule.
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    }
    case kGiantRatSniff:
        if (!(anim.flags & kHitChannelRuns)) setState(AiIdle);
        break;
    default: break;  // caged: nothing
    }
}

void GiantRat::setState(int state) {
    // Wander is refused outright while mode is nonzero: nothing changes, not even aiState.
    if (state == AiWander && mode != 0) return;
    // Wander may only follow idle; asked from any other state, the rat goes idle instead.
    if (state == AiWander && aiState != AiIdle) state = AiIdle;
    if (state == AiIdle && aiState == kGiantRatCaged) state = kGiantRatCaged;
    switch (state) {
    case AiIdle:
    case kGiantRatCaged: fadeOut(*this, kRun); break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        // Small rats return to 135 here; big rats keep the 150 set at construction.
        fadeIn(*this, kRun, 1.0f / 3.0f);
        if (!big()) moveSpeed = 135.0f;
        break;
    case AiChase:
        resetPathFields(*this);
        fadeIn(*this, kRun, 1.0f / 12.0f);
        if (!big()) moveSpeed = 135.0f;
        // This timer gates the crowd check in update.
        stateTimer = clock + 180 + int32_t(gameRandom() % 180);
        break;
    // Both play idleb in the hit slot, which update waits on; only the crowd wait also drops the
    // run layer.
    case kGiantRatCrowdWait:
    case kGiantRatSniff:
        if (state == kGiantRatCrowdWait) fadeOut(*this, kRun);
        oneShotClip(*this, "giant_rat_idleb.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiResumeChase:
        stateTimer = clock + 60;
        fadeOut(*this, kRun);
        break;
    case AiMelee:
        stateTimer = 0;
        fadeOut(*this, kRun);
        oneShotClip(*this, "giant_rat_attack.anm", 0.1f, 0.1f, kAttackClip);
        break;
    case AiFlee:
        resetPathFields(*this);
        fadeIn(*this, kRun, 1.0f / 3.0f);
        stateTimer = clock + 120 + int32_t(gameRandom() % 120);
        break;
    case AiHitReaction:
        // If the hit reaction is refused the rat keeps its current state.
        if (!enterHitReaction(*this, "giant_rat_hitreaction.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying: {
        runDeathScript();
        // gameRandom() & 0x3FFF gives 0 to 16383, so the point the corpse turns toward lies 100
        // units out within -8192 to 8191 of the heading.
        const int16_t away = int16_t(heading + int32_t(gameRandom() & 0x3FFF) - 8192);
        approachPos = Vec3{position.x + 100.0f * cosAngle16(away), position.y + 100.0f * sinAngle16(away),
                           position.z};
        if (const uint8_t* clip = classClip(*this, "giant_rat_death.anm"))
            pushAnimationBlendIn(anim, clip, 0.3f, kDeathChannel);
        // Only a small, unhidden rat killed with the slash bit among its damage kinds, and then
        // one time in three.
        if (!big() && (damageKinds & kSlash) && !(flags & Hidden) && gameRandom() % 3 == 0) cutInTwo();
        break;
    }
    default: break;
    }
    // aiState is written last so the remaps above compare against the state being left.
    aiState = int16_t(state);
}

void GiantRat::cutInTwo() {
    // Keeps one of two halves at even odds; draw drops the model shadow for either value.
    variantBits = (gameRandom() & 1) ? 4 : 1;
    const VifHeader model = modelView(classModel());
    if (model.data) {
        // The severed half shows the parts of the variant that pairs with the one kept.
        const uint64_t severed = modelDrawPartMask(model, variantBits == 1 ? 2 : 8);
        GutChunk::spawnAtBone(position, heading, model, &anim, "ratgiant.lmp", kModel, textureName(), severed,
                              PropCreate::Scatter | PropCreate::Spin, 0);
    }
    updatePartMask();
}
