// The game's factory rows: each class family registers its own rows here.
#include "creatures/creature_rows.h"
#include "creatures/town_rows.h"
#include "creatures/trap_rows.h"
#include "game/object_hooks.h"
#include "level/level_markers.h"
#include "objects/object_factory.h"
#include "props/chest.h"
#include "props/container_rows.h"
#include "props/cosmetic_prop.h"
#include "props/level_logic_rows.h"
#include "props/light_prop_rows.h"
#include "props/prop_rows.h"
#include "props/trigger.h"
#include "props/save_crystal.h"

// Fills the object class registry by handing it to each class family's registration call in turn,
// from the level markers through the props, containers, chests, creatures and traps to the light
// props. It adds no rows of its own. installObjectHooks stores this function as the object
// factory's row hook.
void registerLevelObjectRows(ObjectClassRegistry& registry) {
    registerMarkerRows(registry);
    registerPropRows(registry);
    registerContainerRows(registry);
    registerTriggerRows(registry);
    registerChestRows(registry);
    registerCosmeticRows(registry);
    registerCreatureRows(registry);
    registerSaveCrystalRow(registry);
    registerLevelLogicRows(registry);
    registerTrapRows(registry);
    registerTownRows(registry);
    registerLightPropRows(registry);
}
