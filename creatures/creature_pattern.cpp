/*
 * Gives every monster class a shared set of helpers, each in one form, that the classes call in
 * their own order. The helpers cover asset lookups, clip event marker writes, animation pushes for
 * state entries, layered run and turn channels, the update prologue, common AI state bodies, draws
 * and boss routines. Lookups read the creature's asset table: row 0 names the class's lump, and
 * later rows pair entry names with loaded data up to a row whose name is null. classClip adds a
 * size check of the entry in that lump, and the clip, layer and state helpers all go through it,
 * so a refused clip is never pushed. State code changes state only through setState and takes its
 * random numbers from gameRandom.
 */
#include "creatures/creature_pattern.h"

#include "anim/anim_clip.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/voice_banks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "kot/system/bytes.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/input/input_script_seam.h"
#include "render/floor_sprites.h"
#include "render/model_shadow.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* classAssetName(const Creature& c, int row) {
    if (!c.assets || row < 0) return nullptr;
    // Rows 0 to row are walked one by one, so a row past the null-named terminator gives null
    // rather than a read past the table; with rows 0 to 2 and the terminator at 3, asking for row
    // 5 stops at i = 3.
    for (int i = 0; i <= row; ++i)
        if (!c.assets[i].name) return nullptr;
    return c.assets[row].name;
}

const uint8_t* classAsset(const Creature& c, int row) {
    // Row 0 holds the lump name, not an asset, so rows below 1 give null, as does a table whose
    // row 0 is unnamed; the data itself may still be null.
    if (row < 1 || !classAssetName(c, row) || !c.assets[0].name) return nullptr;
    return static_cast<const uint8_t*>(c.assets[row].data);
}

const uint8_t* classEntry(const Creature& c, const char* name) {
    if (!c.assets || !c.assets[0].name || !name) return nullptr;
    // The search starts at row 1 and stops at the null name, and the first row with a matching
    // name wins.
    for (const AssetTableRow* row = c.assets + 1; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return static_cast<const uint8_t*>(row->data);
    return nullptr;
}

void playClassSound(Creature& c, const char* name, int32_t pitch) {
    // Nothing is played when the entry is missing; the pitch is passed on unchanged.
    if (const uint8_t* sample = classEntry(c, name)) playSoundAt(sample, &c.position, pitch);
}

const uint8_t* classClip(const Creature& c, const char* name) {
    if (!c.assets || !c.assets[0].name || !name) return nullptr;
    for (const AssetTableRow* row = c.assets + 1; row->name; ++row) {
        if (std::strcmp(row->name, name) != 0) continue;
        // An unresolved row gives null at once, without a lump lookup.
        if (!row->data) return nullptr;
        // Only clips the fix-up accepted: an entry shorter than the header was left alone.
        uint8_t* lump = findLoadedLump(c.assets[0].name);
        if (!lump) return nullptr;
        // The same name is looked up in the loaded lump only to read the entry's size.
        const LumpEntry entry = findLumpEntry(lump, name);
        if (!entry || entry.size() < int32_t(kAnmHeaderSize)) return nullptr;
        return static_cast<const uint8_t*>(row->data);
    }
    return nullptr;
}

void writeClipEvents(const Creature& c, const ClipEventRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t* clip = const_cast<uint8_t*>(classClip(c, rows[i].clip));
        if (!clip) continue;
        const ClipEvent marks[2] = {rows[i].first, rows[i].second};
        for (int k = 0; k < 2; ++k) {
            // A second marker whose flags are 0 is not written, so whatever the clip already holds
            // at that slot stays.
            if (k == 1 && marks[k].flags == 0) break;
            // Marker k sits at byte 20 + 8k: a float time, then a 32-bit flag word 4 bytes
            // further. Marker 0 uses 20 and 24, and marker 1 uses 28 and 32. The write goes into
            // the clip data in place.
            KOT::storeF32LE(clip + 20 + 8 * k, marks[k].time);
            KOT::storeU32LE(clip + 24 + 8 * k, marks[k].flags);
        }
    }
}

void writeClipEvent(const Creature& c, const char* name, int marker, ClipEvent event) {
    uint8_t* clip = const_cast<uint8_t*>(classClip(c, name));
    // Markers above 3 are refused; marker 3 writes its time at 44 and its flags at 48.
    if (!clip || marker < 0 || marker > 3) return;
    KOT::storeF32LE(clip + 20 + 8 * marker, event.time);
    KOT::storeU32LE(clip + 24 + 8 * marker, event.flags);
}

AnimChannel* channelOf(Creature& c, const char* name) {
    const uint8_t* clip = classClip(c, name);
    if (!clip) return nullptr;
    // Channels are matched by clip pointer, and the first channel playing the clip is returned.
    for (int i = 0; i < c.anim.count; ++i)
        if (c.anim.channels[i].clip == clip) return &c.anim.channels[i];
    return nullptr;
}

void fadeOutLayer(AnimChannel* ch) {
    if (!ch) return;
    // The weight is capped at 1 before fading, so at -1/30 a frame a layer is gone after at most
    // 30 frames.
    ch->inWeight = std::min(ch->inWeight, 1.0f);
    ch->inRate = kLayerFadeOutRate;
}

void fadeInLayer(AnimChannel* ch, float rate) {
    if (!ch) return;
    // A negative weight is raised to 0, so at the default 1/3 a frame the layer reaches 1 in three
    // frames.
    ch->inWeight = std::max(ch->inWeight, 0.0f);
    ch->inRate = rate;
}

void addLayerChannel(Creature& c, const char* name, float weight) {
    const uint8_t* clip = classClip(c, name);
    if (!clip) return;
    pushAnimationInstant(c.anim, clip, kLayerChannel);
    // The new channel is taken to be the top of the stack, and its weight replaces the one the
    // instant push gave it.
    if (c.anim.count > 0) c.anim.channels[c.anim.count - 1].inWeight = weight;
}

float stepTurnBlend(const Creature& c, float& blend, float& speed) {
    // Worked example: turnVelocity 256 gives s = 0.5. From blend 0 and speed 0, speed becomes
    // 0.045, blend becomes 0.045 and the stored speed is 0.018. The next frame gives speed
    // 0.05895, blend 0.10395 and a stored speed of 0.02358. A turnVelocity of 1024 is held to s =
    // 1.
    const float s = std::clamp(float(c.turnVelocity) / 512.0f, -1.0f, 1.0f);
    speed = (s - blend) * 0.09f + speed;
    blend += speed;
    speed *= 0.4f;
    return blend;
}

void setTurnLayers(AnimChannel* left, AnimChannel* right, float v) {
    // With v = -0.3, the left layer gets 0 and the right gets 0.3; with v = 0, both get 0.
    if (left) left->inWeight = v > 0 ? v : 0.0f;
    if (right) right->inWeight = v > 0 ? 0.0f : -v;
}

int readClassType(const Creature& c, int variants) {
    const int type = c.getIntParam("type");
    // With variants 3, a type of 3 or -1 reads as 0, and with variants 0 every type reads as 0.
    return type >= 0 && type < variants ? type : 0;
}

void startFirstClip(Creature& c, const char* name, bool randomPhase) {
    // The stack is emptied fully (channels released, count and flags zeroed, every channel reset),
    // so the first push lands at index 0.
    releaseAnimChannels(c.anim);
    c.anim.count = 0;
    c.anim.flags = 0;
    for (AnimChannel& channel : c.anim.channels) channel = AnimChannel{};
    const uint8_t* clip = classClip(c, name);
    if (!clip) {
        // The phase draw is made all the same, so that later draws keep their order.
        if (randomPhase) gameRandom();
        return;
    }
    pushAnimationInstant(c.anim, clip, kAnimLoop);
    if (randomPhase) randomizeAnimationPhase(c.anim);
}

void joinSlowBucket(Creature& c) {
    c.active = 0;
    c.scheduleEvery60th();
}

void resetPathFields(Creature& c) {
    c.waypointIndex = 0;
    c.pathAnswered = 0;
    // Both the first waypoint and the approach position are set to kNoWaypoint.
    c.waypoints[0] = Waypoint{kNoWaypoint, kNoWaypoint};
    c.approachPos.x = c.approachPos.y = float(kNoWaypoint);
    c.stepFailures = 0;
}

void loopClip(Creature& c, const char* name, float blendIn) {
    if (const uint8_t* clip = classClip(c, name)) pushAnimationBlendIn(c.anim, clip, blendIn, kLoopedClip);
}

void oneShotClip(Creature& c, const char* name, float blendIn, float blendOut, uint16_t flags) {
    if (const uint8_t* clip = classClip(c, name)) pushAnimation(c.anim, clip, blendIn, blendOut, flags);
}

void pushDeathClip(Creature& c, const char* name, float blendIn) {
    const uint8_t* clip = classClip(c, name);
    if (!clip) return;
    pushAnimationBlendIn(c.anim, clip, blendIn, kDeathClip);
    if ((c.flags & Hidden) && c.anim.count > 0)
        c.anim.channels[c.anim.count - 1].time = float(anmClipLength(clip));
}

void holdAtEnd(Creature& c, const char* name) {
    const uint8_t* clip = classClip(c, name);
    if (!clip) return;
    pushAnimationInstant(c.anim, clip, kAnimHold);
    if (c.anim.count > 0) c.anim.channels[c.anim.count - 1].time = float(anmClipLength(clip));
}

void enterIdle(Creature& c, int32_t base, int32_t spread, const char* clip, float blendIn) {
    // Spread is the modulus, so it must be positive. Example: base 60, spread 30 and a draw of 47
    // give 47 % 30 = 17, so the deadline is clock + 77.
    c.stateTimer = c.clock + base + int32_t(gameRandom() % uint32_t(spread));
    loopClip(c, clip, blendIn);
}

void enterWander(Creature& c, int wanderRadius, const char* clip, float blendIn) {
    // The path fields are cleared before the new goal is picked, so the walk starts at waypoint 0
    // with no failures counted.
    resetPathFields(c);
    c.pickWanderGoal(wanderRadius);
    loopClip(c, clip, blendIn);
}

void enterAttack(Creature& c, const char* stance, float stanceBlendIn, const char* attack,
                 float blendIn, float blendOut) {
    // The stance is pushed first so the attack one-shot lies above it; the zeroed stateTimer is
    // the count attackTailDone adds to.
    loopClip(c, stance, stanceBlendIn);
    oneShotClip(c, attack, blendIn, blendOut, kAttackClip);
    c.stateTimer = 0;
}

bool enterHitReaction(Creature& c, const char* clip, float blendIn, float blendOut) {
    // A hit is refused only in the melee state while the attack channel runs; in any other state
    // the hit clip is pushed.
    if (c.aiState == AiMelee && (c.anim.flags & kAttackChannelRuns)) return false;
    oneShotClip(c, clip, blendIn, blendOut, kHitClip);
    return true;
}

void enterCrowdWait(Creature& c, const char* clip, float blendIn, int32_t base, int32_t spread) {
    loopClip(c, clip, blendIn);
    // Unlike enterIdle, the clip is pushed before the deadline draw.
    c.stateTimer = c.clock + base + int32_t(gameRandom() % uint32_t(spread));
}

uint8_t runPrologue(Creature& c, const PrologueSpec& spec) {
    const uint8_t* model = c.classModel();
    // The order is damage, afflictions, activation, one full animation step and then knockback.
    // The step's timed-event flags are returned for the state body, such as dyingState's decal
    // test.
    c.processDamage(model);
    c.updateAfflictions(model);
    c.updateActivation(spec.activationRadius);
    const uint8_t events = c.advanceAnimation(1.0f);
    c.applyKnockback(spec.knockbackFactor);
    return events;
}

bool seenNearOrAhead(Creature& c, GameObject* t, float near, float far, int16_t cone) {
    // The far, coned test runs only when the near, all-round test fails.
    return c.canSee(t, near, kAnyDirection) || c.canSee(t, far, cone);
}

bool reachTest(Creature& c, float near, float far, int16_t cone) {
    // The target is read only after checkTarget succeeds.
    return c.checkTarget() && seenNearOrAhead(c, c.target.get(), near, far, cone);
}

void idleState(Creature& c, bool deadlineOnlyWithoutTarget) {
    idleSeeing(c, [&c] { return seenNearOrAhead(c, c.target.get(), 400.0f, 500.0f, 18000); },
               deadlineOnlyWithoutTarget);
}

GameObject* chaseTarget(Creature& c, float& reach) {
    if (!c.checkTarget()) {
        c.setState(AiIdle);
        return nullptr;
    }
    GameObject* t = c.target.get();
    // Example: a target radius of 20 and a creature radius of 30 give a reach of 50. The caller
    // must stop on null, because the state is already idle.
    reach = t->radius + c.radius;
    return t;
}

void wanderState(Creature& c) { wanderState(c, reachTest(c), 300); }

void wanderState(Creature& c, bool reached, int32_t goalRadius) {
    if (reached) {
        c.setState(AiChase);
        return;
    }
    // Failures are counted across frames, and a successful step does not clear them.
    if (!c.headForGoal()) ++c.stepFailures;
    // The fourth failure (count 4) picks a new goal and starts the count again.
    if (c.stepFailures > 3) {
        c.pickWanderGoal(goalRadius);
        c.stepFailures = 0;
    }
}

const Vec3* targetPosition(const Creature& c) {
    GameObject* t = c.target.get();
    return t ? &t->position : nullptr;
}

void strike(Creature& c, float reach, int minDamage, int maxDamage, int attack, uint32_t kind) {
    c.meleeStrike(reach, minDamage, maxDamage, attack, kind);
}

bool attackTailDone(Creature& c, const Vec3* turnTo) {
    // Frames are counted only once the attack channel has stopped, so with attackLength 10 the
    // tail ends 10 frames after the one-shot ends.
    if (c.anim.flags & kAttackChannelRuns) {
        if (turnTo) c.turnToward(0, turnTo);
    } else {
        ++c.stateTimer;
    }
    return float(c.stateTimer) >= c.attackLength;
}

void attackTail(Creature& c) {
    if (attackTailDone(c, targetPosition(c))) c.setState(AiChase);
}

// Size 35 + draw % 20 gives decals of 35 to 54.
void dyingState(Creature& c, uint8_t events, uint8_t decalFlag) { dyingState(c, events, decalFlag, 35, 20); }

void dyingState(Creature& c, uint8_t events, uint8_t decalFlag, int decalBase, int decalSpread, float ahead) {
    // The decal and the not-solid flag come only on a frame whose events carry decalFlag, and only
    // when the creature is not hidden.
    if ((events & decalFlag) && !(c.flags & Hidden)) {
        c.flags |= NotSolid;
        Vec3 at = c.position;
        if (ahead != 0.0f) {
            at.x += ahead * cosAngle16(c.heading);
            at.y += ahead * sinAngle16(c.heading);
        }
        // Two draws are made per decal, the angle first and then the size.
        const Angle16 angle = Angle16(gameRandom());
        const float size = float(decalBase + int(gameRandom() % uint32_t(decalSpread)));
        addFloorSprite(at, angle, size, 0, 1);
    }
    // Once the clip is held at its end, the creature is unlinked from its schedule and gets no
    // more updates.
    if (c.anim.flags & kAnimHeldAtEnd) unlinkAll(&c.schedule);
}

void crowdWaitState(Creature& c, float range, float probeLength) {
    if (!c.checkTarget()) {
        c.setState(AiIdle);
    } else if (c.stateTimer < c.clock || !c.blockedByCrowd(c.target.get(), range, probeLength, true)) {
        c.setState(AiChase);
    }
    // The creature turns toward the target even on the frame it changes state.
    if (const Vec3* p = targetPosition(c)) c.turnToward(0, p);
}

void drawWithShadowScale(Creature& c, const uint8_t* model, const uint8_t* texture, float scale) {
    // shadowScale is a global that the draw reads, and it is put back to 1 so later draws use the
    // normal shadow.
    shadowScale = scale;
    c.drawTinted(model, texture, nullptr);
    shadowScale = 1.0f;
}

void drawCreatureModel(Creature& c) { c.drawTinted(classAsset(c, 1), classAsset(c, 2), nullptr); }

void drawCreatureModelLargeShadow(Creature& c) {
    drawWithShadowScale(c, classAsset(c, 1), classAsset(c, 2), 2.0f);
}

int16_t bossHitPoints(int base) {
    float factor = 1.0f;
    // Difficulty 1 and any value not listed keep the factor 1.
    switch (difficulty) {
    case 0: factor = 0.7f; break;
    case 2: factor = 1.3f; break;
    case 3: factor = 5.0f; break;
    default: break;
    }
    if (playerCount == 2) factor *= 1.7f;
    const float hp = float(base) * factor;
    // Example: base 1000 at difficulty 3 with two players gives 1000 × 5 × 1.7 = 8500, while base
    // 5000 gives 42500 and is held to 32767.
    return int16_t(hp >= 32767.0f ? 32767 : int(hp));
}

bool heroWithin(const Creature& c, float distance) {
    for (const PlayerRecord& r : playerRecords) {
        const GameObject* hero = r.player;
        if (!hero) continue;
        const float dx = hero->position.x - c.position.x, dy = hero->position.y - c.position.y,
                    dz = hero->position.z - c.position.z;
        // The comparison is strictly less than, and the first hero found inside the distance ends
        // the search; records without a player are skipped.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < distance) return true;
    }
    return false;
}

void bossTrigger(Creature& c, int on, const char* battleMusic) {
    if (on) {
        // Mode 0 is released, so an already released boss starts no conversation.
        if (c.mode == 0) return;
        const char* dialog = findParam(c.params, "dialogScript");
        if (!dialog) return;
        startConversation(&c, classAssetName(c, 0));
        const char* callName = findParam(c.params, "callName");
        // Two level parameters make the action: a text that would not fit is not run.
        char action[kActionBufferBytes];
        // A missing callName leaves the part after "!*" empty.
        const int n = std::snprintf(action, sizeof action, "%s:!*%s", dialog, callName ? callName : "");
        if (n > 0 && size_t(n) < sizeof action) startScriptThread(action);
        return;
    }
    // A test's milestone: the held boss is free to fight.
    if (c.mode != 0 && inputScriptLoaded()) reportMilestone("boss \"%s\" released", c.className());
    // The mode is cleared even when it is already 0, so the music below is queued on every release
    // call.
    c.mode = 0;
    // Music is queued only when the volume is at least 0.05 and a clip name is given.
    if (musicVolume < 0.05f || !battleMusic) return;
    setMusicChannelFactor();
    // The battle clips loop as music (flags 35).
    queueMusicClip(battleMusic, 35);
}
