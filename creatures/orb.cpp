/*
 * Runs the Orb boss as a state machine over one counter, which every update increments and each
 * transition resets. Asleep until a player comes within kWake, it rises, charges, summons
 * skeletons tagged "orbs=1", and hovers out of reach until none of them are near. It then comes
 * down and charges again. A hit that meets its remaining hit points starts a kBurstFrames-long
 * burst of sparks and spiralling ribbons. The burst ends in explode, which kills nearby skeletons
 * and zombies, rewards the players and leaves the orb gone. rise and flash drive its light, spin,
 * tint and halo.
 */
#include "creatures/orb.h"

#include "audio/sound_effects.h"
#include "audio/voice_banks.h"
#include "camera/camera_shake.h"
#include "creatures/skeleton.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/front_end_state.h"
#include "level/level_params.h"
#include "play/play_state.h"
#include "player/experience.h"
#include "player/player_record.h"
#include "player/quest_list.h"
#include "port/input/input_script_seam.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// draw reads these rows by index through row: rows 1 and 2 are the orb itself, and the eight crack
// pieces are vif/tex pairs at 3 + 2i.
AssetTable orbAssets[] = {
    assetLumpRow("orb.lmp"),
    {"orb.vif", {nullptr}},        {"orb.tex", {nullptr}},
    {"orbcrack1.vif", {nullptr}},  {"orbcrack1.tex", {nullptr}}, {"orbcrack2.vif", {nullptr}},
    {"orbcrack2.tex", {nullptr}},  {"orbcrack3.vif", {nullptr}}, {"orbcrack3.tex", {nullptr}},
    {"orbcrack4.vif", {nullptr}},  {"orbcrack4.tex", {nullptr}}, {"orbcrack5.vif", {nullptr}},
    {"orbcrack5.tex", {nullptr}},  {"orbcrack6.vif", {nullptr}}, {"orbcrack6.tex", {nullptr}},
    {"orbcrack7.vif", {nullptr}},  {"orbcrack7.tex", {nullptr}}, {"orbcrack8.vif", {nullptr}},
    {"orbcrack8.tex", {nullptr}},  {nullptr, {nullptr}},
};

// skeletonsLeft counts only skeletons whose orbs parameter is nonzero, so other skeletons never
// keep the orb hovering.
const char* const kSummonParams[] = {"type=1", "orbs=1", nullptr};

constexpr float kWake = 72.0f;
constexpr int kBurstFrames = 420;
constexpr int kQueryCapacity = 128;

Vec3 sphere() {
    Vec3 p;
    randomInUnitSphere(p);
    return p;
}

const uint8_t* row(int index) { return static_cast<const uint8_t*>(orbAssets[index].data); }

} // namespace

AssetTable* Orb::classAssets() { return orbAssets; }

Orb::Orb(const Vec3* p, int16_t, ObjectParams params) : GameObject(p, orbAssets, params) {
    light.lightSet = 0;
    setPointLight(&light, 200, 200, 200, -64, 96.0f);
    light.position = position;
    placeLightInGrid(&light);
    scheduleEvery60th();
    baseHeight = position.z;
    // 0 gives 420 hit points, 2 gives 780, 3 gives 3000, and any other difficulty 600. Two players
    // multiply by 1.7, so difficulty 1 with two players gives 1020.
    float factor = 1.0f;
    switch (difficulty) {
    case 0: factor = 0.7f; break;
    case 2: factor = 1.3f; break;
    case 3: factor = 5.0f; break;
    default: break;
    }
    if (playerCount == 2) factor *= 1.7f;
    hitPoints = int32_t(600.0f * factor);
    // Cleared by update once the state leaves OrbAsleep.
    flags |= NotAlive;
}

Orb::~Orb() {
    // Ribbons of a burst cut short go back with the orb.
    releaseRibbons();
    removeLight(&light);
}

// Each slot's trail is switched off if it still resolves, and the slot returns to startFrame 0,
// which burst treats as free.
void Orb::releaseRibbons() {
    for (OrbRibbon& r : ribbons) {
        if (TrailRibbon* t = resolveTrailRef(r.trail)) t->active = 0;
        r = OrbRibbon{};
    }
}

void Orb::playCue(const char* name) {
    if (const uint8_t* clip = requireLumpEntry("orb.lmp", name)) playEffectOnObject(clip, this, 1.0f);
}

void Orb::enter(OrbState next) {
    state = next;
    // A test's milestone: the encounter's stage.
    static const char* const kStages[] = {"asleep",   "rising",      "charging", "summoning",
                                          "hovering", "coming down", "bursting", "gone"};
    if (inputScriptLoaded()) reportMilestone("boss \"Orb\" stage %s", kStages[next]);
}

void Orb::update() {
    active = GameObject::updateActivation(this, active != 0, 480) ? 1 : 0;
    // The spin follows rise: 200 angle units per update at full height, none while asleep.
    heading = int16_t(heading + int(rise * 200.0f));
    if (state != OrbAsleep) flags &= ~uint32_t(NotAlive);
    const Vec3 centre = position;
    switch (state) {
    case OrbAsleep: {
        GameObject* hero = findNearestPlayer(&position);
        if (hero && std::sqrt(vecDistSq(hero->position, position)) < kWake) {
            setBossMeter("OrbUndead", int16_t(std::min(hitPoints, 32767)));
            enter(OrbRising);
            playMusic("mx_ba_crypts2_l.vag", 3);
        }
        break;
    }
    case OrbRising:
        startScriptThread("*orbBlocker");
        // rise grows by 1/60 per update, lifting the orb 24 units over about 60 updates. The risen
        // height then becomes baseHeight, so hovering and descent measure from there.
        rise += 1.0f / 60.0f;
        position.z = baseHeight + 24.0f * rise;
        if (rise > 1.0f) {
            rise = 1.0f;
            baseHeight = position.z;
            counter = 0;
            enter(OrbCharging);
        }
        relinkInGrid(this);
        break;
    case OrbCharging:
        if (counter >= 300) {
            enter(OrbSummoning);
            playCue("spel_orb_sonic.anm");
            counter = 0;
        }
        // Aura particles start on a sphere of radius 93.7 with velocities pointing back toward the
        // centre.
        for (int i = 0; i < 67; ++i) {
            const Vec3 q = vecScale(sphere(), 93.7f);
            emitParticle(&orbAuraEmitter, vecAdd(centre, q), vecScale(q, -0.49f), 0.0f);
        }
        break;
    case OrbSummoning: summon(); break;
    case OrbHovering: {
        // A smoothstep over 120 counts lifts the orb 120 units. Past 60 counts it is NotAlive and
        // takeDamage ignores it.
        const float t = std::min(float(counter) / 120.0f, 1.0f);
        if (counter > 60) flags |= NotAlive;
        position.z = baseHeight + 120.0f * (3 * t * t - 2 * t * t * t);
        relinkInGrid(this);
        // Setting the counter back to 120 holds t at 1 and repeats the skeleton query every 60
        // updates (121 after the increment, next test passing at 181).
        if (counter > 180) {
            counter = 120;
            if (!skeletonsLeft()) {
                enter(OrbComingDown);
                playCue("spel_orb_floatdown.anm");
                counter = 0;
            }
        }
        break;
    }
    case OrbComingDown: {
        const float t = float(counter) / 120.0f;
        position.z = baseHeight + 120.0f * hermite(std::min(t, 1.0f), 1.0f, 0.0f, 0.0f, 0.0f);
        relinkInGrid(this);
        if (t > 1.0f) {
            playCue("spel_orb_sparkle.anm");
            enter(OrbCharging);
            counter = 0;
        }
        break;
    }
    case OrbBursting: burst(); break;
    case OrbGone:
        flags |= Hidden | NotAlive;
        bossMeterHealth = 0;
        for (int i = 0; i < 2; ++i)
            emitParticle(&orbAfterGlowEmitter, vecAdd(position, vecScale(sphere(), 360.0f)),
                         vecScale(sphere(), 56.0f), 0.0f);
        setGameVar("orbDestroyed", 1);
        removeLight(&light);
        break;
    default: break;
    }
    // After a summon pulse sets flash to 1, it reaches 0 in 8 updates: 1 − 7 × 0.1333 ≈ 0.067,
    // then clamped.
    flash = std::max(0.0f, flash - 0.1333f);
    light.position = position;
    // The angle advances 512 per tick, one cycle every 128 ticks, swinging the radius by ±3. With
    // rise and flash both 0, the radius is 0, so the sleeping orb gives no light.
    const float pulse = 3.0f * cosAngle16(int16_t(uint16_t(uint32_t(gameTick - 32) * 512u)));
    setLightRadius(&light, (pulse + 240.0f) * rise + 240.0f * flash);
    const int16_t c = int16_t(200.0f + 3000.0f * flash);
    setPointLightColour(&light, c, c, c, c);
    if (state != OrbGone) moveLightInGrid(&light);
    ++counter;
}

void Orb::summon() {
    // Over counts 0 to 180, a pulse comes every 30 counts (7 in all). Each sets flash to 1 and
    // sends particles outward in the horizontal plane.
    if (counter % 30 == 0) {
        flash = 1.0f;
        for (int i = 0; i < 1718; ++i) {
            const float a = float(gameRandom()) * (65536.0f / 65536.0f);
            const int16_t h = int16_t(uint16_t(a));
            emitParticle(&orbPulseEmitter, position, Vec3{81.7f * cosAngle16(h), 81.7f * sinAngle16(h), 0}, 0.0f);
        }
    }
    // Every 15 counts (13 tries), a skeleton goes to a random point up to 360 units out, on the
    // highest floor found there. A try is skipped unless that floor lies more than 12 below the
    // orb.
    if (counter % 15 == 0) {
        const Vec3 p = sphere();
        Vec3 at{position.x + 360.0f * p.x, position.y + 360.0f * p.y, position.z};
        const float floor = findHighestFloor(&at, 48.0f);
        if (floor < position.z - 12.0f) {
            at.z = floor;
            createPooledObject<Skeleton>(&at, int16_t(gameRandom()), const_cast<ObjectParams>(kSummonParams), 2);
        }
    }
    if (counter > 180) {
        enter(OrbHovering);
        playCue("spel_orb_floatup.anm");
        counter = 0;
    }
}

bool Orb::skeletonsLeft() {
    GameObject* found[kQueryCapacity];
    // The box reaches 720 sideways and 1200 up and down; explode searches the same box.
    const Vec3 lo{position.x - 720, position.y - 720, position.z - 1200};
    const Vec3 hi{position.x + 720, position.y + 720, position.z + 1200};
    const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(found[i]->className(), "Skeleton") == 0 && found[i]->getIntParam("orbs") != 0) return true;
    return false;
}

void Orb::burst() {
    if (counter < 360) {
        // Spark speed stays at 136 until count 288, then falls to 0 at 360. Example: at 324 the
        // factor is 5 × 0.1 = 0.5, giving 68.
        const float v = 136.0f * std::min(1.0f, 5.0f * (1.0f - float(counter) / 360.0f));
        for (int i = 0; i < 400; ++i) {
            const Vec3 p = sphere();
            emitParticle(&orbSparkEmitter, position, Vec3{p.x * v, p.y * v, 0}, 0.0f);
        }
    }
    // Returning skips the ribbon pass on the final count; explode releases the ribbons itself.
    if (counter == kBurstFrames) {
        explode();
        return;
    }
    for (OrbRibbon& r : ribbons) {
        // A free slot can start a ribbon only in the first 360 counts. Its two spins are drawn
        // once and fix its path.
        if (r.startFrame == 0) {
            if (counter < 360 && gameRandom() < 2000) {
                r.startFrame = gameTick;
                r.trail = trailRefOf(createTrail(position, 1, 250, 0.2f, 0, 128, 128, 200, 200));
                r.spinA = int32_t(gameRandom() + 16000) * 5;
                r.spinB = int32_t(gameRandom() + 16000) * 5;
            }
            continue;
        }
        // a runs from 0 to 1 over 180 ticks. The point spirals out to 360 units and alpha fades
        // from 200 to 0. Points are added only while the ring keeps a slot spare.
        const float a = float(gameTick - r.startFrame) / 180.0f;
        TrailRibbon* t = resolveTrailRef(r.trail);
        if (t && trailPointCount(*t) < kTrailRingSize - 1) {
            const Vec3 point{position.x + 360.0f * a * cosAngle16(int16_t(int32_t(float(r.spinA) * a))),
                             position.y + 360.0f * a * cosAngle16(int16_t(int32_t(float(r.spinB) * a) - 0x4000)),
                             position.z};
            addTrailPoint(t, point);
        }
        if (t) t->alpha = uint8_t(std::clamp(int((1.0f - a) * 200.0f), 0, 255));
        if (a > 1.0f) {
            if (t) t->active = 0;
            r = OrbRibbon{};
        }
    }
}

void Orb::explode() {
    for (int i = 0; i < 24000; ++i) emitParticle(&orbMagicEmitter, position, vecScale(sphere(), 99.24f), 0.0f);
    GameObject* found[kQueryCapacity];
    const Vec3 lo{position.x - 720, position.y - 720, position.z - 1200};
    const Vec3 hi{position.x + 720, position.y + 720, position.z + 1200};
    const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
    for (int i = 0; i < n; ++i) {
        const char* name = found[i]->className();
        // Only skeletons and zombies in the box are hit: 1000 damage of kind 0x10.
        if (std::strcmp(name, "Skeleton") == 0 || std::strcmp(name, "Zombie") == 0) found[i]->takeDamage(1000, this, 0x10);
    }
    // Player 0 always gets 1000 experience, and player 1 too when two play.
    for (int p = 0; p < std::clamp(int(playerCount), 1, 2); ++p) addExperience(p, 1000);
    runActionNow("*orbTimer");
    playMusic("mx_objcomp_crypts_l.vag", 2);
    playCue("spel_orb_explode.anm");
    startCameraShake(24.0f);
    flags |= Hidden;
    enter(OrbGone);
    removeQuestEntry("OrbQuestTitle");
    releaseRibbons();
}

void Orb::takeDamage(int amount, GameObject*, uint32_t) {
    // Hits are ignored while asleep, once gone, and while hovering past 60 counts.
    if (state == OrbAsleep || state == OrbGone || (state == OrbHovering && counter > 60)) return;
    flags |= HitFlash;
    // The test uses the hit's full amount, before the two-player halving below. Setting counter to
    // 0 starts the kBurstFrames count.
    if (hitPoints > 0 && amount >= hitPoints) {
        counter = 0;
        enter(OrbBursting);
    }
    if (amount > 0 && hitPoints > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "hit_flesh_bludg%d.anm", int(1 + gameRandom() % 7));
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, this, 1.0f);
    }
    // With two players, each hit removes half its amount in integer division, floored at 0. The
    // meter shows at most 32767.
    hitPoints -= playerCount == 2 ? amount / 2 : amount;
    if (hitPoints < 0) hitPoints = 0;
    setBossMeter("OrbUndead", int16_t(std::min(hitPoints, 32767)));
}

int Orb::saveState(void* record) {
    // Only the state is saved; restoreState rebuilds counter and rise from it.
    KOT::storeU16LE(static_cast<uint8_t*>(record), uint16_t(state));
    return kOrbStateSize;
}

int Orb::restoreState(const void* record, size_t size) {
    // A null or short record is refused with 0 and changes nothing.
    if (!record || size < size_t(kOrbStateSize)) return 0;
    const int16_t s = int16_t(KOT::loadU16LE(static_cast<const uint8_t*>(record)));
    // Only the eight states are taken back; anything else leaves the orb asleep.
    state = s >= OrbAsleep && s <= OrbGone ? s : int16_t(OrbAsleep);
    counter = 0;
    // Past its rise the orb has risen: without this it came back dark, still and without its
    // glow (the rise is not saved; the saved position already holds the risen height).
    rise = state >= OrbCharging && state <= OrbBursting ? 1.0f : 0.0f;
    return kOrbStateSize;
}

void Orb::draw() {
    // HitFlash brightens the ambient by 255 for one drawn frame and is cleared here. Otherwise the
    // tint grows with rise, up to +100.
    const bool flashed = flags & HitFlash;
    const uint8_t* base = sceneLight.litAmbient;
    if (flashed) {
        tintSceneLight(int16_t(base[0] + 255), int16_t(base[1] + 255), int16_t(base[2] + 255), base[3]);
        flags &= ~uint32_t(HitFlash);
    } else {
        const int16_t up = int16_t(rise * 100.0f);
        tintSceneLight(int16_t(base[0] + up), int16_t(base[1] + up), int16_t(base[2] + up), base[3]);
    }
    const int16_t h = int16_t(heading + 0x4000);
    const float c = cosAngle16(h), s = sinAngle16(h);
    const Matrix43 m = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    // Once no hit points remain, the eight crack pieces (rows 3 to 18) are drawn translucent with
    // the whole orb.
    if (hitPoints <= 0)
        for (int i = 0; i < 8; ++i) drawModelTranslucent(row(3 + 2 * i), row(4 + 2 * i), &m, nullptr);
    drawModel(row(1), row(2), &position, &m, nullptr, ~uint64_t(0));
    restoreSceneLightColours();
    // The halo needs a risen orb and room in the glow queue. Its size pulses on the light's
    // 128-tick cycle between 16200 and 19800, with alpha up to 40 at full rise.
    if (rise > 0 && glowSpriteCount < kGlowSpriteCapacity) {
        GlowSprite g{};
        g.x = position.x, g.y = position.y, g.z = position.z;
        g.size = (1500.0f * cosAngle16(int16_t(uint16_t(uint32_t(gameTick - 32) * 512u))) + 15000.0f) * 1.2f;
        g.depthBias = 5;
        g.red = 50, g.green = 50, g.blue = 150;
        g.alpha = uint8_t(std::clamp(int(rise * 40.0f), 0, 255));
        uint8_t* fx = findLoadedLump("fx.lmp");
        // Without fx.lmp or its wisphalo entry, the sprite is queued with no texture.
        const LumpEntry e = fx ? findLumpEntry(fx, "wisphalo.tex") : LumpEntry{};
        g.texture = e ? e.data() : nullptr;
        g.angle = 0;
        g.flags = 2;
        queueGlowSprite(g);
    }
}
