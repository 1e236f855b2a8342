// The inventory screen read from the draw list and the game's state frame by frame: opening by
// the inventory button and its refusals, the two silent frames, the stage torch's glow and
// smoke, the backdrop and stages of one and two players, entering and leaving panels, the
// notify action, the closing with everything put back, the idle clips by class and stance,
// and hero records whose weapon references or classes are out of range.
#include "tests/frontend/hud_fixture.h"

#include "engine/demon.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "frontend/front_end_hooks.h"
#include "frontend/inventory_screen.h"
#include "frontend/message_box.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "player/hero_preview.h"
#include "player/inventory.h"
#include "frontend/level_up.h"
#include "input/pad_state.h"
#include "player/recall.h"
#include "render/emitter_defs.h"
#include "render/frame.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "render/scene_light.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/testing/particle_store.h"
#include "tests/render/drawn_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

using frontendtest::HudTest;

// Counts the signals sent to its call name.
class NotifyCounter : public GameObject {
public:
    static constexpr const char* kParams[] = {"callName=exitInventoryNotify", nullptr};
    explicit NotifyCounter(const Vec3& p) : GameObject(&p, nullptr, kParams) {}
    void trigger(int on) override { on ? ++ons : ++offs; }
    int ons = 0, offs = 0;
};

bool demonRegistered(DemonRoutine routine) {
    for (int i = 0; i < demonTable.count; ++i)
        if (demonTable.rows[i].routine == routine) return true;
    return false;
}

class InventoryScreenTest : public HudTest {
protected:
    void SetUp() override {
        // The particle store comes first: without a device it makes no buffer. The log's
        // device is there before the installation, so the models are fixed up on it.
        particles = std::make_unique<testsupport::ParticleStore>();
        drawLog = std::make_unique<rendertest::ModelDrawLog>();
        HudTest::SetUp();
        installModelHooks();
        resetModelDrawSettings();
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        testsupport::addFxEffectObjectAssets(fx);
        install->writeLump("fx.lmp", fx);
        const char* lumps[4] = {"human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"};
        for (int c = 0; c < 4; ++c) install->writeLump(lumps[c], testsupport::heroPreviewLump(c));
        staticEmitters(nullptr);
        installFrontEndHooks();
        inventoryActive = 0;
        fullScreenFlag = 0;
        recallCountdown = 0;
        screenSceneLightSaves = 0;
        inputLockFrames = 0;
        pauseButtonHold = 0;
        blackFrames = 0;
        screenFade = 128;
        playerMessageBox[0] = playerMessageBox[1] = PlayerMessage{};
        for (ItemPanel& p : inventoryPanels) p = ItemPanel{};
        for (int p = 0; p < 2; ++p) {
            PlayerRecord& r = playerRecords[p];
            r.heroClass = p == 0 ? HeroArcher : HeroFighter;
            r.weaponSets[0] = r.weaponSets[1] = -1;
            r.weaponStyle = 2;
            for (InventoryBag& bag : r.bags) {
                bag.count = 0;
                for (ItemInstance& item : bag.items) item.type = -1;
            }
        }
        sceneLight.baseDirectional[0] = 11; // the level's light, to be put back
    }
    void TearDown() override {
        removeDemon(inventoryTask);
        if (particlesSuspended) resumeParticles();
        for (AnimChannelStack& s : inventoryPreviewStacks) emptyPreviewStack(s);
        inventoryActive = fullScreenFlag = 0;
        screenSceneLightSaves = 0;
        setMenuPaused(0);
        particles.reset();
        // The models' device buffers go back while the device lives.
        drawLog->clear();
        freeLumpsDownTo(INT32_MAX);
        drawLog->device.run();
        drawLog.reset();
        HudTest::TearDown();
    }

    // The HUD's frame with the inventory button pressed on a pad.
    void pressInventory(int pad) {
        padStates[pad].pressed = 0x2000;
        newDrawFrame();
        hudTask();
        padStates[pad].pressed = 0;
    }
    // One frame of the screen's task with these pressed words.
    void task(uint32_t pad0 = 0, uint32_t pad1 = 0) {
        padStates[0].pressed = pad0;
        padStates[1].pressed = pad1;
        newDrawFrame();
        inventoryTask();
        padStates[0].pressed = padStates[1].pressed = 0;
    }
    bool drawsAt(int bucket, const char* entry, int x, int y) {
        for (const DrawNode* n : nodesOf(bucket, "inventry.lmp", entry))
            if (n->x == x && n->y == y) return true;
        return false;
    }
    void giveItems(int hero, int count) {
        InventoryBag& bag = playerRecords[hero].bags[0];
        for (int i = 0; i < count; ++i) bag.items[i] = ItemInstance{1, 1, {}, 0};
        bag.count = count;
    }

    std::unique_ptr<testsupport::ParticleStore> particles;
    std::unique_ptr<rendertest::ModelDrawLog> drawLog;
};

TEST_F(InventoryScreenTest, TheInventoryButtonOpensItAndItIsRefusedDuringARecallOrWhenOpen) {
    recallCountdown = 30;
    pressInventory(0);
    EXPECT_EQ(inventoryActive, 0);
    EXPECT_EQ(screenOpen, 0);
    EXPECT_EQ(openInventory(0), -1);
    recallCountdown = 0;

    pressInventory(0);
    EXPECT_EQ(inventoryActive, 1);
    EXPECT_EQ(screenOpen, 1);
    EXPECT_EQ(inventoryOpen, 1);
    EXPECT_EQ(menuPaused, 1);
    EXPECT_TRUE(particlesSuspended);
    EXPECT_TRUE(demonRegistered(inventoryTask));
    EXPECT_EQ(inventoryPanels[0].panelState, 0);
    EXPECT_EQ(screenSceneLightSaves, 1);
    EXPECT_EQ(sceneLight.baseDirectional[0], uint8_t(tweak::inventory_light_dir_red));
    EXPECT_EQ(openInventory(0), -1) << "open already";
    // The archer's preview plays the idle of her stance (2: "dha_idleb.anm").
    ASSERT_EQ(inventoryPreviewStacks[0].count, 1);
    EXPECT_EQ(inventoryPreviewStacks[0].channels[0].clip, requireLumpEntry("human.lmp", "dha_idleb.anm"));
}

TEST_F(InventoryScreenTest, OnePlayerTwoSilentFramesThenTheBackdropStageAndPanelUntilBackClosesIt) {
    ASSERT_EQ(openInventory(0), 0);
    screenOpen = 1;
    for (int i = 0; i < 2; ++i) {
        task();
        for (int b = 0; b < kDrawBuckets; ++b) EXPECT_TRUE(bucketNodes(b).empty()) << "silent frame " << i;
    }
    task();
    EXPECT_TRUE(drawsAt(0, "marble.tex", 0, 0));
    EXPECT_TRUE(drawsAt(0, "marble.tex", -320, 0));
    EXPECT_TRUE(drawsAt(4, "columnb.tex", 289, 0));
    EXPECT_TRUE(drawsAt(4, "columnc.tex", 574, 0));
    EXPECT_TRUE(drawsAt(4, "stripinvleft.tex", 0, 0));
    EXPECT_TRUE(drawsAt(0, "stage.tex", 320, 0));

    // Back: the panel waits; the next frame closes the screen.
    padStates[0].held = 0x1000;
    playerRecords[0].weaponStyle = 3;
    task(0x2000);
    EXPECT_EQ(inventoryPanels[0].panelState, 2);
    EXPECT_EQ(inventoryActive, 1);
    padStates[0].held = 0x1000;
    task(0x1000);
    EXPECT_EQ(inventoryActive, 0);
    EXPECT_EQ(inventoryOpen, 0);
    EXPECT_EQ(screenOpen, 0);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_FALSE(demonRegistered(inventoryTask));
    EXPECT_FALSE(particlesSuspended);
    EXPECT_EQ(sceneLight.baseDirectional[0], 11) << "the level's light is back";
    EXPECT_EQ(screenSceneLightSaves, 0);
    EXPECT_EQ(playerRecords[0].weaponStyle, 5) << "no weapon in the active set";
    EXPECT_EQ(padStates[0].held & 0x1000u, 0u);
    EXPECT_EQ(pauseButtonHold, 8);
    EXPECT_EQ(inputLockFrames, 60);
    EXPECT_EQ(blackFrames, 2);
    EXPECT_LE(screenFade, 0);
}

TEST_F(InventoryScreenTest, TheTorchGlowPulsesBetween104And128AndSmokeRisesEveryEighthFrame) {
    int low = 255, high = 0;
    for (int f = 0; f < 256; ++f) {
        frameCounter = f;
        newDrawFrame();
        frameCounter = f; // newDrawFrame counts a frame
        const int smokeBefore = inventoryGlowEmitter.liveCount;
        const int flameBefore = inventoryFlameEmitter.liveCount;
        updateStageTorch(0);
        const auto halos = nodesOf(0, "fx.lmp", "halo2.tex");
        ASSERT_EQ(halos.size(), 3u);
        const int alpha = int(halos[0]->colour >> 24);
        low = std::min(low, alpha);
        high = std::max(high, alpha);
        EXPECT_EQ(halos[0]->x, 384);
        EXPECT_EQ(inventoryFlameEmitter.liveCount, flameBefore + 1);
        EXPECT_EQ(inventoryGlowEmitter.liveCount, smokeBefore + (f % 8 == 0 ? 1 : 0)) << f;
        if (f % 60 == 0) clearParticles();
    }
    EXPECT_EQ(low, 104);
    EXPECT_EQ(high, 128);
    newDrawFrame();
    updateStageTorch(1);
    EXPECT_EQ(nodesOf(0, "fx.lmp", "halo2.tex")[0]->x, 64) << "the left stage";
}

TEST_F(InventoryScreenTest, TwoPlayersLeaveAndComeBackEachSeeingTheOtherHeroOnItsStage) {
    playerCount = 2;
    giveItems(0, 2);
    giveItems(1, 1);
    auto* counter = createPooledObject<NotifyCounter>(Vec3{0, 0, 0});
    ASSERT_EQ(openInventory(0), 0);
    screenOpen = 1;
    EXPECT_EQ(inventoryPanels[0].panelState, 0);
    EXPECT_EQ(inventoryPanels[1].panelState, 2);
    task();
    task();
    task();
    // Player 1 waits: its right half is a stage for hero 0; the left half is player 0's panel
    // on marble.
    EXPECT_TRUE(drawsAt(0, "stage.tex", 320, 0));
    EXPECT_TRUE(drawsAt(0, "marble.tex", 0, 0));
    EXPECT_FALSE(drawsAt(6, "marblebevel.tex", 314, 0));

    // Player 1 enters with its remembered selection and scroll.
    inventoryPanels[1].selectedRow = 3;
    inventoryPanels[1].tab = 1;
    task(0, 0x8);
    EXPECT_EQ(inventoryPanels[1].panelState, 0);
    EXPECT_EQ(inventoryPanels[1].cursorRow, 3);
    EXPECT_EQ(inventoryPanels[1].scrollOffset, 3 * 72);
    task();
    EXPECT_TRUE(drawsAt(6, "marblebevel.tex", 314, 0)) << "both browse: the bevel divides the halves";
    EXPECT_TRUE(drawsAt(0, "marble.tex", 320, 0));

    // Player 0 leaves: hero 1 stands on the stage of the left half; one notify for hero 0's bag.
    task(0x2000);
    EXPECT_EQ(inventoryPanels[0].panelState, 2);
    EXPECT_EQ(counter->ons, 1);
    task();
    EXPECT_TRUE(drawsAt(0, "stage.tex", 0, 0));
    EXPECT_TRUE(drawsAt(5, "columnb.tex", 254, 0));
    bool mirrored = false;
    for (const DrawNode* n : nodesOf(5, "inventry.lmp", "columnc.tex"))
        mirrored = mirrored || (n->type == kNodeClippedSprite && n->flipX == 1 && n->x == -33);
    EXPECT_TRUE(mirrored);

    // A player whose hero has no hit points cannot enter.
    playerRecords[0].hitPoints = 0;
    task(0x8);
    EXPECT_EQ(inventoryPanels[0].panelState, 2);
    playerRecords[0].hitPoints = 50;

    // Player 1 leaves too: one more notify; player 0's part of the same frame finds both
    // waiting and closes the screen.
    task(0, 0x2000);
    EXPECT_EQ(counter->ons, 2);
    EXPECT_EQ(inventoryActive, 0);
    EXPECT_EQ(screenOpen, 0);
}

TEST_F(InventoryScreenTest, TheHeroStandsOnTheRightStageOrShiftedAndTurnedOnTheLeft) {
    rendertest::ModelDrawLog& log = *drawLog;
    useIdentityViewProjection();
    playerCount = 2;
    ASSERT_EQ(openInventory(1), 0); // player 0 waits: hero 1 on the left stage
    screenOpen = 1;
    task();
    task();
    log.clear();
    task();
    EXPECT_GE(log.skinnedDraws(), 1);
    Matrix43 left = lastDrawnTransform();
    EXPECT_NEAR(left.m[3][0], tweak::inventory_human_x - 82.446f, 0.01f);
    EXPECT_NEAR(left.m[3][1], tweak::inventory_human_y1, 0.01f);
    EXPECT_NEAR(left.m[3][2], tweak::inventory_human_z, 0.01f);
    // Player 0 comes in, player 1 leaves: hero 0 on the right stage, turned 5000 less.
    task(0x8);
    task(0, 0x2000);
    log.clear();
    task();
    EXPECT_GE(log.skinnedDraws(), 1);
    Matrix43 right = lastDrawnTransform();
    EXPECT_NEAR(right.m[3][0], tweak::inventory_human_x, 0.01f);
    EXPECT_GT(std::fabs(right.m[0][0] - left.m[0][0]) + std::fabs(right.m[0][1] - left.m[0][1]), 0.1f);
    // A hero without its object is not drawn.
    playerRecords[0].player = nullptr;
    log.clear();
    task();
    EXPECT_EQ(log.skinnedDraws(), 0);
    playerRecords[0].player = heroes[0];
}

TEST_F(InventoryScreenTest, LeavingIsIgnoredWhileThePlayersMessageShows) {
    ASSERT_EQ(openInventory(0), 0);
    screenOpen = 1;
    task();
    task();
    playerMessageBox[0].showing = 1;
    task(0x2000);
    EXPECT_EQ(inventoryPanels[0].panelState, 0);
}

TEST_F(InventoryScreenTest, IdleClipsFollowClassAndStanceAndBadRecordsGetNoneOrStanceFive) {
    struct Case {
        int32_t heroClass;
        int8_t stance;
        const char* lump;
        const char* clip; // null: no clip
    } cases[] = {
        {0, 1, "human.lmp", "dhs_idleb.anm"}, {0, 4, "human.lmp", "nw_idleb.anm"},
        {1, 4, "elf.lmp", "b_idlea.anm"},     {1, 5, "elf.lmp", "ohw_idlea.anm"},
        {2, 3, "dwarf.lmp", "l_idleb.anm"},   {3, 2, "morva.lmp", "mv_idle1.anm"},
        {7, 1, nullptr, nullptr},             {-1, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        playerRecords[0].heroClass = c.heroClass;
        playerRecords[0].weaponStyle = c.stance;
        AnimChannelStack& stack = inventoryPreviewStacks[0];
        emptyPreviewStack(stack);
        playInventoryIdle(0, &stack);
        if (!c.clip) {
            EXPECT_EQ(stack.count, 0) << c.heroClass;
            drawInventoryCharacter(0, 1, &stack); // no model: nothing, no fault
            continue;
        }
        ASSERT_EQ(stack.count, 1) << c.heroClass << " " << int(c.stance);
        EXPECT_EQ(stack.channels[0].clip, requireLumpEntry(c.lump, c.clip));
        EXPECT_EQ(stack.channels[0].flags, 65);
    }
    // Without a hero object: no clip.
    playerRecords[0].heroClass = 0;
    playerRecords[0].player = nullptr;
    emptyPreviewStack(inventoryPreviewStacks[0]);
    playInventoryIdle(0, &inventoryPreviewStacks[0]);
    EXPECT_EQ(inventoryPreviewStacks[0].count, 0);
    playerRecords[0].player = heroes[0];

    // The active weapon's stance on closing: out-of-range sets and references count as none.
    PlayerRecord& r = playerRecords[0];
    r.bags[0].items[0] = ItemInstance{1, 1, {}, 0};
    r.bags[0].count = 1;
    struct Stance {
        int8_t set;
        int32_t slot0;
        int32_t expected;
    } stances[] = {{0, 0, itemTypeTable[1].category}, {0, -1, 5}, {0, 63, 5}, {0, 9999, 5}, {1, 0, 5},
                   {7, 0, 5}, {-2, 0, 5}};
    for (const Stance& s : stances) {
        r.currentWeaponSet = s.set;
        r.weaponSets[0] = s.slot0;
        r.weaponSets[1] = -1;
        EXPECT_EQ(activeWeaponStance(0), s.expected) << int(s.set) << " " << s.slot0;
    }
}

} // namespace
