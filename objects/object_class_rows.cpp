// The game's factory rows: each class family registers its own rows here.
#include "level/level_markers.h"
#include "objects/object_factory.h"
#include "props/prop_rows.h"

void registerLevelObjectRows(ObjectClassRegistry& registry) {
    registerMarkerRows(registry);
    registerPropRows(registry);
}
