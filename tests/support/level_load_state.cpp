#include "tests/support/level_load_state.h"

#include "engine/engine_state.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "player/player_record.h"

namespace testsupport {

void prepareLevelLoad() {
    initObjectPools();
    initLinkPool();
    initObjectManager();
    playerCount = 1;
    for (PlayerRecord& r : playerRecords) {
        // A level-1 archer: at least 12 points, so a hero object's construction keeps 10.
        r.hitPoints = 10;
        r.heroClass = 0;
        r.earnedLevel = 1;
        r.player = nullptr;
    }
    currentLanguage = kLanguageEnglish;
}

} // namespace testsupport
