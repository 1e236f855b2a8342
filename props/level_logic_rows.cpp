// The placed level props' factory rows, each with its class's constructor arguments.
#include "props/level_logic_rows.h"

#include "objects/object_factory.h"
#include "props/doors.h"
#include "props/fall_platform.h"
#include "props/level_logic.h"
#include "props/plates_levers.h"

// Every row's lambda takes the registry's position, heading and params and builds its class in a
// pooled block. Only RollDoor and Lever pass the heading on; every other row drops it.
void registerLevelLogicRows(ObjectClassRegistry& registry) {
    // Switch, the swing, secret and vine doors, FloorSwitch and PokeReflector take only the
    // position and the params.
    registry.add("Switch", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Switch>(&p, a);
    });
    registry.add("DoorSwing", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<DoorSwing>(&p, a);
    });
    registry.add("DoorSecret", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<DoorSecret>(&p, a);
    });
    registry.add("VineDoor", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<VineDoor>(&p, a);
    });
    // The heading goes to the roll door's constructor between the position and the params.
    registry.add("RollDoor", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<RollDoor>(&p, h, a);
    });
    registry.add("FloorSwitch", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<FloorSwitch>(&p, a);
    });
    registry.add("FallPlatform", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        // Both platform rows build FallPlatform; the trailing argument is 0 here and 1 for
        // FallPlatformMaze, and nothing else differs.
        return createPooledObject<FallPlatform>(&p, a, 0);
    });
    registry.add("FallPlatformMaze", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<FallPlatform>(&p, a, 1);
    });
    // Like RollDoor, the lever takes the heading.
    registry.add("Lever", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<Lever>(&p, h, a);
    });
    registry.add("PokeReflector", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<PokeReflector>(&p, a);
    });
    // Made at the origin: the level data gives it no place.
    registry.add("InitScriptLauncher", [](const Vec3&, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<InitScriptLauncher>(a);
    });
    // Timer, Counter and Blocker take the position and params; their constructors and triggers
    // read "time", "count" and "radius" from those params.
    registry.add("Timer", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Timer>(&p, a);
    });
    registry.add("Counter", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Counter>(&p, a);
    });
    registry.add("Blocker", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Blocker>(&p, a);
    });
}
