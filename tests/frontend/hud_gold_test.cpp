// Gold with flying amounts: coins from points in view, at once from behind the camera or with
// every coin busy, the amounts arriving into the counters, and the counters' text and coin.
#include "tests/frontend/hud_fixture.h"

#include "render/view.h"
#include "engine/math/gamerandom.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::HudTest;

// Replaces the view projection with one whose screen positions are easy to work out. It installs
// transformByView as the HUD's view transform and fixes gameSeed at 77, so every run starts from
// the same seed.
class HudGoldTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Saved so TearDown can put the projection back for later tests.
        savedView = viewProjection;
        // A view whose depth is the point's z: (x, y, z) lands at x / z x 0.5 + 320, y / z + 240.
        viewProjection = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
        hudViewTransform = transformByView;
        gameSeed = 77;
    }
    void TearDown() override {
        viewProjection = savedView;
        hudViewTransform = nullptr;
        HudTest::TearDown();
    }
    int busyCoins() const {
        int n = 0;
        // A coin slot counts as busy while its amount is non-zero.
        for (const CoinSprite& c : coinSprites) n += c.amount != 0;
        return n;
    }
    Matrix44 savedView{};
};

TEST_F(HudGoldTest, APickupInViewFliesToItsCounterAndIsPaidOnArrival) {
    addGoldWithCoinEffect(0, Vec3{100, -50, 100}, 250);
    ASSERT_EQ(busyCoins(), 1);
    // 100 / 100 x 0.5 + 320 = 320.5, and -50 / 100 + 240 = 239.5.
    EXPECT_FLOAT_EQ(coinSprites[0].x, 320.5f);
    EXPECT_FLOAT_EQ(coinSprites[0].y, 239.5f);
    EXPECT_EQ(coinSprites[0].player, 0);
    EXPECT_EQ(playerRecords[0].gold, 0) << "not yet: the amount is on its way";
    int frames = 0;
    // The 600-frame cap ends the loop if a coin never arrives; the check below then fails.
    while (busyCoins() && frames < 600) {
        newDrawFrame();
        drawGoldCoins();
        ++frames;
    }
    EXPECT_LT(frames, 600);
    EXPECT_GT(pendingGold[0] + playerRecords[0].gold, 0);
    // These further frames let pendingGold drain fully into the record's gold.
    for (int i = 0; i < 40; ++i) {
        newDrawFrame();
        drawGoldCoins();
    }
    EXPECT_EQ(playerRecords[0].gold, 250) << "paid once, an eighth at a time";
    EXPECT_EQ(pendingGold[0], 0);
}

TEST_F(HudGoldTest, APickupBehindTheCameraOrOffScreenIsPaidAtOnceWithoutACoin) {
    // The point at z -50 is behind the camera. x 50000 lands at 50000 / 30 x 0.5 + 320, about
    // 1153, and y 20000 lands at 20000 / 30 + 240, about 907; both are off screen.
    const Vec3 points[] = {{0, 0, -50}, {0, 0, 10}, {50000, 0, 30}, {0, 20000, 30}};
    int32_t expected = 0;
    for (const Vec3& p : points) {
        addGoldWithCoinEffect(0, p, 10);
        expected += 10;
        EXPECT_EQ(playerRecords[0].gold, expected) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(busyCoins(), 0);
    }
    for (int i = 0; i < 30; ++i) {
        newDrawFrame();
        drawGoldCoins();
    }
    EXPECT_EQ(playerRecords[0].gold, expected) << "no second payment";
}

TEST_F(HudGoldTest, WithEightCoinsFlyingANinthAmountIsPaidAtOnce) {
    // Every coin slot gets an in-view point at depth 100, so the next amount finds no free coin.
    for (int i = 0; i < kCoinSlots; ++i) addGoldWithCoinEffect(1, Vec3{float(i), 0, 100}, 5);
    EXPECT_EQ(busyCoins(), kCoinSlots);
    EXPECT_EQ(playerRecords[1].gold, 0);
    addGoldWithCoinEffect(1, Vec3{0, 0, 100}, 7);
    EXPECT_EQ(playerRecords[1].gold, 7);
    EXPECT_EQ(busyCoins(), kCoinSlots);
    // Adding 100 to INT32_MAX - 3 would overflow, so the record is expected to stop at INT32_MAX.
    playerRecords[1].gold = INT32_MAX - 3;
    for (CoinSprite& c : coinSprites) c = CoinSprite{};
    // The slots are freed and the point at z -1 lies behind the camera, so this amount is paid at
    // once.
    addGoldWithCoinEffect(1, Vec3{0, 0, -1}, 100);
    EXPECT_EQ(playerRecords[1].gold, INT32_MAX) << "held at the largest amount";
}

TEST_F(HudGoldTest, CountersShowGroupedGoldAndTheCoinWhileAnAmountArrives) {
    // At 854 wide the expectations shift the left counter 107 left and the right one 107 right,
    // since (854 - 640) / 2 = 107.
    setWindowSize(854, 480);
    playerRecords[0].gold = 1234567;
    playerRecords[1].gold = 999;
    goldCounterTimer[0] = goldCounterTimer[1] = 60;
    for (int i = 0; i < 3; ++i) {
        newDrawFrame();
        drawGoldCoins();
    }
    EXPECT_EQ(goldCounterAlpha[0], 12);
    std::vector<const DrawNode*> texts;
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeText8) texts.push_back(n);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->text8, "1,234,567");
    EXPECT_EQ(texts[0]->x, 38 - 107);
    EXPECT_EQ(texts[0]->y, 125);
    EXPECT_STREQ(texts[1]->text8, "999");
    const auto coins = nodesOf(6, "inventry.lmp", "gold03.tex");
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[0]->x, 4 - 107);
    EXPECT_EQ(coins[1]->x, 605 + 107);
    // The colour's top byte, 0x0C, is the counter alpha of 12 checked above.
    EXPECT_EQ(coins[0]->colour, 0x0C808080u);
    // The right player's text ends at 602 + off.
    selectTextFont(requireLumpEntry("font.lmp", "gamefonta.fnt"));
    EXPECT_EQ(texts[1]->x + textWidth8("999"), 602 + 107);
    // Once the timer runs out the counter fades.
    for (int i = 0; i < 120; ++i) {
        newDrawFrame();
        drawGoldCoins();
    }
    EXPECT_EQ(goldCounterAlpha[0], 0);
    EXPECT_TRUE(nodesOf(6, "inventry.lmp", "gold03.tex").empty());
}

} // namespace
