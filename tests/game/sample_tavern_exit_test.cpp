// The sample installation's tavern and halls entered and left through their steps in the running
// game, twice: the tavern's script opens Raroriv's shop as the level starts, Esc closes it, and
// the hero stays in the tavern until he walks into its steps to the halls; there he stays until
// he walks into the tavern's steps. On the second visit both levels come back from their saved
// states, in which the hero has left each through its exit: the exits must not send him out
// again.
#include "engine/demon.h"
#include "frontend/shop.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/trigger.h"
#include "tests/game/sample_play_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Frames enough for a trigger that fires to have fired: it is checked every 15th frame, and an
// exit re-arms 4 checks after a hero has come in through it.
constexpr int kTriggerFrames = 150;

class SampleTavernExit : public SamplePlayTest {
protected:
    void TearDown() override {
        if (shopRunning) closeShop();
        SamplePlayTest::TearDown();
    }

    void playFrames(int n) {
        for (int i = 0; i < n; ++i) playFrame();
    }

    // The middle of the exit trigger whose action text is `text` ("+halls").
    static std::optional<Vec3> exitMiddle(const char* text) {
        struct Search {
            const char* text;
            std::optional<Vec3> at;
        } search{text, std::nullopt};
        forEachTriggerZone(
            [](const TriggerZone& z, void* context) {
                auto* s = static_cast<Search*>(context);
                if (z.text && std::strcmp(z.text, s->text) == 0)
                    s->at = Vec3{(z.minX + z.maxX) / 2, (z.minY + z.maxY) / 2, 0};
            },
            &search);
        return search.at;
    }

    // The hero steps into the exit: the level it leads to is entered.
    void walkInto(const char* exitText, const char* level) {
        const std::optional<Vec3> at = exitMiddle(exitText);
        ASSERT_TRUE(at) << currentLevelName << " has no exit \"" << exitText << "\"";
        Player* hero = playerRecords[0].player;
        ASSERT_NE(hero, nullptr);
        hero->position = Vec3{at->x, at->y, hero->position.z};
        relinkInGrid(hero);
        for (int i = 0; i < kTriggerFrames && std::strcmp(currentLevelName, level) != 0; ++i) playFrame();
        ASSERT_STREQ(currentLevelName, level) << "the exit \"" << exitText << "\" was not taken";
        ASSERT_NE(playerRecords[0].player, nullptr);
    }

    // In the tavern: the shop its script opened, closed with Esc.
    void closeTheShopWithEsc() {
        int frames = 0;
        while (!shopRunning && frames < 60) {
            playFrame();
            ++frames;
        }
        ASSERT_EQ(shopRunning, 1) << "the tavern's script opened no shop";
        for (frames = 0; shopRunning && frames < 300; frames += 10) {
            pushKey(SDL_SCANCODE_ESCAPE, true);
            playFrame();
            pushKey(SDL_SCANCODE_ESCAPE, false);
            playFrames(9);
        }
        ASSERT_EQ(shopRunning, 0) << "Esc did not close the shop";
    }
};

TEST_F(SampleTavernExit, ClosingTheShopLeavesTheHeroInTheTavernOnEveryVisit) {
    setUpPlay();
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", "tavern");
    playFrame();
    ASSERT_STREQ(currentLevelName, "tavern");
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        ASSERT_NO_FATAL_FAILURE(closeTheShopWithEsc());
        playFrames(kTriggerFrames);
        EXPECT_STREQ(currentLevelName, "tavern") << "the hero left the tavern without walking into its steps";
        ASSERT_NO_FATAL_FAILURE(walkInto("+halls", "halls"));
        playFrames(kTriggerFrames);
        EXPECT_STREQ(currentLevelName, "halls") << "the hero left the halls without walking into their steps";
        ASSERT_NO_FATAL_FAILURE(walkInto("+tavern", "tavern"));
    }
}

} // namespace
