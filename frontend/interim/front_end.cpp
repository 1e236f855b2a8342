// Interim: the front end's services of the game flow (see the header).
#include "frontend/interim/front_end.h"

#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "player/player_record.h"

#include <cstdio>
#include <cstdlib>

uint8_t pauseMenuStates[2] = {};

namespace {
bool startLevelTaken = false;
} // namespace

int32_t mainMenuFrame() {
    if (startLevelTaken) return 0;
    startLevelTaken = true;
    const char* level = std::getenv("KRUX_START_LEVEL");
    if (!level || !level[0]) return 0;
    playerCount = 1;
    if (playerRecords[0].hitPoints <= 0) playerRecords[0].hitPoints = 10;
    std::snprintf(nextLevelName, sizeof nextLevelName, "%s", level);
    return 1;
}

void resetMainMenu() { startLevelTaken = false; }
void startMenuMusic() {}
void startAnimationViewer(int, char**) {}
void loadInventoryTextures() {
    // The lumps whose pictures the HUD draws, loaded before the first frame of play.
    for (const char* lump : {"inventry.lmp", "icons.lmp", "add_texture.lmp"}) requireLump(lump);
}
void warpMenu() {}
int32_t applyCharacterImport() { return 0; }
