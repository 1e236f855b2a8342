#include "props/gut_chunk.h"

#include "engine/math/gamerandom.h"
#include "objects/object_pool.h"
#include "render/floor_sprites.h"
#include "render/particles.h"
#include "world/collision_queries.h"

#include <cstdio>

namespace {

enum DripLook { RedDrip, YellowDrip, GreenDrip };

// The drip looks, built together by the first gore piece that updates; static records, as
// particles find their look through its handle.
EmitterDef* dripLooks() {
    static EmitterDef defs[3];
    static const bool built = [] {
        const int32_t colours[3][8] = {{48, 6, 9, 204, 30, 6, 6, 0},
                                       {80, 70, 5, 204, 60, 40, 5, 0},
                                       {39, 108, 40, 53, 40, 87, 19, 0}};
        for (int i = 0; i < 3; ++i) {
            const int32_t* c = colours[i];
            initEmitterDef(&defs[i], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 10.5f, 1.2f,
                           -4.65f, 3, 0, 6, nullptr);
        }
        return true;
    }();
    (void)built;
    return defs;
}

// The floor sprite kinds: (red, yellow, green) for a falling drop's small mark (plus 0 or 1),
// a bounce mark and a pool.
int32_t goreKind(int32_t gore, int32_t red, int32_t yellow, int32_t green) {
    if (gore & Gore::Green) return green;
    if (gore & Gore::Yellow) return yellow;
    return red;
}

constexpr float kNoFloor = -10000.0f;

} // namespace

GutChunk::GutChunk(const Vec3* at, const char* textureName, uint64_t mask, int32_t gore)
    : PhProp(at, "fx.lmp", "gutchunks.vif", textureName, mask, kGutChunkCreation, nullptr),
      goreFlags(gore) {}

GutChunk::GutChunk(AtBone at, const Vec3& origin, int16_t turn, const VifHeader& posedModel,
                   AnimChannelStack* posedAnimation, const char* lump, const char* modelEntry,
                   const char* textureEntry, uint64_t mask, int32_t creation, int32_t gore)
    : PhProp(at, origin, turn, posedModel, posedAnimation, lump, modelEntry, textureEntry, mask, creation),
      goreFlags(gore) {}

GutChunk* GutChunk::spawnAtBone(const Vec3& origin, int16_t turn, const VifHeader& posedModel,
                                AnimChannelStack* posedAnimation, const char* lump,
                                const char* modelEntry, const char* textureEntry, uint64_t mask,
                                int32_t creation, int32_t gore) {
    void* block = allocPooledObject(int(sizeof(GutChunk)));
    if (!block) return nullptr;
    return new (block) GutChunk(AtBone{}, origin, turn, posedModel, posedAnimation, lump, modelEntry,
                                textureEntry, mask, creation, gore);
}

void GutChunk::update() {
    if (!stepPhysics()) return; // came to rest and became a resting prop
    EmitterDef* drips = dripLooks();
    const float vz = body.momentum.z * body.invMass;
    const float vx = body.momentum.x * body.invMass;
    const float vy = body.momentum.y * body.invMass;
    const bool dripper = goreFlags & Gore::Dripper;
    const bool marks = !(goreFlags & Gore::NoMarks);

    if (vz > 1.0f && gameRandom() % 3 == 0)
        emitParticle(&drips[goreKind(goreFlags, RedDrip, YellowDrip, GreenDrip)], position,
                     Vec3{0, 0, 0}, 0.0f);

    // Marks go on a valid floor the chunk is not below (a chunk touching the floor stands
    // on its height).
    const float floor = findHighestFloor(&position, 8.0f);
    const bool overFloor = floor > kNoFloor && !(position.z < floor);
    const float before = previousVerticalSpeed;

    if (marks && dripper && overFloor &&
        ((before > -1.0f && vz < -1.0f) || (before > -2.0f && vz < -2.0f))) {
        const Angle16 angle = Angle16(gameRandom());
        const int32_t kind = int32_t(gameRandom() & 1) + goreKind(goreFlags, 1, 7, 4);
        addFloorSprite(Vec3{position.x, position.y, floor}, angle, 12.0f, kind, 0);
    }

    if (before < 0.0f && vz > 0.0f) {
        if (before < -1.0f) {
            char name[32];
            std::snprintf(name, sizeof name, "dism_flesh_drop%d.anm", int(gameRandom() & 3) + 1);
            playFxOnObject(name, this, 1.0f);
        }
        if (dripper) {
            delete this;
            return;
        }
        if (bounceMarksLeft != 0) {
            if (marks && overFloor)
                addFloorSprite(Vec3{position.x, position.y, floor}, Angle16(gameRandom()), 12.0f,
                               goreKind(goreFlags, 1, 7, 4), 0);
            --bounceMarksLeft;
        }
    }

    // Signed comparisons: a piece still sliding toward -x or -y counts as resting; kept, the
    // pool then lies where it first slowed.
    if (!dripper && !settled && vx < 0.1f && vy < 0.1f) {
        settled = 1;
        if (marks && overFloor)
            addFloorSprite(Vec3{position.x, position.y, floor}, Angle16(gameRandom()), 12.0f,
                           goreKind(goreFlags, 0, 6, 3), 1);
    }
    previousVerticalSpeed = vz;
}

void GutChunk::draw() {
    if (goreFlags & Gore::Dripper) return;
    PhProp::draw();
}
