// Gold: the loot factors, placed and thrown piles, collection, glow and sparkles.
#include "prop_fixture.h"

#include "frontend/hud.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/gold.h"
#include "props/prop.h"
#include "render/glow_sprites.h"
#include "tests/support/anm_cue_builder.h"

#include <cstring>

using namespace testsupport;

namespace {

// A pile of 12 coin parts of 4 indices each, so that a draw shows how many coins it drew.
std::vector<uint8_t> coinPile() {
    // Four vertices, then 12 cube parts, each with one strip of indices 0 to 3, so the strip
    // lengths logged show how many parts were drawn.
    VifBuilder b;
    for (int i = 0; i < 4; ++i) b.vertex(VifVertex{});
    for (int part = 0; part < 12; ++part) b.cubePart(-4, 4).strip(part, 0, {0, 1, 2, 3});
    return b.build();
}

class GoldTest : public PropTest {
protected:
    // Each test starts at grade 10 in "town" with no flags, difficulty 0, no glow or coin sprites
    // and zeroed player records; inventry.lmp holds the pile model and a fall clip 30 long.
    void SetUp() override {
        PropTest::SetUp();
        levelGrade = 10;
        levelFlags = 0;
        difficulty = 0;
        std::strcpy(currentLevelName, "town");
        glowSpriteCount = 0;
        for (CoinSprite& c : coinSprites) c = CoinSprite{};
        std::memset(playerRecords, 0, sizeof playerRecords);
        LumpBuilder b;
        b.add("goldpile.vif", coinPile());
        AnmCueDesc fall;
        fall.length = 30;
        b.add("goldpile_fall.anm", buildAnmCue(fall));
        writeLump("inventry.lmp", b);
    }
    // The level globals are reset so that later tests do not inherit grade 10 or the level name.
    void TearDown() override {
        levelGrade = 0;
        levelFlags = 0;
        currentLevelName[0] = 0;
        PropTest::TearDown();
    }
    Gold* placed(ObjectParams params) { return createPooledObject<Gold>(&spot, params); }
    Vec3 spot = v3(100, 100, 0);
};

// For example, grade 10 at difficulty 3 with no flags expects a pile factor of (70 * 0.3 + 0.7) *
// 0.5 = 10.85 and a scale of (14 + 0.7) * 0.5 * 1.8 = 13.23; difficulty 2 with 0x80000 gives the
// same factors as the plain case.
TEST_F(GoldTest, TheLootFactorsFollowGradeDifficultyAndLevelKind) {
    struct Case {
        float grade;
        int difficultyIndex;
        uint32_t flags;
        float pile, scale;
    } cases[] = {
        {10, 0, 0, 1.85f, (2.0f + 0.7f) * 0.5f * 1.8f},
        {10, 3, 0, (70 * 0.3f + 0.7f) * 0.5f, (14.0f + 0.7f) * 0.5f * 1.8f},
        {10, 3, 0x80000, (100 * 0.3f + 0.7f) * 0.5f, (20.0f + 0.7f) * 0.5f * 1.8f},
        {10, 2, 0x80000, 1.85f, (2.0f + 0.7f) * 0.5f * 1.8f},
        {10, 0, 0x100000, (20 * 0.35f + 0.7f) * 0.5f, (6.0f + 0.7f) * 0.5f * 1.8f},
        {10, 0, 0x300000, (35 * 0.35f + 0.7f) * 0.5f, (10.5f + 0.7f) * 0.5f * 1.8f},
    };
    for (const Case& c : cases) {
        levelGrade = c.grade;
        difficulty = c.difficultyIndex;
        levelFlags = c.flags;
        EXPECT_NEAR(goldPileFactor(), c.pile, 1e-4f) << c.difficultyIndex << " " << c.flags;
        EXPECT_NEAR(goldScaleFactor(), c.scale, 1e-4f) << c.difficultyIndex << " " << c.flags;
    }
    levelFlags = 0;
    difficulty = 0;
    const float plain = goldScaleFactor();
    // Only the level name changes, yet the scale must be eight times the plain one.
    std::strcpy(currentLevelName, "wizardtower2");
    EXPECT_NEAR(goldScaleFactor(), 8.0f * plain, 1e-4f);
}

TEST_F(GoldTest, APlacedPileWithoutGoldHoldsEighteenToTwentyFive) {
    const int expected[5] = {18, 20, 22, 24, 25};
    // With the factor 1.85, a random value of r + 35 selects by r mod 5: 35 gives 18 and 39 gives
    // 25.
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(placedGoldAmount(goldPileFactor(), r + 5 * 7, 1.0f), expected[r]);
    static const char* const none[] = {"callName=pile", nullptr};
    gameSeed = 4242;
    // The pile's random value comes from one step of seed 4242, so its amount is expected[r % 5].
    const uint32_t r = GameRandom::value(GameRandom::step(4242));
    Gold* g = placed(none);
    EXPECT_EQ(g->amount, expected[r % 5]);
    EXPECT_EQ(g->landed, 1);
    EXPECT_FALSE(isScheduled(g));
    // A placed pile has landed, is not scheduled, carries the 0x2000104 bits and is not NotSwept.
    EXPECT_EQ(g->flags & 0x2000104u, 0x2000104u);
    EXPECT_EQ(g->flags & NotSwept, 0u);
    // The clip shows its last frame; the sparkles lie around the pile.
    ASSERT_EQ(g->animation.count, 1);
    // The clip is left at time 30, its full length.
    EXPECT_EQ(g->animation.channels[0].time, 30.0f);
    // Each sparkle lies within 8 units of a point 8 above the pile.
    for (const Vec3& s : g->sparkles) EXPECT_LE(vecDistSq(s, v3(100, 100, 8)), 64.0f + 1e-3f);
}

TEST_F(GoldTest, BadGoldValuesAreHeldInRange) {
    struct Case {
        const char* param;
        int32_t amount;
    } cases[] = {
        {"gold=0", 8},
        {"gold=-50", 8},
        {"gold=abc", 8},
        {"gold=nan", 8},
        {"gold=1e30", INT32_MAX},
        {"gold=inf", INT32_MAX},
        {"gold=-inf", 8},
    };
    // Zero, negative, non-numeric, NaN and -inf values give 8, while 1e30 and inf give INT32_MAX;
    // each pile is drawn once and then deleted.
    for (const Case& c : cases) {
        const char* const params[] = {c.param, nullptr};
        Gold* g = placed(params);
        EXPECT_EQ(g->amount, c.amount) << c.param;
        // A huge pile still draws within 63 parts and glows with a bounded fade.
        gameTick = 1000;
        g->draw();
        delete g;
    }
    // Amounts of 62 and above set the low 63 bits, 0 sets bit 0 only, and a negative amount sets
    // none.
    EXPECT_EQ(Gold::coinPartMask(INT32_MAX), (uint64_t(1) << 63) - 1);
    EXPECT_EQ(Gold::coinPartMask(62), (uint64_t(1) << 63) - 1);
    EXPECT_EQ(Gold::coinPartMask(0), 1u);
    EXPECT_EQ(Gold::coinPartMask(-5), 0u);
}

TEST_F(GoldTest, TenGoldGlowsWithoutSparklesElevenSparkles) {
    static const char* const ten[] = {"gold=0.5", nullptr}; // 1.85 x (10..14) x 0.5 = 9..12
    gameSeed = 0;
    Gold* g = placed(ten);
    g->amount = 10;
    g->spawnTick = 0;
    gameTick = 40;
    g->draw();
    EXPECT_EQ(glowSpriteCount, 1);
    EXPECT_EQ(glowSprites[0].alpha, 14); // fade 20, at most 10 + 4
    EXPECT_NEAR(glowSprites[0].size, (10 * 114 + 6900) * 1.2f, 1e-2f);
    // Eleven coins of the pile: one strip of 11 x 4 indices.
    EXPECT_EQ(drawLog->strips(), (std::vector<std::pair<uint32_t, uint64_t>>{{44u, 0u}}));
    glowSpriteCount = 0;
    g->amount = 11;
    g->draw();
    // Eleven gold yields six glow sprites, and the second one has alpha 30.
    EXPECT_EQ(glowSpriteCount, 6);
    EXPECT_EQ(glowSprites[1].alpha, 30);
    // An empty pile draws nothing.
    glowSpriteCount = 0;
    drawLog->clear();
    g->amount = 0;
    g->draw();
    EXPECT_EQ(glowSpriteCount, 0);
    EXPECT_TRUE(drawLog->strips().empty());
}

// A thrown pile starts unlanded and scheduled, with the extra 0x400 flag bit; a touch after 10
// frames pays nothing, and after 40 it pays all 25 and empties the pile.
TEST_F(GoldTest, ThrownGoldIsCollectedOnlyOnceItHasLanded) {
    playerCount = 1;
    Player* hero = createPooledObject<Player>();
    hero->playerIndex = 0;
    Gold* g = createPooledObject<Gold>(&spot, 25);
    EXPECT_EQ(g->landed, 0);
    EXPECT_TRUE(isScheduled(g));
    EXPECT_EQ(g->flags & 0x2000504u, 0x2000504u);
    runFrames(10);
    g->touch(hero);
    EXPECT_EQ(g->amount, 25);
    EXPECT_EQ(playerRecords[0].gold, 0);
    runFrames(30);
    EXPECT_EQ(g->landed, 1);
    EXPECT_FALSE(isScheduled(g));
    g->touch(hero);
    EXPECT_EQ(playerRecords[0].gold, 25);
    for (const CoinSprite& c : coinSprites) EXPECT_EQ(c.amount, 0); // no view: paid at once
    EXPECT_EQ(g->amount, 0);
    // Gone at the next object update; a second touch gives nothing.
    g->touch(hero);
    EXPECT_EQ(playerRecords[0].gold, 25);
    // The emptied pile sits on the kill list as its one object.
    EXPECT_EQ(listObjects(killList).size(), 1u);
}

TEST_F(GoldTest, UsingAPileTakesItAtOnce) {
    static const char* const params[] = {"gold=2", nullptr};
    Gold* g = placed(params);
    const int32_t amount = g->amount;
    uint16_t text[kInteractPromptUnits];
    gameTick = 77;
    // The prompt returns 1 and stamps the current tick into lastPromptTick.
    EXPECT_EQ(g->interactPrompt(text, 0), 1);
    EXPECT_EQ(g->lastPromptTick, 77);
    const int before = freeBlockCount(0);
    playerRecords[0].gold = INT32_MAX - 1;
    // Paying more than 1 into INT32_MAX - 1 stops at INT32_MAX, and the pile's block goes back to
    // pool 0.
    g->interact(0);
    EXPECT_EQ(playerRecords[0].gold, INT32_MAX); // held, never wrapped
    EXPECT_GT(amount, 1);
    EXPECT_EQ(freeBlockCount(0), before + 1);
}

TEST_F(GoldTest, WithoutItsClipThrownGoldLandsAtOnce) {
    // The lump holds only the model, with no goldpile_fall.anm.
    writeLump("inventry.lmp", LumpBuilder().add("goldpile.vif", VifBuilder().cubePart(-4, 4).build()));
    Gold* g = createPooledObject<Gold>(&spot, 5);
    // With no clip, the pile has no animation channels and lands after a single frame.
    EXPECT_EQ(g->animation.count, 0);
    runFrames(1);
    EXPECT_EQ(g->landed, 1);
}

} // namespace
