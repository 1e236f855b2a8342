#include "tests/support/testing/particle_store.h"

#include "render/particles.h"

namespace testsupport {

ParticleStore::ParticleStore() { initParticleStore(); }

ParticleStore::~ParticleStore() { shutDownParticles(); }

} // namespace testsupport
