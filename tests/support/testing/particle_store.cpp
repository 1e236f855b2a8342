/*
 * Ties starting and shutting down the particle store to an object's lifetime, and walks a
 * definition's page list to copy out its particle records.
 */
#include "tests/support/testing/particle_store.h"

#include "render/particles.h"

namespace testsupport {

ParticleStore::ParticleStore() { initParticleStore(); }

ParticleStore::~ParticleStore() { shutDownParticles(); }

} // namespace testsupport

namespace testsupport {

// On the list's first page the scan starts at list.index, on its last page it stops at list.count,
// and pages in between are scanned whole. A record belongs to the definition when slot3 is three
// times its slot, so slot 2 matches a slot3 of 6.
std::vector<ParticleRecord> liveRecordsOf(const EmitterDef& def) {
    std::vector<ParticleRecord> out;
    if (def.liveCount <= 0 || def.slot < 0 || !def.pageList) return out;
    const PageList& list = *def.pageList;
    for (const PageNode* page = list.first; page; page = page->next) {
        const int32_t first = page == list.first ? list.index : 0;
        const int32_t end = page == list.last ? list.count : kParticlesPerPage;
        for (int32_t i = first; i < end; ++i) {
            const ParticleRecord* r = particleRecordAt(particlePageIndex(page) * kParticlesPerPage + i);
            if (r && r->slot3 == def.slot * 3) out.push_back(*r);
        }
        // Stops at the last page so nodes after it are never read.
        if (page == list.last) break;
    }
    return out;
}

} // namespace testsupport
