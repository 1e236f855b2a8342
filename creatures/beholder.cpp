/*
 * A hovering boss whose update switches poses, feeds the boss meter, runs damage and animation,
 * then a state machine that fills a desired ground velocity, which hover eases toward each frame.
 * Chase chooses between a yawn on a deadline, a bite and a stalk attack that fires fire trails,
 * magic missiles or twin ball lightnings; fire chains into a volley of DodgeBalls. Falling hit
 * points sever eye stalks one by one, setting variant bits and timers that bleedStumps turns into
 * blood. DodgeBall, the volley's glowing projectile, is defined here too.
 */
#include "creatures/beholder.h"

#include "audio/sound_effects.h"
#include "audio/stream_channels.h"
#include "creatures/ball_lightning.h"
#include "creatures/creature_pattern.h"
#include "creatures/spell_missiles.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "player/quest_list.h"
#include "props/effect_spawner.h"
#include "props/fire_trail.h"
#include "render/floor_sprites.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

// Read by position: draw and holdPose take rows 1 and 2 as the normal model and texture, and rows
// 3 and 4 as the talking pair used while mode is nonzero.
AssetTable beholderAssets[] = {
    assetLumpRow("beholder.lmp"),
    {"bh2.vif", {nullptr}},          {"bh2.tex", {nullptr}},          {"davivitalk.vif", {nullptr}},
    {"davivitalk.tex", {nullptr}},   {"bite.anm", {nullptr}},         {"death.anm", {nullptr}},
    {"fire.anm", {nullptr}},         {"disintigrate.anm", {nullptr}}, {"lightning.anm", {nullptr}},
    {"hit.anm", {nullptr}},          {"idle1.anm", {nullptr}},        {"lickeye.anm", {nullptr}},
    {"talktest.anm", {nullptr}},     {"facetest.anm", {nullptr}},     {"tongelash.anm", {nullptr}},
    {"yawn.anm", {nullptr}},         {"xntmidle.anm", {nullptr}},     {nullptr, {nullptr}},
};

constexpr ClipEventRow kClipEvents[] = {
    {"bite.anm", {1.1f, 2}, {0, 0}},
    {"disintigrate.anm", {1.2f, 2}, {0, 0}},
    {"fire.anm", {1.2f, 2}, {0, 0}},
    {"lightning.anm", {1.1f, 2}, {0, 0}},
    {"death.anm", {1.75f, 1}, {0, 0}},
};

// Stalk i is variant bit i and sits at this attachment point of the main model.
constexpr int kStalkAttachment[kBeholderStalks] = {5, 2, 7, 8, 9, 4, 6, 3, 10, 1, 11, 12};
// Attachment points where the held death clip drops one blood decal each.
constexpr int kDeathDecalAttachments[] = {2, 3, 4, 5, 6, 7, 8, 9, 12};
constexpr int16_t kFireFan[5] = {0, -3200, 3200, -6400, 6400};
constexpr int kActivationRadius = 1200;
constexpr int kBossBase = 900;
// Fire attacks are red from this many hit points up and green, with homing trails, below.
constexpr int16_t kGreenBelow = 450;
// Distance past attachments 8 and 9, along their direction, where lightning glows and balls
// appear.
constexpr float kTipDistance = 30.0f;
constexpr uint32_t kSlash = 8;
constexpr uint32_t kBallKinds = 0x150;
constexpr int32_t kMusicChannel = 2;

} // namespace

// The stump's blood: made once.
EmitterDef& beholderStumpEmitter() {
    // A function-local static: the emitter is initialised on the first call and shared by every
    // Beholder after that.
    static EmitterDef def = [] {
        EmitterDef d{};
        initEmitterDef(&d, 48, 6, 9, 200, 30, 6, 6, 0, 8.0f, 3.0f, -20.0f, 3, 0, 1, nullptr);
        return d;
    }();
    return def;
}

namespace {

const uint8_t* fxImage(const char* name) {
    uint8_t* fx = findLoadedLump("fx.lmp");
    if (!fx) return nullptr;
    const LumpEntry entry = findLumpEntry(fx, name);
    return entry ? entry.data() : nullptr;
}

// Angles of the hover and the halos: products taken unsigned, so a long game never overflows;
// the low 16 bits are the angle.
Angle16 angleOf(int32_t clock, uint32_t factor) { return Angle16(uint16_t(uint32_t(clock) * factor)); }

float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The unit vector from a to b, or the heading's when they meet.
Vec3 unitToward(const Vec3& a, const Vec3& b, int16_t heading, bool ground = false) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = ground ? 0.0f : b.z - a.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d > 0.0f)) return Vec3{cosAngle16(heading), sinAngle16(heading), 0};
    return Vec3{dx / d, dy / d, dz / d};
}

GameObject* heroInPlay(int i) {
    Player* p = playerRecords[i].player;
    return p ? static_cast<GameObject*>(p) : nullptr;
}

} // namespace

AssetTable* Beholder::classAssets() { return beholderAssets; }

Beholder::Beholder(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, beholderAssets, int16_t(kBossBase), params) {
    leash = 3000.0f;
    scaleCreatureStats(this, 1.0f, 1.7f, 6.0f, 9.0f, 40.0f);
    resistanceFlags |= 0x10000;
    hitPoints = bossHitPoints(kBossBase);
    moveSpeed = 80.0f;
    turnRate = 0.5f;
    radius = 50.0f;
    drawRadius = 80;
    attackLength = 60.0f;
    drawScale = 1.5f;
    position.z += 16.0f;
    hoverVelocity = Vec3{0, 0, 0};
    holdPoseTaken = 0;
    variantBits = 0;
    updatePartMask();
    glowSize = 0;
    // Counted on its own clock, which starts at 0: a deadline taken from the game's clock would
    // keep a Beholder made late in a game from yawning for as long as the game has run.
    yawnDeadline = clock + 600 + int32_t(gameRandom() & 300);
    active = 0;
    aiState = AiIdle;
    startFirstClip(*this, "idle1.anm", true);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

// Without a model the body's position and heading stand in and false is returned; every caller
// here ignores the result.
bool Beholder::attachment(int index, Vec3* at, Vec3* direction) {
    const VifHeader model = modelView(classModel());
    if (!model) {
        *at = position;
        *direction = Vec3{cosAngle16(heading), sinAngle16(heading), 0};
        return false;
    }
    attachmentPosition(model, position, heading, &anim, index, at, direction, drawScale);
    return true;
}

// Ignored while mode is nonzero. Stalk i is severed once hit points reach 240 − 20i: at 225 only
// stalk 0 is gone, at 195 stalks 0 to 2. Each new sever starts a 40-frame fresh bleed and a blood
// effect.
void Beholder::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    if (mode != 0) return;
    Creature::takeDamage(amount, attacker, kinds);
    for (int i = 0; i < kBeholderStalks; ++i) {
        if (hitPoints > 240 - 20 * i || (variantBits & (1u << i))) continue;
        stalkTimers[i] = clock + 40;
        Vec3 at, dir;
        attachment(kStalkAttachment[i], &at, &dir);
        spawnEffect(EffectBlood, &at);
        variantBits |= 1u << i;
    }
    updatePartMask();
}

void Beholder::trigger(int on) { bossTrigger(*this, on, "mx_ba_throne_l.vag"); }

// A damped spring: the velocity gains 0.001 per unit of wrapped angle error (16384 adds about 16),
// loses about 5.5% (sqrt 0.003) per call and is clamped to the per-frame limit of the turn rate.
// Mode 1 aims away from the point. The error from before the turn is returned.
int16_t Beholder::turnToward(int turnMode, const Vec3* point) {
    const int maxTurn = wholeAngleUnits(turnRate * kTurnsPerSecondToAngle16PerFrame);
    int desired = atan2Angle16(point->y - position.y, point->x - position.x);
    if (turnMode == 1) desired += 0x8000;
    const int16_t diff = int16_t(desired - heading);
    float v = float(turnVelocity) + float(diff) * 0.001f;
    v -= std::sqrt(0.003f) * v;
    turnVelocity = int16_t(std::clamp(int(v), -maxTurn, maxTurn));
    heading = int16_t(heading + turnVelocity);  // not slowed by the cold
    return diff;
}

void Beholder::draw() {
    // Dead during a cutscene it is neither drawn nor solid; otherwise NotSolid is cleared on every
    // drawn frame.
    if (cutScenePlaying && hitPoints <= 0) {
        flags |= NotSolid;
        return;
    }
    flags &= ~uint32_t(NotSolid);
    shadowScale = 3.0f;
    const int row = mode != 0 ? 3 : 1;
    drawTinted(classAsset(*this, row), classAsset(*this, row + 1), nullptr);
    // Both resets follow the draw, so the 3× shadow scale is not left set.
    resetShadowSettings();
    resetModelDrawSettings();
}

// Acts only when mode disagrees with holdPoseTaken: the animation is wiped and the matching
// looping idle starts. Variant bits are cleared, and the part mask comes from that model, or
// covers all parts when the model is missing.
void Beholder::holdPose() {
    const char* clip = nullptr;
    int row = 0;
    if (mode != 0 && !holdPoseTaken) {
        holdPoseTaken = 1;
        clip = "xntmidle.anm";
        row = 3;
    } else if (mode == 0 && holdPoseTaken) {
        holdPoseTaken = 0;
        clip = "idle1.anm";
        row = 1;
    }
    if (!clip) return;
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    if (const uint8_t* c = classClip(*this, clip)) pushAnimationInstant(anim, c, kAnimLoop);
    variantBits = 0;
    const VifHeader model = modelView(classAsset(*this, row));
    partMask = model ? modelDrawPartMask(model, 0) : ~uint64_t(0);
}

// At zero distance dx and dy keep their values.
void Beholder::desireToward(const Vec3& point, float& dx, float& dy) const {
    const float d = groundDistance(point, position);
    if (!(d > 0.0f)) return;
    dx = (point.x - position.x) / d * moveSpeed;
    dy = (point.y - position.y) / d * moveSpeed;
}

// turned_ is cleared at the top of update, so only the first turn of a frame counts: with a
// target, the turn toward it at the top of update wins over any goal turn in the state code.
void Beholder::turnOnce(const Vec3& point) {
    if (turned_) return;
    turned_ = true;
    turnToward(0, &point);
}

void Beholder::update() {
    turned_ = false;
    holdPose();
    // The boss meter follows hit points only while daviviBattleInit is set.
    if (getGameVar("daviviBattleInit") != 0) setBossMeter("Davivi", hitPoints);
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    ++framesInState;
    updateActivation(kActivationRadius);
    const uint8_t events = advanceAnimation(1.0f);
    if (GameObject* t = target.get(); t && aiState != AiDying && aiState != kBeholderYawn) turnOnce(t->position);

    // The desired ground velocity the states fill in; left at zero, hover eases the drift toward
    // it, wobble aside.
    float dx = 0, dy = 0;
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return canSee(target.get(), 1000.0f, kAnyDirection); }); break;
    case AiWander:
        if (checkTarget() && canSee(target.get(), 1000.0f, kAnyDirection)) {
            setState(AiChase);
            break;
        }
        // Moves straight along its heading until within 20 units of the goal, then idles.
        if (groundDistance(goalPoint, position) > 20.0f) {
            turnOnce(goalPoint);
            dx = cosAngle16(heading) * moveSpeed;
            dy = sinAngle16(heading) * moveSpeed;
        } else {
            setState(AiIdle);
        }
        if (!checkTarget()) adoptPickedTarget();
        break;
    case AiChase: fight(dx, dy); break;
    case AiResumeChase:
        // Leaves for chase when the timer runs out or the approach point is within 20 units.
        if (--stateTimer <= 0 || groundDistance(approachPos, position) <= 20.0f) {
            setState(AiChase);
        } else {
            turnOnce(approachPos);
            dx = cosAngle16(heading) * moveSpeed;
            dy = sinAngle16(heading) * moveSpeed;
        }
        break;
    case AiMelee: {
        GameObject* t = target.get();
        // Lunge: during the first 66 frames of the bite, while still beyond 62 units plus the
        // target's radius, it moves at triple speed.
        if (t && framesInState <= 66 && groundDistance(t->position, position) > 50.0f + t->radius + 12.0f) {
            turnOnce(t->position);  // the lunge
            dx = cosAngle16(heading) * 3.0f * moveSpeed;
            dy = sinAngle16(heading) * 3.0f * moveSpeed;
        }
        if ((events & 2) && t) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, kSlash);
            attackLength = 1.0f;
        }
        if (attackTailDone(*this, nullptr)) setState(AiChase);
        break;
    }
    case AiDying: dying(); break;
    case kBeholderStalkAttack:
    case kBeholderVolley: stalkAttack(events); break;
    case kBeholderYawn:
        if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
        break;
    default: break;
    }
    hover(dx, dy);
    bleedStumps();
}

// Checks run in order: an expired yawn deadline first; then, off cooldown and with the camera
// free, a bite within both radii plus 100 or a stalk attack within 550; then a lost target sends
// it idle, and otherwise it turns and positions.
void Beholder::fight(float& dx, float& dy) {
    if (yawnDeadline < clock) {
        setState(kBeholderYawn);
        return;
    }
    if (!storyOwnsCamera() && attackCooldown < clock) {
        if (checkTarget() && canSee(target.get(), target.get()->radius + radius + 100.0f, 3000)) {
            setState(AiMelee);
            return;
        }
        if (checkTarget() && canSee(target.get(), 550.0f, 5000)) {
            setState(kBeholderStalkAttack);
            return;
        }
    }
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    turnOnce(target.get()->position);
    position3(dx, dy);
}

// With two living heroes the goal depends on how far apart they look from the body. Otherwise it
// drives along its heading, already turned toward a target over 250 away, or drifts about its goal
// when nearer.
void Beholder::position3(float& dx, float& dy) {
    GameObject* h1 = heroInPlay(0);
    GameObject* h2 = heroInPlay(1);
    if (playerCount == 2 && h1 && h2) {
        const int16_t a1 = headingOfOffset(h1->position.x - position.x, h1->position.y - position.y);
        const int16_t a2 = headingOfOffset(h2->position.x - position.x, h2->position.y - position.y);
        // Kept as the game has it: the signed difference only, so every negative one counts
        // as close.
        if (int16_t(a2 - a1) < 17001) {
            const bool firstNearer = groundDistance(h1->position, position) <= groundDistance(h2->position, position);
            GameObject* nearer = firstNearer ? h1 : h2;
            GameObject* farther = firstNearer ? h2 : h1;
            // Both heroes on one ground point give no line: the heading's is taken.
            const Vec3 d = unitToward(nearer->position, farther->position, heading, true);
            // The goal is 150 units past the nearer hero on the side away from the farther one; if
            // the floor there rises more than 50 above the body, it is 150 past the farther hero
            // instead.
            goalPoint = Vec3{nearer->position.x - 150.0f * d.x, nearer->position.y - 150.0f * d.y, nearer->position.z};
            if (findHighestFloor(&goalPoint, radius) > position.z + 50.0f)
                goalPoint = Vec3{farther->position.x + 150.0f * d.x, farther->position.y + 150.0f * d.y,
                                 farther->position.z};
            // Switches from the farther hero to the nearer once the farther one is over 300 away.
            if (target.get() == farther && groundDistance(farther->position, position) > 300.0f) {
                target.clear();
                target.set(nearer);
            }
        } else {
            // Spread heroes: the goal is 200 units from their midpoint, offset by the angle from
            // hero 2 to hero 1 with the y term's sign flipped.
            const int16_t a = headingOfOffset(h1->position.x - h2->position.x, h1->position.y - h2->position.y);
            goalPoint = Vec3{(h1->position.x + h2->position.x) * 0.5f - 200.0f * cosAngle16(a),
                             (h1->position.y + h2->position.y) * 0.5f + 200.0f * sinAngle16(a),
                             (h1->position.z + h2->position.z) * 0.5f};
        }
        desireToward(goalPoint, dx, dy);
        return;
    }
    GameObject* t = target.get();
    if (t && groundDistance(t->position, position) > 250.0f) {
        dx = cosAngle16(heading) * moveSpeed;
        dy = sinAngle16(heading) * moveSpeed;
        return;
    }
    if (groundDistance(goalPoint, position) <= radius) pickWanderGoal(300);
    desireToward(goalPoint, dx, dy);
}

// Each frame every live beam trail extends 10 units toward its end until the start-to-current
// distance reaches start-to-end.
void Beholder::stalkAttack(uint8_t events) {
    for (BeamRecord& b : beams) {
        TrailRibbon* trail = resolveTrailRef(b.trail);
        if (!trail) continue;
        const float dse = vecDistSq(b.start, b.end), dsc = vecDistSq(b.start, b.current);
        if (dse > dsc) {
            b.current = Vec3{b.current.x + 10.0f * b.direction.x, b.current.y + 10.0f * b.direction.y,
                             b.current.z + 10.0f * b.direction.z};
            addTrailPoint(trail, b.current);
        }
    }
    // For lightning, the glows at tips 8 and 9 grow by 100 a frame from the 10000 set by setState
    // until the strike zeroes them; a tip is skipped when the sprite queue is full.
    if (checkTarget() && attackKind == 2 && glowSize > 0) {
        for (int index : {8, 9}) {
            if (glowSpriteCount >= kGlowSpriteCapacity) break;
            Vec3 at, dir;
            attachment(index, &at, &dir);
            GlowSprite glow{};
            glow.x = at.x + kTipDistance * dir.x, glow.y = at.y + kTipDistance * dir.y;
            glow.z = at.z + kTipDistance * dir.z;
            glow.size = float(glowSize) * 1.2f;
            glow.red = glow.green = glow.blue = glow.alpha = 128;
            glow.texture = fxImage("wisphalo.tex");
            glow.flags = 1;
            glow.angle = angleOf(gameTick, 1024u);
            queueGlowSprite(glow);
        }
        glowSize += 100;
    }
    if ((events & 2) && target.get()) {
        strikeWith(attackKind);
        attackLength = 1.0f;
    }
    // A fire attack is followed by a dodge-ball volley; the other stalk attacks and the volley end
    // in chase.
    if (attackTailDone(*this, nullptr)) setState(aiState == kBeholderStalkAttack && attackKind == 0 ? kBeholderVolley : AiChase);
}

void Beholder::fireAttack() {
    // Example: at 500 hit points the trails are red (255, 10, 10); at 449 they are green (20, 255,
    // 20).
    const bool red = hitPoints >= kGreenBelow;
    for (int i = 1; i <= 5; ++i) {
        Vec3 tip, dir;
        attachment(i, &tip, &dir);
        const int16_t h = int16_t(heading + kFireFan[i - 1]);
        // Each beam ends 70 units out along its fan heading, 6 units above the floor found there.
        Vec3 end{position.x + 70.0f * cosAngle16(h), position.y + 70.0f * sinAngle16(h), 0};
        end.z = findHighestFloor(&end, 24.0f) + 6.0f;
        BeamRecord& b = beams[i - 1];
        b.direction = unitToward(tip, end, heading);
        b.start = b.current = tip;
        b.end = end;
        b.trail = trailRefOf(createTrail(tip, 1, 250, 0.2f, 0, red ? 255 : 20, red ? 10 : 255, red ? 10 : 20, 180));
        if (i == 1) {
            if (red) {
                static constexpr float kShapes[3][2] = {{0, 0}, {0.11f, 0}, {0.092f, 6000}};
                const uint32_t pick = gameRandom() % 3;
                fireTrailRing(kShapes[pick][0], kShapes[pick][1], false);
            } else {
                fireTrailRing(0, 3000, true);
            }
        }
    }
}

void Beholder::fireTrailRing(float a, float b, bool homing) {
    const char* cue = homing ? "spel_cas_behgreenstart.anm" : "spel_cas_behredstart.anm";
    if (const uint8_t* clip = requireLumpEntry("beholder.lmp", cue)) playEffectOnObject(clip, this, 1.0f);
    Vec3 under = position;
    const float floor = findHighestFloor(&under, 24.0f) + 6.0f;
    // Five makers at k − 2 = −2..2 steps of 3200 units around the heading; l runs from −1 to 1, so
    // the outer makers get ±a and ±b and the middle one gets 0.
    for (int k = 0; k < 5; ++k) {
        const int16_t h = int16_t(heading + (k - 2) * 16000 / 5);
        const float l = float(k - 2) * 0.5f;
        const Vec3 at{position.x + 70.0f * cosAngle16(h), position.y + 70.0f * sinAngle16(h), floor};
        // Only the green ring is given the target to home on.
        createPooledObject<FireTrailMaker>(&at, h, homing ? target.get() : nullptr, static_cast<GameObject*>(this),
                                           2.0f, l * a, 1.0f, int(l * b), 5.0f);
    }
}

void Beholder::strikeWith(int kind) {
    GameObject* t = target.get();
    switch (kind) {
    case 0: fireAttack(); break;
    case 1:
        for (int i = 1; i <= 5; ++i) {
            Vec3 tip, dir;
            attachment(i, &tip, &dir);
            const Vec3 v{cosAngle16(heading) * 240.0f, sinAngle16(heading) * 240.0f, 0};
            createPooledObject<MagicMissile>(&tip, &v, heading, true, static_cast<GameObject*>(this));
        }
        break;
    case 2: {
        const int bearing = t ? int16_t(headingOfOffset(t->position.x - position.x, t->position.y - position.y) - heading) : 0;
        for (int i : {8, 9}) {
            Vec3 tip, dir;
            attachment(i, &tip, &dir);
            const Vec3 at{tip.x + kTipDistance * dir.x, tip.y + kTipDistance * dir.y, tip.z + kTipDistance * dir.z};
            const int spread = int(gameRandom() % 3000) - 1500;
            // Example: with a bearing of 1000 and no spread, tip 8 fires at heading + 3500 and tip
            // 9 at heading + 500, 3000 apart around twice the bearing.
            const int16_t h = int16_t(heading + 2 * bearing - int((float(i) - 9.0f + 0.5f) * 3000.0f) + spread);
            createPooledObject<BallLightning>(&at, h, static_cast<GameObject*>(this), 1);
        }
        glowSize = 0;
        break;
    }
    case 3: {
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_cas_fireball.anm")) playEffectOnObject(clip, this, 1.0f);
        if (!t) break;
        const Vec3 middle{t->position.x, t->position.y, t->position.z + t->height * 0.5f};
        // Three balls from each of attachments 1 to 10, thirty in all, each aimed at the target's
        // middle height offset by a randomInUnitSphere vector scaled by 240, and sent at 200.
        for (int i = 1; i <= 10; ++i) {
            Vec3 tip, dir;
            attachment(i, &tip, &dir);
            for (int n = 0; n < 3; ++n) {
                Vec3 r;
                randomInUnitSphere(r);
                const Vec3 aim{middle.x + 240.0f * r.x, middle.y + 240.0f * r.y, middle.z + 240.0f * r.z};
                const Vec3 u = unitToward(tip, aim, heading);
                const Vec3 v{u.x * 200.0f, u.y * 200.0f, u.z * 200.0f};
                createPooledObject<DodgeBall>(&tip, static_cast<GameObject*>(this), &v);  // none when the pools are full
            }
        }
        break;
    }
    default: break;
    }
}

void Beholder::dying() {
    // Waits for the death clip to hold at its end; decals drop only when the body is not hidden,
    // and then it leaves its schedule.
    if (!(anim.flags & kAnimHeldAtEnd)) return;
    if (!(flags & Hidden)) {
        for (int index : kDeathDecalAttachments) {
            Vec3 at, dir;
            attachment(index, &at, &dir);
            at.z = findHighestFloor(&at, 1.0f) + 1.0f;
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(at, angle, float(15 + gameRandom() % 20), 0, 1);
        }
    }
    unlinkAll(&schedule);
}

// Dying stops all drift. Otherwise the velocity moves 5% of the way toward dx and dy each frame,
// plus two circling wobble terms of unit size.
void Beholder::hover(float dx, float dy) {
    if (aiState == AiDying) {
        hoverVelocity = Vec3{0, 0, 0};
    } else {
        verticalSpeed += 9.0f;  // cancels the step's gravity
        hoverVelocity.x += (dx - hoverVelocity.x) * 0.05f + cosAngle16(angleOf(clock, 800u)) +
                           cosAngle16(Angle16(uint16_t(uint32_t(clock) * 300u - 30000u)));
        hoverVelocity.y += (dy - hoverVelocity.y) * 0.05f + sinAngle16(angleOf(clock, 800u)) +
                           sinAngle16(angleOf(clock, 300u));
    }
    Vec3 v{hoverVelocity.x, hoverVelocity.y, 0};
    // Freeze levels 1 to 59 scale the movement by (60 − level)/60, so level 30 halves it; any
    // other level leaves it at full speed.
    if (freezeLevel >= 1 && freezeLevel <= 59) {
        const float k = float(60 - freezeLevel) / 60.0f;
        v.x *= k;
        v.y *= k;
    }
    moveStep(&v);
}

// A zero timer means the stalk is whole. For 40 frames after a sever, blood spurts every frame
// along the stump at 32 × the fraction left (16 at 20 frames left), with a 1 in 10 chance of a
// floor splat; after that it drips with no speed every eighth frame.
void Beholder::bleedStumps() {
    for (int i = 0; i < kBeholderStalks; ++i) {
        if (stalkTimers[i] == 0) continue;
        const bool fresh = clock < stalkTimers[i];
        if (!fresh && (clock & 7) != 0) continue;
        Vec3 at, dir;
        attachment(kStalkAttachment[i], &at, &dir);
        const float left = fresh ? float(stalkTimers[i] - clock) / 40.0f : 0.0f;
        const Vec3 v{dir.x * 32.0f * left, dir.y * 32.0f * left, 0};
        emitParticle(&beholderStumpEmitter(), at, v, 0.0f);
        if (fresh && gameRandom() % 10 == 0) {
            Vec3 floor = at;
            floor.z = findHighestFloor(&at, 1.0f) + 2.0f;
            const Angle16 angle = Angle16(gameRandom());
            const float size = float(16 + gameRandom() % 8);
            addFloorSprite(floor, angle, size, (gameRandom() & 1) ? 2 : 1, 0);
        }
    }
}

void Beholder::setState(int state) {
    // In a nonzero mode a wander request is dropped without changing anything.
    if (mode != 0 && state == AiWander) return;
    if (state == AiHitReaction) return;  // hit reactions never interrupt it
    // Every accepted state change detaches the beams from their trails.
    for (BeamRecord& b : beams) b.trail = TrailRef::None;  // the trails fade by themselves
    framesInState = 0;
    switch (state) {
    // Idle's stateTimer is a deadline on the clock, 300 to 599 frames ahead.
    case AiIdle: stateTimer = clock + 300 + int32_t(gameRandom() % 300); break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        break;
    case AiChase:
        pickWanderGoal(300);
        resetPathFields(*this);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiFlee: resetPathFields(*this); break;
    case AiMelee:
        oneShotClip(*this, "bite.anm", 0.1f, 0.3f, kAttackClip);
        stateTimer = 0;
        // Attack cooldowns are deadlines on the clock: 180 to 299 frames after a bite, and 240 to
        // 359 after a stalk attack or volley.
        attackCooldown = clock + 180 + int32_t(gameRandom() % 120);
        break;
    case AiDying:
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        pushDeathClip(*this, "death.anm", 0.3f);
        // Death ends the music channel's stream, sets killedDavivi, runs daviviDeathTimer and
        // removes the thieves quest entry.
        queueStreamEnd(kMusicChannel);
        setGameVar("killedDavivi", 1);
        currentThreadIndex = -1;
        runActionString(currentScript, "*daviviDeathTimer");
        removeQuestEntry("ThievesQuestTitle");
        break;  // no death script and no loot
    case kBeholderStalkAttack: {
        attackKind = int32_t(gameRandom() % 3);
        static constexpr const char* kClips[3] = {"fire.anm", "disintigrate.anm", "lightning.anm"};
        oneShotClip(*this, kClips[attackKind], 0.1f, 0.4f, kAttackClip);
        if (attackKind == 2) glowSize = 10000;
        stateTimer = 0;
        attackCooldown = clock + 240 + int32_t(gameRandom() % 120);
        break;
    }
    case kBeholderVolley:
        attackKind = 3;
        oneShotClip(*this, "disintigrate.anm", 0.1f, 0.4f, kAttackClip);
        stateTimer = 0;
        attackCooldown = clock + 240 + int32_t(gameRandom() % 120);
        break;
    case kBeholderYawn:
        oneShotClip(*this, "yawn.anm", 0.1f, 0.1f, kAttackClip);
        // The next yawn falls 900 to 1200 frames later.
        yawnDeadline = clock + 900 + int32_t(gameRandom() & 300);
        break;
    default: break;
    }
    aiState = int16_t(state);
}

DodgeBall::DodgeBall(const Vec3* at, GameObject* owner, const Vec3* v) : Projectile(at, owner) {
    flags |= kMissileFlags;
    radius = 12.0f;
    velocity = *v;
    age = 0;
    scheduleEveryFrame(this);
}

void DodgeBall::update() {
    ++age;
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    // Bursts into 30 particles and deletes itself on any collision report or after 600 frames.
    if (report || age > 600) {
        for (int i = 0; i < 30; ++i) {
            Vec3 r;
            randomInUnitSphere(r);
            emitParticle(&dodgeBallEmitter, position, Vec3{r.x * 11.18f, r.y * 11.18f, r.z * 11.18f}, 0.0f);
        }
        delete this;
    }
}

void DodgeBall::draw() {
    if (glowSpriteCount >= kGlowSpriteCapacity) return;
    GlowSprite glow{};
    glow.x = position.x, glow.y = position.y, glow.z = position.z;
    // The size pulses between 9000 and 11000, scaled by 1.2, as the angle advances 4096 units a
    // frame, giving a 16-frame cycle.
    glow.size = (cosAngle16(Angle16(uint16_t(uint32_t(age - 4) * 4096u))) * 1000.0f + 10000.0f) * 1.2f;
    glow.red = 128, glow.green = 58, glow.blue = 28, glow.alpha = 128;
    glow.texture = fxImage("halo1.tex");
    glow.angle = angleOf(gameTick, 2048u);
    glow.flags = 3;
    queueGlowSprite(glow);
}

// Only creatures take the 10 damage on contact, and the ball is not removed here.
void DodgeBall::touch(GameObject* other) {
    // Through the object's own takeDamage: a hero keeps its points in its record.
    if (other && (other->flags & IsCreature)) other->takeDamage(10, this, kBallKinds);
}
