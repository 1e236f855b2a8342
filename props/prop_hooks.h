#pragma once
// Calls from the props up into the save system and the HUD: the save crystal's saving and
// the gold that chests and gold pickups give. The game installs them at start-up
// (installPropHooks, game/). Absent hooks: the save system idle, saving allowed, no save
// started, no gold given.
#include "engine/math/vector.h"

#include <cstdint>

struct PropHooks {
    // The load/save task runs an operation.
    bool (*saveSystemBusy)() = nullptr;
    // Saving is refused where the heroes stand.
    bool (*inNoSaveZone)() = nullptr;
    // Starts a save for the player (refused while the task runs).
    void (*requestSave)(int32_t player) = nullptr;
    // The last requested save has been written.
    bool (*lastSaveSucceeded)() = nullptr;
    // Gives the player gold, flying from the point to the player's counter.
    void (*addGoldWithCoinEffect)(int32_t player, Vec3 position, int32_t amount) = nullptr;
};
extern PropHooks propHooks;
