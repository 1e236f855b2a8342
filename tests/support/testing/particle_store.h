#pragma once
// The real particle store for tests of effect code, in plain memory when no device exists:
// emitted particles get their records and their definitions' live counts. The destructor
// clears every particle and frees the store.
#include "render/particles.h"

#include <vector>

namespace testsupport {

// The live records of a definition, oldest first (none while it holds no slot).
std::vector<ParticleRecord> liveRecordsOf(const EmitterDef& def);

class ParticleStore {
public:
    ParticleStore();
    ~ParticleStore();
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;
};

} // namespace testsupport
