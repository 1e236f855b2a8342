#pragma once
// The heroes as the camera and the automap see them: through the player records.
#include "player/player.h"
#include "player/player_record.h"

#include <algorithm>
#include <cstdint>

// The player count, held to 0..2.
inline int32_t cameraPlayerCount() { return std::clamp<int32_t>(playerCount, 0, 2); }
// The live hero of a player below the player count, or null.
inline Player* cameraHero(int32_t player) {
    return player >= 0 && player < cameraPlayerCount() ? playerRecords[player].player : nullptr;
}
