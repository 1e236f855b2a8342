/*
 * Finds which world objects a box may touch by walking the block's bounding tree depth first on an
 * explicit stack. Each split node is decoded into world units and handed to a filter that chooses
 * which children to enter. Each leaf's object indexes go to a visitor. The box query supplies both
 * callbacks, sharing one BoxQuery as context.
 */
#include "render/world_tree.h"

#include "world/world_block.h"

#include <vector>

namespace {

using namespace world;

struct BoxQuery {
    const float* min;
    const float* max;
    int32_t* out;
    int32_t capacity;
    int32_t count;
};

uint32_t boxFilter(const WorldTreeSplit& s, void* context) {
    const BoxQuery& q = *static_cast<BoxQuery*>(context);
    // A box that misses the node's z range enters neither child, whatever the split axis.
    if (q.max[2] < s.minZ || q.min[2] > s.maxZ) return 0;
    return (q.min[s.axis] <= s.lowMax ? uint32_t(kVisitLow) : 0u) | (q.max[s.axis] >= s.highMin ? uint32_t(kVisitHigh) : 0u);
}

void boxVisit(int32_t index, void* context) {
    BoxQuery& q = *static_cast<BoxQuery*>(context);
    // Indexes past capacity are counted but not stored, so a result above capacity shows that the
    // buffer was too small.
    if (q.count < q.capacity) q.out[q.count] = index;
    ++q.count;
}

} // namespace

void walkWorldTree(const uint8_t* w, WorldTreeFilter filter, WorldTreeVisitor visit, void* context) {
    // Reused between walks; deep trees only make it grow.
    static std::vector<const uint8_t*> pending;
    pending.clear();
    pending.push_back(follow(w + WorldHeader::TreeRoot));
    while (!pending.empty()) {
        const uint8_t* node = pending.back();
        pending.pop_back();
        // A non-negative head is a leaf holding that many 16-bit object indexes. A negative head
        // is a split whose low 12 bits give the axis.
        const int16_t head = i16(node);
        if (head >= 0) {
            for (int32_t k = 0; k < head; ++k) visit(u16(node + 2 + 2 * k), context);
            continue;
        }
        const WorldTreeSplit split{head & 0xFFF, i16(node + 2) * 4.0f, i16(node + 4) * 4.0f, i16(node + 6) * 4.0f,
                                   i16(node + 8) * 4.0f};
        const uint32_t which = filter(split, context);
        // High first, so the low child is walked first.
        if (which & kVisitHigh) pending.push_back(node + 10 + 2 * i16(node + 10));
        if (which & kVisitLow) pending.push_back(node + 12);
    }
}

int32_t worldTreeObjectsInBox(const uint8_t* w, const float minimum[3], const float maximum[3], int32_t* out,
                              int32_t capacity) {
    BoxQuery q{minimum, maximum, out, capacity, 0};
    walkWorldTree(w, boxFilter, boxVisit, &q);
    return q.count;
}
