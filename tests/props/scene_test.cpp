// A seeded 300-frame scene of every prop kind hashes the same every run.
#include "prop_fixture.h"

#include "creatures/missile_weapon.h"
#include "level/level_params.h"
#include "player/item_values.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "props/push_physics_prop.h"
#include "tests/support/anm_cue_builder.h"

#include <cstring>

using namespace testsupport;

namespace {

class PropSceneTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        // Item values must be computed before parseItemDescriptor reads "club" in runScene.
        computeItemTypeValues();
        writeModels({{"rock.vif", VifBuilder().cubePart(-6, 6).part({{-6, -6, 6}, {6, 6, 14}, 1}).build()}});
        LumpBuilder inventory;
        AnmCueDesc fall;
        fall.length = 40;
        inventory.add("goldpile_fall.anm", buildAnmCue(fall));
        writeLump("inventry.lmp", inventory);
        // Two floors, one below 0, and a wall line at x = 160.
        WorldTile t = flatTile(0, 0, 320, 320, 0);
        // Column 40 of every row is set to a wall sample. At 4 units per column, from the tile's
        // 320 width and the wall at x = 160, that is 40 × 4 = 160.
        for (int r = 0; r < t.rows; ++r) t.at(40, r) = heightSample(0, 1);
        t.flags = FloorTile::HoldsWalls;
        world.addTile(t);
        // The second tile spans x from 320 to 640. Its extra argument of -60 is the floor that
        // lies below 0.
        world.addTile(flatTile(320, 0, 640, 320, 0, -60));
        ASSERT_TRUE(loadWorld());
    }

    // Folds each object's position, vertical speed and flags into the running hash as raw 32-bit
    // words, in the FNV-1a manner. memcpy takes the exact float bits, so any drift in the low bits
    // changes the result. Because objects are folded in forEachObject's order, a change of order
    // changes the hash too.
    static void hashObject(GameObject* o, void* context) {
        uint64_t& h = *static_cast<uint64_t*>(context);
        const float values[] = {o->position.x, o->position.y, o->position.z, o->verticalSpeed};
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            h = (h ^ bits) * 1099511628211ull;
        }
        h = (h ^ uint32_t(o->flags)) * 1099511628211ull;
    }

    uint64_t runScene(uint32_t seed) {
        // All objects and the object model are cleared, so each run starts from the same state
        // whatever ran before.
        destroyAllObjects();
        resetObjectModel();
        gameSeed = seed;
        ItemInstance club{};
        parseItemDescriptor("club", &club);
        const Vec3 a = v3(100, 100, 80), b = v3(140, 60, 40), c = v3(400, 100, -20);
        // Sets up the scene: a burst rock, a tossed soft-bouncing rock carrying the club, the
        // diving fire arrow, a 40-gold pile, and two stacked crates.
        createPooledObject<PhProp>(&a, "props.lmp", "rock.vif", "rock.tex", uint64_t(3),
                                   PropCreate::Burst, nullptr);
        createPooledObject<PhProp>(&b, "props.lmp", "rock.vif", "rock.tex", uint64_t(1),
                                   PropCreate::Toss | PhCreate::SoftBounce, &club);
        // A fire arrow diving into the lower floor: its embers join the scene on impact.
        const Vec3 arrowAt = v3(c.x - 60, c.y, c.z + 40), arrowVelocity = v3(360, 0, -240);
        createPooledObject<MissileWeapon>(int(MissileFire), nullptr, nullptr, &arrowAt,
                                          &arrowVelocity, int16_t(0), nullptr, 0, 0, 2, 6, 0, 0,
                                          50, 0);
        const Vec3 g = v3(60, 200, 30);
        createPooledObject<Gold>(&g, 40);
        const Vec3 low = v3(200, 240, 0), high = v3(222, 240, 48);
        PushPhysicsProp* base = createPooledObject<PushPhysicsProp>(&low, int16_t(0), "", "m", "t", 24.0f);
        PushPhysicsProp* top = createPooledObject<PushPhysicsProp>(&high, int16_t(0), "", "m", "t", 15.0f);
        // Both crates start with the awake countdown so they move from the first frame.
        base->awakeCountdown = top->awakeCountdown = kCrateAwakeFrames;
        // The FNV offset basis.
        uint64_t h = 1469598103934665603ull;
        for (int frame = 0; frame < 300; ++frame) {
            runFrames(1);
            forEachObject(hashObject, &h);
            // gameSeed is folded in every frame, so two runs match only if they also draw the same
            // random numbers in the same order.
            h = (h ^ gameSeed) * 1099511628211ull;
        }
        return h;
    }
};

TEST_F(PropSceneTest, ASeededSceneHashesTheSameEveryRun) {
    // Two runs with one seed must match bit for bit.
    const uint64_t first = runScene(20261214);
    EXPECT_EQ(runScene(20261214), first);
    // The draws matter: another seed throws differently.
    EXPECT_NE(runScene(7), first);
}

} // namespace
