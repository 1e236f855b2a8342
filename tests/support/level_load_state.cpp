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
        r.hitPoints = 10;
        r.heroClass = 0;
        r.player = nullptr;
    }
    currentLanguage = kLanguageEnglish;
}

} // namespace testsupport
