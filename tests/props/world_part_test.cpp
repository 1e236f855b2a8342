// The placed-prop pattern on world parts: the factory rows, claiming and giving back a part,
// and the wall switch.
#include "level_logic_fixture.h"

#include "engine/text_table.h"
#include "props/doors.h"
#include "props/fall_platform.h"
#include "props/level_logic.h"
#include "props/plates_levers.h"
#include "props/world_part.h"

using namespace levellogic;

namespace {

// Uses LevelLogicTest unchanged.
class PlacedPartTest : public LevelLogicTest {};

TEST_F(PlacedPartTest, EveryRowBuildsItsClass) {
    // A 4 × 2 grid of parts 200 apart; first is the index of its first part.
    const int first = world.addPartGrid(0, 0, 4, 2, 200);
    ASSERT_TRUE(loadWorld());
    struct Row {
        const char* name;
        const char* className;
        bool onPart;
    };
    // Each row gives a factory name, the class expected and whether the prop takes a part.
    // FallPlatformMaze builds a FallPlatform.
    const Row rows[] = {{"Switch", "Switch", true},           {"DoorSwing", "DoorSwing", true},
                        {"DoorSecret", "DoorSecret", true},   {"VineDoor", "VineDoor", true},
                        {"RollDoor", "RollDoor", true},       {"FloorSwitch", "FloorSwitch", true},
                        {"FallPlatform", "FallPlatform", true},
                        {"FallPlatformMaze", "FallPlatform", true},
                        {"Lever", "Lever", false},            {"PokeReflector", "PokeReflector", false},
                        {"InitScriptLauncher", "InitScriptLauncher", false},
                        {"Timer", "Timer", false},            {"Counter", "Counter", false},
                        {"Blocker", "Blocker", false}};
    int part = first;
    for (const Row& r : rows) {
        // On-part rows go to the next part's grid place: column (part - first) % 4 and row (part -
        // first) / 4, both × 200. The others go to (-300, 40, 8).
        const Vec3 at = r.onPart ? v3(200.0f * ((part - first) % 4), 200.0f * ((part - first) / 4))
                                 : v3(-300, 40, 8);
        GameObject* o = make(r.name, at, nullptr, int16_t(0x1234));
        ASSERT_NE(o, nullptr) << r.name;
        EXPECT_STREQ(o->className(), r.className) << r.name;
        if (r.onPart) {
            // Props on parts claim the grid's parts in order.
            EXPECT_EQ(static_cast<WorldPart*>(o)->partIndex, part) << r.name;
            ++part;
        }
    }
    runFrames(1);
    // After a frame every row's object is still alive, so no prop deleted itself.
    EXPECT_EQ(liveGameObjects, int32_t(std::size(rows))) << "every prop found its part";
    // Placed at -2000, away from every part, and the maze row sets maze to 1.
    auto* maze = dynamic_cast<FallPlatform*>(make("FallPlatformMaze", v3(-2000, 0)));
    ASSERT_NE(maze, nullptr);
    EXPECT_EQ(maze->maze, 1);
    auto* launcher = make("InitScriptLauncher", v3(50, 60, 70));
    // The launcher keeps x and z at 0 whatever place it is given.
    EXPECT_EQ(launcher->position.x, 0);
    EXPECT_EQ(launcher->position.z, 0);
    auto* roll = makeAs<RollDoor>("RollDoor", v3(-2000, 0), nullptr, int16_t(0x4000));
    // The heading given to make reaches the object.
    EXPECT_EQ(roll->heading, 0x4000);
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), nullptr, int16_t(0x2000));
    EXPECT_EQ(lever->heading, 0x2000);
}

TEST_F(PlacedPartTest, APropFarFromEveryPartDeletesItself) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    const int32_t before = liveGameObjects;
    auto* far = makeAs<Switch>("Switch", v3(81, 0));
    ASSERT_NE(far, nullptr);
    // At x = 81 no part is claimed, while at 79 part 0 is.
    EXPECT_LT(far->partIndex, 0);
    auto* near = makeAs<Switch>("Switch", v3(79, 0));
    EXPECT_EQ(near->partIndex, 0);
    // The second prop at a taken part gets none and goes too.
    auto* second = makeAs<DoorSwing>("DoorSwing", v3(0, 0));
    EXPECT_LT(second->partIndex, 0);
    // All three props exist right after they are made.
    EXPECT_EQ(liveGameObjects, before + 3);
    runFrames(1);
    // One frame later the two without a part are gone.
    EXPECT_EQ(liveGameObjects, before + 1);
    EXPECT_TRUE(partClaimed(0)) << "the deleted props gave back nothing they had not claimed";
}

TEST_F(PlacedPartTest, ADestroyedPropRestoresItsTileAndReleasesItsPart) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    // The part starts ignored, and claiming it must clear that.
    setWorldPartIgnored(0, true); // as the level loader leaves an unclaimed part
    auto* plate = makeAs<FloorSwitch>("FloorSwitch", v3(0, 0));
    ASSERT_NE(plate, nullptr);
    EXPECT_FALSE(tileIgnored(0)) << "a claimed part's floor counts";
    EXPECT_TRUE(partClaimed(0));
    // A changed height must go back to the base height 0 when the prop is deleted.
    setWorldPartHeight(0, -7);
    delete plate;
    EXPECT_EQ(worldPartBaseHeight(0), 0);
    EXPECT_FALSE(partClaimed(0));
    // Entering the level again without unloading it claims the part again.
    auto* again = makeAs<FloorSwitch>("FloorSwitch", v3(0, 0));
    // The released part can be claimed again.
    EXPECT_EQ(again->partIndex, 0);
}

TEST_F(PlacedPartTest, ASwitchPushesItsPartFiresOnceAndIsUsedUp) {
    world.addPartAt(100, 0);
    ASSERT_TRUE(loadWorld());
    // The recorder hears the gate signal that action=*gate sends.
    SignalRecorder* rec = recorder("gate");
    auto* sw = makeAs<Switch>("Switch", v3(100, 0), params({"action=*gate"}));
    ASSERT_NE(sw, nullptr);
    // All bits of the mask 0x43 must be set.
    EXPECT_EQ(sw->flags & 0x43u, 0x43u);
    // The prompt returns 1 and shows the FlipSwitch text.
    EXPECT_EQ(sw->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(textOf(prompt), std::u16string(lookupText("FlipSwitch")));
    const int16_t restX = objectField(0, WorldObjectRecord::Position);
    sw->interact(0);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position), restX + 32) << "8 units along its x axis";
    // Exactly one signal, with the value 1.
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    EXPECT_FALSE(sw->flags & Usable) << "a used switch offers no prompt";
    // Flipping plays no sound cue.
    EXPECT_TRUE(cuesPlayed().empty());
    runFrames(30);
    // Thirty frames later there is still one signal, so the switch fires once.
    EXPECT_EQ(rec->signals.size(), 1u);
}

TEST_F(PlacedPartTest, CallNamesAndReloads) {
    // Three parts, one for each switch and door placed below.
    world.addPartGrid(0, 0, 3, 1, 200);
    ASSERT_TRUE(loadWorld());
    auto* named = makeAs<Switch>("Switch", v3(0, 0), params({"callName=sw1"}));
    EXPECT_TRUE(named->flags & Usable) << "a switch with a callName is still usable";
    auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0), params({"callName=d1"}));
    EXPECT_FALSE(door->flags & Usable) << "a door with a callName opens by signal only";
    // A used switch has no saved state: made again from the level, it is usable again.
    named->interact(0);
    delete named;
    auto* again = makeAs<Switch>("Switch", v3(0, 0), params({"callName=sw1"}));
    EXPECT_TRUE(again->flags & Usable);
    // saveState writes nothing and returns 0.
    EXPECT_EQ(again->saveState(prompt), 0);
}

} // namespace
