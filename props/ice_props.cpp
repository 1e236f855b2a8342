// Ice sheets, ice pieces, frozen creatures' chunks and the fire bomb's fires.
#include "props/ice_props.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstdio>

namespace {

// Ice::update polls this game variable each frame; once it is nonzero, the sheet bursts and
// deletes itself.
constexpr const char* kBrokenVariable = "iceSheetBroken";
constexpr int32_t kPieceCreation = 0x614;
constexpr int32_t kChunkCreation = 0x30a;
// Given to each burst sheet piece's contactSkip; loose ice chunks get 0 instead.
constexpr int32_t kPieceContactDelay = 20;
// Keeps the shift 1 << i inside the 64-bit mask, since a shift of 64 or more is undefined.
constexpr int kMaxSheetParts = 64; // a part mask has 64 bits
constexpr uint32_t kFireHurtKinds = 0x60;
// The flames burst number passed to spawnEffect, EffectFlames in the effect numbers.
constexpr int kFlamesBurst = 5;

// Scales gameRandom by 1/65536; for example, a draw of 32768 gives 0.5.
float unitRandom() { return float(gameRandom()) / 65536.0f; }

// Wraps randomInUnitSphere so a random point can be used inside an expression.
Vec3 unitSpherePoint() {
    Vec3 p;
    randomInUnitSphere(p);
    return p;
}

} // namespace

// ---- Ice ----

Ice::Ice(const Vec3* at, int16_t facing) : GameObject(at, nullptr, nullptr) {
    drawRadius = 120;
    heading = facing;
    flags |= NotSolid | NotAlive;
    model = requireLumpEntry(lumpName, modelName);
    texture = requireLumpEntry(lumpName, textureName);
    radius = 200.0f;
    height = 200.0f;
    // Without per-frame scheduling, update would never see the broken variable.
    scheduleEveryFrame(this);
}

void Ice::draw() {
    if (!model) return;
    Matrix43 transform;
    // The model is turned only by the sheet's heading.
    Prop::headingTransform(transform, heading, position);
    drawModel(model, texture, &position, &transform, nullptr, 0);
}

void Ice::update() {
    if (!getGameVar(kBrokenVariable)) return;
    // burst reads this sheet's position and names, so it must run before the delete; nothing may
    // follow the delete.
    burst();
    delete this;
}

void Ice::burst() {
    const VifHeader chunks = requireModelEntry(lumpName, chunksModelName);
    // A missing chunks model gives zero parts, and the sheet just vanishes.
    const int parts = chunks ? vifPartCount(chunks) : 0;
    // Odd parts never become pieces.
    for (int i = 0; i < parts && i < kMaxSheetParts; i += 2) {
        void* block = allocPooledObject(int(sizeof(PhIce)));
        // With no free pool block that piece is lost, but the loop continues with the next part.
        if (!block) continue;
        // Each piece shows one even part: for example, i = 4 gives mask 0x10.
        auto* piece = new (block) PhIce(&position, lumpName, chunksModelName, chunksTextureName, uint64_t(1) << i);
        piece->contactSkip = kPieceContactDelay;
        // Toward -y and upward, whatever the sheet's heading.
        const float u1 = unitRandom(), u2 = unitRandom(), u3 = unitRandom();
        piece->velocityX = (u1 - 0.5f) * 5.0f;
        // Worked example: u1 = u2 = u3 = 0.5 gives x speed 0, y speed -200 and vertical speed 200.
        piece->velocityY = -100.0f - 200.0f * u2;
        piece->verticalSpeed = 100.0f + 200.0f * u3;
        piece->initPhysics(kPieceCreation);
        Vec3 d = unitSpherePoint();
        vecNormalize(d);
        d = vecScale(d, 350.0f * unitRandom());
        // The mist drifts slowly: a d.x of 100 becomes 0.5, y is forced to zero or negative, and
        // there is no vertical speed.
        emitParticle(&iceMistEmitter, piece->position, Vec3{d.x * 0.005f, -std::fabs(d.y), 0.0f}, 0.0f);
    }
}

// ---- PhIce ----

PhIce::PhIce(const Vec3* at, const char* lump, const char* modelEntry, const char* textureEntry, uint64_t mask)
    : PhProp(at, lump, modelEntry, textureEntry, mask, kPieceCreation, nullptr) {}

void PhIce::update() {
    const Vec3 v = vecScale(body.momentum, body.invMass);
    // The comparison uses the count before incrementing, so updates 0 to 89 may emit, each with a
    // 1 in 8 chance.
    if (trailFrames++ < kIceTrailUpdates && (gameRandom() & 7) == 0)
        emitParticle(&iceShatterMistEmitter, position, v, 0.0f);
    // Bursts are counted per update spent touching, so one long contact can use all three.
    if (touching && impactBursts < kIceImpactBursts) {
        for (int i = 0; i < kIceSprayParticles; ++i) {
            // Spray speeds go up to 20 in a random direction, added to the piece's own velocity;
            // vertical speed is forced upward at a quarter of that size.
            const float s = 20.0f * unitRandom();
            const Vec3 p = unitSpherePoint();
            emitParticle(&iceShardEmitter, position,
                         Vec3{s * p.x + v.x, s * p.y + v.y, std::fabs(0.25f * s * p.z)}, 0.0f);
        }
        ++impactBursts;
    }
    // Called last because the piece may no longer exist afterwards; no member may be used after
    // this call.
    PhProp::update(); // may replace this piece by a resting prop
}

LooseIceChunk::LooseIceChunk(const Vec3* at, uint64_t mask)
    : PhProp(at, "fx.lmp", "icechunk.vif", "icechunk.tex", mask, kChunkCreation, nullptr) {
    flags |= NotSaved;
    contactSkip = 0;
}

void shatterIntoIceChunks(const uint8_t* model, AnimChannelStack* pose, const Vec3& position, int16_t heading,
                          float radius, float scale, float forwardOffset) {
    char cue[24];
    std::snprintf(cue, sizeof cue, "expl_ice%d.anm", 1 + int(gameRandom() % 3));
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", cue)) playEffectAt(clip, &position, 1.0f);
    const VifHeader view = modelView(model);
    const int32_t points = view ? modelPointCount(view) : 0;
    // A chunk count below 1 (or no usable number), or fewer points than chunks: the cue alone.
    if (!(radius >= 1.0f) || radius >= float(points) + 1.0f) return;
    // Worked example: radius 3.7 with 10 points gives n = 3 and spacing 3. The check above keeps n
    // between 1 and the point count, so spacing is at least 1.
    const int32_t n = int32_t(radius);
    const int32_t spacing = points / n;
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    int32_t l = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The index advances before use, so the first chunk sits at point spacing, not point 0;
        // with spacing 3 the points are 3, 6 and 9.
        l = (l + spacing) % points;
        Vec3 q;
        float size = 0;
        modelPointPosition(view, pose, position, heading, l, q, &size, scale);
        if (forwardOffset != 0.0f) {
            q.x += c * forwardOffset;
            q.y += s * forwardOffset;
        }
        const uint32_t m = gameRandom() % 10;
        // Of the ten values of m, 0 gives part 1 alone, 1 and 2 give parts 0 and 1, and 3 to 9
        // give part 2.
        const uint64_t mask = m == 0 ? 2 : (m <= 2 ? 3 : 4);
        void* block = allocPooledObject(int(sizeof(LooseIceChunk)));
        if (!block) continue; // this chunk is skipped, the others are made
        new (block) LooseIceChunk(&q, mask);
    }
}

// ---- LooseFire ----

LooseFire::LooseFire(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    // Update deletes on the first tick after endTick: created at tick 100, the fire goes at tick
    // 221.
    endTick = gameTick + kLooseFireTicks;
    spawnEffect(kFlamesBurst, &position);
    scheduleEveryFrame(this);
    // Not alive, never pushed, not swept; an effect is never saved with the level.
    flags |= NotAlive | PassThrough | NotSwept | NotSaved;
    radius = 10.0f;
}

void LooseFire::update() {
    if (endTick < gameTick) delete this;
}

void LooseFire::touch(GameObject* other) {
    // Damage lands only on ticks that are multiples of 12, about ten hits over the fire's life.
    if (!other || gameTick % 12 != 0) return;
    int amount = 1;
    // Heroes take 1, 3 or 5 by difficulty (3 for any difficulty other than 0 or 3); everything
    // else takes 1.
    if (other->flags & IsHero) amount = difficulty == 0 ? 1 : (difficulty == 3 ? 5 : 3);
    other->takeDamage(amount, this, kFireHurtKinds);
}

void spawnFireBombFires(GameObject* bomb) {
    if (!bomb) return;
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_fire_after_affct.anm")) playEffectOnObject(clip, bomb, 1.0f);
    for (int i = 0; i < kFireBombFires; ++i) {
        // Only the x and y of the point are used, spreading fires up to 20 units around the bomb.
        const Vec3 r = unitSpherePoint();
        // The floor is looked up under the bomb, not under each fire.
        const float h = findHighestFloor(&bomb->position, 6.0f);
        // One unit above the floor height found under the bomb.
        const Vec3 at{bomb->position.x + 20.0f * r.x, bomb->position.y + 20.0f * r.y, h + 1.0f};
        createPooledObject<LooseFire>(&at); // no free block: this fire is skipped
    }
}
