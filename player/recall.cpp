// The recall's countdown, its glow and the level change it requests.
#include "player/recall.h"

#include "audio/sound_effects.h"
#include "play/play_state.h"
#include "player/hero_world.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "objects/free_spot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t recallCountdown = 0;
int32_t recallWords[4][2] = {};

namespace {

constexpr uint32_t kActOneFlag = 0x80000;
constexpr uint32_t kActTwoFlag = 0x100000;
constexpr uint32_t kActThreeFlag = 0x200000;

bool alive(int p) {
    const PlayerRecord& r = playerRecords[p];
    return r.player && r.hitPoints > 0;
}

// Where player p returns to: its own position when alive, else a free spot near the other.
Vec3 returnPoint(int p) {
    if (alive(p)) return playerRecords[p].player->position;
    const Player* other = playerRecords[1 - p].player;
    Vec3 out = other ? other->position : Vec3{0, 0, 0};
    if (other) {
        Vec3 spot;
        if (findFreeSpot(&spot, &other->position, 72, 24)) out = spot;
    }
    return out;
}

void requestLevel(const char* name) {
    std::snprintf(nextLevelName, sizeof nextLevelName, "%s", name);
}

} // namespace

bool isHubLevel(const char* name) {
    for (const char* hub : {"swamp1", "minecamp", "town", "tavern"})
        if (std::strcmp(name, hub) == 0) return true;
    return false;
}

void updateRecall() {
    if (recallCountdown <= 0) return;
    const int players = std::clamp(playerCount, 0, 2);
    if (recallCountdown == 60)
        for (CastGlow& g : castGlow) {
            g.fade = 0;
            g.fadeRate = 0.05f;
            g.hand[0] = 100, g.hand[1] = 200, g.hand[2] = 255;
            g.light[0] = 86, g.light[1] = 126, g.light[2] = 250, g.light[3] = -96;
        }
    if (--recallCountdown != 0) return;

    for (CastGlow& g : castGlow) g.fade = g.fadeRate = 0;
    // The sounds that followed the heroes stay where they stood.
    for (const PlayerRecord& r : playerRecords)
        if (r.player) detachEffectsFrom(r.player);
    if (cutScenePlaying) return;
    const bool anyAlive = players == 2 ? (alive(0) || alive(1)) : alive(0);
    if (!anyAlive) return;

    PlayerRecord& first = playerRecords[0];
    if (isHubLevel(currentLevelName)) {
        // Refused when nothing is stored (a hub entered without a recall).
        if (first.recallLevelName[0] == 0 || std::strcmp(first.recallLevelName, "None") == 0) return;
        recallPositions[0] = first.recallPosition;
        if (players == 2) recallPositions[1] = playerRecords[1].recallPosition;
        recallArrival = 1;
        requestLevel(first.recallLevelName);
        return;
    }
    first.recallPosition = returnPoint(0);
    if (players == 2) playerRecords[1].recallPosition = returnPoint(1);
    // The record keeps 31 characters of the name (its saved size); level names are shorter.
    std::snprintf(first.recallLevelName, sizeof first.recallLevelName, "%.31s", currentLevelName);
    recallSecondFlag = 1;
    const uint32_t flags = heroWorld().levelFlags ? heroWorld().levelFlags() : 0;
    if (flags & kActOneFlag) {
        requestLevel("tavern");
    } else if (flags & kActTwoFlag) {
        requestLevel("minecamp");
    } else if (flags & kActThreeFlag) {
        if (getGameVar("SLEY_MetOnce")) requestLevel("swamp1");
        else recallSecondFlag = 0;
    }
}
