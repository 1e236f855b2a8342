// Each player's HUD read from the draw list: bar clips for hit points, mana and experience on
// 4:3 and 16:9 windows for both players, the status frame, indicators and counters, the
// level-up offer, the level without a HUD and the bar lengths of bad records.
#include "tests/frontend/hud_fixture.h"

#include "frontend/front_end_flags.h"
#include "input/pad_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using frontendtest::HudTest;

using Clip = std::array<int, 6>; // x, y, clip x0, y0, x1, y1

// Packs a node's position and clip rectangle in Clip order so that one comparison checks all six
// values.
Clip clipOf(const DrawNode* n) { return {n->x, n->y, n->x0, n->y0, n->x1, n->y1}; }

// barLength scales value / maximum to full and truncates, so 50 / 100 x 129 = 64.5 gives 64, and
// the result is clamped to 0..full. A zero, negative or NaN maximum, a NaN value, or infinity over
// infinity gives 0. 1 over 1e-38 clamps to 203.
TEST(HudBars, LengthsStayWithinTheBarAndAreZeroWithoutAPositiveMaximum) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value, maximum;
        int full, length;
    } cases[] = {{100, 100, 129, 129}, {50, 100, 129, 64}, {0, 100, 129, 0}, {150, 100, 129, 129},
                 {-5, 100, 129, 0},    {0, 0, 203, 0},     {10, 0, 129, 0},  {10, -3, 129, 0},
                 {nan, 100, 129, 0},   {10, nan, 129, 0},  {inf, 100, 129, 129}, {inf, inf, 129, 0},
                 {1, 1e-38f, 203, 203}};
    for (const Case& c : cases)
        EXPECT_EQ(barLength(c.value, c.maximum, c.full), c.length) << c.value << " / " << c.maximum;
}

// INT32_MIN must keep its sign and all ten digits. A four-byte buffer keeps only "1,2" plus the
// terminator.
TEST(HudGold, DigitsAreGroupedByThrees) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
        {-4321, "-4,321"}, {INT32_MAX, "2,147,483,647"}, {INT32_MIN, "-2,147,483,648"}};
    for (auto [gold, text] : cases) {
        char out[24];
        formatGold(gold, out, sizeof out);
        EXPECT_STREQ(out, text) << gold;
    }
    char small[4];
    formatGold(1234567, small, sizeof small);
    EXPECT_STREQ(small, "1,2");
}

class PlayerHudTest : public HudTest {};

// Both players have 50 of 100 hit points and 12.5 of 50 mana, so the left red clip ends at 50 + 64
// = 114 and the blue one at 50 + 32 = 82. At 854 wide every left x moves 107 left and every right
// x moves 107 right: 50 - 107 = -57, 462 + 107 = 569, and for the frame 14 - 107 = -93 and 449 +
// 107 = 556.
TEST_F(PlayerHudTest, BarsAreClippedToTheirValuesMirroredForTheRightPlayerAndMovedOnWideWindows) {
    playerCount = 2;
    for (PlayerRecord& r : playerRecords) {
        r.hitPoints = 50.0f;        // 129 x 0.5 = 64
        r.mana = 12.5f;             // 129 x 0.25 = 32
        r.level = r.earnedLevel = 2;
        r.experience = 2000;        // halfway from 1000 to 3000: 64
    }
    struct Case {
        int width;
        Clip red[2], green[2], blue[2];
        int frameX[2];
    } cases[] = {
        {640,
         {Clip{50, 35, 50, 12, 114, 112}, Clip{462, 35, 527, 12, 649, 112}},
         {Clip{50, 43, 50, 12, 114, 112}, Clip{462, 43, 528, 0, 649, 112}},
         {Clip{50, 53, 50, 12, 82, 112}, Clip{462, 53, 559, 12, 649, 112}},
         {14, 449}},
        {854, // off = 107
         {Clip{-57, 35, -57, 12, 7, 112}, Clip{569, 35, 634, 12, 756, 112}},
         {Clip{-57, 43, -57, 12, 7, 112}, Clip{569, 43, 635, 0, 756, 112}},
         {Clip{-57, 53, -57, 12, -25, 112}, Clip{569, 53, 666, 12, 756, 112}},
         {-93, 556}},
    };
    for (const Case& c : cases) {
        setWindowSize(c.width, 480);
        newDrawFrame();
        hudTask();
        const auto red = nodesOf(7, "hud.lmp", "bar_red00.tex");
        const auto green = nodesOf(7, "hud.lmp", "bar_green00.tex");
        const auto blue = nodesOf(7, "hud.lmp", "bar_blue00.tex");
        const auto frame = nodesOf(6, "hud.lmp", "hud_statusbar00.tex");
        ASSERT_EQ(red.size(), 2u);
        ASSERT_EQ(green.size(), 2u);
        ASSERT_EQ(blue.size(), 2u);
        ASSERT_EQ(frame.size(), 2u);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(clipOf(red[size_t(p)]), c.red[p]) << c.width << " player " << p;
            EXPECT_EQ(clipOf(green[size_t(p)]), c.green[p]) << c.width << " player " << p;
            EXPECT_EQ(clipOf(blue[size_t(p)]), c.blue[p]) << c.width << " player " << p;
            EXPECT_EQ(red[size_t(p)]->type, kNodeClippedSprite);
            EXPECT_EQ(red[size_t(p)]->colour, 0x80808080u);
            EXPECT_EQ(blue[size_t(p)]->colour, 0x80ACACACu);
            EXPECT_EQ(frame[size_t(p)]->x, c.frameX[p]);
            EXPECT_EQ(frame[size_t(p)]->y, 12);
            // flipX is 0 for the left player and 1 for the right, so the right player's frame is
            // mirrored.
            EXPECT_EQ(frame[size_t(p)]->flipX, p);
            // The frame's clip starts at its own x and reaches 1000 on the right and bottom.
            EXPECT_EQ((std::array<int, 4>{frame[size_t(p)]->x0, frame[size_t(p)]->y0, frame[size_t(p)]->x1,
                                          frame[size_t(p)]->y1}),
                      (std::array<int, 4>{c.frameX[p], 0, 1000, 1000}));
        }
    }
}

// A pending hit draws the red bar at full colour 0x80FFFFFF instead of 0x80808080, and hudHitFlash
// is cleared in the same call. One blocked spell lowers the blue bar's alpha from 0x80 to 0x2A.
// Setting gameTick afterwards checks that the red bar's texture follows the tick.
TEST_F(PlayerHudTest, AHitFlashesTheHealthBarForOneFrameAndBlockedSpellsDimTheManaBar) {
    hudHitFlash[0] = 1;
    heroes[0]->spellBlockCount = 1;
    newDrawFrame();
    hudTask();
    EXPECT_EQ(nodesOf(7, "hud.lmp", "bar_red00.tex")[0]->colour, 0x80FFFFFFu);
    EXPECT_EQ(nodesOf(7, "hud.lmp", "bar_blue00.tex")[0]->colour, 0x2AACACACu);
    EXPECT_EQ(hudHitFlash[0], 0);
    gameTick = 4 * 12; // frame 12 mod 11 = 1
    newDrawFrame();
    hudTask();
    ASSERT_EQ(nodesOf(7, "hud.lmp", "bar_red01.tex").size(), 1u);
    EXPECT_EQ(nodesOf(7, "hud.lmp", "bar_red01.tex")[0]->colour, 0x80808080u);
}

// Zero and negative maxima, NaN mana, a level past the experience table and negative experience
// must still draw one node per bar, each clipped to zero width. healTime is set so the heal trail
// also runs against a zero maximum.
TEST_F(PlayerHudTest, BadRecordsDrawEmptyBars) {
    PlayerRecord& r = playerRecords[0];
    r.maxHitPoints = 0.0f;
    r.maxMana = -1.0f;
    r.mana = std::numeric_limits<float>::quiet_NaN();
    r.healTime = 10.0f;
    r.healPerFrame = 1.0f;
    r.level = 90; // past the experience table
    r.earnedLevel = 90;
    r.experience = -5;
    newDrawFrame();
    hudTask();
    for (const char* bar : {"bar_red00.tex", "bar_blue00.tex", "bar_green00.tex"}) {
        const auto nodes = nodesOf(7, "hud.lmp", bar);
        ASSERT_EQ(nodes.size(), 1u) << bar;
        EXPECT_EQ(nodes[0]->x1, nodes[0]->x0) << bar;
    }
}

// The heal trail starts at the red bar's end, 114, and runs 38 further to 152. The mana trail
// starts at the blue bar's end, 50 + 64 = 114, and 114 + 77 = 191 is cut at 180.
TEST_F(PlayerHudTest, HealingAndManaTrailsFollowTheirBars) {
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = 50.0f;
    r.healTime = 2.0f;
    r.healPerFrame = 0.25f; // 30 points to come: 129 x 30 / 100 = 38
    r.manaTime = 1.0f;
    r.manaPerFrame = 0.5f;  // 30 of 50 mana: 77, cut at x 180
    r.mana = 25.0f;         // 64
    newDrawFrame();
    hudTask();
    std::vector<std::array<int, 5>> rects;
    for (const DrawNode* n : bucketNodes(7))
        if (n->type == kNodeFilledRect) rects.push_back({n->x0, n->y0, n->x1, n->y1, int(n->colour)});
    ASSERT_EQ(rects.size(), 2u);
    // hud_healingbar_y 23, hud_energybar_y 42.
    EXPECT_NE(std::find(rects.begin(), rects.end(), std::array<int, 5>{114, 35, 152, 39, int(0x80000060u)}),
              rects.end());
    EXPECT_NE(std::find(rects.begin(), rects.end(), std::array<int, 5>{114, 54, 180, 58, int(0x805A4632u)}),
              rects.end());
}

// With one player, one hudTask call takes 1 off a timer (3 to 2). With two players the same call
// takes 2 (2 to 0 and 10 to 8), because each player's pass counts.
TEST_F(PlayerHudTest, IndicatorsShowWhileTheirTimersRunAndTwoPlayersCountThemDownTwiceAsFast) {
    hudIndicatorTimers[0][kIndicatorNoCamera] = 3;
    hudIndicatorTimers[0][kIndicatorNoArrows] = 2;
    newDrawFrame();
    hudTask();
    const auto camera = nodesOf(7, "icons.lmp", "nocamera.tex");
    const auto arrows = nodesOf(7, "icons.lmp", "noarrows.tex");
    ASSERT_EQ(camera.size(), 1u);
    ASSERT_EQ(arrows.size(), 1u);
    // hud_levelup_x 8, hud_levelup_y 61: x 8 + 43 + 37 i, y 68.
    EXPECT_EQ(camera[0]->x, 51);
    // The no-arrows icon sits in slot 3, three 37-pixel steps after the no-camera icon in slot 0.
    EXPECT_EQ(arrows[0]->x, 51 + 3 * 37);
    EXPECT_EQ(camera[0]->y, 68);
    const int grey = 103 + int(25.0f * std::cos(-16.0f * 1024.0f * 2.0f * 3.14159265f / 65536.0f));
    EXPECT_NEAR(int(camera[0]->colour & 0xFF), grey, 1);
    EXPECT_EQ(hudIndicatorTimers[0][kIndicatorNoCamera], 2);
    playerCount = 2;
    hudIndicatorTimers[1][kIndicatorNoHealthPotions] = 10;
    newDrawFrame();
    hudTask();
    EXPECT_EQ(hudIndicatorTimers[0][kIndicatorNoCamera], 0) << "both players' calls count";
    EXPECT_EQ(hudIndicatorTimers[1][kIndicatorNoHealthPotions], 8);
    // The right player's row starts 400 further right, and the no-health icon sits in slot 1: 8 +
    // 43 + 400 + 37 = 488.
    EXPECT_EQ(nodesOf(7, "icons.lmp", "nohealth.tex")[0]->x, 8 + 43 + 400 + 37);
}

TEST_F(PlayerHudTest, PotionCountersFadeInWithTheirTexts) {
    healthPotionCount[0] = 3;
    hudIndicatorTimers[0][kIndicatorHealthPotionCount] = 120;
    for (int i = 0; i < 5; ++i) {
        newDrawFrame();
        hudTask();
    }
    // Five frames bring the counter alpha to 20, and the icon's top colour byte repeats that
    // value.
    EXPECT_EQ(hudCounterAlphas[0][0], 20);
    const auto icon = nodesOf(7, "icons.lmp", "counthealth.tex");
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0]->x, 10);
    EXPECT_EQ(icon[0]->y, 168);
    EXPECT_EQ(icon[0]->colour >> 24, 20u);
    bool text = false;
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeText8 && std::string(n->text8) == "x 3") {
            text = true;
            EXPECT_EQ(n->x, 42);
            EXPECT_EQ(n->y, 169);
        }
    EXPECT_TRUE(text);
    // No quiver: no arrow counter at all.
    hudIndicatorTimers[0][kIndicatorArrowCount] = 120;
    newDrawFrame();
    hudTask();
    EXPECT_TRUE(nodesOf(7, "icons.lmp", "countarrows.tex").empty());
}

// A pending level-up starts once from the L key or from the pad bits in pressed, but not while the
// menu is paused or a script owns the camera. The second frame, with the key released or the pad
// bits left over, must not take a second level.
TEST_F(PlayerHudTest, TheLevelUpKeyOrTheInventoryButtonStartsTheLevelUpOnce) {
    playerRecords[0].earnedLevel = 2; // a level-up is pending
    struct Case {
        const char* how;
        bool key;
        uint32_t pressed;
        bool paused, scriptCamera;
        int starts;
    } cases[] = {{"L", true, 0, false, false, 1},
                 {"inventory button", false, 0x2000, false, false, 1},
                 {"paused", true, 0, true, false, 0},
                 {"script camera", false, 0x2000, false, true, 0}};
    for (const Case& c : cases) {
        levelUpPlayer = -1;
        playerRecords[0].level = 1;
        screenOpen = 0;
        setMenuPaused(c.paused);
        scriptOwnsCamera = c.scriptCamera;
        // The key is pressed before gameFrame and the pad bits are added after it, so both are in
        // place when hudTask runs.
        if (c.key) key(SDL_SCANCODE_L, true);
        gameFrame();
        padStates[0].pressed |= c.pressed;
        newDrawFrame();
        hudTask();
        if (c.key) key(SDL_SCANCODE_L, false);
        gameFrame();
        newDrawFrame();
        hudTask(); // held or not, nothing more
        EXPECT_EQ(playerRecords[0].level, 1 + c.starts) << c.how << ": one level taken";
        EXPECT_EQ(screenOpen, c.starts) << c.how;
        EXPECT_EQ(levelUpPlayer, c.starts ? 0 : -1) << c.how;
        // Closing the level-up and clearing inputLockFrames lets the next case start with the
        // screen closed and no input lock.
        if (c.starts) closeLevelUp(0);
        inputLockFrames = 0;
    }
    setMenuPaused(0);
    scriptOwnsCamera = 0;
}

// Each player's pass draws the mouse icon once, so two such nodes appear. A single frame brings
// levelUpIconAlpha to 8.
TEST_F(PlayerHudTest, TheLevelUpIconFollowsTheMouseRuleAndTheWindow) {
    playerCount = 2;
    playerRecords[0].earnedLevel = 2;
    playerRecords[1].earnedLevel = 2;
    setWindowSize(854, 480);
    newDrawFrame();
    hudTask();
    // The first player with the mouse: "levelUp2.tex" at 8 - 107 + 20, 61 + 6.
    const auto mouseIcon = nodesOf(7, "add_texture.lmp", "levelUp2.tex");
    ASSERT_EQ(mouseIcon.size(), 2u) << "once in each player's call";
    EXPECT_EQ(mouseIcon[0]->x, -79);
    EXPECT_EQ(mouseIcon[0]->y, 67);
    const auto icon = nodesOf(7, "icons.lmp", "levelup.tex");
    ASSERT_EQ(icon.size(), 2u);
    EXPECT_EQ(icon[0]->x, 576 + 8 - 107) << "the right player's icon at 576 + hud_levelup_x - off";
    EXPECT_EQ(icon[0]->y, 61);
    EXPECT_EQ(levelUpIconAlpha[0], 8);
}

// Each case alone must hide both the red bar and the status frame. Whatever a case changed is
// restored at the end of the loop, so the next case tests one cause at a time.
TEST_F(PlayerHudTest, NoHudOnSnowpeakWhileScreensOwnTheDisplayOrWithoutAHero) {
    struct Case {
        const char* what;
        void (*set)(HudTest&);
    } cases[] = {
        {"snowpeak", [](HudTest&) { std::snprintf(currentLevelName, sizeof currentLevelName, "snowpeak"); }},
        {"inventory", [](HudTest&) { inventoryOpen = 1; }},
        {"cut scene", [](HudTest&) { cutSceneUiActive = 1; }},
        {"script camera", [](HudTest&) { scriptOwnsCamera = 1; }},
        {"no hero", [](HudTest&) { playerRecords[0].player = nullptr; }},
    };
    for (const Case& c : cases) {
        c.set(*this);
        newDrawFrame();
        hudTask();
        EXPECT_TRUE(nodesOf(7, "hud.lmp", "bar_red00.tex").empty()) << c.what;
        EXPECT_TRUE(nodesOf(6, "hud.lmp", "hud_statusbar00.tex").empty()) << c.what;
        std::snprintf(currentLevelName, sizeof currentLevelName, "test");
        inventoryOpen = 0;
        cutSceneUiActive = 0;
        scriptOwnsCamera = 0;
        playerRecords[0].player = heroes[0];
    }
}

} // namespace
