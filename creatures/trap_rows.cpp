// The traps' and dressing props' factory rows, each with its class's constructor arguments.
#include "creatures/trap_rows.h"

#include "creatures/missile_traps.h"
#include "creatures/steam_vent.h"
#include "creatures/teleporter.h"
#include "creatures/watcher.h"
#include "objects/object_factory.h"
#include "props/crypt_pall.h"
#include "props/dressing_props.h"
#include "props/weapon_rack.h"

void registerTrapRows(ObjectClassRegistry& registry) {
    registry.add("Watcher", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<Watcher>(&p, h, a);
    });
    // The level passes a heading; the cover is built without one.
    registry.add("CryptPall", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<CryptPall>(&p, a);
    });
    registry.add("ForceField", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<ForceField>(&p, h, a);
    });
    // Built from its position alone: no heading, no parameters, no call name.
    registry.add("WaterStair", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        return createPooledObject<WaterStair>(&p);
    });
    registry.add("Teleporter", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<Teleporter>(&p, h, a);
    });
    registry.add("WeaponRack", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<WeaponRack>(&p, h, a);
    });
    registry.add("MissileTrap", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        return createPooledObject<MissileTrap>(&p, h, a);
    });
    registry.add("Shooter", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Shooter>(&p, int(TrapFireBolt), a);
    });
    registry.add("fireballShooter", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Shooter>(&p, int(TrapFireBolt), a);
    });
    // The parameter list is always handed on, possibly empty.
    registry.add("Steam", [](const Vec3& p, int16_t h, ObjectParams a) -> GameObject* {
        static const char* const none[] = {nullptr};
        return createPooledObject<Steam>(&p, h, a ? a : none);
    });
    registry.add("arrowShooter", [](const Vec3& p, int16_t, ObjectParams a) -> GameObject* {
        return createPooledObject<Shooter>(&p, int(TrapArrow), a);
    });
}
