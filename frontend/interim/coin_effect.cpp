// Interim: gold added, coin sprite counted.
#include "frontend/interim/coin_effect.h"

#include "player/player_record.h"

int32_t coinEffectLaunches = 0;

// Sums in 64 bits and clamps, so INT32_MAX plus 5 stays INT32_MAX; an unknown player adds nothing
// and is not counted.
void addGoldWithCoinEffect(int player, Vec3, int32_t amount) {
    PlayerRecord* record = playerRecordAt(player);
    if (!record) return;
    const int64_t sum = int64_t(record->gold) + amount;
    record->gold = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int32_t(sum));
    ++coinEffectLaunches;
}
