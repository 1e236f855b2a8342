// The placed level props through the object block: states built record by record (hostile
// ones among them) are read into the right objects, and a level written with its props and
// read back brings each one back as it was.
#include "level_logic_fixture.h"

#include "objects/object_block.h"
#include "props/doors.h"
#include "props/fall_platform.h"
#include "props/level_logic.h"
#include "props/plates_levers.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/testing/saved_objects.h"

#include <cmath>
#include <limits>

using namespace levellogic;
using namespace testsupport;

namespace {

// Gives each test a loaded world with a grid of parts. The tests expect a prop at x 200·k to act
// on part k; for example, the secret door at 200 acts on part 1 and the roll door at 800 on part
// 4.
class LevelLogicBlockTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        world.addPartGrid(0, 0, 8, 1, 200);
        // A fatal failure here keeps the test body from running, so no test reads a world that
        // failed to load.
        ASSERT_TRUE(loadWorld());
    }
    void TearDown() override {
        destroyAllObjects(); // the objects go before their block
        LevelLogicTest::TearDown();
    }
    // Builds one object block record from the factory class name, the x position, the raw state
    // bytes and optional parameter strings. Both vectors are moved in.
    static ObjectBlockRecord record(const char* name, float x, std::vector<uint8_t> state,
                                    std::vector<std::optional<std::string>> params = {}) {
        ObjectBlockRecord r;
        r.className = name;
        r.x = x;
        r.state = std::move(state);
        r.params = std::move(params);
        return r;
    }
    // Returns the first object of type T whose x equals the given value exactly, or nullptr. Exact
    // float comparison holds because every prop here sits at a whole-number x.
    template <class T>
    static T* at(float x) {
        for (T* o : objectsOf<T>())
            if (o->position.x == x) return o;
        return nullptr;
    }
    // A member, not a local, so the bytes stay alive through TearDown, which destroys the objects
    // first.
    std::vector<uint8_t> block;
};

// Every state below is built by hand. The NaN speed, part index 9999, negative part index and
// lever flag word are the hostile values, and each record must still load as a working object.
TEST_F(LevelLogicBlockTest, BuiltStatesAreReadHostileOnesIncluded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ObjectBlockBuilder b;
    b.withState()
        .record(record("DoorSwing", 0, doorSwingStateBytes(3000, 0x80, nan)))
        .record(record("DoorSecret", 200, oneByteStateBytes(1)))
        .record(record("VineDoor", 400, oneByteStateBytes(1)))
        .record(record("RollDoor", 600, rollDoorStateBytes(1, 9999, nan, 5)))
        .record(record("RollDoor", 800, rollDoorStateBytes(0, -5, 0, 0)))
        .record(record("FloorSwitch", 1000, oneByteStateBytes(1)))
        .record(record("FallPlatform", 1200, int32StateBytes(1)))
        .record(record("Lever", -300, leverStateBytes(0.5f, 0x230, -1, 1)))
        .record(record("Counter", -400, int32StateBytes(4), {"count=3"}));
    block = b.build();
    // One object per record: 9 records give 9.
    ASSERT_EQ(loadObjectBlock(block.data(), block.size()), 9);

    auto* swing = at<DoorSwing>(0);
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->angle, 3000);
    // The test expects the state byte 0x80 to read back as direction -1.
    EXPECT_EQ(swing->direction, -1);
    EXPECT_EQ(swing->speed, 0.0f) << "a speed that is not a number becomes 0";
    ASSERT_NE(at<DoorSecret>(200), nullptr);
    EXPECT_EQ(at<DoorSecret>(200)->opened, 1);
    // The opened secret door at x 200 stands on part 1, whose floor tile is expected to be marked
    // ignored.
    EXPECT_TRUE(tileIgnored(1));
    ASSERT_NE(at<VineDoor>(400), nullptr);
    // Part 2 lies under the vine door at x 400. The field at Position + 4 of its first world
    // object is expected at -1200, the value the round-trip test reads as put away below the
    // floor.
    EXPECT_EQ(objectField(2, WorldObjectRecord::Position + 4), -1200);
    ASSERT_NE(at<RollDoor>(600), nullptr);
    // Part 3 is the part under x 600, so index 9999 falls back to the part the door already
    // claimed.
    EXPECT_EQ(at<RollDoor>(600)->partIndex, 3) << "an unknown index keeps the claimed part";
    EXPECT_EQ(at<RollDoor>(800)->partIndex, -1);
    EXPECT_FALSE(partClaimed(4)) << "a negative index gives the claimed part back";
    EXPECT_EQ(at<FloorSwitch>(1000)->pressed, 1);
    EXPECT_EQ(at<FallPlatform>(1200)->maze, 1);
    auto* lever = at<Lever>(-300);
    ASSERT_NE(lever, nullptr);
    EXPECT_FALSE(lever->flags & (IsCreature | IsHero | InPropGrid)) << "0x230 does not make it a creature";
    EXPECT_TRUE(isScheduled(lever));
    // The state's count of 4 wins over the parameter count=3.
    EXPECT_EQ(at<Counter>(-400)->count, 4);
    // Frames run after loading to show that the door read with the NaN field still moves instead
    // of stalling.
    runFrames(200);
    EXPECT_TRUE(at<RollDoor>(600)->flags & Hidden) << "it rolled on and hid";
}

// Props are built through the factory and used, saved mid-motion, destroyed and read back from the
// saved block. Eight props are made, so eight objects must return.
TEST_F(LevelLogicBlockTest, ALevelWrittenAndReadBackKeepsItsProps) {
    auto* swing = makeAs<DoorSwing>("DoorSwing", v3(0, 0));
    swing->interact(0);
    makeAs<DoorSecret>("DoorSecret", v3(200, 0))->interact(0);
    makeAs<VineDoor>("VineDoor", v3(400, 0))->trigger(1);
    makeAs<RollDoor>("RollDoor", v3(600, 0))->interact(0);
    auto* counter = makeAs<Counter>("Counter", v3(-400, 0), params({"count=9"}));
    counter->trigger(1);
    // Two triggers leave the count at 2, whatever count=9 sets, and the reloaded counter must
    // still hold 2.
    counter->trigger(1);
    auto* lever = makeAs<Lever>("Lever", v3(-300, 0));
    lever->interact(0);
    makeAs<FallPlatform>("FallPlatformMaze", v3(1200, 0))->trigger(1);
    makeAs<Switch>("Switch", v3(1000, 0))->interact(0);
    // Three frames leave the swing and the lever mid-motion, so the captured angle and travel can
    // only be restored from a saved motion state.
    runFrames(3);
    const int16_t angle = swing->angle;
    const float travel = lever->travel;

    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // Destroying everything first means the lookups below can find only reloaded objects.
    destroyAllObjects();
    ASSERT_EQ(loadObjectBlock(block.data(), block.size()), 8);

    ASSERT_NE(at<DoorSwing>(0), nullptr);
    EXPECT_EQ(at<DoorSwing>(0)->angle, angle);
    EXPECT_TRUE(isScheduled(at<DoorSwing>(0))) << "saved mid-swing, it swings on";
    ASSERT_NE(at<DoorSecret>(200), nullptr);
    EXPECT_EQ(at<DoorSecret>(200)->opened, 1);
    // Part 1 is under the secret door at x 200.
    EXPECT_EQ(objectField(1, WorldObjectRecord::Position + 4), -1200) << "put away below the floor";
    ASSERT_NE(at<VineDoor>(400), nullptr);
    EXPECT_EQ(at<VineDoor>(400)->opened, 1);
    ASSERT_NE(at<RollDoor>(600), nullptr);
    EXPECT_EQ(at<RollDoor>(600)->partIndex, 3);
    EXPECT_TRUE(isScheduled(at<RollDoor>(600)));
    ASSERT_NE(at<Counter>(-400), nullptr);
    EXPECT_EQ(at<Counter>(-400)->count, 2);
    ASSERT_NE(at<Lever>(-300), nullptr);
    EXPECT_EQ(at<Lever>(-300)->travel, travel);
    EXPECT_TRUE(isScheduled(at<Lever>(-300)));
    ASSERT_NE(at<FallPlatform>(1200), nullptr);
    EXPECT_EQ(at<FallPlatform>(1200)->maze, 1);
    EXPECT_EQ(at<FallPlatform>(1200)->state, FallPlatform::Resting) << "a reloaded platform rests";
    ASSERT_NE(at<Switch>(1000), nullptr);
    EXPECT_TRUE(at<Switch>(1000)->flags & Usable) << "a used switch is usable again";
}

} // namespace
