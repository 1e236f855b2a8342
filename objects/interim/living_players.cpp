// Interim: counted from the hero records until the object model provides it.
#include "objects/interim/living_players.h"

#include "player/player_record.h"

int32_t countLivingPlayers() {
    int32_t n = 0;
    for (int i = 0; i < playerCount && i < 2; ++i)
        if (playerRecords[i].player && playerRecords[i].hitPoints > 0.0f) ++n;
    return n;
}

int32_t livingHeroCount = 0;
