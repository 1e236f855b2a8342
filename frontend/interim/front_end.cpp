// Interim: the front end's services of the game flow (see the header).
#include "frontend/interim/front_end.h"

#include "engine/lumps/lump_manager.h"

#include <initializer_list>

void startAnimationViewer(int, char**) {}
void loadInventoryTextures() {
    // The lumps whose pictures the HUD draws, loaded before the first frame of play.
    for (const char* lump : {"inventry.lmp", "icons.lmp", "add_texture.lmp"}) requireLump(lump);
}
int32_t applyCharacterImport() { return 0; }
