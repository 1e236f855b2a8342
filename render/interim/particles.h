#pragma once
// Interim: particle emission until the particle system lands: emitters are named records and
// every emitted particle is only counted.
#include "engine/math/vector.h"

#include <cstdint>

struct EmitterDef {
    const char* name;
};

extern EmitterDef emberFireEmitter;
extern EmitterDef emberSmokeEmitter;

// Particles emitted since start-up (tests reset it).
extern int32_t emittedParticleCount;

void emitParticle(EmitterDef* emitter, const Vec3& position, const Vec3& velocity, float age);
