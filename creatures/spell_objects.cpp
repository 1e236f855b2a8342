/*
 * Runs the monsters' lasting spell objects. Each constructor links its creature through an
 * ObjectRef, marks itself not solid and not saved, enters the object grid and schedules a
 * per-frame update. Each update deletes the object once the link is empty; otherwise it follows
 * the creature (the plague by pursuit), relinks in the grid and deletes on its timer. The barrier
 * and the plague own a looping sound, started by startSpellLoop and stopped by endSpellLoop in
 * their destructors. The field sets an immunity bit on its caster from construction to
 * destruction.
 */
#include "creatures/spell_objects.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kSpellFlags = NotSolid | NotSaved;
constexpr int32_t kBarrierLife = 600, kFieldLife = 360, kMightLife = 600, kPlagueLife = 600;
constexpr int32_t kGrowFrames = 60;
constexpr int32_t kGatherFrames = 120;   // the swarm gathers, then chases
constexpr int32_t kStingPeriod = 60;
constexpr int32_t kBarrierCutPeriod = 60;
constexpr uint32_t kBarrierCutKind = 8;
constexpr uint32_t kStingKind = 0x100;

int32_t playOn(const char* lump, const char* cue, GameObject* on) {
    return playEffectOnObject(requireLumpEntry(lump, cue), on, 1.0f);
}

// A lasting spell's sound: its start cue, then its loop repeating until the spell ends.
int32_t startSpellLoop(const char* lump, const char* startCue, const char* loopCue,
                       GameObject* on) {
    playOn(lump, startCue, on);
    // The returned handle is kept in loopSound, and its volume is set again every frame.
    const int32_t loop = playOn(lump, loopCue, on);
    repeatSound(loop);
    return loop;
}

// Stops the loop and plays the spell's end cue.
void endSpellLoop(int32_t& loop, const char* lump, const char* endCue, GameObject* on) {
    stopSound(loop);
    // -1 marks the handle as gone once the loop is stopped.
    loop = -1;
    playOn(lump, endCue, on);
}

float distanceBetween(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Angle16 angleOf(uint32_t units) { return Angle16(uint16_t(units)); }

Vec3 unitSphere(float scale) {
    Vec3 s;
    randomInUnitSphere(s);
    return Vec3{s.x * scale, s.y * scale, s.z * scale};
}

const Vec3 kOrigin{0, 0, 0};
// A null caster places the spell at the origin. The link then stays empty, so the first update
// deletes the spell.
const Vec3* placeOf(const GameObject* o) { return o ? &o->position : &kOrigin; }

// The row of the barrier's dagger in the equipment model table, or null.
const EquipmentModelRow* barrierDagger() {
    // Scans the table up to the row with a null model, on every draw; a null result makes draw
    // skip the blades.
    for (const EquipmentModelRow* r = equipmentModelTable; r->model; ++r)
        if (std::strcmp(r->model, "dagger2.vif") == 0) return r;
    return nullptr;
}

} // namespace

// ---- Blade barrier ----

BladeBarrierSpell::BladeBarrierSpell(GameObject* caster)
    : GameObject(placeOf(caster), nullptr, nullptr) {
    if (caster) {
        casterLink.set(caster);
        radius = caster->radius + 10.0f;
    }
    flags |= kSpellFlags;
    relinkInGrid(this);
    expiryTick = gameTick + kBarrierLife;
    scheduleEveryFrame(this);
    static const float heights[3] = {45.0f, 30.0f, 15.0f};
    // Nine blades form three rings of three: i/3 picks heights 45, 30 and 15. i·21845 wrapped to
    // 16 bits spaces each ring's blades about a third of the angle range apart (0, 21845, 43690,
    // then 65535, 21844, …). Each blade gets a random sway phase.
    for (int i = 0; i < 9; ++i) {
        blades[i].angle = Angle16(uint16_t(uint32_t(i) * 21845u));
        blades[i].height = heights[i / 3];
        blades[i].phase = Angle16(uint16_t(gameRandom()));
    }
    loopSound = startSpellLoop("lilvarra.lmp", "spel_cas_bladebarrier_start.anm",
                               "spel_cas_bladebarrier_loop.anm", this);
}

BladeBarrierSpell::~BladeBarrierSpell() {
    endSpellLoop(loopSound, "lilvarra.lmp", "spel_cas_bladebarrier_end.anm", this);
    casterLink.clear();
}

void BladeBarrierSpell::update() {
    GameObject* caster = casterLink.get();
    if (!caster) {
        delete this;
        return;
    }
    setEffectVolume(loopSound, 1.0f);
    position = caster->position;
    radius = caster->radius + 10.0f;
    relinkInGrid(this);
    // The middle ring turns −1000 units a frame and the top and bottom rings +1000, so the rings
    // counter-rotate.
    for (int i = 0; i < 9; ++i) blades[i].angle = Angle16(blades[i].angle + (i / 3 == 1 ? -1000 : 1000));
    // Every 60 ticks, each hero other than the caster inside the cube of half-side radius + 20
    // takes 8 to 13 damage. Only the box query's first 32 results are checked.
    if (gameTick % kBarrierCutPeriod == 0) {
        const float reach = radius + 20.0f;
        const Vec3 lo{position.x - reach, position.y - reach, position.z - reach};
        const Vec3 hi{position.x + reach, position.y + reach, position.z + reach};
        GameObject* found[32];
        const int n = queryObjectsInBox(&lo, &hi, found, 32);
        for (int i = 0; i < n && found[i]; ++i)
            if ((found[i]->flags & IsHero) && found[i] != caster)
                found[i]->takeDamage(8 + int(gameRandom() % 6), this, kBarrierCutKind);
    }
    // The test is strict, so the barrier is deleted on the first update after expiryTick, not on
    // it.
    if (gameTick > expiryTick) delete this;
}

void BladeBarrierSpell::draw() {
    const EquipmentModelRow* row = barrierDagger();
    if (!row || !row->modelData) return;
    for (const Blade& blade : blades) {
        const float ca = cosAngle16(blade.angle), sa = sinAngle16(blade.angle);
        // Each blade sways in and out by up to 10 units around the ring radius. Its phase advances
        // 512 units a tick from its random start.
        const Angle16 b = angleOf(uint32_t(uint16_t(blade.phase)) + uint32_t(gameTick) * 512u);
        const Vec3 at{position.x + (radius + 10.0f * cosAngle16(b)) * ca,
                      position.y + (radius + 10.0f * sinAngle16(b)) * sa, position.z + blade.height};
        // The matrix turns the dagger model with the blade's angle about the vertical and places
        // it at the blade point. Lighting is sampled half the object's height above that point.
        const Matrix43 m = {{{sa, -ca, 0}, {ca, sa, 0}, {0, 0, 1}, {at.x, at.y, at.z}}};
        const Vec3 lightPoint{at.x, at.y, at.z + height * 0.5f};
        drawModel(row->modelData, row->textureData, &lightPoint, &m, nullptr, ~uint64_t(0));
    }
}

// ---- Anti-magic field ----

AntimagicFieldSpell::AntimagicFieldSpell(GameObject* caster)
    : GameObject(placeOf(caster), nullptr, nullptr) {
    if (caster) {
        casterLink.set(caster);
        radius = caster->radius + 10.0f;
        // Only a Creature caster gets the immunity bit; any other caster still gets the field and
        // its flash.
        if (Creature* c = dynamic_cast<Creature*>(caster)) c->resistanceFlags |= kElementImmunity;
    }
    flags |= kSpellFlags;
    relinkInGrid(this);
    expiryTick = gameTick + kFieldLife;
    scheduleEveryFrame(this);
    antimagicFlash(this);
}

AntimagicFieldSpell::~AntimagicFieldSpell() {
    // Both skipped once the caster is gone.
    antimagicFlash(this);
    if (Creature* c = dynamic_cast<Creature*>(casterLink.get())) c->resistanceFlags &= ~kElementImmunity;
    casterLink.clear();
}

void antimagicFlash(AntimagicFieldSpell* field) {
    GameObject* caster = field ? field->casterLink.get() : nullptr;
    if (!caster) return;
    playOn("lilvarra.lmp", "spel_cas_lil_antimagic.anm", field);
    // Forty particles are placed at random angles on a circle of the field's radius, shifted 10
    // units along the caster's heading and raised 120. None has a velocity.
    const float hx = 10.0f * cosAngle16(caster->heading), hy = 10.0f * sinAngle16(caster->heading);
    for (int i = 0; i < 40; ++i) {
        const Angle16 theta = angleOf(gameRandom());
        const Vec3 at{field->position.x + field->radius * cosAngle16(theta) + hx,
                      field->position.y + field->radius * sinAngle16(theta) + hy, field->position.z + 120.0f};
        emitParticle(&antimagicCastEmitter, at, Vec3{0, 0, 0}, 0.0f);
    }
}

void AntimagicFieldSpell::update() {
    GameObject* caster = casterLink.get();
    if (!caster) {
        delete this;
        return;
    }
    // The radius set at construction is kept; unlike the barrier, the field does not track the
    // caster's radius.
    position = caster->position;
    relinkInGrid(this);
    if (gameTick > expiryTick) delete this;
}

void AntimagicFieldSpell::draw() {
    GameObject* caster = casterLink.get();
    if (!caster) return;
    // One particle is emitted per draw at a random point of the ring, 150 below the field's
    // position.
    const Angle16 theta = angleOf(gameRandom());
    const Vec3 at{position.x + radius * cosAngle16(theta) + 10.0f * cosAngle16(caster->heading),
                  position.y + radius * sinAngle16(theta) + 10.0f * sinAngle16(caster->heading), position.z - 150.0f};
    emitParticle(&antimagicFieldEmitter, at, Vec3{0, 0, 0}, 0.0f);
}

// ---- Righteous might ----

RighteousMightSpell::RighteousMightSpell(GameObject* caster)
    : GameObject(placeOf(caster), nullptr, nullptr) {
    if (caster) casterLink.set(caster);
    flags |= kSpellFlags;
    relinkInGrid(this);
    startTick = gameTick;
    endTick = gameTick + kMightLife;
    growth = 0;
    scheduleEveryFrame(this);
}

RighteousMightSpell::~RighteousMightSpell() { casterLink.clear(); }

void RighteousMightSpell::update() {
    GameObject* caster = casterLink.get();
    if (!caster) {
        delete this;
        return;
    }
    position = caster->position;
    relinkInGrid(this);
    // growth ramps from 0 to 1 over the first 60 ticks (d = 30 gives 0.5) and back down over the
    // last 60 (15 ticks left gives 0.25). Between the two ramps it keeps its last value, 1.
    const int32_t d = gameTick - startTick;
    if (d <= kGrowFrames)
        growth = float(d) / float(kGrowFrames);
    else if (endTick - gameTick <= kGrowFrames)
        growth = float(endTick - gameTick) / float(kGrowFrames);
    if (gameTick > endTick) delete this;
}

void RighteousMightSpell::draw() {
    const int32_t d = gameTick - startTick;
    const int32_t left = endTick - gameTick;
    // A spark starts on a sphere of radius 50 around a point 40 + 20·gameRandom()/65536 above the
    // caster. Its velocity is −60/50 of its offset, so it flies toward the sphere's centre at
    // speed 60.
    auto spark = [this] {
        const Angle16 theta = angleOf(gameRandom()), phi = angleOf(gameRandom());
        const Vec3 v{50.0f * cosAngle16(phi) * cosAngle16(theta), 50.0f * sinAngle16(phi) * cosAngle16(theta),
                     50.0f * sinAngle16(theta)};
        const float u = float(gameRandom()) / 65536.0f;
        emitParticle(&righteousMightEmitter,
                     Vec3{position.x + v.x, position.y + v.y, position.z + v.z + 40.0f + 20.0f * u},
                     Vec3{-60.0f * v.x / 50.0f, -60.0f * v.y / 50.0f, -60.0f * v.z / 50.0f}, 0.0f);
    };
    // The last 60 ticks emit three outward bursts a draw and the first 60 emit three inward
    // sparks. In between, one spark is emitted on every even tick.
    if (left < kGrowFrames) {
        for (int i = 0; i < 3; ++i) {
            const float u = float(gameRandom()) / 65536.0f;
            emitParticle(&righteousMightEmitter, Vec3{position.x, position.y, position.z + 40.0f + 20.0f * u},
                         unitSphere(40.0f), 0.0f);
        }
    } else if (d < kGrowFrames) {
        for (int i = 0; i < 3; ++i) spark();
    } else if (gameTick % 2 == 0) {
        spark();
    }
}

// ---- Insect plague ----

InsectPlagueSpell::InsectPlagueSpell(GameObject* victim, const Vec3* at, int16_t h)
    : Creature(at, h, nullptr, 10000, nullptr) {
    // The speed and turn rate feed pursue once gathering ends. Without a victim the radius keeps
    // its default and the first update deletes the swarm.
    moveSpeed = 100.0f;
    turnRate = 0.6f;
    if (victim) {
        radius = victim->radius + 10.0f;
        victimLink.set(victim);
    }
    flags |= kSpellFlags;
    relinkInGrid(this);
    startTick = gameTick;
    endTick = gameTick + kPlagueLife;
    scheduleEveryFrame(this);
    loopSound = startSpellLoop("kshaman.lmp", "spel_cas_insects_start.anm",
                               "spel_cas_insects_loop.anm", this);
}

InsectPlagueSpell::~InsectPlagueSpell() {
    endSpellLoop(loopSound, "kshaman.lmp", "spel_cas_insects_end.anm", this);
    victimLink.clear();
}

void InsectPlagueSpell::update() {
    GameObject* victim = victimLink.get();
    if (!victim) {
        delete this;
        return;
    }
    // Pursuit starts once the swarm is 120 ticks old.
    if (gameTick - startTick > kGatherFrames - 1) pursue(victim, 0.0f, 0.0f);
    // A sting deals 1 damage every 60 ticks, only while the victim is within radius of the swarm,
    // measured in 3D.
    if (gameTick % kStingPeriod == 0 && distanceBetween(victim->position, position) <= radius)
        victim->takeDamage(1, this, kStingKind);
    if (gameTick > endTick) delete this;
}

void InsectPlagueSpell::draw() {
    // The loop's volume is set again on every draw.
    setEffectVolume(loopSound, 1.0f);
    const int32_t age = gameTick - startTick;
    const Vec3 centre{position.x, position.y, position.z + 40.0f};
    int n = 20;
    if (age < kGatherFrames) {
        // While gathering, the swarm count grows with age. At age 60, n = 10: 10 particles fly
        // inward from up to 80 units out at speed 30 and 10 swarm particles buzz. At age 0 all 20
        // fly in and none buzz.
        n = int(age * 20 / kGatherFrames);
        for (int i = 0; i < 20 - n; ++i) {
            Vec3 s;
            randomInUnitSphere(s);
            const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
            const Vec3 dir = length > 0 ? Vec3{s.x / length, s.y / length, s.z / length} : Vec3{0, 0, 1};
            const float r = float(gameRandom() % 80);
            emitParticle(&insectPlagueSpawnEmitter,
                         Vec3{centre.x + r * dir.x, centre.y + r * dir.y, centre.z + r * dir.z},
                         Vec3{-30.0f * dir.x, -30.0f * dir.y, -30.0f * dir.z}, 0.0f);
        }
        if (n <= 0) return;
    }
    for (int i = 0; i < n; ++i) {
        // After gathering, all 20 particles buzz within 15 units of a point 40 above the swarm.
        const Vec3 s = unitSphere(15.0f);
        emitParticle(&insectPlagueEmitter, Vec3{centre.x + s.x, centre.y + s.y, centre.z + s.z}, unitSphere(10.0f), 0.0f);
    }
}
