// The sounds of props: landings by material, the splash that silences them, the thrown
// item's swish, gold's coins and the pick-up on the hero. Effects are read from the effect
// slots they start in (no sound update runs here, so a started effect stays in its slot).
#include "prop_fixture.h"

#include "audio/sound_effects.h"
#include "level/level_params.h"
#include "player/player.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "tests/support/fake_world.h"
#include "tests/support/anm_cue_builder.h"

#include <cstring>
#include <string>

using namespace testsupport;

namespace {

// Every cue becomes an entry in fx.lmp. played() can only name an effect whose clip is one of
// these entries.
const char* const kCues[] = {"game_drop_wd.anm",       "game_drop_mtl.anm",  "game_drop_wdwpn.anm",
                             "foly_wtrsplash_sml1.anm", "game_swish_chest1.anm", "game_swish_chest2.anm",
                             "game_swish_chest3.anm",  "game_drop_coins.anm", "game_pu_coin.anm",
                             "game_pu_wd.anm"};

class PropSoundTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        // Effects left by an earlier test are ended, so played() sees only this test's starts.
        endAllEffects();
        computeItemTypeValues();
        // The zeroed records leave no hero and no items from earlier tests.
        std::memset(playerRecords, 0, sizeof playerRecords);
        LumpBuilder fx;
        // Every cue uses the same default description. Cues are told apart by the entry pointer,
        // not by content.
        for (const char* cue : kCues) fx.add(cue, buildAnmCue(AnmCueDesc{}));
        writeLump("fx.lmp", fx);
        writeModels({{"rock.vif", VifBuilder().cubePart(-6, 6).build()}});
        floor(0, 0, 400, 400, 0);
        ASSERT_TRUE(loadWorld());
    }
    void TearDown() override {
        endAllEffects();
        PropTest::TearDown();
    }
    // The entry names of the effects started, with the object each follows.
    std::vector<std::pair<std::string, GameObject*>> played() {
        // Empty slots (count 0) are skipped. A slot's first-channel clip pointer is matched
        // against each cue's entry, and results follow slot order.
        std::vector<std::pair<std::string, GameObject*>> out;
        for (const EffectSlot& s : effectSlots) {
            if (s.stack.count == 0) continue;
            for (const char* cue : kCues)
                if (requireLumpEntry("fx.lmp", cue) == s.stack.channels[0].clip)
                    out.emplace_back(cue, const_cast<ObjectRef&>(s.objectLink).get());
        }
        return out;
    }
    int count(const std::string& name) {
        int n = 0;
        // Adds 1 for each started effect with that name, so repeats are counted.
        for (const auto& p : played()) n += p.first == name;
        return n;
    }
    // The prop is made at (100, 100, z) with part mask 1, the given creation flags and an optional
    // item.
    PhProp* drop(float z, int32_t creation, const ItemInstance* item = nullptr) {
        const Vec3 at = v3(100, 100, z);
        return createPooledObject<PhProp>(&at, "props.lmp", "rock.vif", "rock.tex", uint64_t(1), creation, item);
    }
};

// A wood-landing prop falling 60 units may land more than once. Every landing must play the wood
// drop, and the first must follow the prop.
TEST_F(PropSoundTest, ALandingSoundsByThePropsMaterial) {
    PhProp* wood = drop(60, PropCreate::WoodLanding);
    runFrames(60);
    const auto sounds = played();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0].first, "game_drop_wd.anm");
    EXPECT_EQ(sounds[0].second, wood);
    for (const auto& s : sounds) EXPECT_EQ(s.first, "game_drop_wd.anm");
}

TEST_F(PropSoundTest, WaterSplashesOnceAndSilencesTheLandings) {
    addWater();
    // In water, the metal drop never plays. The single splash and the positive water velocity sum
    // show the entry was handled.
    drop(60, PropCreate::MetalLanding);
    runFrames(120);
    EXPECT_EQ(count("foly_wtrsplash_sml1.anm"), 1);
    EXPECT_EQ(count("game_drop_mtl.anm"), 0);
    EXPECT_GT(waterVelocitySum(), 0);
}

TEST_F(PropSoundTest, AThrownItemSwishesAndADroppedOneDoesNot) {
    ItemInstance club{};
    parseItemDescriptor("club", &club);
    // A prop created with no flags plays nothing. A Scatter prop carrying the same item plays
    // exactly one swish.
    drop(30, 0, &club);
    EXPECT_TRUE(played().empty());
    PhProp* thrown = drop(30, PropCreate::Scatter, &club);
    const auto sounds = played();
    ASSERT_EQ(sounds.size(), 1u);
    // Comparing rfind(…, 0) with 0 tests the prefix, so any of the three swish variants passes.
    EXPECT_EQ(sounds[0].first.rfind("game_swish_chest", 0), 0u);
    EXPECT_EQ(sounds[0].second, thrown);
}

TEST_F(PropSoundTest, GoldChinksAtTick18AndWhenCollected) {
    LumpBuilder inventory;
    AnmCueDesc fall;
    fall.length = 40;
    inventory.add("goldpile_fall.anm", buildAnmCue(fall));
    writeLump("inventry.lmp", inventory);
    const Vec3 at = v3(50, 50, 0);
    Gold* g = createPooledObject<Gold>(&at, 12);
    // After 18 updates no coins have sounded. The 19th update plays the drop once.
    runFrames(18);
    EXPECT_EQ(count("game_drop_coins.anm"), 0);
    runFrames(1);
    EXPECT_EQ(count("game_drop_coins.anm"), 1);
    runFrames(30);
    Player* hero = createPooledObject<Player>();
    g->touch(hero);
    EXPECT_EQ(count("game_pu_coin.anm"), 1);
}

// Player record 0 gets the hero, a weight limit of 100, and bags and spells marked empty with -1,
// so the pick-up has room and returns 1.
TEST_F(PropSoundTest, PickingUpSoundsOnTheHero) {
    Player* hero = createPooledObject<Player>();
    playerRecords[0].player = hero;
    playerRecords[0].maxWeight = 100;
    for (InventoryBag& b : playerRecords[0].bags)
        for (ItemInstance& i : b.items) i.type = -1;
    for (SpellSlot& s : playerRecords[0].spells) s.id = -1;
    ItemInstance club{};
    parseItemDescriptor("club", &club); // wood
    ASSERT_EQ(pickUpItem(0, &club), 1);
    const auto sounds = played();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].first, "game_pu_wd.anm");
    EXPECT_EQ(sounds[0].second, hero);
    // The hero is unlinked from the record before teardown.
    playerRecords[0].player = nullptr;
}

} // namespace
