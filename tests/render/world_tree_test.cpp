// The bounding tree walk against a brute-force box test, on balanced and chained trees.
#include "tests/world/world_fixture.h"

#include "render/world_tree.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace testsupport;

namespace {

class WorldTreeTest : public BuiltWorldTest {};

TEST_F(WorldTreeTest, BoxWalkFindsEveryObjectItMeetsAtAnyDepth) {
    uint32_t seed = 99;
    // A linear congruential generator with the fixed seed 99, so every run builds the same boxes
    // and queries; the top 16 bits over 65536 give a value in [0, 1).
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 16) / 65536.0f;
    };
    // Each pass builds the same kind of world twice, once with the builder's default tree and once
    // with the tree forced into a chain, so deep recursion is covered too.
    for (bool chain : {false, true}) {
        WorldBuilder b;
        b.addMesh();
        std::vector<WorldObjectDesc> descs;
        for (int i = 0; i < 60; ++i) {
            WorldObjectDesc o;
            for (int a = 0; a < 3; ++a) {
                o.boxMin[a] = std::floor(next() * 2000);
                // Boxes have integral corners in [0, 2000) and are 0 to 299 units wide on each
                // axis; a zero width makes a flat or point box.
                o.boxMax[a] = o.boxMin[a] + std::floor(next() * 300);
            }
            descs.push_back(o);
            b.addObject(o);
        }
        if (chain) b.chainTree(); // 59 splits deep
        ASSERT_TRUE(load(b));
        for (int q = 0; q < 50; ++q) {
            float lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = next() * 2000;
                hi[a] = lo[a] + next() * 600;
            }
            std::set<int> expected;
            for (int i = 0; i < 60; ++i) {
                bool meets = true;
                // Two boxes meet when they overlap on all three axes; touching faces count as
                // meeting, since both comparisons are inclusive.
                for (int a = 0; a < 3; ++a) meets &= descs[i].boxMin[a] <= hi[a] && descs[i].boxMax[a] >= lo[a];
                if (meets) expected.insert(i);
            }
            int32_t found[64];
            const int32_t n = worldTreeObjectsInBox(bytes.data(), lo, hi, found, 64);
            ASSERT_LE(n, 60);
            // The walk may report objects the brute force does not, so the test only checks that
            // every expected object is among those found and none is reported twice.
            std::set<int> reached(found, found + n);
            EXPECT_EQ(reached.size(), size_t(n)) << "an object reached twice";
            for (int i : expected) EXPECT_TRUE(reached.count(i)) << "object " << i << " missed, chain " << chain;
        }
        // An everything box reaches every object once.
        const float all0[3] = {-1e9f, -1e9f, -1e9f}, all1[3] = {1e9f, 1e9f, 1e9f};
        int32_t found[64];
        // With 64 slots for 60 objects, the count is never cut short by the output capacity.
        EXPECT_EQ(worldTreeObjectsInBox(bytes.data(), all0, all1, found, 64), 60);
    }
}

} // namespace
