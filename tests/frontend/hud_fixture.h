/*
 * Builds a HUD test fixture on top of the front-end fixture and puts it in a known state. SetUp
 * readies the object pools, the link pool and the object manager, applies the built-in tweak
 * defaults, and resets every HUD timer, alpha, potion count, coin sprite and pending gold amount,
 * along with the boss meter and game tick, leaving one player active. Two player records start at
 * 100 of 100 hit points and 50 of 50 mana at level 1, with every equipment slot -1. Two pooled
 * Player objects are then created and tied to those records by index in both directions. TearDown
 * unhooks the records before destroying all objects, so no record keeps a pointer to a destroyed
 * hero.
 */
#pragma once
// The HUD in process: the front end's set-up, the object model with live heroes on the player
// records, the built-in tweak values and the HUD's globals at rest.
#include "tests/frontend/front_end_fixture.h"

#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/hud.h"
#include "play/boss_meter.h"
#include "objects/game_object.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/membership.h"
#include "play/play_state.h"
#include "frontend/level_up.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw_list.h"
#include "play/story_flags.h"
#include "script/script_threads.h"

#include <cstring>

namespace frontendtest {

class HudTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        applyTweakDefaults(builtInTweakDefaults);
        std::memset(hudHitFlash, 0, sizeof hudHitFlash);
        std::memset(hudIndicatorTimers, 0, sizeof hudIndicatorTimers);
        std::memset(hudCounterAlphas, 0, sizeof hudCounterAlphas);
        std::memset(levelUpIconAlpha, 0, sizeof levelUpIconAlpha);
        std::memset(healthPotionCount, 0, sizeof healthPotionCount);
        std::memset(manaPotionCount, 0, sizeof manaPotionCount);
        for (CoinSprite& c : coinSprites) c = CoinSprite{};
        std::memset(pendingGold, 0, sizeof pendingGold);
        std::memset(goldCounterTimer, 0, sizeof goldCounterTimer);
        std::memset(goldCounterAlpha, 0, sizeof goldCounterAlpha);
        bossMeter = BossMeterState{};
        bossMeterHealth = 0;
        clearBossMeter();
        infoTimer = 0;
        infoAlpha = 0;
        levelUpPlayer = -1;
        // The level name is set to "test" because the HUD draws nothing on the "snowpeak" level.
        std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "test");
        gameTick = 0;
        settleFrames = 0;
        scriptOwnsCamera = 0;
        playerCount = 1;
        // Zeroing the records first leaves gold, experience and the heal and mana trail fields at
        // 0 unless a test sets them.
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (int p = 0; p < 2; ++p) {
            PlayerRecord& r = playerRecords[p];
            r.hitPoints = r.maxHitPoints = 100.0f;
            r.mana = r.maxMana = 50.0f;
            r.level = r.earnedLevel = 1;
            for (int i = 0; i < kEquipSlots; ++i) r.equipment[i] = -1;
        }
        // Heroes are created only after the pools and object manager are readied above.
        heroes[0] = createPooledObject<Player>();
        heroes[1] = createPooledObject<Player>();
        for (int p = 0; p < 2; ++p) {
            heroes[p]->playerIndex = p;
            heroes[p]->flags &= ~uint32_t(0x4);
            playerRecords[p].player = heroes[p];
        }
    }
    void TearDown() override {
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        playerCount = 1;
        currentLevelName[0] = 0;
        FrontEndTest::TearDown();
    }

    // Nodes of a bucket drawing a texture of a lump.
    std::vector<const DrawNode*> nodesOf(int bucket, const char* lump, const char* entry) {
        // A missing lump entry gives a null texture, and the check below then returns an empty
        // list rather than matching nodes that have no texture.
        const uint8_t* texture = requireLumpEntry(lump, entry);
        std::vector<const DrawNode*> out;
        for (const DrawNode* n : bucketNodes(bucket))
            if (texture && n->texture == texture) out.push_back(n);
        return out;
    }

    Player* heroes[2] = {};
};

} // namespace frontendtest
