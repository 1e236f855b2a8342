// The tower's signal fire.
#include "props/signal_fire.h"

#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "script/game_vars.h"

#include <climits>
#include <cmath>

// Each lit fire's step moves these shared sparks while it is in its ring window, so two fires in
// that window both advance the same ring.
Vec3 sparkRingPositions[kSparkRingSize];
Vec3 sparkRingVelocities[kSparkRingSize];

namespace {

constexpr const char* kLitVariable = "TORR_TowerWasLit";

// A missing sample plays nothing.
void playTone(const char* entry, const Vec3& at) {
    if (const uint8_t* sample = requireLumpEntry("dwarf_f.lmp", entry))
        playPositionalSound(sample, &at, 1.0f, 1.0f, 0.0f);
}

} // namespace

void signalFireEmberCallback(const ParticleRecord& r) {
    // Half the retiring embers leave no child at all.
    if (gameRandom() & 1) return;
    EmitterDef* child = (gameRandom() & 3) == 0 ? &signalFireDarkSmokeEmitter : &signalFireBillowEmitter;
    // The record keeps the velocity x 256; read in 1/128 units it is twice the emitted one.
    const Vec3 v{0.5f * (float(r.vx) / 128.0f), float(r.vy) / 128.0f, 0.5f * (float(r.vz) / 128.0f)};
    emitParticle(child, Vec3{float(r.x), float(r.y), float(r.z)}, v, 0.0f);
}

// The object has no asset table, so nothing is bound or drawn for it.
SignalFire::SignalFire(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    // Only signal fires emit flame embers: the first one built gives them their callback.
    signalFireFlameEmitter.callback = signalFireEmberCallback;
    light.lightSet = 0;
    setPointLightColour(&light, 250, 80, 30, 0);
    setLightRadius(&light, 300.0f);
    light.worldParam = 1.0f;
    light.position = position;
    placeLightInGrid(&light);
    light.strong = 1;
    // The base colour is half the point colour: 250, 80, 30 becomes 125, 40, 15.
    light.baseColour[0] = 125;
    light.baseColour[1] = 40;
    light.baseColour[2] = 15;
    light.baseColour[3] = 0;
    removeLight(&light); // dark until lit
    seed = nextFlickerSeed();
    flags |= NotSolid;
    drawRadius = 44;
    // A fire that is already lit starts past the smoulder, boom and ring, with its light already
    // on.
    if (getGameVar(kLitVariable)) {
        lit = 1;
        fireTime = kSignalFireBurning;
        placeLightInGrid(&light);
    }
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

SignalFire::~SignalFire() { removeLight(&light); }

void SignalFire::update() {
    if (lit) {
        step();
    } else if (getGameVar(kLitVariable)) {
        fireTime = 0;
        lit = 1;
        for (int i = 0; i < kSparkRingSize; ++i) {
            sparkRingPositions[i] = Vec3{position.x, position.y, position.z + 24.0f};
            const Angle16 a = Angle16(int16_t(512 * i));
            sparkRingVelocities[i] = Vec3{16.0f * cosAngle16(a), 16.0f * sinAngle16(a), 0.0f};
        }
    }
    visibility.updated(this);
}

void SignalFire::draw() { visibility.drawn(this); }

void SignalFire::step() {
    // fireTime saturates instead of overflowing.
    if (fireTime < INT_MAX) ++fireTime;
    const int32_t t = fireTime;
    // Smouldering makes t/4 attempts per step, each with a 1-in-32 chance. At t = 200 that is 50
    // tries, about 1.6 puffs on average, each at a speed of 4 to 7 and forced upward.
    if (t < kSignalFireIgnition) {
        for (int32_t i = 0; i < t / 4; ++i) {
            if (gameRandom() & 31) continue;
            Vec3 v;
            randomInUnitSphere(v);
            v = vecScale(v, float((gameRandom() & 3) + 4));
            v.z = std::fabs(v.z);
            emitParticle(&signalFireSmokeEmitter, vecAdd(position, vecScale(v, 2.0f)), v, 0.0f);
        }
        return;
    }
    // The boom and the light happen on exactly one step, when t reaches the ignition step.
    if (t == kSignalFireIgnition) {
        playTone("lowboom.vag", position);
        playTone("whoomp.vag", position);
        placeLightInGrid(&light);
    }
    if (t >= kSignalFireRingStart && t <= kSignalFireRingEnd) {
        for (int i = 0; i < kSparkRingSize; ++i) {
            Vec3& v = sparkRingVelocities[i];
            Vec3& p = sparkRingPositions[i];
            // Sparks slow by 0.9 per step for the 20 steps from 245 to 264, so 16 × 0.9²⁰ ≈ 1.94,
            // and then they coast. After step 275 they also leave slower haze.
            if (t < 265) v = vecScale(v, 0.9f);
            vecAddInPlace(p, v);
            if ((gameRandom() & 3) == 0) emitParticle(&signalFireHazeEmitter, p, v, 0.0f);
            if (t > 275 && (gameRandom() & 7) == 0) emitParticle(&signalFireHazeEmitter, p, vecScale(v, 0.5f), 0.0f);
        }
    }
    for (int i = 0; i < 6; ++i) {
        Vec3 p, q;
        randomInUnitSphere(p);
        randomInUnitSphere(q);
        // Masking with 4 gives 0 or 4, so embers move at a speed of 4 or 8.
        const float k = float((gameRandom() & 4) + 4);
        vecNormalize(p);
        Vec3 v = vecScale(p, k);
        v.z = std::fabs(v.z);
        vecNormalize(q);
        // Embers are spread at most 16 units horizontally around the centre.
        const Vec3 w{q.x * 16.0f, q.y * 16.0f, 0.0f};
        emitParticle(&signalFireFlameEmitter, vecAdd(vecAdd(position, w), vecScale(v, 2.0f)), v, 0.0f);
    }
    for (int i = 0; i < 2; ++i) {
        Vec3 u;
        randomInUnitSphere(u);
        vecNormalize(u);
        // Only the horizontal part of the normalised sample is used, so glow and billow appear
        // within 60 units, 24 units above the fire.
        const Vec3 at{position.x + 60.0f * u.x, position.y + 60.0f * u.y, position.z + 24.0f};
        emitParticle(&signalFireGlowEmitter, at, Vec3{0, 0, 0}, 0.0f);
        emitParticle(&signalFireBillowEmitter, at, Vec3{0, 0, 0}, 0.0f);
    }
    setLightPropRadius(light, flickerRadius(seed, gameTick, 240.0f));
}
