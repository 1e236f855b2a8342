#pragma once
// The real particle store for tests of effect code, in plain memory when no device exists:
// emitted particles get their records and their definitions' live counts. The destructor
// clears every particle and frees the store.
namespace testsupport {

class ParticleStore {
public:
    ParticleStore();
    ~ParticleStore();
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;
};

} // namespace testsupport
