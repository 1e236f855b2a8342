/*
 * Sprays fire, lightning and enchantment particles from the points of animated models. Each
 * emitter gets a model view, picks random points with gameRandom, places them under the pose,
 * centre and heading, and passes them to particle or lightning-bolt calls. State that must last
 * between frames lives in caller-owned structures. ModelShockArcs keeps each arc's bolt reference
 * and pair of point indexes. WeaponEffectState keeps the shock bolt, the last frost base and
 * direction, the last weapon matrix and its frame stamp, so the next call can spread particles
 * over the motion since the previous one.
 */
#include "props/model_emitters.h"

#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "level/level_params.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"

#include <algorithm>
#include <cmath>

namespace {

// A levelFlags bit that makes emitWeaponEnchantEffects return before doing anything.
constexpr uint32_t kNoWeaponEffectsLevel = 0x20;
// A point's spread: its size x 0.00001 x 35.35.
constexpr float kSpreadPerSize = 0.00001f * 35.35f;

// Scaled by 1/65536, the same scale that the 19999 threshold below is set against.
float U() {
    return float(gameRandom()) / 65536.0f;
}
// (U - 0.5) x e
float J(float e) {
    return (U() - 0.5f) * e;
}
Vec3 S() {
    Vec3 s;
    randomInUnitSphere(s);
    return s;
}
// n must be positive; every caller checks its point count first, because a modulo by zero is
// undefined.
int32_t R(int32_t n) {
    return int32_t(gameRandom() % uint32_t(n));
}

// Intensities above 1 count as 1; nothing (and no NaN) below.
float clampedIntensity(float intensity) {
    // A NaN fails the comparison and so yields 0.
    return intensity > 0.0f ? std::min(intensity, 1.0f) : 0.0f;
}

// Moves along the heading in the horizontal plane only; z is unchanged.
Vec3 forwardShift(Angle16 heading, float offset) {
    return Vec3{offset * cosAngle16(heading), offset * sinAngle16(heading), 0.0f};
}

Vec3 add(const Vec3& a, const Vec3& b) {
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

// The flames of the burning and fire-body emitters: n particles from random points, as many
// from a point as its squared size pays for. A model whose points all have size 0 would draw
// points for ever: as many fruitless draws in a row as it has points end the call.
void flamesFromPoints(const VifHeader& model, AnimChannelStack* pose, const Vec3& centre,
                      Angle16 heading, ModelEmitterScratch* scratch, int32_t n, float scale,
                      float speedSpread, float lift, EmitterDef* look) {
    const int32_t count = modelPointCount(model);
    // Counts size-0 points drawn in a row; any point that pays resets it.
    int32_t fruitless = 0;
    while (n > 0 && count > 0) {
        const int32_t i = R(count);
        Vec3 p;
        float z = 0.0f;
        modelPointPosition(model, pose, centre, Angle16(heading), i, p, &z, scale);
        // A point's squared size is its particle budget, and each particle costs 2.8315e7. For
        // example, size 10000 gives 1e8, which leaves 7.17e7, 4.34e7, 1.5e7 and then a negative
        // value, so it emits four particles.
        float amount = z * z;
        if (scratch) scratch->pointIndex = i;
        if (!(amount > 0.0f)) {
            if (++fruitless >= count) break;
            continue;
        }
        fruitless = 0;
        const float e = z * kSpreadPerSize;
        while (amount > 0.0f && n > 0) {
            amount -= 2.8315e7f;
            const float jx = J(e), jy = J(e), jz = J(e);
            const float vx = J(speedSpread), vy = J(speedSpread), vz = J(speedSpread) + lift;
            // The particles start with ages spread over [0, 0.4).
            const float age = 0.4f * U();
            emitParticle(look, Vec3{p.x + jx, p.y + jy, p.z + jz}, Vec3{vx, vy, vz}, age);
            --n;
        }
        // The scratch ends up holding the last point drawn and its leftover budget. The leftover
        // is positive only when n ran out first.
        if (scratch) scratch->remaining = amount;
    }
}

// A point of the model placed for an arc: under the pose, moved forward when there is an
// offset.
Vec3 arcPoint(const VifHeader& model, AnimChannelStack* pose, const Vec3& centre, Angle16 heading,
              int32_t index, float scale, float forwardOffset) {
    Vec3 p;
    modelPointPosition(model, pose, centre, heading, index, p, nullptr, scale);
    if (forwardOffset != 0.0f) p = add(p, forwardShift(heading, forwardOffset));
    return p;
}

void sparkAt(const Vec3& at) {
    const Vec3 s = S();
    // The spark flies in a random direction at up to 21.6 per axis, with an extra 1.633 of upward
    // speed.
    emitParticle(&shockArcEmitter, at, Vec3{21.6f * s.x, 21.6f * s.y, (21.6f * s.z) + 1.633f},
                 0.0f);
}

int32_t boltAlpha(float intensity) {
    // Maps intensity in [0, 1] to a bolt alpha from 0 to 94.
    return int32_t(std::trunc(clampedIntensity(intensity) * 94.0f));
}

// ---- The weapon ----

Vec3 transformed(const Vec3& p, const Matrix43& m) {
    // Treats the point as a row vector: rows 0 to 2 of the matrix rotate it and row 3 adds the
    // translation.
    return Vec3{(p.x * m.m[0][0]) + (p.y * m.m[1][0]) + (p.z * m.m[2][0]) + m.m[3][0],
                (p.x * m.m[0][1]) + (p.y * m.m[1][1]) + (p.z * m.m[2][1]) + m.m[3][1],
                (p.x * m.m[0][2]) + (p.y * m.m[1][2]) + (p.z * m.m[2][2]) + m.m[3][2]};
}

float distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt((dx * dx) + (dy * dy) + (dz * dz));
}

// The matrix stepped from `from` toward `to` by the fraction.
Matrix43 between(const Matrix43& from, const Matrix43& to, float f) {
    // Interpolates element by element, so f = 0 gives `from` and f = 1 gives `to`. The rows are
    // not re-orthonormalised.
    Matrix43 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = from.m[r][c] + ((to.m[r][c] - from.m[r][c]) * f);
    return out;
}

// The weapon's attachment index: the byte at 19 of its header (0 when it is too short).
int32_t weaponAttachIndex(const VifHeader& weapon) {
    // Read as int8, so bytes from 128 up give negative indexes.
    return weapon && weapon.size > kVifAttachIndexField ? int8_t(weapon.data[kVifAttachIndexField])
                                                        : 0;
}

} // namespace

void clearModelShockArcs(ModelShockArcs& arcs) {
    // Empties every slot, so the next updateModelShockArcs call draws new point pairs and creates
    // new bolts.
    for (ModelShockArc& arc : arcs.arcs)
        arc.bolt = BoltRef::None;
}

void emitBurningFromModel(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                          Angle16 heading, ModelEmitterScratch* scratch, float intensity,
                          float scale, float forwardOffset) {
    const VifHeader view = modelView(model);
    if (!view || modelPointCount(view) <= 0) return;
    // The budget counts this emitter's own particles.
    const int32_t live = burningBodyEmitter.liveCount;
    // Above 5000 live particles nothing is emitted, and above 3000 the count is halved. For
    // example, intensity 0.5 gives trunc(56.5) = 56 particles, or 28 when 3500 are live.
    if (live > 5000) return;
    int32_t n = int32_t(std::trunc(clampedIntensity(intensity) * 113.0f));
    if (live > 3000) n >>= 1;
    flamesFromPoints(view, pose, add(centre, forwardShift(heading, forwardOffset)), heading,
                     scratch, n, scale, 10.6f, 21.0f, &burningBodyEmitter);
}

void emitFlameBodyFromModel(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                            Angle16 heading, ModelEmitterScratch* scratch, float intensity,
                            float scale, float forwardOffset) {
    const VifHeader view = modelView(model);
    if (!view || modelPointCount(view) <= 0) return;
    // This emitter has no live-particle budget. Its particles spread faster, at 40.6, and get no
    // upward lift.
    const int32_t n = int32_t(std::trunc(clampedIntensity(intensity) * 113.0f));
    flamesFromPoints(view, pose, add(centre, forwardShift(heading, forwardOffset)), heading,
                     scratch, n, scale, 40.6f, 0.0f, &flameBodyEmitter);
}

void updateModelShockArcs(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                          Angle16 heading, ModelShockArcs* arcs, float intensity, float scale,
                          float forwardOffset) {
    if (!arcs) return;
    const VifHeader view = modelView(model);
    // The indexes are int16: a larger stream is used up to its 32767th point.
    const int32_t count = std::min(modelPointCount(view), int32_t(32767));
    for (ModelShockArc& arc : arcs->arcs) {
        // No points: no arc (a draw modulo 0 otherwise); the slot stays empty.
        if (count <= 0) {
            arc.bolt = BoltRef::None;
            continue;
        }
        LightningBolt* bolt = resolveBoltRef(arc.bolt);
        // A live bolt is kept for the frame when the draw exceeds 19999. Otherwise the slot is
        // given a new pair of points and a new bolt.
        if (bolt && gameRandom() > 19999) {
            // The stored indexes can be out of range when the model now has fewer points; they
            // fall back to point 0.
            if (arc.first >= count) arc.first = 0;
            if (arc.second >= count) arc.second = 0;
            const Vec3 a = arcPoint(view, pose, centre, heading, arc.first, scale, forwardOffset);
            const Vec3 b = arcPoint(view, pose, centre, heading, arc.second, scale, forwardOffset);
            updateLightningBolt(bolt, a, b, boltAlpha(intensity), -1);
            sparkAt(a);
            sparkAt(b);
            continue;
        }
        // Forgotten, the old bolt expires in the renderer.
        arc.bolt = BoltRef::None;
        arc.first = int16_t(R(count));
        arc.second = int16_t(R(count));
        const Vec3 a = arcPoint(view, pose, centre, heading, arc.first, scale, forwardOffset);
        const Vec3 b = arcPoint(view, pose, centre, heading, arc.second, scale, forwardOffset);
        // A new bolt takes alpha 207, unlike boltAlpha's range of up to 94 for updates.
        arc.bolt = boltRefOf(createLightningBolt(a, b, 207, 4, 7.78f, 4.47f));
    }
}

void emitWeaponEnchantEffects(const ItemInstance& weaponItem, WeaponEffectState* state,
                              const Vec3& position, Angle16 heading, const uint8_t* heroModel,
                              AnimChannelStack* pose, float intensity, int swinging) {
    if (!state || (levelFlags & kNoWeaponEffectsLevel)) return;
    const float strength = clampedIntensity(intensity);
    const uint64_t mods = weaponItem.modifiers;
    const EquipmentModelRow* row = equipmentModelRow(itemModelIndex(weaponItem));
    const VifHeader weapon = modelView(row ? row->modelData : nullptr);
    const VifHeader hero = modelView(heroModel);
    const int32_t points = modelPointCount(weapon);
    // The weapon's attachment slot on the hero skeleton, from which both its matrix and its frost
    // base are taken.
    const int32_t attach = weaponAttachIndex(weapon);

    // The weapon's matrix: its attachment on the posed hero, turned and placed with the hero.
    Matrix43 onHero, placed, m;
    attachmentMatrix(hero, pose, attach, onHero);
    buildTransform(placed, position, heading, 0, 0, 1.0f);
    // The attachment matrix is composed with the hero's placement, which maps weapon-local points
    // to world space.
    mulMatrix43(m, onHero, placed);

    // Each call picks two new random weapon points, so the bolt jumps between points every frame.
    // An existing bolt is moved there; otherwise one is created.
    if ((mods & (ItemMod::Shock | ItemMod::ShockBurst)) && strength > 0.0f && points > 0) {
        Vec3 a, b;
        float size;
        modelPointLocal(weapon, R(points), a, &size);
        modelPointLocal(weapon, R(points), b, &size);
        a = transformed(a, m);
        b = transformed(b, m);
        if (LightningBolt* bolt = resolveBoltRef(state->bolt))
            updateLightningBolt(bolt, a, b, boltAlpha(strength), -1);
        else
            state->bolt = boltRefOf(createLightningBolt(a, b, 107, 4, 7.78f, 2.47f));
    } else {
        // Without the shock (or without points to hang a bolt on) the bolt is let go.
        state->bolt = BoltRef::None;
    }

    // previousBase and previousDirection are written only in this branch, so they hold the values
    // from the last swinging call.
    if ((mods & (ItemMod::Frost | ItemMod::FrostBurst)) && swinging) {
        Vec3 base, direction;
        attachmentPosition(hero, position, heading, pose, attach, &base, &direction, 1.0f);
        const Vec3& pb = state->previousBase;
        const Vec3& pd = state->previousDirection;
        const Vec3 tip{base.x + (36.0f * direction.x), base.y + (36.0f * direction.y),
                       base.z + (36.0f * direction.z)};
        const Vec3 oldTip{pb.x + (36.0f * pd.x), pb.y + (36.0f * pd.y), pb.z + (36.0f * pd.z)};
        // The motion of the point 36 units out is capped at 30. That gives count = trunc(0.229 ×
        // c): six particles at 30, and none below about 4.37.
        const float c = std::min(distance(tip, oldTip), 30.0f);
        const float reach = 0.97f * c;
        const int32_t count = int32_t(std::trunc(0.229f * c));
        for (int32_t i = 0; i < count; ++i) {
            // f runs from 0 up to just under 1, stepping from the current base and direction back
            // toward the previous ones.
            const float f = float(i) / float(count);
            const Vec3 b{base.x + ((pb.x - base.x) * f), base.y + ((pb.y - base.y) * f),
                         base.z + ((pb.z - base.z) * f)};
            const Vec3 d{direction.x + ((pd.x - direction.x) * f),
                         direction.y + ((pd.y - direction.y) * f),
                         direction.z + ((pd.z - direction.z) * f)};
            // Each particle starts 6 to 36 units out along the blade and moves outward at up to
            // 97% of the tip's movement, plus a random 2.83 drift.
            const float t = 6.0f + (30.0f * U());
            const float speed = U() * reach;
            const Vec3 s = S();
            emitParticle(&weaponFrostEnchantEmitter,
                         Vec3{b.x + (t * d.x), b.y + (t * d.y), b.z + (t * d.z)},
                         Vec3{(speed * d.x) + (2.83f * s.x), (speed * d.y) + (2.83f * s.y),
                              (speed * d.z) + (2.83f * s.z)},
                         0.0f);
        }
        state->previousBase = base;
        state->previousDirection = direction;
    }

    if (mods & (ItemMod::Flaming | ItemMod::FlameBurst)) {
        const Vec3 along{0.0f, 36.0f, 0.0f};
        // o is how far a point 36 units up the weapon's local y axis moved since the stored
        // matrix, capped at 30. For example, o = 10 at full strength gives n = trunc(26 + 131) =
        // 157.
        const float o = std::min(
            distance(transformed(along, m), transformed(along, state->previousMatrix)), 30.0f);
        const int32_t n =
            int32_t(std::trunc(float(26 + int32_t(std::trunc(13.13f * o))) * strength));
        // Only while the previous matrix is recent: after a pause it would smear the flames
        // from where the weapon was.
        if (int64_t(state->stamp) > int64_t(frameCounter) - 10 && points > 0) {
            for (int32_t k = 0; k < n; ++k) {
                const Matrix43 step = between(m, state->previousMatrix, float(k) / float(n));
                Vec3 local;
                float size = 0.0f;
                modelPointLocal(weapon, R(points), local, &size);
                const Vec3 p = transformed(local, step);
                const float e = size * kSpreadPerSize;
                const float jx = J(e), jy = J(e), jz = J(e);
                const Vec3 s = S();
                // Age grows with the motion and with k, so the particles laid nearer the old
                // matrix start slightly older.
                const float age = (0.00291f * o) + (float(k) / (24.0f * float(n)));
                emitParticle(&weaponFlameEnchantEmitter, Vec3{p.x + jx, p.y + jy, p.z + jz},
                             Vec3{6.589f * s.x, 6.589f * s.y, (6.589f * s.z) + 19.74f}, age);
            }
        }
        // The matrix and stamp are stored even when nothing was emitted, so the next call measures
        // its motion from this frame.
        state->previousMatrix = m;
        state->stamp = frameCounter;
    }
}
