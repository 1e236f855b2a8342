/*
 * Runs the slime and its spat glob. The constructor gives each slime a random size, rewrites a
 * marker in the shared move clip, and sets blend flags on the shared model. update takes event
 * bits from runPrologue and acts on aiState. lurch turns move-clip events into speed changes, and
 * spit launches one to four SlimeProjectile globs. Dying shrinks, fades and sinks the slime until
 * it leaves the schedule. A glob falls under gravity. Once globSplashed is set by a ground hit or
 * a touch, it does area damage, a splash and a sound.
 */
#include "creatures/slime.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "kot/system/bytes.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "render/floor_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Order matters: SlimeProjectile reads index 13 as the hit sound, 14 as its model and 15 as its
// texture, counting the lump row as 0.
AssetTable slimeAssets[] = {
    assetLumpRow("slime.lmp"),
    {"slime.vif", {nullptr}},               {"slime.tex", {nullptr}},
    {"slime_idle.anm", {nullptr}},          {"slime_move.anm", {nullptr}},
    {"slime_attacka.anm", {nullptr}},       {"slime_hitreaction.anm", {nullptr}},
    {"slime_death.anm", {nullptr}},         {"slime_attackb.anm", {nullptr}},
    {"slime_move.vag", {nullptr}},          {"slime_strike.vag", {nullptr}},
    {"slime_struck.vag", {nullptr}},        {"slime_death.vag", {nullptr}},
    {"slime_projhit.vag", {nullptr}},       {"slimeprojectile.vif", {nullptr}},
    {"slimeprojectile.tex", {nullptr}},     {"slimeprojectile_shot.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Move clip: bit 1 at its end (sound) and bit 2 at its start (slow). writeFastMarker adds bit 4 at
// 3.0 (fast). The attackb bit 2 releases the spit, and the death bit 4 lays a floor sprite.
constexpr ClipEventRow kClipEvents[] = {
    {"slime_move.anm", {1.0f, 1}, {0.0f, 2}},
    {"slime_attacka.anm", {0.3f, 1}, {0.3f, 2}},
    {"slime_attackb.anm", {0.2f, 2}, {0, 0}},
    {"slime_hitreaction.anm", {0.01f, 1}, {0, 0}},
    {"slime_death.anm", {0.3f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.3f};
constexpr uint32_t kSlimeElement = 0x200;
constexpr uint32_t kNotSaved = 0x4000000;

// The move clip's third marker: its fast step.
void writeFastMarker(const Creature& c) {
    // const_cast writes into the shared loaded clip, so every slime sees the change. Each
    // constructor writes the same values again.
    uint8_t* clip = const_cast<uint8_t*>(classClip(c, "slime_move.anm"));
    if (!clip) return;
    KOT::storeF32LE(clip + 36, 3.0f);
    KOT::storeU32LE(clip + 40, 4);
}

} // namespace

AssetTable* Slime::classAssets() { return slimeAssets; }

// Parameters are ignored, and nullptr goes to Creature.
Slime::Slime(const Vec3* p, int16_t facing, ObjectParams) : Creature(p, facing, slimeAssets, 8, nullptr) {
    hitPoints = 8;
    scaleCreatureStats(this, 1.5f, 1.0f, 1.0f, 1.0f, 0.7f);
    // A draw of 32768 gives drawScale 0.925 and, below, radius 18.5.
    drawScale = 0.75f + 0.35f * (float(gameRandom()) / 65536.0f);
    radius = 20.0f * drawScale;
    moveSpeed = 80.0f;
    turnRate = 2.0f;
    resistanceFlags |= 0x400;
    height = 100.0f;
    fade = 1.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    startFirstClip(*this, "slime_idle.anm", true);
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    writeFastMarker(*this);
    // Drawn blended: a change to the shared model, made only to a model the fix-up accepted
    // (a missing one is left alone and the slime draws nothing).
    const VifHeader model = modelView(classModel());
    // The change is made to the shared model, so it holds for all slimes.
    vifClearFlags(model, 0x08);
    vifSetFlags(model, 0x80);
}

// If bits 2 and 4 arrive in one frame, 10 wins.
void Slime::lurch(uint8_t events) {
    if (events & 1) playClassSound(*this, "slime_move.vag");
    if (events & 2) moveSpeed = 10.0f;
    else if (events & 4) moveSpeed = 80.0f;
}

void Slime::draw() {
    const uint8_t* model = classEntry(*this, "slime.vif");
    if (!model) return;  // a lump without its model: nothing to draw
    // Fade drops 0.01 per draw and is never restored, so the shadow dies out over about 100 draws.
    if (aiState == AiDying) {
        if (fade > 0) fade -= 0.01f;
        shadowDarkness = fade * kDefaultShadowDarkness;
    }
    // Both shadow values are changed only around this draw and are put back afterwards.
    shadowScale = 1.3f;
    drawTinted(model, classEntry(*this, "slime.tex"), nullptr);
    shadowScale = 1.0f;
    shadowDarkness = kDefaultShadowDarkness;
}

void Slime::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return canSee(target.get(), 400.0f, kAnyDirection); }); break;
    case AiWander: {
        // It lurches only while it cannot yet see its target.
        const bool reached = checkTarget() && canSee(target.get(), 400.0f, kAnyDirection);
        if (!reached) lurch(events);
        wanderState(*this, reached, 300);
        break;
    }
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Each frame there is a one-in-five chance to spit at a visible target within 350.
        // Otherwise it melees at reach + 20.
        if (gameRandom() % 5 == 1 && canSee(t, 350.0f, 6000)) {
            setState(kSlimeSpit);
        } else if (canSee(t, reach + 20.0f, 1000)) {
            setState(AiMelee);
        } else {
            lurch(events);
            pursue(t, reach, 350.0f);
        }
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (events & 1) playClassSound(*this, "slime_strike.vag");
        if (target.get() && (events & 2)) {
            // The kinds include kSlimeElement (0x200).
            strike(*this, 36.0f, minDamage, maxDamage, attack, 0x201);
            attackLength = float(30 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (events & 1) playClassSound(*this, "slime_struck.vag");
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        // It shrinks 0.003 per update until it is at or just below 0.25.
        if (drawScale > 0.25f) drawScale -= 0.003f;
        if ((events & 4) && !(flags & Hidden)) {
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(position, angle, float(26 + (gameRandom() & 7)), 3, 1);
        }
        // Once the death clip holds, it sinks 0.1 per update until it is about 105 below the
        // floor, then leaves the schedule.
        if (anim.flags & kAnimHeldAtEnd) {
            if (position.z + 100.0f > findHighestFloor(&position, radius) - 5.0f) position.z -= 0.1f;
            else unlinkAll(&schedule);
        }
        // attackLength holds the death deadline (clock + 3600) set in setState, which ends updates
        // even if sinking is unfinished.
        if (float(clock) > attackLength) unlinkAll(&schedule);
        break;
    case kSlimeSpit: spit(events); break;
    default: break;
    }
}

void Slime::spit(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
    } else if (events & 2) {
        aim_ = leadAimPoint(*this, *t, 350.0f);
        // One to four globs.
        const int n = 1 + int(gameRandom() & 3);
        const float dx = aim_.x - position.x, dy = aim_.y - position.y, dz = aim_.z - position.z;
        const float B = std::sqrt(dx * dx + dy * dy + dz * dz);
        for (int i = 0; i < n; ++i) {
            // The same every pass. It is clamped to ±4000, and each glob then gets its own ±4000
            // spread.
            int delta = int16_t(headingOfOffset(dx, dy) - heading);
            delta = delta < -4000 ? -4000 : delta > 4000 ? 4000 : delta;
            const int a = heading + delta + int(gameRandom() % 8000) - 4000;
            // Lift is 100 to 399 scaled by distance over 350: a target at 175 gets half.
            const float up = float(100 + gameRandom() % 300) * B / 350.0f;
            const Vec3 v{350.0f * cosAngle16(int16_t(a)), 350.0f * sinAngle16(int16_t(a)), up};
            Vec3 from = position;
            from.z += 36.0f;
            // Only globs above 1.0 can leave a floor stain.
            const float scale = 0.5f + float(gameRandom()) / 65536.0f;
            createPooledObject<SlimeProjectile>(&from, &v, this, scale);
        }
        attackLength = float(30 + gameRandom() % 30);
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Slime::setState(int state) {
    switch (state) {
    case AiIdle:
        enterIdle(*this, 1020, 1020, "slime_idle.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "slime_move.anm", 0.3f);
        break;
    case AiChase:
        // Coming from AiResumeChase, the running clip is kept.
        if (aiState != AiResumeChase) loopClip(*this, "slime_move.anm", 0.3f);
        break;
    // AiResumeChase is stored as AiChase, so this method never records it.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "slime_idle.anm", 0.1f, "slime_attacka.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // Refused reactions return before aiState changes.
        if (!enterHitReaction(*this, "slime_hitreaction.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        // This is the deadline checked in update's AiDying case.
        attackLength = float(clock + 3600);
        if (const uint8_t* clip = classClip(*this, "slime_death.anm"))
            pushAnimationBlendIn(anim, clip, 0.3f, kAnimCover | kAnimHold | kAnimKeep);
        flags |= kNotSaved;  // the corpse is not saved
        // No death script: the slime takes no parameters.
        break;
    case kSlimeSpit:
        enterAttack(*this, "slime_idle.anm", 0.1f, "slime_attackb.anm", 0.1f, 0.1f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}

SlimeProjectile::SlimeProjectile(const Vec3* at, const Vec3* v, Slime* owner, float scale)
    : AnimatedMissile(at, owner) {
    // Borrows the slime's table, which update and draw index by number.
    assets = Slime::classAssets();
    flags |= 0x4080001 | NotSolid;
    radius = 12.0f;
    heading = int16_t(owner ? owner->heading - 0x4000 : 0);
    velocity = *v;
    // A glob lives 300 ticks. Zeroing expireTick ends it in the same update.
    expireTick = gameTick + 300;
    globScale = scale;
    startHeight = at->z;
    if (owner) {
        if (const uint8_t* clip = classClip(*owner, "slimeprojectile_shot.anm")) {
            pushAnimationInstant(anim, clip, kAnimLoop);
            randomizeAnimationPhase(anim);
        }
    }
    scheduleEveryFrame(this);
}

void SlimeProjectile::update() {
    advanceAnimations(anim, 1.0f, position);
    // Gravity adds 9 downward per update before the step.
    velocity.z -= 9.0f;
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    if (report) {
        char cue[40];
        std::snprintf(cue, sizeof cue, "hit_flesh_bludg%d.anm", int(1 + gameRandom() % 7));
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", cue)) playEffectOnObject(clip, this, 1.0f);
        expireTick = 0;
        if (report == StepHitGround) {
            globSplashed = 1;
            const float floor = findHighestFloor(&position, 5.0f);
            // A glob below the floor is lifted onto it.
            if (floor > position.z) position.z = floor;
            // Only a big glob that landed more than 24 below its launch height leaves a stain.
            if (globScale > 1.0f && position.z < startHeight - 24.0f) {
                const Angle16 angle = Angle16(gameRandom());
                const float size = float(12 + gameRandom() % 6);
                addFloorSprite(position, angle, size, (gameRandom() & 1) ? 5 : 4, 0);
            }
        }
    }
    // The damage, splash and sound run in the same update that globSplashed is set. After a ground
    // hit, expireTick 0 deletes the glob at the end of that update.
    if (globSplashed) {
        applyAreaDamageWithMinimum(shooter.get(), &position, 4, 5.0f, 40.0f, kSlimeElement, 0);
        spawnEffect(EffectGreenSplashFast, &position);
        // The hit sound is skipped if the entry is not loaded.
        if (const uint8_t* sample = static_cast<const uint8_t*>(assets[13].data))
            playPositionalSound(sample, &position, 1.0f, 1.0f, 0.0f);
    }
    if (gameTick >= expireTick) delete this;
}

void SlimeProjectile::draw() {
    // Rows 14 and 15: the glob's model and texture.
    drawModel(static_cast<const uint8_t*>(assets[14].data), static_cast<const uint8_t*>(assets[15].data), globScale);
}

void SlimeProjectile::touch(GameObject* other) {
    const char* name = other ? other->className() : nullptr;
    // The class the glob carries, not its owner's: an owner gone in flight is never read.
    if (name && (std::strcmp(name, "Slime") == 0 || std::strcmp(name, "SlimeProjectile") == 0)) return;
    // Anything else, or a null other, splashes the glob.
    globSplashed = 1;
}
