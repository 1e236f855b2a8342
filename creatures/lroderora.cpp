/*
 * Implements the Roderora boss. update leashes her to home, animates her hand glow and light, and
 * then dispatches aiState; chooseAction and stand pick between blinking, casting a lasting spell,
 * two melee reaches and bolt volleys, in that order of priority. Separate clock deadlines
 * (teleportTimer, spellTimer, boltTimer, summonTimer, stateTimer) pace the choices, the spell
 * reference holds her current lasting spell, and lastHitKinds records the last hit's kinds so that
 * an arrow or frost hit can steer her choice. The fight runs only while fightOn holds, and her
 * death runs a script, frees a named object, sets a game variable and plays a self-destruct clip
 * whose events explode and then hide her.
 */
#include "creatures/lroderora.h"

#include "audio/sound_effects.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "camera/camera.h"
#include "creatures/creature_pattern.h"
#include "creatures/skeleton.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "creatures/spell_objects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/math/noise.h"
#include "objects/area_queries.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "props/explosion.h"
#include "props/light_effect.h"
#include "props/loot.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/vif_model.h"
#include "objects/object_sweeps.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <cmath>

namespace {

// Row 2 is the texture draw passes; row 1 is the model teleportEffect samples.
AssetTable liliAssets[] = {
    assetLumpRow("lilvarra.lmp"),
    {"lroderora.vif", {nullptr}},   {"lroderora.tex", {nullptr}},   {"lili_attak1.anm", {nullptr}},
    {"lili_attak2.anm", {nullptr}}, {"lili_attak3.anm", {nullptr}}, {"lili_idle1.anm", {nullptr}},
    {"lili_idle2.anm", {nullptr}},  {"lili_talk.anm", {nullptr}},   {"lili_walk.anm", {nullptr}},
    {"lili_run.anm", {nullptr}},    {"lili_hit.anm", {nullptr}},    {"suicide.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// The self-destruct clip raises the explode event at 8.0 and the vanish event at 8.2.
constexpr ClipEventRow kClipEvents[] = {
    {"lili_attak1.anm", {0.4f, 1}, {0, 0}},
    {"lili_attak2.anm", {0.3f, 1}, {0, 0}},
    {"lili_attak3.anm", {0.2f, 1}, {0, 0}},
    {"suicide.anm", {8.0f, 2}, {8.2f, 4}},
};

constexpr uint8_t kStrikeEvent = 1, kExplodeEvent = 2, kVanishEvent = 4;
constexpr float kBoltSpeed = 240.0f;
constexpr float kLeash = 1000.0f;
constexpr int kTeleportMotes = 50;
// Hits of any of these kinds flash an active antimagic field.
constexpr uint32_t kMagicKinds = 0x5a0;
// An arrow hit makes a cast teleport her aside instead of raising a field.
constexpr uint32_t kArrowKind = 0x4;
// A frost hit lets stand start a cast even when the target is not close.
constexpr uint32_t kFrostKind = 0x100;

// n must be nonzero; the result lies in 0 to n − 1.
int32_t randomBelow(uint32_t n) { return int32_t(gameRandom() % n); }

void playLumpCue(const char* lump, const char* cue, GameObject* on) {
    if (const uint8_t* clip = requireLumpEntry(lump, cue)) playEffectOnObject(clip, on, 1.0f);
}

float distance3(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

AssetTable* Lroderora::classAssets() { return liliAssets; }

// The fight needs both that no script holds the camera and that the talk variable is set;
// otherwise idle never looks for targets.
bool Lroderora::fightOn() { return scriptOwnsCamera == 0 && getGameVar("talkedToRoderora") != 0; }

Lroderora::Lroderora(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, liliAssets, 100, params) {
    scaleCreatureStats(this, 1.1f, 1.2f, 2.0f, 2.0f, 30.0f);
    hitPoints = bossHitPoints(1200);
    // Her summoned skeletons need their lump.
    requireLump("skeleton.lmp");
    resistanceFlags = 0x10000;
    moveSpeed = 60.0f;
    turnRate = 0.5f;
    radius = 14.0f;
    aiState = AiIdle;
    attackLength = 60.0f;
    spellTimer = boltTimer = 0;
    lastHitKinds = 0;
    // Her first blink comes 300 to 419 ticks after she is made.
    teleportTimer = clock + 300 + randomBelow(120);
    // Two or three blinks aside are made before a blink takes her home.
    blinksLeft = uint8_t(2 + (gameRandom() & 1));
    summonTimer = clock + 900;
    startFirstClip(*this, "lili_idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    variantBits = 1;
    updatePartMask();
    setPointLight(&handLight, 0, 96, 32, -64, 120.0f);
    handLight.position = position;
    placeLightInGrid(&handLight);
    relinkInGrid(this);
}

// The spell link is cleared and the light leaves the grid before the object goes.
Lroderora::~Lroderora() {
    spell.clear();
    removeLight(&handLight);
}

bool Lroderora::hasMight() const { return dynamic_cast<RighteousMightSpell*>(spell.get()) != nullptr; }

float Lroderora::mightGrowth() const {
    const auto* might = dynamic_cast<RighteousMightSpell*>(spell.get());
    return might ? might->growth : 0.0f;
}

void Lroderora::trigger(int on) {
    // Switching off only resets mode and changes the music; switching on without a dialogScript
    // parameter does nothing.
    if (!on) {
        mode = 0;
        playMusic("mx_ba_mines3_l.vag", 3);
        return;
    }
    const char* dialog = findParam(params, "dialogScript");
    if (!dialog) return;
    playMusic("mx_cs_mine3_l.vag", 2);
    startConversation(this, "lilvarra.lmp");
    // Kept as specified: her thread runs the "dialogScript" value as it stands.
    startScriptThread(dialog);
}

void Lroderora::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    // The flash happens only while the current spell is an antimagic field and the hit has a magic
    // kind.
    if (auto* field = dynamic_cast<AntimagicFieldSpell*>(spell.get()))
        if (kinds & kMagicKinds) antimagicFlash(field);
    Creature::takeDamage(amount, by, kinds);
}

void Lroderora::teleportEffect(GameObject* object, bool withSound) {
    if (!object) return;
    if (withSound) playLumpCue("lilvarra.lmp", "spel_cas_lil_tele.anm", object);
    const AssetTableRow* table = object->assets;
    // The object's asset table needs both a row 0 and a row 1 name, and row 1's data is read as
    // the model.
    if (!table || !table[0].name || !table[1].name) return;
    const VifHeader model = modelView(static_cast<const uint8_t*>(table[1].data));
    const int32_t n = modelPointCount(model);
    // Points are sampled evenly; for example 1000 points give a step of 20 and indices 20, 40, …
    // 980, 0. Fewer than 50 points give a step of 0 and no effect.
    const int32_t step = n / kTeleportMotes;
    if (step == 0) return;
    auto* c = dynamic_cast<Creature*>(object);
    AnimChannelStack* pose = c ? &c->anim : nullptr;
    const float scale = c ? c->drawScale : 1.0f;
    int32_t i = 0;
    for (int k = 0; k < kTeleportMotes; ++k) {
        i = (i + step) % n;
        Vec3 at{0, 0, 0};
        float size = 0;
        modelPointPosition(model, pose, object->position, Angle16(object->heading), i, at, &size, scale);
        emitParticle(&lroderoraTeleportEmitter, at, Vec3{0, 0, 0}, 0.0f);
    }
}

Vec3 Lroderora::handPoint() {
    Vec3 at = position, axis{0, 0, 0};
    attachmentPosition(modelView(classModel()), position, heading, &anim, 1, &at, &axis, drawScale);
    return at;
}

void Lroderora::goHome() {
    // The effect reads the object's position, so calling it before and after the move shows motes
    // at both the old and the new place.
    teleportEffect(this, true);
    Vec3 at = home;
    at.z = findHighestFloor(&home, radius);
    position = at;
    relinkInGrid(this);
    teleportEffect(this, true);
}

void Lroderora::update() {
    // The leash applies only in mode 0: more than 1000 units from home teleports her back.
    if (mode == 0 && distance3(position, home) > kLeash) goHome();
    // The kinds of the hit about to be reacted to (the reaction clears them).
    if (damageKinds) lastHitKinds = damageKinds;
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);

    // Her hand's glow and light.
    const Vec3 hand = handPoint();
    Vec3 v;
    randomInUnitSphere(v);
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) v = Vec3{v.x / len, v.y / len, v.z / len};
    emitParticle(&lroderoraAuraEmitter, hand, v, 0.0f);
    handLight.position = hand;
    // 2·sin truncated to an int varies the radius between 118 and 122; gameTick·6000 wraps as an
    // int16 angle.
    setLightRadius(&handLight, 120.0f + float(int(2.0f * sinAngle16(Angle16(int16_t(gameTick * 6000))))));
    placeLightInGrid(&handLight);

    updateActivation(600);
    const uint8_t events = advanceAnimation(1.0f);

    if (hasMight()) {
        // Under might her collision radius grows from 14 to 24 at full growth and she is pushed
        // back half as much.
        radius = 14.0f + 10.0f * mightGrowth();
        relinkInGrid(this);
        applyKnockback(0.2f);
    } else {
        radius = 14.0f;
        applyKnockback(0.4f);
    }

    const bool on = fightOn();
    if (on) {
        setBossMeter("Roderora", hitPoints);
        combatLockFrames = 900;
        // The battle music restarts whenever stream 2 has stopped while she lives.
        if (getStreamStatus(2) == 0 && hitPoints > 0) playMusic("mx_ba_mines3_l.vag", 3);
    }

    switch (aiState) {
    case AiIdle:
        if (on) idleSeeing(*this, [this] { return seenNearOrAhead(*this, target.get(), 400.0f, 500.0f, 16000); });
        break;
    case AiWander: wanderState(*this, reachTest(*this, 400.0f, 500.0f, 16000), 300); break;
    case AiChase: chooseAction(); break;
    case kLiliStand: stand(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
    case kLiliReach: {
        if ((events & kStrikeEvent) && target.get()) {
            const bool might = hasMight();
            // Might doubles both damage bounds.
            const int lo = might ? 2 * minDamage : minDamage, hi = might ? 2 * maxDamage : maxDamage;
            // The close strike uses kind 8; the reach strike reaches 14 units further and uses
            // other kinds.
            if (aiState == AiMelee) strike(*this, might ? 50.0f : 36.0f, lo, hi, attack, 8);
            else strike(*this, might ? 65.0f : 50.0f, lo, hi, attack, 0x201001);
            attackLength = float(12 + randomBelow(12));
        }
        attackTail(*this);
        break;
    }
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kLiliBolt: bolts(events); break;
    case kLiliCast: cast(events); break;
    case kLiliBlink: blink(events); break;
    default: break;
    }
}

bool Lroderora::boltLineClear(GameObject* t) {
    Vec3 from{position.x, position.y, position.z + 24.0f};
    // The sweep runs from 24 units up along 1.5 times the offset to the target, capped at 1200;
    // for example a target 1000 away gives 1500, cut to 1200.
    Vec3 along{1.5f * (t->position.x - position.x), 1.5f * (t->position.y - position.y),
               1.5f * (t->position.z - position.z)};
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    if (length > 1200.0f) along = Vec3{along.x * 1200.0f / length, along.y * 1200.0f / length, along.z * 1200.0f / length};
    GameObject* hit = nullptr;
    sweepWorldAndObjects(currentWorld, &from, &along, 1.0f, this, &hit, 3);
    // True only when the first object met is the target itself.
    return hit == t;
}

void Lroderora::chooseAction() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    const bool might = hasMight();
    const float reach = t->radius + radius + (might ? 30.0f : 20.0f);
    // A due blink comes first, then a lasting spell if none is held, then melee, then a blink away
    // from anyone close on every side.
    if (teleportTimer < clock) {
        setState(kLiliBlink);
    } else if (!spell.get() && spellTimer < clock) {
        setState(kLiliCast);
    } else if (canSee(t, reach, 10000)) {
        setState((gameRandom() & 1) ? kLiliReach : AiMelee);
    } else if (canSee(t, might ? 65.0f : 50.0f, 10000)) {
        setState(kLiliReach);
    } else if (canSee(t, 65.0f, kAnyDirection) ||
               (playerCount == 2 && playerRecords[0].player && playerRecords[1].player &&
                canSee(playerRecords[0].player, 65.0f, kAnyDirection) &&
                canSee(playerRecords[1].player, 65.0f, kAnyDirection))) {
        setState(kLiliBlink);
    } else if (boltTimer < clock && canSee(t, 400.0f, 5000)) {
        setState(kLiliBolt);
    } else if (canSee(t, 400.0f, 5000)) {
        // With a clear line she stands and waits to fire; otherwise she moves up to within 400
        // units.
        if (boltLineClear(t)) setState(kLiliStand);
        else pursue(t, 0, 400.0f);
    } else {
        pursue(t, 0, 400.0f);
    }
}

void Lroderora::stand() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (teleportTimer < clock) {
        setState(kLiliBlink);
    } else if (!spell.get() && spellTimer < clock &&
               (canSee(t, t->radius + radius + 30.0f, kAnyDirection) || (lastHitKinds & kFrostKind))) {
        setState(kLiliCast);
    } else if (boltTimer < clock && canSee(t, 400.0f, 5000)) {
        if (boltLineClear(t)) setState(kLiliBolt);
        else boltTimer = clock + 60;
    } else if (stateTimer < clock && !canSee(t, 400.0f, 5000)) {
        setState(AiChase);
    }
}

void Lroderora::bolts(uint8_t events) {
    GameObject* t = target.get();
    if (t) {
        aim_ = t->position;
        if (const Player* hero = dynamic_cast<const Player*>(t)) {
            // The lead is the horizontal flight time at bolt speed; for example 480 units away
            // gives 2, so the aim moves twice the hero's carried velocity.
            const float d = std::hypot(t->position.x - position.x, t->position.y - position.y) / kBoltSpeed;
            aim_.x += d * hero->carriedVelocity[0];
            aim_.y += d * hero->carriedVelocity[1];
        }
    }
    if (events & kStrikeEvent) {
        const int16_t toAim = int16_t(atan2Angle16(aim_.y - position.y, aim_.x - position.x));
        int off = int16_t(toAim - heading);
        if (off > 1000) off = 1000;
        if (off < -1000) off = -1000;
        // The turn toward the aim is clamped to ±1000 and then jittered by up to ±500.
        const int16_t launch = int16_t(heading + off + randomBelow(1000) - 500);
        const Vec3 from{position.x, position.y, position.z + 48.0f};
        const Vec3 v{kBoltSpeed * cosAngle16(launch), kBoltSpeed * sinAngle16(launch), float(randomBelow(60) - 30)};
        switch (randomBelow(3)) {
        case 0:
            if (gameRandom() & 1) createPooledObject<Sparks>(&from, &v, this, 0, 0, 25, 0);
            else createPooledObject<IceBall>(&from, &v, this, 0, 0, 25);
            break;
        case 1:
            for (int i = 0; i < 3; ++i) {
                static constexpr int16_t kSpread[3] = {0, -4000, 4000};
                createPooledObject<MagicMissile>(&from, &v, int16_t(heading + kSpread[i]), i == 0, this);
            }
            break;
        default: createPooledObject<MelfsAcidArrow>(&from, &v, heading, this, 12, 24); break;
        }
        attackLength = float(12 + randomBelow(12));
        // The next volley waits 120 to 179 ticks.
        boltTimer = clock + 120 + randomBelow(60);
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Lroderora::cast(uint8_t events) {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (events & kStrikeEvent) {
        // Every cast event drops the old spell link before a new one may be set.
        spell.clear();
        // A summon comes when summonTimer falls within the next 600 ticks and fewer than five
        // creatures stand within 500 units; the timer moves 3000 ahead only once it has passed.
        if (summonTimer < clock + 600 && countCreaturesNear(&position, 500.0f) < 5) {
            const int16_t start = int16_t(gameRandom());
            const int32_t side = int32_t(gameRandom() & 1);
            const int16_t d = findClearHeading(&position, start, side);
            const Vec3 at{position.x + 30.0f * cosAngle16(d), position.y + 30.0f * sinAngle16(d), position.z};
            createPooledObject<Skeleton>(&at, heading, nullptr, 1 + randomBelow(4));
            if (summonTimer < clock) summonTimer = clock + 3000;
            spellTimer = clock + 180;
        } else if (canSee(t, t->radius + radius + 30.0f, kAnyDirection)) {
            GameObject* made = (gameRandom() & 1) ? static_cast<GameObject*>(createPooledObject<RighteousMightSpell>(this))
                                                  : static_cast<GameObject*>(createPooledObject<BladeBarrierSpell>(this));
            if (made) spell.set(made);
            spellTimer = clock + 720;
        } else if (lastHitKinds & kArrowKind) {
            teleportEffect(this, true);
            const Vec3 toward = t->position;
            teleportAside(&toward, 300.0f);
            teleportEffect(this, true);
            spellTimer = clock + 300;
        } else {
            if (GameObject* field = createPooledObject<AntimagicFieldSpell>(this)) spell.set(field);
            spellTimer = clock + 1020;
        }
    }
    // The state ends as soon as the attack clip stops, whether or not the cast event fired.
    if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
}

void Lroderora::blink(uint8_t events) {
    if (events & kStrikeEvent) {
        teleportEffect(this, true);
        // Blinks aside use up blinksLeft; once it is zero the next blink takes her home and resets
        // the count to 2 or 3.
        if (blinksLeft > 0) {
            const Vec3* face = targetPosition(*this);
            const Vec3 toward = face ? *face : Vec3{0, 0, 0};
            // With no target position, teleportAside receives null.
            teleportAside(face ? &toward : nullptr, 300.0f);
            --blinksLeft;
        } else {
            Vec3 at = home;
            at.z = findHighestFloor(&home, radius);
            position = at;
            relinkInGrid(this);
            blinksLeft = uint8_t(2 + (gameRandom() & 1));
        }
        teleportEffect(this, true);
    }
    if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
}

void Lroderora::dying(uint8_t events) {
    if (events & kExplodeEvent) {
        const Vec3 centre{position.x, position.y, position.z + height * 0.5f};
        spawnExplosionBurst(&centre);
        createPooledObject<LightEffect>(&centre, 255.0f, 255.0f, 255.0f, -32.0f, 0.0f, 0.0f, 0.0f, 0.0f, 180.0f,
                                        120.0f, 0.0f, 1.0f);
        playLumpCue("fx.lmp", "spel_hit_fireball.anm", this);
        // The explosion damages the area around her middle with a minimum of 20, over radii of 40
        // and 80.
        applyAreaDamageWithMinimum(this, &centre, 20, 40.0f, 80.0f, 0x1900, 0);
    }
    if (events & kVanishEvent) {
        for (int i = 0; i < 12000; ++i) {
            Vec3 v;
            randomInUnitSphere(v);
            emitParticle(&lroderoraMagicEmitter, position, Vec3{99.24f * v.x, 99.24f * v.y, 99.24f * v.z}, 0.0f);
        }
        teleportEffect(this, false);
        playLumpCue("lilvarra.lmp", "spel_cas_lil_expl.anm", this);
        removeLight(&handLight);
        // Hiding her, relinking and leaving every schedule ends her part in play.
        flags |= Hidden;
        relinkInGrid(this);
        unlinkAll(&schedule);
    }
}

void Lroderora::draw() {
    // The default parts, and part group 0 as well beyond 240 units of the camera.
    const bool far = vecDistSq(position, cameraPosition) > 240.0f * 240.0f;
    partMask = modelDrawPartMask(modelView(classModel()), far ? 0x1u : 0u);
    drawScale = hasMight() ? 1.0f + 0.3f * mightGrowth() : 1.0f;
    drawTinted(classModel(), classAsset(*this, 2), nullptr);
    // The hand's halo, flickering with the shared noise.
    const int32_t at = gameTick * 16 + aiSerial;
    // The upper bits index the table and the low four bits interpolate; for example gameTick 10
    // and aiSerial 5 give 165, index 10 and fraction 5/16.
    const int32_t i = (at >> 4) & 0xFF;
    const float f = float(at & 15) / 16.0f;
    const float n = float(noiseTable[i]) * (1.0f - f) + float(noiseTable[(i + 1) & 0xFF]) * f;
    GlowSprite halo{};
    const Vec3 hand = handPoint();
    halo.x = hand.x, halo.y = hand.y, halo.z = hand.z;
    halo.size = float(4000 - int(-500.0f * n / 32768.0f)) * 1.2f;
    halo.depthBias = 5.0f;
    halo.red = 0x00, halo.green = 0x40, halo.blue = 0x20, halo.alpha = 0x80;
    halo.texture = boltHaloTexture();
    // Her flag 0x20000 has no additive bit in the 16-bit field: alpha blended, as the heroes'
    // cast glows of the same flag.
    halo.flags = 0;
    queueGlowSprite(halo);
}

void Lroderora::setState(int state) {
    switch (state) {
    case AiIdle:
        stateTimer = clock + 240 + randomBelow(120);
        loopClip(*this, "lili_idle1.anm", 0.3f);
        break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        moveSpeed = 60.0f;
        loopClip(*this, "lili_walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        moveSpeed = 150.0f;
        // On entering the chase from another state the run clip is restarted; a repeat request
        // only resets the path and speed.
        if (aiState != AiChase) loopClip(*this, "lili_run.anm", 0.3f);
        break;
    case kLiliStand:
        stateTimer = clock + 60 + randomBelow(30);
        loopClip(*this, "lili_idle2.anm", 0.3f);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "lili_idle2.anm", 0.1f, "lili_attak3.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A hit is ignored while the attack clip runs in melee or in any state numbered from
        // kLiliBolt to kLiliBlink.
        if ((aiState == AiMelee || (aiState >= kLiliBolt && aiState <= kLiliBlink)) &&
            (anim.flags & kAttackChannelRuns))
            return;
        oneShotClip(*this, "lili_hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying: {
        // A dead Roderora is left out of saves.
        flags |= NotSaved;
        runDeathScript();
        GameObject* found[2] = {nullptr, nullptr};
        // Moves the first object named hornAndKey beside her body.
        if (findObjectsByName("hornAndKey", found, 1) > 0 && found[0]) {
            found[0]->position = Vec3{position.x + 36.0f, position.y + 36.0f, position.z};
            relinkInGrid(found[0]);
        }
        setGameVar("killedRoderora", 1);
        // Her lasting spell is unlinked and deleted with her.
        if (GameObject* s = spell.get()) {
            spell.clear();
            s->deleteLater();
        }
        for (int i = 0; i < 4; ++i) dropLoot(position, heading, 36.0f, 2.0f, 3.6f, 1.0f, 6.0f, 1.0f);
        playMusic("mx_objcomp_mines3_l.vag", 2);
        // The clip's events drive dying, which explodes her and then hides her.
        if (const uint8_t* clip = classClip(*this, "suicide.anm"))
            pushAnimationBlendIn(anim, clip, 0.1f, kDeathClip | kAnimKeep);
        break;
    }
    case kLiliBolt:
        enterAttack(*this, "lili_idle2.anm", 0.1f, "lili_attak1.anm", 0.1f, 0.1f);
        break;
    case kLiliReach:
        enterAttack(*this, "lili_idle2.anm", 0.1f, "lili_attak2.anm", 0.1f, 0.1f);
        break;
    case kLiliCast:
        oneShotClip(*this, "lili_attak1.anm", 0.1f, 0.1f, kAttackClip);
        // stateTimer is zeroed for both casting and blinking.
        stateTimer = 0;
        break;
    case kLiliBlink:
        oneShotClip(*this, "lili_attak1.anm", 0.1f, 0.1f, kAttackClip);
        // Each blink sets the next one 420 to 599 ticks ahead.
        teleportTimer = clock + 420 + randomBelow(180);
        stateTimer = 0;
        break;
    default: break;
    }
    aiState = int16_t(state);
}
