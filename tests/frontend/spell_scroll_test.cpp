// The spell scroll read from the draw list frame by frame: showing, stepping with its click,
// wrapping, ignored presses mid-step, fading, the box alphas, both players' places on a wide
// window, the icons' dimming, the chain lightning name, the damage lines and records from
// files with fields out of range.
#include "tests/frontend/hud_fixture.h"

#include "audio/anim_sounds.h"
#include "audio/sound_options.h"
#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "frontend/spell_scroll.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/loopback_audio.h"
#include "objects/object_tasks.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/testing/sound_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace {

using frontendtest::HudTest;
using frontendtest::u16;

class SpellScrollTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        spellScrollAlpha[0] = spellScrollAlpha[1] = 0;
        liveBladeCount = 0;
        initFeatTable();
        for (PlayerRecord& r : playerRecords) {
            for (int i = 0; i < kSpellSlots; ++i) {
                char key[24];
                std::snprintf(key, sizeof key, "spell%d", i);
                // Kind i + 1 in slot i: every slot shows an icon of its own.
                r.spells[i] = makeSpellSlot(key, int16_t(i + 1), 0, 1, 0, 3, 9, 4.0f, {}, 0, 50);
            }
        }
        loadTexts({{"spell0", u"Fireball"},
                   {"spell3", u"Acid"},
                   {"lightning_name", u"Lightning"},
                   {"chainlightning_name", u"Chain"},
                   {"SpellEnergyInt", u"E%d"},
                   {"SpellEnergyFloat", u"F%f"},
                   {"SpellDamage", u"D%d-%d"},
                   {"SpellHeal", u"H%d-%d"},
                   {"SpellDamagePerSecond", u"S%d"},
                   {"damagePerSecond", u"P%d"}});
    }
    void TearDown() override {
        liveBladeCount = 0;
        HudTest::TearDown();
    }

    // One HUD frame of player p's scroll alone.
    void frame(int p = 0) {
        newDrawFrame();
        drawSpellScroll(p);
    }
    void request(int p, int direction) { playerRecords[p].spellBarScroll = direction; }
    // Frames until the scroll shows fully after a press while hidden.
    void showFully(int p = 0) {
        request(p, 1);
        for (int i = 0; i < 8; ++i) frame(p);
        ASSERT_EQ(spellScrollAlpha[p], 128);
    }

    std::vector<const DrawNode*> boxes() { return nodesOf(6, "hud.lmp", "hudbox.tex"); }
    std::vector<const DrawNode*> icons(int kind) {
        return nodesOf(7, "icons.lmp", testsupport::spellIconName(kind));
    }
    // Sets the player's rank in a feat; the record takes a class that has the feat.
    void setFeat(int p, uint64_t bit, int level) {
        PlayerRecord& r = playerRecords[p];
        for (int cls = 0; cls < kHeroClasses; ++cls) {
            r.heroClass = cls;
            const int row = featRowOf(p, bit);
            if (row >= 0) {
                r.featLevels[row] = int8_t(level);
                return;
            }
        }
        FAIL() << "no class has the feat " << std::hex << bit;
    }
    static int alphaOf(const DrawNode* n) { return int(n->colour >> 24); }
};

TEST_F(SpellScrollTest, APressWhileHiddenOnlyShowsItFullAfterEightFrames) {
    request(0, 1);
    frame();
    EXPECT_EQ(spellScrollAlpha[0], 16);
    EXPECT_EQ(playerRecords[0].spellBarScroll, 0) << "the request only showed the scroll";
    for (int i = 1; i < 8; ++i) frame();
    EXPECT_EQ(spellScrollAlpha[0], 128);
    EXPECT_EQ(playerRecords[0].selectedSpell, 0);
    EXPECT_EQ(playerRecords[0].spellBarPosition, 0);
}

TEST_F(SpellScrollTest, APressWhenShownStepsInElevenFramesWithTheClick) {
    showFully();
    PlayerRecord& r = playerRecords[0];
    request(0, 1);
    std::vector<int> positions;
    for (int i = 0; i < 11; ++i) {
        frame();
        positions.push_back(r.spellBarOffset);
        if (i < 10) {
            EXPECT_EQ(r.selectedSpell, 0) << "frame " << i;
            EXPECT_EQ(effectsPlaying("butn_spell_scroll.anm"), 0);
            if (i == 5) {
                // A second press mid-step is ignored: the direction stays until the step ends.
                request(0, -1);
                r.spellBarScroll = 1;
            }
        }
    }
    EXPECT_EQ(r.selectedSpell, 1);
    EXPECT_EQ(r.spellBarPosition, 1);
    EXPECT_EQ(r.spellBarOffset, 62);
    EXPECT_EQ(r.spellBarScroll, 0);
    EXPECT_EQ(effectsPlaying("butn_spell_scroll.anm"), 1);
    for (size_t i = 1; i + 1 < positions.size(); ++i) EXPECT_LT(positions[i - 1], positions[i]);
    EXPECT_LT(positions[9], 62) << "the step is not done before the eleventh frame";
}

// The step's click ("butn_spell_scroll.anm", a 1,300 Hz tone) heard on the loopback device: the
// mix stays silent through the first ten frames of the step and sounds the tone once it ends.
TEST_F(SpellScrollTest, TheStepsClickIsHeardOnTheLoopbackDeviceAsTheStepEnds) {
    testsupport::LoopbackAudio audio;
    installAnimationClipHooks();
    testsupport::startSoundLayerAtOrigin();
    ASSERT_TRUE(audio.open());
    // One HUD frame of the scroll, the sound update and a frame of the mix.
    const auto mixFrame = [&] {
        frame();
        testsupport::mixGameFrame(audio);
    };
    showFully();
    request(0, 1);
    for (int i = 0; i < 10; ++i) mixFrame();
    ASSERT_EQ(playerRecords[0].selectedSpell, 0) << "the step is still running";
    const size_t stepFrames = audio.frames();
    EXPECT_LT(testsupport::channelRms(audio.samples(), 0, stepFrames, 0), 1.0) << "silent before the step ends";
    mixFrame();
    ASSERT_EQ(playerRecords[0].selectedSpell, 1);
    for (int i = 0; i < 5; ++i) mixFrame();
    const size_t tone = size_t(audio.rate() / 20); // 0.05 s of the 0.08 s tone
    const size_t start = testsupport::firstLoudFrame(audio.samples(), stepFrames, 300);
    ASSERT_NE(start, SIZE_MAX) << "the click is heard";
    EXPECT_GT(testsupport::channelRms(audio.samples(), start, tone, 0), 300.0);
    const double hz = testsupport::channelFrequency(audio.samples(), start, tone, 0, audio.rate());
    EXPECT_NEAR(hz, 1300.0, 60.0);
    endAllEffects();
    shutdownSoundSystem();
}

TEST_F(SpellScrollTest, NextFromSlotFourteenSelectsSlotZeroWithTheBaseGrowing) {
    PlayerRecord& r = playerRecords[0];
    r.selectedSpell = 14;
    r.spellBarPosition = 14;
    r.spellBarOffset = 14 * 62;
    showFully();
    request(0, 1);
    for (int i = 0; i < 11; ++i) frame();
    EXPECT_EQ(r.selectedSpell, 0);
    EXPECT_EQ(r.spellBarPosition, 15);
    frame();
    // The centre box is slot 15 mod 15 = 0 (kind 1), with boxes of slots 12..14 and 1..3 beside.
    ASSERT_EQ(icons(1).size(), 1u);
    EXPECT_EQ(icons(1)[0]->y, 417);
    // Back again: 0 -> 14.
    request(0, -1);
    for (int i = 0; i < 11; ++i) frame();
    EXPECT_EQ(r.selectedSpell, 14);
    EXPECT_EQ(r.spellBarPosition, 14);
}

TEST_F(SpellScrollTest, FadesOutThreeHundredFramesAfterTheLastRequestOverThirtyTwo) {
    showFully();
    // The press was 8 frames ago: the timer reaches 0 on frame 300 after it.
    for (int i = 8; i < 300; ++i) {
        frame();
        ASSERT_EQ(spellScrollAlpha[0], 128) << "frame " << i;
    }
    frame();
    EXPECT_EQ(spellScrollAlpha[0], 124);
    EXPECT_EQ(playerRecords[0].spellBarFade, -1);
    int frames = 1;
    while (spellScrollAlpha[0] > 0 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 32);
    EXPECT_TRUE(boxes().empty());
    // Hidden, the record stays as it is (a save taken now reads the same a frame later).
    const float timer = playerRecords[0].spellBarTimer;
    frame();
    EXPECT_EQ(playerRecords[0].spellBarTimer, timer);
}

TEST_F(SpellScrollTest, SevenBoxesWithAlphasFallingByFortyThreeFromTheCentre) {
    showFully();
    frame();
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 5u) << "the outermost boxes have alpha 0 and are not drawn";
    const int left = int(tweak::hud_qs_x1);
    // Centre at (hud_qs_x1, 412); slot +1 and +2 up by 62 and 124; slots -1, -2 to the right.
    const std::vector<std::tuple<int, int, int>> expected = {
        {0, 412, 128}, {0, 350, 85}, {0, 288, 42}, {62, 412, 85}, {124, 412, 42}};
    for (const auto& [dx, y, alpha] : expected) {
        bool found = false;
        for (const DrawNode* n : shown)
            if (n->x - left == dx && n->y == y) {
                found = true;
                EXPECT_EQ(alphaOf(n), alpha) << dx << ", " << y;
                EXPECT_EQ(n->colour & 0xFFFFFFu, 0x808080u);
            }
        EXPECT_TRUE(found) << dx << ", " << y;
    }
}

TEST_F(SpellScrollTest, BothPlayersTakeTheirPlacesOnAWideWindow) {
    setWindowSize(854, 480); // centring offset 107
    playerCount = 2;
    for (int p = 0; p < 2; ++p) {
        newDrawFrame();
        spellScrollAlpha[p] = 0;
        request(p, 1);
        for (int i = 0; i < 8; ++i) {
            newDrawFrame();
            drawSpellScroll(p);
        }
        newDrawFrame();
        drawSpellScroll(p);
        const int centreX = p == 0 ? int(tweak::hud_qs_x1) - 107 : int(tweak::hud_qs_x1) + 107 + 553;
        bool centre = false;
        for (const DrawNode* n : boxes())
            if (n->y == 412 && alphaOf(n) == 128) {
                centre = true;
                EXPECT_EQ(n->x, centreX) << "player " << p;
            }
        EXPECT_TRUE(centre);
        // The earlier slot's box moves right for the left player, left for the right player.
        bool earlier = false;
        for (const DrawNode* n : boxes())
            if (n->y == 412 && alphaOf(n) == 85) {
                earlier = true;
                EXPECT_EQ(n->x, centreX + (p == 0 ? 62 : -62));
            }
        EXPECT_TRUE(earlier);
        ASSERT_EQ(icons(1).size(), 1u);
        EXPECT_EQ(icons(1)[0]->x, centreX + 5);
        // The name: from hud_spellname_x - off on the left, ending at off + x + 489 on the right.
        const std::vector<const DrawNode*> texts = bucketNodes(3);
        bool name = false;
        for (const DrawNode* n : texts)
            if (n->type == kNodeText16 && n->y == 285) {
                name = true;
                if (p == 0) EXPECT_EQ(n->x, int(tweak::hud_spellname_x) - 107);
                else EXPECT_LT(n->x, 107 + int(tweak::hud_spellname_x) + 489);
            }
        EXPECT_TRUE(name) << "player " << p;
    }
}

TEST_F(SpellScrollTest, IconsAreHalvedWhileSpellsAreBlockedQuarteredWhileABladeLivesWholeWithTheFlag) {
    PlayerRecord& r = playerRecords[0];
    r.spells[0].featBit = 0x2000000000ull; // dims while a blade lives
    showFully();
    struct Case {
        int16_t block;
        int32_t blades;
        int8_t noDimming;
        int alpha;
    } cases[] = {{0, 0, 0, 128}, {1, 0, 0, 64}, {0, 1, 0, 32}, {1, 2, 0, 16}, {1, 1, 1, 128}, {0, 1, 1, 128}};
    for (const Case& c : cases) {
        heroes[0]->spellBlockCount = c.block;
        liveBladeCount = uint8_t(c.blades);
        r.spellBarFlag = c.noDimming;
        frame();
        ASSERT_EQ(icons(1).size(), 1u);
        EXPECT_EQ(alphaOf(icons(1)[0]), c.alpha) << c.block << " " << c.blades << " " << int(c.noDimming);
        // Only the blade's own slot dims for blades; the next slot's icon takes the block only.
        ASSERT_EQ(icons(2).size(), 1u);
        EXPECT_EQ(alphaOf(icons(2)[0]), c.noDimming ? 85 : c.block ? 42 : 85);
    }
    heroes[0]->spellBlockCount = 0;
}

TEST_F(SpellScrollTest, KindSixteenIsNamedChainLightningAtFeatLevelTwo) {
    PlayerRecord& r = playerRecords[0];
    r.spells[0] = makeSpellSlot("lightning_name", 16, 0, 1, 1, 2, 4, 0.5f, {}, 0, 35);
    for (int level : {1, 2}) {
        setFeat(0, 0x800000000ull, level);
        spellScrollAlpha[0] = 0;
        r.spellBarTimer = 0;
        showFully();
        frame();
        const auto texts = bucketTexts(3);
        const auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has(level == 2 ? u"Chain" : u"Lightning"));
        EXPECT_FALSE(has(level == 2 ? u"Lightning" : u"Chain"));
        EXPECT_TRUE(has(u"F30.00")) << "mode 1: the cost per second";
    }
}

TEST_F(SpellScrollTest, DamageLinesFollowTheKindAndTheFeats) {
    struct Case {
        int16_t kind;
        uint8_t mode;
        uint64_t featBit;   // the feat the row reads
        int level;
        uint64_t slotFlags; // the slot's own feat bit
        const char* key;
        int m, n;
    } cases[] = {
        {1, 0, 0x1000, 2, 1ull << 50, "SpellDamage", 10, 9 + 10},
        {4, 0, 0x800, 1, 1ull << 50, "SpellDamage", 3 + 5, 9 + 5},
        {6, 0, 0x20, 3, 1ull << 50, "SpellDamage", 3 + 15, 9 + int(std::pow(15.0, 1.1))},
        {20, 0, 0x4000000000ull, 2, 1ull << 50, "SpellDamage", 3 + 10, 9 + int(std::pow(10.0, 1.3))},
        {23, 0, 0x20000000000ull, 1, 1ull << 50, "SpellDamage", 1, 9 + int(std::pow(5.0, 1.1))},
        {8, 1, 0, 0, 1ull << 36, "SpellDamageBow", 0, 0},
        {13, 1, 0, 0, 1ull << 50, "damagemeteor_explain", 3, 9},
        {2, 0, 0, 0, 1ull << 50, "SpellHeal", 3, 9},
        {3, 1, 0, 0, 1ull << 50, "SpellDamagePerSecond", 9, 0},
        {12, 0, 0, 0, 1ull << 50, "SpellDamagePerSecond", 9, 0},
        {0, 1, 0x400, 2, 1ull << 50, "SpellDamagePerSecond", 9 + 6, 0},
        {11, 1, 0x4000, 1, 1ull << 50, "SpellDamagePerSecond", 9 + 3, 0},
        {2, 0, 0x1000000000ull, 2, 1ull << 36, "damagePerSecond", 72, 0},
        {99, 0, 0, 0, 1ull << 50, "SpellDamage", 3, 9},
    };
    for (const Case& c : cases) {
        std::memset(playerRecords[0].featLevels, 0, sizeof playerRecords[0].featLevels);
        if (c.featBit) setFeat(0, c.featBit, c.level);
        SpellSlot slot = makeSpellSlot("x", c.kind, 0, 1, c.mode, 3, 9, 1.0f, {}, 0, 0);
        slot.featBit = c.slotFlags;
        const SpellDamageLine line = spellDamageLine(0, slot);
        EXPECT_STREQ(line.key, c.key) << "kind " << c.kind;
        EXPECT_EQ(line.m, c.m) << "kind " << c.kind;
        EXPECT_EQ(line.n, c.n) << "kind " << c.kind;
    }
}

TEST_F(SpellScrollTest, RecordsWithFieldsOutOfRangeDrawTheSameSlotsWithoutOverflow) {
    PlayerRecord& r = playerRecords[0];
    r.spells[2].id = 99; // no icon
    r.spells[3].id = -7;
    struct Case {
        int8_t selected;
        int32_t base, offset;
        float phase;
        int8_t expectSelected;
        int32_t expectBase;
    } cases[] = {
        {-3, 0, 0, 0.0f, 0, 0},
        {99, 0, 0, 0.0f, 0, 0},
        {5, 1 << 30, 0, 0.0f, 5, int32_t((1 << 30) % 15)},
        {5, INT32_MIN, INT32_MAX, NAN, 5, int32_t(((int64_t(INT32_MIN) % 15) + 15) % 15)},
        {5, -1000001, 62 * -1000001, INFINITY, 5, int32_t(((-1000001 % 15) + 15) % 15)},
    };
    for (const Case& c : cases) {
        r.selectedSpell = c.selected;
        r.spellBarPosition = c.base;
        r.spellBarOffset = c.offset;
        r.spellBarPhase = c.phase;
        r.spellBarTimer = 10.0f;
        spellScrollAlpha[0] = 128;
        r.spellBarScroll = 1;
        for (int i = 0; i < 12; ++i) frame();
        EXPECT_EQ(r.spellBarPosition, c.expectBase + 1) << c.base;
        EXPECT_EQ(r.selectedSpell, (c.expectSelected + 1) % 15) << int(c.selected);
        frame();
        EXPECT_FALSE(boxes().empty());
    }
}

} // namespace
