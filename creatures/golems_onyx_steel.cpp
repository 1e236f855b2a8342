// The two golems that stand awake: the onyx golem with its fire breath and light, and the steel
// golem with its stomp, its long blow and the sword it drops.
#include "creatures/golems.h"

#include "anim/anim_clip.h"
#include "camera/camera_shake.h"
#include "creatures/creature_pattern.h"
#include "creatures/dummy_damager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/items.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"
#include "render/particles.h"

#include <algorithm>

namespace {

AssetTable onyxAssets[] = {
    assetLumpRow("g_onyx.lmp"),
    {"onyx.vif", {nullptr}},    {"onyx.tex", {nullptr}},     {"breath.anm", {nullptr}},
    {"death.anm", {nullptr}},   {"hit.anm", {nullptr}},      {"attack1.anm", {nullptr}},
    {"attack2.anm", {nullptr}}, {"idle1.anm", {nullptr}},    {"idle2.anm", {nullptr}},
    {"inhale.anm", {nullptr}},  {"walk.anm", {nullptr}},     {nullptr, {nullptr}},
};
AssetTable steelAssets[] = {
    assetLumpRow("g_steel.lmp"),
    {"steelgolem.vif", {nullptr}}, {"steelgolem.tex", {nullptr}}, {"sg_atak1.anm", {nullptr}},
    {"sg_stomp.anm", {nullptr}},   {"sg_atak2.anm", {nullptr}},   {"sg_death.anm", {nullptr}},
    {"sg_hit.anm", {nullptr}},     {"sg_idle2.anm", {nullptr}},   {"sg_walk.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Each row gives a clip and up to two (time, bit) pairs that come back as event bits: both attacks
// raise bit 2 at 0.2, the strike bit, and the death clip raises bit 1 at 2.4 and bit 4 at 6.0,
// which dyingUpdate reads.
constexpr ClipEventRow kOnyxEvents[] = {
    {"attack1.anm", {0.2f, 2}, {0, 0}},
    {"attack2.anm", {0.2f, 2}, {0, 0}},
    {"death.anm", {2.4f, 1}, {6.0f, 4}},
};
// All three attacks raise bit 1 at 0.4, the single strike bit that classUpdate hands to
// attackStep.
constexpr ClipEventRow kSteelEvents[] = {
    {"sg_atak1.anm", {0.4f, 1}, {0, 0}},
    {"sg_atak2.anm", {0.4f, 1}, {0, 0}},
    {"sg_stomp.anm", {0.4f, 1}, {0, 0}},
};

//                          hp  spread  scale                       speed radius draw variant knock sleeper
constexpr GolemSpec kOnyx{14, 126, {6, 1.2f, 4, 1.8f, 3.5f}, 100, 25, 0, 1, 0.1f, false,
                          "idle1.anm", 0.3f, nullptr, 0, 0, "walk.anm", 0.3f,
                          "hit.anm", "death.anm", 30, 2000, 20, 20, 600};
// Unlike the onyx golem: a melee margin of 50 against 30, a draw radius of 60, start variant 0 and
// a first hit cooldown of 420 against 600; both give 2000 as meleeAngle.
constexpr GolemSpec kSteel{18, 162, {12, 1.2f, 5.6f, 1.3f, 20}, 75, 40, 60, 0, 0.1f, false,
                           "sg_idle2.anm", 0.01f, nullptr, 0, 0, "sg_walk.anm", 0.2f,
                           "sg_hit.anm", "sg_death.anm", 50, 2000, 20, 20, 420};

// The breath light: orange, 120 at its fullest, from 12 by 4 a frame.
constexpr int16_t kBreathColour[4] = {318, 193, 0, -32};
// A breath grows the light from 12 to 120 in 27 steps ((120 - 12) / 4), and update fades it back
// over as many frames.
constexpr float kBreathLightStart = 12.0f, kBreathLightStep = 4.0f, kBreathLightFull = 120.0f;
constexpr uint8_t kOnyxStrikeBit = 2, kOnyxDeathSolidBit = 1, kOnyxDeathSmokeBit = 4;
constexpr uint8_t kSteelStrikeBit = 1;

// The fire of the breath, built on first use.
EmitterDef onyxFireEmitter;
// The static flag runs initEmitterDef on the first call only, so every onyx golem emits from this
// one definition.
EmitterDef* onyxFire() {
    static bool built = false;
    if (!built) {
        initEmitterDef(&onyxFireEmitter, 238, 210, 100, 90, 105, 63, 4, 0, 11.62f, 51.75f, 0, 1, 1, 4, nullptr);
        built = true;
    }
    return &onyxFireEmitter;
}

Vec3 mouthPoint(const Creature& c) {
    return Vec3{c.position.x + 48.0f * cosAngle16(c.heading), c.position.y + 48.0f * sinAngle16(c.heading),
                c.position.z + 36.0f};
}

} // namespace

// ---- Onyx golem ----

AssetTable* OnyxGolem::classAssets() { return onyxAssets; }

OnyxGolem::OnyxGolem(const Vec3* p, int16_t facing, ObjectParams params)
    : Golem(p, facing, params, onyxAssets, kOnyx) {
    breathLight.lightSet = 0;
    setPointLight(&breathLight, kBreathColour[0], kBreathColour[1], kBreathColour[2], kBreathColour[3],
                  kBreathLightFull);
    breathLight.position = position;
    // Dark until the first breath.
    placeLightInGrid(&breathLight);
    // Placing and then removing leaves the light built but out of the grid, so lightInGrid is
    // false and update's fade skips it until breathe places it.
    removeLight(&breathLight);
    writeClipEvents(*this, kOnyxEvents, std::size(kOnyxEvents));
}

OnyxGolem::~OnyxGolem() { removeLight(&breathLight); }

void OnyxGolem::update() {
    // The light fades while the golem does not breathe; it leaves the grid once back at 12
    // (a radius falling by 4 from a multiple of 4 never drops below 12).
    if (aiState != kOnyxFireBreath && lightInGrid()) {
        // A radius of 14, say, becomes max(10, 12) = 12 and then leaves the grid on the same
        // frame.
        if (breathLight.radius > kBreathLightStart)
            setLightRadius(&breathLight, std::max(breathLight.radius - kBreathLightStep, kBreathLightStart));
        if (breathLight.radius <= kBreathLightStart) removeLight(&breathLight);
    }
    Golem::update();
}

// Within reach + 30 in the melee angle the golem makes the close blow. Within reach + 100 at angle
// 2000 it breathes fire one time in five and makes the wide blow otherwise. Beyond that it
// pursues.
void OnyxGolem::chase(GameObject* t, float reach, uint8_t) {
    if (canSee(t, reach + 30.0f, spec_.meleeAngle)) setState(kOnyxBlow);
    else if (canSee(t, reach + 100.0f, 2000)) setState(gameRandom() % 5 == 0 ? kOnyxFireBreath : AiMelee);
    else pursue(t, reach, 0.0f);
}

void OnyxGolem::classUpdate(uint8_t events) {
    switch (aiState) {
    // The wide blow strikes at 100 with kind 4 and the close blow at 36 with kind 1; both turn
    // toward the target while they run.
    case AiMelee: attackStep(events, kOnyxStrikeBit, 100.0f, 4, true); break;
    case kOnyxBlow: attackStep(events, kOnyxStrikeBit, 36.0f, 1, true); break;
    case kOnyxFireBreath: breathState(); break;
    default: break;
    }
}

void OnyxGolem::breathState() {
    breathLight.position = mouthPoint(*this);
    moveLightInGrid(&breathLight);
    GameObject* t = target.get();
    if (!t) {
        setState(AiChase);
        return;
    }
    // While the inhale holds the attack channel, the golem only turns. Fire starts once the inhale
    // ends, and only while the target stays within both radii plus 100.
    if (anim.flags & kAttackChannelRuns) {
        turnToward(0, &t->position);
    } else {
        if (!canSee(t, t->radius + radius + 100.0f, 2000)) {
            setState(AiChase);
            return;
        }
        breathe();
    }
    // The && keeps stateTimer still until clock has passed breathDelay; with attackLength 90, the
    // breath ends 90 calls after that.
    if (breathDelay < clock && float(++stateTimer) >= attackLength) setState(AiChase);
}

void OnyxGolem::breathe() {
    // enterClassState clears breathLit, so each breath's first fire restarts the light at 12 in
    // the grid; later fires grow it by 4 up to 120.
    if (!breathLit) {
        breathLit = 1;
        setLightRadius(&breathLight, kBreathLightStart);
        placeLightInGrid(&breathLight);
    } else {
        setLightRadius(&breathLight, std::min(breathLight.radius + kBreathLightStep, kBreathLightFull));
    }
    // The fire starts 15 ahead and 125 up. Each of the 16 particles lies within 1.12 of that point
    // and flies 61.32 along the heading with up to 12.129 of spread, 60 downward.
    const Vec3 source{position.x + 15.0f * cosAngle16(heading), position.y + 15.0f * sinAngle16(heading),
                      position.z + 125.0f};
    const Vec3 push{61.32f * cosAngle16(heading), 61.32f * sinAngle16(heading), 0.0f};
    // The damager takes the last particle's values, also when a full page made no particle.
    Vec3 at = source, v = push;
    for (int i = 0; i < 16; ++i) {
        Vec3 a, b;
        randomInUnitSphere(a);
        randomInUnitSphere(b);
        at = Vec3{source.x + 1.12f * a.x, source.y + 1.12f * a.y, source.z + 1.12f * a.z};
        v = Vec3{push.x + 12.129f * b.x, push.y + 12.129f * b.y, 12.129f * b.z - 60.0f};
        emitParticle(onyxFire(), at, v, 0.0f);
    }
    // One gameTick in eight spawns a damager at the last particle's point with four times its
    // velocity.
    if (gameTick % 8 == 0) {
        const Vec3 fast{4.0f * v.x, 4.0f * v.y, 4.0f * v.z};
        createPooledObject<DummyDamager>(&at, &fast, 30, 4.0f, int32_t(DamagerGolemBreath), this, 1);
    }
}

bool OnyxGolem::enterClassState(int state) {
    switch (state) {
    case AiMelee: startAttack("attack1.anm"); return true;
    case kOnyxBlow: startAttack("attack2.anm"); return true;
    case kOnyxFireBreath:
        breathLit = 0;
        if (const uint8_t* idle = classClip(*this, "idle2.anm")) pushAnimationInstant(anim, idle, kLoopedClip);
        loopClip(*this, "breath.anm", 0.3f);
        // The inhale takes the attack channel, which breathState waits on before any fire; idle2
        // goes in at once under the breath loop.
        oneShotClip(*this, "inhale.anm", 0.1f, 0.1f, kAttackClip);
        stateTimer = 0;
        breathDelay = clock + 60;
        attackLength = float(60 + gameRandom() % 60);
        return true;
    default: return false;
    }
}

void OnyxGolem::dyingSetState() {
    Golem::dyingSetState();
    // The body turns solid again unless hidden; the death clip's bit 1 at 2.4 makes it not solid
    // again in dyingUpdate.
    drawRadius = 100;
    if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
}

void OnyxGolem::dyingUpdate(uint8_t events) {
    if (flags & Hidden) return;
    if (events & kOnyxDeathSolidBit) flags |= NotSolid;
    if (events & kOnyxDeathSmokeBit) {
        startCameraShake(10.0f);
        for (int i = 0; i < 5; ++i) {
            const float d = float(40 + gameRandom() % 50);
            // The bursts lie 40 to 89 away, at angles from heading - 500 to heading + 499.
            const int16_t a = int16_t(heading - 500 + int(gameRandom() % 1000));
            const Vec3 at{position.x + d * cosAngle16(a), position.y + d * sinAngle16(a), position.z};
            spawnEffect(EffectSmokeBurstFlash, &at);
        }
    }
}

// ---- Steel golem ----

AssetTable* SteelGolem::classAssets() { return steelAssets; }

SteelGolem::SteelGolem(const Vec3* p, int16_t facing, ObjectParams params)
    : Golem(p, facing, params, steelAssets, kSteel) {
    drawHeight = 60;
    writeClipEvents(*this, kSteelEvents, std::size(kSteelEvents));
}

void SteelGolem::draw() {
    drawWithShadowScale(*this, classEntry(*this, "steelgolem.vif"), classEntry(*this, "steelgolem.tex"), 3.0f);
}

// Within reach + 50 the golem stomps or makes the plain blow on a coin flip, and within reach +
// 100 it makes the long blow, both in the spec's angle. Farther out it pursues.
void SteelGolem::chase(GameObject* t, float reach, uint8_t) {
    if (canSee(t, reach + 50.0f, spec_.meleeAngle)) setState((gameRandom() & 1) ? kSteelStomp : AiMelee);
    else if (canSee(t, reach + 100.0f, spec_.meleeAngle)) setState(kSteelLongBlow);
    else pursue(t, reach, 0.0f);
}

void SteelGolem::classUpdate(uint8_t events) {
    switch (aiState) {
    // No attack turns here. Melee and the long blow use kind 8 with reaches of 50 and 120; the
    // stomp uses kind 1 at 50, after a camera shake of 5 on its strike.
    case AiMelee: attackStep(events, kSteelStrikeBit, 50.0f, 8, false); break;
    case kSteelLongBlow: attackStep(events, kSteelStrikeBit, 120.0f, 8, false); break;
    case kSteelStomp:
        if (target.get() && (events & kSteelStrikeBit)) startCameraShake(5.0f);
        attackStep(events, kSteelStrikeBit, 50.0f, 1, false);
        break;
    default: break;
    }
}

bool SteelGolem::enterClassState(int state) {
    const char* clip = state == AiMelee ? "sg_atak1.anm" : state == kSteelStomp ? "sg_stomp.anm"
                     : state == kSteelLongBlow ? "sg_atak2.anm" : nullptr;
    if (!clip) return false;
    // The long blow blends over 0.3 and the others over 0.2; the one-shot runs on the attack
    // channel above the idle loop.
    const float blend = state == kSteelLongBlow ? 0.3f : 0.2f;
    loopClip(*this, "sg_idle2.anm", blend);
    oneShotClip(*this, clip, blend, 0.01f, kAttackClip);
    stateTimer = 0;
    return true;
}

void SteelGolem::dyingSetState() {
    // The shared dyingSetState is not called. Instead the golem turns solid unless hidden, drops
    // the sword, then runs the death script and pushes the death clip.
    if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
    dropOnyxSword(position);
    runDeathScript();
    pushDeathClip(*this, spec_.deathClip, 0.3f);
}

PhProp* dropOnyxSword(const Vec3& position) {
    // Through the item's model row: a text that names no item, or a row outside the table,
    // drops nothing.
    if (findItemTypeByName("onyxsword") < 0) return nullptr;
    ItemInstance item{};
    parseItemDescriptor("onyxsword", &item);
    const EquipmentModelRow* row = equipmentModelRow(itemModelIndex(item));
    if (!row) return nullptr;
    const Vec3 at{position.x, position.y, position.z + 36.0f};
    return createPooledObject<PhProp>(&at, "equipmnt.lmp", row->model, row->texture, uint64_t(1), 0x2a, &item);
}
