#pragma once
// The shape every monster class shares: the constructor steps (class keys, the first idle
// clip, the slow bucket, the clip event markers, placed corpses), the update prologue, the
// common states (idle, wander, the melee attack, dying, crowd wait), the clip pushes of the
// setStates, the shared draws and the boss routines. Each class keeps its own numbers and
// calls these in its own order.
#include "creatures/creature.h"

#include <cstddef>
#include <cstdint>

// A timed event marker of a clip: seconds from the clip start and the flag bits the channel
// returns when it passes it.
struct ClipEvent {
    float time;
    uint8_t flags;
};
// The first and second marker a class writes into one of its clips (second flags 0: none).
struct ClipEventRow {
    const char* clip;
    ClipEvent first;
    ClipEvent second;
};

// Stack flag-word bits the class updates read.
inline constexpr uint16_t kAttackChannelRuns = 0x08;  // a pushed one-shot (attack) still runs
inline constexpr uint16_t kHitChannelRuns = 0x10;     // the hit reaction clip still runs
// Channel flags of the pattern's pushes.
inline constexpr uint16_t kLoopedClip = kAnimLoop | kAnimCover;     // 3
inline constexpr uint16_t kAttackClip = 0x08;
inline constexpr uint16_t kHitClip = 0x10;
inline constexpr uint16_t kDeathClip = kAnimCover | kAnimHold;      // 6
// canSee's half angle that takes in every direction.
inline constexpr int16_t kAnyDirection = 0x7FFF;

// ---- Construction ----

// The class's clip of that entry name, or null when the row is missing, unresolved or its
// entry was refused by the clip fix-up (shorter than the clip header): such a clip is never
// pushed and never strikes.
const uint8_t* classClip(const Creature& c, const char* name);
// The data of the class's asset row of that entry name (any kind: models, textures, samples),
// or null when the row is missing or unresolved.
const uint8_t* classEntry(const Creature& c, const char* name);
// Plays the class's sample of that name at the creature (nothing when it is missing).
void playClassSound(Creature& c, const char* name, int32_t pitch = 1);
// The data of asset row `row` (null when missing); rows past the table's end give null.
const uint8_t* classAsset(const Creature& c, int row);
// The asset row's entry name (null when missing).
const char* classAssetName(const Creature& c, int row);

// Writes the markers into the shared clip data; rows whose clip is missing or refused are
// skipped.
void writeClipEvents(const Creature& c, const ClipEventRow* rows, size_t count);
// One marker (0..3) of a clip, for the classes whose clips carry a third or fourth.
void writeClipEvent(const Creature& c, const char* clip, int marker, ClipEvent event);
// The "type" key: read as 0 when missing, not a number or outside 0..variants-1.
int readClassType(const Creature& c, int variants);
// Empties the stack and pushes the first clip at full weight, looping; with a random start
// phase (one draw) when asked.
void startFirstClip(Creature& c, const char* clip, bool randomPhase);
// Out of the update list into the next SlowBucket, inactive.
void joinSlowBucket(Creature& c);
// The path-following fields as a new pursuit has them.
void resetPathFields(Creature& c);

// ---- Clip pushes of the setStates ----

void loopClip(Creature& c, const char* clip, float blendIn);
void oneShotClip(Creature& c, const char* clip, float blendIn, float blendOut, uint16_t flags);
// The death clip, held at its end; jumped to its end when the creature is not drawn.
void pushDeathClip(Creature& c, const char* clip, float blendIn);
// A placed or restored corpse's clip: pushed at full weight, held, its time at the end.
void holdAtEnd(Creature& c, const char* clip);

// ---- State entries the setStates share ----

// Idle: the deadline base + (one draw mod spread) frames ahead, then the idle clip looping.
void enterIdle(Creature& c, int32_t base, int32_t spread, const char* clip, float blendIn);
// Wander: the path fields as a new pursuit has them, a goal within the radius, the walk clip
// looping.
void enterWander(Creature& c, int wanderRadius, const char* clip, float blendIn);
// An attack: the stance clip looping under the attack clip, the attack tail's count from 0.
void enterAttack(Creature& c, const char* stance, float stanceBlendIn, const char* attack,
                 float blendIn, float blendOut);
// The hit reaction: refused (false, the state stays) while a melee attack's channel runs;
// else the hit clip.
bool enterHitReaction(Creature& c, const char* clip, float blendIn, float blendOut);
// Crowd wait: the clip looping, then the deadline base + (one draw mod spread) frames ahead.
void enterCrowdWait(Creature& c, const char* clip, float blendIn, int32_t base, int32_t spread);

// ---- Layered channels (a base clip under looping run and turn clips) ----

// Channel flags of a layer: looping, kept while faded to nothing.
inline constexpr uint16_t kLayerChannel = kAnimLoop | kAnimKeep;  // 513
inline constexpr float kLayerFadeOutRate = -1.0f / 30.0f;
inline constexpr float kLayerFadeInRate = 1.0f / 3.0f;
// The channel that plays the class's clip of that name, or null.
AnimChannel* channelOf(Creature& c, const char* name);
// The layer's weight held to at most 1, fading out at 1/30 a frame.
void fadeOutLayer(AnimChannel* channel);
// The layer's weight made at least 0, fading in at the rate.
void fadeInLayer(AnimChannel* channel, float rate = kLayerFadeInRate);
// A layer on top of the stack at this weight, looping (nothing when the clip is missing).
void addLayerChannel(Creature& c, const char* name, float weight);
// The spring that follows the turn speed: s = turnVelocity / 512 held to -1..1 pulls `blend`
// through `speed` (x 0.09, damped by 0.4 a frame). Gives the new blend.
float stepTurnBlend(const Creature& c, float& blend, float& speed);
// Turn layers at v: the left one at v and the right at 0 when v > 0, else the right at -v.
void setTurnLayers(AnimChannel* left, AnimChannel* right, float v);

// ---- Update ----

struct PrologueSpec {
    int activationRadius;   // 600 for most classes
    float knockbackFactor;
};
// Damage reaction, afflictions, activation, the animation step and the knockback; gives the
// timed-event flags of the step.
uint8_t runPrologue(Creature& c, const PrologueSpec& spec);

// In sight within `near` in any direction or within `far` inside `cone` of the heading.
bool seenNearOrAhead(Creature& c, GameObject* t, float near, float far, int16_t cone);
// The reach test of idle and wander: a target that checks out and is seen near or ahead (by
// default within 400 in any direction or within 500 inside 18000 of the heading).
bool reachTest(Creature& c, float near = 400.0f, float far = 500.0f, int16_t cone = 18000);
// Idle with the class's own sight test, asked only of a target that checks out: seen enters
// 3; a passed idle deadline wanders; else, holding no target, one is looked for. With
// `deadlineOnlyWithoutTarget` a creature that holds a target it does not see stays idle.
template <class SeenTest>
void idleSeeing(Creature& c, SeenTest seen, bool deadlineOnlyWithoutTarget = false) {
    const bool engaged = c.checkTarget();
    if (engaged && seen()) {
        c.setState(AiChase);
    } else if (deadlineOnlyWithoutTarget && engaged) {
        // Stays idle facing a target it does not see.
    } else if (c.stateTimer < c.clock) {
        c.setState(AiWander);
    } else if (!engaged) {
        c.adoptPickedTarget();
    }
}
// idleSeeing with the default reach (400 in any direction, 500 inside 18000 of the heading);
// the Umberhulk's form keeps a creature with an unseen target idle.
void idleState(Creature& c, bool deadlineOnlyWithoutTarget);
// The opening of every chase state: without a target that checks out, back to idle and null;
// else the target, with `reach` the sum of both radii.
GameObject* chaseTarget(Creature& c, float& reach);
// Wander: the reach test enters 3; after the fourth failed step a new goal of radius 300.
void wanderState(Creature& c);
// The same with the class's own reach test (already taken) and wander goal radius.
void wanderState(Creature& c, bool reached, int32_t goalRadius);
// The tail of an attack: turning toward `turnTo` (if any) while the attack channel runs,
// counting while it does not; true once attackLength frames are counted.
bool attackTailDone(Creature& c, const Vec3* turnTo);
// The melee tail: attackTailDone toward the target, then back to the chase.
void attackTail(Creature& c);
// One strike at the target's position `reach` ahead.
void strike(Creature& c, float reach, int minDamage, int maxDamage, int attack, uint32_t kind);
// Dying: on the decal flag, when drawn, the not-solid flag and a blood decal of size
// 35..54 at the feet; at the held end of the clip the creature leaves the update list.
void dyingState(Creature& c, uint8_t events, uint8_t decalFlag);
// The same with a decal of size base + (draw mod spread), placed `ahead` units along the
// heading from the feet.
void dyingState(Creature& c, uint8_t events, uint8_t decalFlag, int decalBase, int decalSpread,
                float ahead = 0.0f);
// Crowd wait: back to idle without a target, to the chase at the deadline or when the way
// clears; always facing the target.
void crowdWaitState(Creature& c, float range, float probeLength);
// The target's position, or null.
const Vec3* targetPosition(const Creature& c);

// ---- Draws ----

// The class's model (row 1) with its texture (row 2).
void drawCreatureModel(Creature& c);
// The same with the shadow at twice its size, the shadow size put back to 1 afterwards.
void drawCreatureModelLargeShadow(Creature& c);
// Any draw with a shadow size factor, put back to 1 afterwards.
void drawWithShadowScale(Creature& c, const uint8_t* model, const uint8_t* texture, float scale);

// ---- Bosses ----

// A boss's hit points after scaling: base x the difficulty factor (0.7, 1, 1.3, 5.0 for
// difficulty 0, 1, 2, 3) x 1.7 for two players, truncated.
int16_t bossHitPoints(int base);
// Whether any hero in play stands within the distance (three-dimensional).
bool heroWithin(const Creature& c, float distance);
// The boss trigger: on, while held and with a "dialogScript": the conversation from the
// class's lump and the thread "<dialogScript>:!*<callName>" (refused when it would not fit
// an action); off: released and the battle music queued (looping, flags 35) unless the music
// is nearly silent.
void bossTrigger(Creature& c, int on, const char* battleMusic);
