// Replay "tavern-shop-levelup": in a fixture "tavern" the level script opens the shop; pad
// words written frame by frame buy "ring+protection+1" at its price, meet "CantBuy" and
// "CantHold", sell arrows and leave; the script then gives the dwarf 3,500 experience, the
// input takes the HUD's offer, buys a feat on the level-2 feat page and backs out, and the next
// level is offered at once. State hashes every 30 frames (both records' gold, bags, feats and
// experience included) equal the golden list in tests/data/replays.
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "objects/object_tasks.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "frontend/item_panel.h"
#include "frontend/level_up.h"
#include "input/pad_state.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "frontend/shop.h"
#include "render/vif_model.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/sample_script.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "objects/path_search.h"
#include "world/world_block.h"
#include "player/item_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace testsupport;
using namespace testsupport::replay;


uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The replay's own values beside the kit's: both records' gold, bag contents, feats and
// experience level, and the screens' states.
std::string recordValues() {
    std::string text;
    char line[160];
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& r = playerRecords[p];
        std::snprintf(line, sizeof line, "record %d earned %d points %d feats %016llx weight %.4f\n", p,
                      int(r.earnedLevel), int(r.featPoints), static_cast<unsigned long long>(r.learnedFeats),
                      double(r.carriedWeight));
        text += line;
        for (int b = 0; b < kBagCount; ++b)
            for (int i = 0; i < r.bags[b].count && i < kBagCapacity; ++i) {
                const ItemInstance& item = r.bags[b].items[i];
                std::snprintf(line, sizeof line, "  bag %d %d type %d count %d mods %016llx\n", b, i, int(item.type),
                              int(item.count), static_cast<unsigned long long>(item.modifiers));
                text += line;
            }
    }
    std::snprintf(line, sizeof line, "shop %d panel %d tab %d row %d levelup %d state %d open %d lock %d\n",
                  int(shopRunning), int(shopPanels[0].panelState), int(shopPanels[0].tab),
                  int(shopPanels[0].cursorRow), int(levelUpPlayer), int(statsPanels[0].panelState),
                  int(screenOpen), int(inputLockFrames));
    text += line;
    return text;
}

// Pad words by frame: a press (pressed and repeat) or a held direction over a span of frames.
struct PadInput {
    std::map<int, uint32_t> presses;
    std::vector<std::tuple<int, int, uint32_t>> holds; // first frame, frames, held bits

    void press(int frame, uint32_t bits) { presses[frame] |= bits; }
    void hold(int frame, int frames, uint32_t bits) { holds.emplace_back(frame, frames, bits); }
    // The whole record of pad 0 for a frame, as the pad builder rebuilds it from the device
    // each frame: sticks centred and no pressures, only the words given here.
    void apply(int frame) const {
        PadState& pad = padStates[0];
        pad.held = pad.pressed = pad.repeat = 0;
        pad.leftStickX = pad.leftStickY = pad.rightStickX = pad.rightStickY = 0;
        for (float& a : pad.analog) a = 0;
        for (const auto& [first, count, bits] : holds)
            if (frame >= first && frame < first + count) pad.held |= bits;
        if (auto it = presses.find(frame); it != presses.end()) {
            pad.pressed = it->second;
            pad.repeat = it->second;
        }
    }
};

constexpr uint32_t kAccept = kPadAcceptMask, kBack = kPadCancelMask;
constexpr uint32_t kRight = 0x800000, kLeft = 0x400000, kDown = 0x200000, kUp = 0x100000;

class ShopReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<LumpInstall>(8 << 20, 7700);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        prepareLevelLoad();
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        resetGameVarsForNewGame();
        resetPathSearches();
        computeItemTypeValues();
        initFeatTable();
        setPlayerFrontEndHooks(PlayerFrontEndHooks{});
        // The pads as the game's start-up leaves them: an earlier test's pushed stick would
        // walk the dwarf once the shop's input lock ends.
        for (int i = 0; i < kPadCount; ++i) {
            padStates[i] = PadState{};
            padStates[i].port = i;
        }
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::memset(shopPanels, 0, sizeof shopPanels);
        std::memset(inventoryPanels, 0, sizeof inventoryPanels);
        std::memset(statsPanels, 0, sizeof statsPanels);
        keeperFirstVisit[0] = keeperFirstVisit[1] = keeperFirstVisit[2] = 1;
        install->writeInstall("res/dwarf.lmp", plainLump({"dwarf.vif"}));
        install->writeInstall("res/waterenv.lmp", plainLump({"envmap.tex"}));
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        if (levelUpPlayer >= 0) closeLevelUp(levelUpPlayer);
        inputLockFrames = 0;
        screenOpen = 0;
        padStates[0] = PadState{};
        leaveReplayLevel();
        resetPathSearches();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        particles.reset();
        install.reset();
        resetEngineHooks();
    }
    // The dwarf fighter: abilities 10 (carrying 100), 10 feat points, arrows to sell and
    // armour that leaves 13.4375 units of capacity (a ring fits, a halberd does not).
    void dwarf() {
        PlayerRecord& r = playerRecords[0];
        r.heroClass = r.progressionClass = HeroFighter;
        r.level = r.earnedLevel = 1;
        r.hitPoints = r.maxHitPoints = 20;
        for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = r.abilities[a] = 10;
        r.featPoints = 10;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        for (const char* d : {"arrows", "platemail", "scalemail"}) {
            ItemInstance item{};
            parseItemDescriptor(d, &item);
            if (std::strcmp(d, "arrows") == 0) item.count = 35;
            addItemToInventory(0, &item);
        }
    }
    int stockRow(int bag, const char* name) const {
        const InventoryBag& b = shopPanels[0].stock[bag];
        for (int i = 0; i < b.count; ++i)
            if (std::strcmp(itemTypeOf(&b.items[i])->name, name) == 0) return i;
        return -1;
    }
    std::unique_ptr<LumpInstall> install;
    std::unique_ptr<ParticleStore> particles;
};

TEST_F(ShopReplayTest, TavernShopLevelUp) {
    dwarf();
    ReplayLevel level;
    level.name = "tavern";
    level.extra.push_back({"script.scr", tavernShopScript()});
    install->writeInstall("res/tavern.gob", replayArchive(level));
    ReplaySeams seams;
    seams.difficulty = 1;
    seams.seed = 11;
    ASSERT_TRUE(enterReplayLevel("tavern", seams, ReplayHeroes::Placed));
    PlayerRecord& r = playerRecords[0];
    ASSERT_NE(r.player, nullptr) << "the dwarf is placed";
    scriptDemon(); // the level's "start" thread runs in the first frame's draw pass
    ASSERT_EQ(shopRunning, 1) << "the level script opened the shop";
    recomputePlayerStats();
    updateCarriedWeight(0);
    ASSERT_FLOAT_EQ(r.maxWeight, 100.0f);
    ASSERT_FLOAT_EQ(r.carriedWeight, 35 * 0.1875f + 50 + 30);

    // The prices the pad input meets: the ring, the last (dearest) weapon, the halberd.
    const int ringRow = stockRow(BagMagic, "ring");
    const int halberdRow = stockRow(BagWeapons, "halberd");
    const int lastWeapon = shopPanels[0].stock[BagWeapons].count - 1;
    ASSERT_EQ(ringRow, 3);
    ASSERT_GE(halberdRow, 0);
    const int32_t ringPrice = itemBuyPrice(shopPanels[0].stock[BagMagic].items[ringRow], 0);
    const int32_t halberdPrice = itemBuyPrice(shopPanels[0].stock[BagWeapons].items[halberdRow], 0);
    const int32_t dearest = itemBuyPrice(shopPanels[0].stock[BagWeapons].items[lastWeapon], 0);
    ASSERT_GT(dearest, halberdPrice);
    r.gold = ringPrice + halberdPrice;

    // Eleven frames per row; a tab change on a press.
    PadInput input;
    input.press(5, kAccept);                          // Buy
    input.press(10, kRight);                          // armour
    input.press(15, kRight);                          // magic
    input.hold(20, 11 * ringRow, kDown);              // down to the ring
    input.press(60, kAccept);                         // bought at its price
    input.press(65, kLeft);                           // armour
    input.press(70, kLeft);                           // weapons, row 0
    input.hold(75, 11 * lastWeapon, kDown);           // the dearest weapon
    const int atLast = 75 + 11 * lastWeapon + 5;
    input.press(atLast, kAccept);                     // CantBuy
    input.hold(atLast + 5, 11 * (lastWeapon - halberdRow), kUp);
    const int atHalberd = atLast + 5 + 11 * (lastWeapon - halberdRow) + 5;
    input.press(atHalberd, kAccept);                  // the gold suffices, the weight does not
    input.press(atHalberd + 5, kBack);                // the menu
    input.hold(atHalberd + 10, 11, kDown);            // Sell
    input.press(atHalberd + 25, kAccept);
    input.press(atHalberd + 30, kAccept);             // 20 of the 35 arrows
    input.press(atHalberd + 35, kBack);               // the menu
    input.press(atHalberd + 40, kBack);               // leave: the shop closes
    const int giveAt = atHalberd + 120;               // after the 60 locked frames
    input.press(giveAt + 10, 0x2000);                 // the HUD's offer
    input.press(giveAt + 20, kAccept);                // a feat on the level-2 page
    input.press(giveAt + 30, kBack);                  // back; the close runs next frame
    const int frames = ((giveAt + 60) / 30 + 1) * 30;

    std::vector<FrameHash> hashes;
    int32_t goldAfterRing = -1, goldAfterSale = -1;
    int offeredAt = -1, featPointsBought = -1;
    for (int frame = 1; frame <= frames; ++frame) {
        // The play loop's order: the pads, the draw pass's tasks (HUD and stats at 50, the
        // shop at 70, the script threads at 125), then the logic pass.
        input.apply(frame);
        if (frame == giveAt) runActionString(currentScript, "giveExp");
        hudTask();
        if (levelUpPlayer >= 0) runStatsDemon();
        if (shopRunning) shopTask();
        scriptDemon();
        runReplayFrame();
        if (inputLockFrames > 0) --inputLockFrames;
        if (frame == 61) goldAfterRing = r.gold;
        if (frame == atHalberd + 31) goldAfterSale = r.gold;
        if (frame == giveAt + 21) featPointsBought = r.featPoints;
        if (frame > giveAt + 30 && offeredAt < 0 && levelUpPlayer < 0 && r.earnedLevel > r.level) offeredAt = frame;
        if (frame % 30 == 0) {
            FrameHash h{frame, 0, {}};
            hashGameState(&h.values);
            h.values += recordValues();
            h.hash = fnv1a(h.values);
            hashes.push_back(std::move(h));
        }
    }
    // What the run did, before the hashes are compared.
    EXPECT_EQ(goldAfterRing, halberdPrice) << "the ring bought at its price";
    EXPECT_EQ(r.bags[BagMagic].count, 1);
    EXPECT_EQ(r.bags[BagWeapons].items[0].count, 15) << "20 of 35 arrows sold";
    EXPECT_GT(goldAfterSale, halberdPrice) << "the sale paid";
    EXPECT_EQ(shopRunning, 0);
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(r.earnedLevel, 3) << "the next level is granted by the close";
    EXPECT_LT(featPointsBought, 11) << "a feat was bought";
    EXPECT_EQ(offeredAt, giveAt + 31) << "offered on the frame the screen closed";
    EXPECT_EQ(levelUpPlayer, -1);
    const std::string mismatch = checkGolden("tavern-shop-levelup", hashes);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// A frame of the replay's input leaves no stick or pressure from an earlier frame or test (the
// archer replay ends with its stick pushed toward the gnoll).
TEST(ShopReplayInput, FrameLeavesNoStickOrPressureBehind) {
    PadState& pad = padStates[0];
    pad = PadState{};
    pad.leftStickX = 0.2f, pad.leftStickY = -0.05f, pad.rightStickX = 0.5f, pad.rightStickY = 0.5f;
    for (float& a : pad.analog) a = 1.0f;
    pad.held = pad.pressed = pad.repeat = 0xFF;
    PadInput input;
    input.press(3, kAccept);
    input.hold(2, 5, kDown);
    input.apply(3);
    PadState expected{};
    expected.held = kDown;
    expected.pressed = expected.repeat = kAccept;
    EXPECT_FALSE(pad.differs(expected)) << "stick " << pad.leftStickX << "," << pad.leftStickY << " held " << std::hex
                                        << pad.held;
    pad = PadState{};
}

} // namespace
