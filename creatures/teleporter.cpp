// The teleporter column.
#include "creatures/teleporter.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

namespace {

constexpr int kTeleporterActivationRadius = 600;
constexpr int kColumnParticles = 30;

// gameRandom() is scaled by 1/65536; the draws below subtract 0.5 from it to centre the spread.
float unitDraw() { return float(gameRandom()) / 65536.0f; }

} // namespace

Teleporter::Teleporter(const Vec3* at, int16_t facing, ObjectParams list)
    : Creature(at, facing, nullptr, 10000, list) {
    flags |= NotSolid | Hidden | NotAlive | NotSwept;
    aiState = 0;
    scheduleEveryFrame(this);
}

void Teleporter::update() {
    updateActivation(kTeleporterActivationRadius);
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    // A thin sheet 64 wide along the heading, from 10 below to 140 above the origin, drifting down.
    for (int i = 0; i < kColumnParticles; ++i) {
        // With d spanning ±0.5, particles spread 32 either side along the heading, and r scales
        // the downward drift from 0 to 2.
        const float d = unitDraw() - 0.5f, h = unitDraw() - 0.5f, r = unitDraw();
        const Vec3 p{position.x + 64.0f * d * c, position.y + 64.0f * d * s, position.z + 65.0f + 150.0f * h};
        emitParticle(&teleporterSmokeEmitter, p, Vec3{0, 0, -2.0f * r}, 0.0f);
    }
    // One glow per update goes in a narrower, shorter sheet: 27 either side along the heading, 0
    // to 130 above the origin, with no velocity.
    const float d = unitDraw() - 0.5f, h = unitDraw() - 0.5f;
    const Vec3 p{position.x + 54.0f * d * c, position.y + 54.0f * d * s, position.z + 65.0f + 130.0f * h};
    emitParticle(&teleporterGlowEmitter, p, Vec3{0, 0, 0}, 0.0f);
}
