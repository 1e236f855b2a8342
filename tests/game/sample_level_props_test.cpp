// The sample installation's level "tutor" entered through the level change: a hero's use of
// its wall switch signals the swinging door, whose world part turns open and whose doorway
// no longer stops a wall sweep; the second switch turns the humming force field off, so that
// a sweep passes it; the weapon rack holds its weapon and the arrow shooter waits.
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "game/loading_screen.h"
#include "game/pad_hooks.h"
#include "game/play_loop.h"
#include "game/level_loader.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "creatures/missile_traps.h"
#include "props/doors.h"
#include "props/dressing_props.h"
#include "props/fall_platform.h"
#include "props/plates_levers.h"
#include "props/weapon_rack.h"
#include "props/world_part.h"
#include "objects/object_sweeps.h"
#include "render/renderer.h"
#include "tests/support/testing/rendered_level_load.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

class SampleLevelPropsTest : public ::testing::Test, protected testsupport::RenderedLevelLoad {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Sample));
    }
    void TearDown() override { tearDownLevelLoad(); }
    template <class T>
    T* named(const char* name) {
        GameObject* found[1];
        return findObjectsByName(name, found, 1) == 1 ? dynamic_cast<T*>(found[0]) : nullptr;
    }

    // Every object of the class.
    static std::vector<GameObject*> ofClass(const char* className) {
        std::pair<const char*, std::vector<GameObject*>> find{className, {}};
        forEachObject(
            [](GameObject* o, void* context) {
                auto* f = static_cast<std::pair<const char*, std::vector<GameObject*>>*>(context);
                if (std::strcmp(o->className(), f->first) == 0) f->second.push_back(o);
            },
            &find);
        return find.second;
    }
    // The hero beside the object presses the action button.
    static void use(Player* hero, GameObject* thing) {
        hero->position = Vec3{thing->position.x + 30, thing->position.y, thing->position.z};
        relinkInGrid(hero);
        copyPadBindings(true); // the default buttons, as the tutorial has them
        PadState pad{};
        pad.pressed = padActionMasks[0][ActAction];
        ASSERT_NE(pad.pressed, 0u);
        hero->updateInteraction(pad);
    }
};

TEST_F(SampleLevelPropsTest, TheSwitchOpensTheDoor) {
    setUpPlay();
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", "tutor");
    runPlayFrame();
    ASSERT_STREQ(currentLevelName, "tutor");
    Player* hero = playerRecords[0].player;
    ASSERT_NE(hero, nullptr);
    auto* sw = named<Switch>("tutorSwitch");
    auto* door = named<DoorSwing>("tutorDoor");
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_GE(sw->partIndex, 0);
    ASSERT_GE(door->partIndex, 0);
    EXPECT_NE(named<FallPlatform>("tutorMazeStart"), nullptr);

    // Through the doorway: the shut door's wall stops the sweep.
    const Vec3 from{door->position.x - 60, door->position.y, door->position.z};
    const Vec3 move{120, 0, 0};
    Vec3 normal{};
    EXPECT_LT(sweepAgainstWalls(&from, move, 8, 0xF, &normal), 1.0f);

    // The hero beside the switch presses the action button.
    hero->position = Vec3{sw->position.x + 30, sw->position.y, sw->position.z};
    relinkInGrid(hero);
    copyPadBindings(true); // the default buttons, as the tutorial has them
    PadState pad{};
    pad.pressed = padActionMasks[0][ActAction];
    ASSERT_NE(pad.pressed, 0u);
    hero->updateInteraction(pad);
    EXPECT_FALSE(sw->flags & Usable) << "the switch was used";
    EXPECT_NE(door->schedule, nullptr) << "its signal opened the door";
    for (int i = 0; i < 600 && door->schedule; ++i) runPlayFrame();
    EXPECT_EQ(door->schedule, nullptr) << "the door came to rest";
    EXPECT_GT(std::abs(door->angle), 15000);

    // Its part's world objects read back turned by the door's angle.
    uint8_t* part = world::partAt(currentWorld, door->partIndex);
    const uint8_t* object =
        world::objectAt(currentWorld, world::i32(part + WorldPartRecord::FirstObject));
    const int16_t turn = int16_t(door->direction * door->angle);
    EXPECT_NEAR(world::i16(object + WorldObjectRecord::Cos), 32767 * cosAngle16(turn), 2);
    EXPECT_NEAR(world::i16(object + WorldObjectRecord::Sin), 32767 * sinAngle16(turn), 2);
    EXPECT_EQ(sweepAgainstWalls(&from, move, 8, 0xF, &normal), 1.0f) << "the doorway is open";
}

TEST_F(SampleLevelPropsTest, TheSecondSwitchTurnsTheHummingForceFieldOff) {
    setUpPlay();
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", "tutor");
    runPlayFrame();
    ASSERT_STREQ(currentLevelName, "tutor");
    Player* hero = playerRecords[0].player;
    ASSERT_NE(hero, nullptr);
    auto* sw = named<Switch>("tutorFieldSwitch");
    auto* field = named<ForceField>("tutorField");
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_GE(sw->partIndex, 0);
    EXPECT_EQ(field->on, 1);
    ASSERT_NE(field->sound(), nullptr);
    EXPECT_NE(field->sound()->item, nullptr) << "its hum from the sample's forcedr.lmp";

    // Across the field: on, it stops a sweep through objects.
    const Vec3 from{field->position.x - 36, field->position.y - 100, field->position.z + 10};
    auto sweep = [&] {
        Vec3 along{0, 200, 0};
        GameObject* hit = nullptr;
        sweepWorldAndObjects(currentWorld, &from, &along, 1.0f, nullptr, &hit, 3);
        return hit;
    };
    EXPECT_EQ(sweep(), field);

    use(hero, sw);
    EXPECT_FALSE(sw->flags & Usable) << "the switch was used";
    EXPECT_EQ(field->on, 0);
    EXPECT_TRUE(field->flags & NotSolid);
    EXPECT_EQ(field->sound(), nullptr) << "silent";
    EXPECT_NE(sweep(), field) << "passable";

    // The rack holds a weapon of the level's value or arrows; the shooter shoots arrows.
    const std::vector<GameObject*> racks = ofClass("WeaponRack");
    ASSERT_EQ(racks.size(), 1u);
    EXPECT_GT(static_cast<WeaponRack*>(racks[0])->item.count, 0);
    const std::vector<GameObject*> shooters = ofClass("Shooter");
    ASSERT_EQ(shooters.size(), 1u);
    EXPECT_EQ(static_cast<Shooter*>(shooters[0])->kind, TrapArrow);
}

} // namespace
