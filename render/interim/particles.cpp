// Interim: particles only counted.
#include "render/interim/particles.h"

EmitterDef emberFireEmitter = {"emberFire"};
EmitterDef emberSmokeEmitter = {"emberSmoke"};
int32_t emittedParticleCount = 0;

// Position, velocity and age are ignored; only the count goes up.
void emitParticle(EmitterDef*, const Vec3&, const Vec3&, float) { ++emittedParticleCount; }
