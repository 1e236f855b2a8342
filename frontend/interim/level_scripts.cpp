// Interim: the level start (see the header).
#include "frontend/interim/level_scripts.h"

#include "engine/lumps/lump_manager.h"
#include "level/level_markers.h"
#include "objects/object_block.h"
#include "render/floor_sprites.h"
#include "script/script_threads.h"

// The start points are cleared before the script binds, "preStart" runs before the objects load,
// and "start" runs after them; a lump without "objects.ob" loads no objects.
void startLevelScripts(uint8_t* levelLump) {
    initFloorSprites();
    startPointState = 0;
    playerStart[0] = playerStart[1] = PlayerStart{Vec3{0, 0, 0}, 0};
    bindLevelScriptFromLump(levelLump);
    if (currentScript) runActionNow("preStart");
    const LumpEntry objects = findLumpEntry(levelLump, "objects.ob");
    if (objects) loadObjectBlock(objects.data(), static_cast<size_t>(objects.size()));
    if (currentScript) runActionNow("start");
}
