// The hero object built from a class lump: its asset table, the four locomotion channels with
// their footstep marks, the carried light and the preview copies of "crypt2", and the clips
// re-seated after an equipment change.
#include "../creatures/creature_fixture.h"

#include "anim/anim_clip.h"
#include "engine/lumps/lump_manager.h"
#include "kot/system/bytes.h"
#include "play/play_state.h"
#include "player/hero_assets.h"
#include "player/hero_world.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/story_globals.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/world_builder.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// The hook lambdas in SetUp capture nothing, so they read these globals, and each test sets them
// before it creates a hero.
uint32_t testLevelFlags = 0;
int32_t testLivingHeroes = 1;

class HeroObjectTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        static int32_t generation = 9100;
        // Each test gets its own installation generation, starting at 9101.
        install = std::make_unique<testsupport::LumpInstall>(8 << 20, ++generation);
        testsupport::WorldBuilder b;
        // A flat 960 by 960 tile lies under the default spawn at (480, 480).
        b.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
        loadWorld(b);
        testLevelFlags = 0;
        testLivingHeroes = 1;
        HeroWorldHooks h{};
        h.levelFlags = [] { return testLevelFlags; };
        h.livingHeroCount = [] { return testLivingHeroes; };
        previous = setHeroWorldHooks(h);
        for (PlayerRecord& r : playerRecords) {
            r = PlayerRecord{};
            r.earnedLevel = r.level = 1;
            r.hitPoints = 10;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
            r.weaponStyle = 5;
        }
        // A light factor of 1 gives the baseline radius; one test raises it to 1.5.
        playerLightFactor = 1.0f;
        std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "test");
    }
    void TearDown() override {
        setHeroWorldHooks(previous);
        CreatureTest::TearDown();
        install.reset();
        // The class tables point into this test's lumps: the next test resolves them again.
        ++lumpGeneration;
        currentLevelName[0] = 0;
    }
    void writeHeroLump(int heroClass, const testsupport::HeroLumpDesc& desc = {}) {
        // The lump is written under the name in row 0 of the class's asset table.
        install->writeLump(heroAssetTable(heroClass)[0].name, testsupport::heroLump(heroClass, desc));
    }
    // A nonzero preview value creates a preview copy rather than the live hero.
    Player* hero(int index = 0, Vec3 at = v3(480, 480, 0), uint8_t preview = 0) {
        return createPooledObject<Player>(&at, int16_t(0), index, preview);
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    HeroWorldHooks previous{};
};

TEST(HeroAssetTableTest, OneRowPerStyleClipWithTheClassesOwnExceptions) {
    std::set<std::string> names;
    for (int s = 0; s < kWeaponStyles; ++s)
        for (int k = 0; k < kStyleClips; ++k) names.insert(heroStyleClipName(0, s, k));
    // Six styles times nine clips gives 54 names, and for class 0 they are all distinct; style 6
    // and class 4 are out of range and give null.
    EXPECT_EQ(names.size(), 54u);
    EXPECT_STREQ(heroStyleClipName(0, 0, 0), "ohw_idlea.anm");
    EXPECT_STREQ(heroStyleClipName(0, 1, 6), "dhs_attackseq.anm");
    EXPECT_STREQ(heroStyleClipName(0, 4, 6), "b_attacka.anm");
    EXPECT_STREQ(heroStyleClipName(0, 5, 8), "nw_block.anm");
    // The sorceress jumps in place of the two-handed attack sequences.
    EXPECT_STREQ(heroStyleClipName(1, 1, 6), "dhs_jump.anm");
    EXPECT_STREQ(heroStyleClipName(1, 2, 6), "dha_jump.anm");
    EXPECT_STREQ(heroStyleClipName(1, 0, 6), "ohw_attackseq.anm");
    // Class 3 shares its clip 1 between styles 0 and 5.
    EXPECT_STREQ(heroStyleClipName(3, 0, 1), heroStyleClipName(3, 5, 1));
    EXPECT_EQ(heroStyleClipName(0, 6, 0), nullptr);
    EXPECT_EQ(heroStyleClipName(4, 0, 0), nullptr);

    const char* lumps[4] = {"human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"};
    for (int c = 0; c < 4; ++c) {
        const AssetTableRow* t = heroAssetTable(c);
        EXPECT_STREQ(t[0].name, lumps[c]);
        // The clip rows are laid out as kHeroStyleRows + 9 × style + clip, so row 2 × 9 +
        // StyleIdle is the idle clip of style 2.
        EXPECT_STREQ(t[kHeroStyleRows + 9 * 2 + StyleIdle].name, heroStyleClipName(c, 2, 0));
        int rows = 0;
        while (t[rows].name) ++rows;
        EXPECT_EQ(rows, heroAssetRowCount(c)) << c;
    }
    EXPECT_STREQ(heroAssetTable(2)[kDwarfWhirlwindRow].name, "dha_whirlwind.anm");
    EXPECT_STREQ(heroAssetTable(2)[kDwarfQuakeRow].name, "dha_quake.anm");
}

TEST_F(HeroObjectTest, FourLocomotionChannelsWithFootstepMarksForEveryClass) {
    // The marks are fractions of the cycle that the lump stores in seconds at 60 frames a second:
    // the human walk mark at 0.25 of 48 frames is 12 frames, which is 0.2 s.
    const float walk[4][2] = {{0.25f, 0.75f}, {0.2f, 0.7f}, {0.25f, 0.75f}, {0.1f, 0.6f}};
    const float sprint[4][2] = {{0.45f, 0.95f}, {0.45f, 0.95f}, {0.45f, 0.95f}, {0.35f, 0.75f}};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        testsupport::HeroLumpDesc desc;
        desc.entries.clipLength = 48;
        writeHeroLump(c, desc);
        playerRecords[0].heroClass = c;
        Player* h = hero();
        ASSERT_EQ(h->anim.count, 4);
        EXPECT_EQ(h->anim.channels[0].clip, h->styleClip(StyleIdle));
        EXPECT_EQ(h->anim.channels[3].clip, h->styleClip(StyleSprint));
        EXPECT_EQ(h->anim.channels[1].inWeight, 0.0f);
        EXPECT_EQ(h->anim.channels[0].inWeight, 1.0f);
        EXPECT_EQ(playerRecords[0].player, h);
        for (int s = 0; s < kWeaponStyles; ++s) {
            const uint8_t* w = requireLumpEntry(heroAssetTable(c)[0].name, heroStyleClipName(c, s, StyleWalk));
            const uint8_t* r = requireLumpEntry(heroAssetTable(c)[0].name, heroStyleClipName(c, s, StyleSprint));
            ASSERT_NE(w, nullptr);
            for (int k = 0; k < 2; ++k) {
                // Each mark is a float at byte 20 + 8k followed by a kind byte at 24 + 8k: 1 for
                // walk clips and 4 for sprint clips.
                EXPECT_FLOAT_EQ(KOT::loadF32LE(w + 20 + 8 * k), walk[c][k] * 48.0f / 60.0f);
                EXPECT_EQ(w[24 + 8 * k], 1);
                EXPECT_FLOAT_EQ(KOT::loadF32LE(r + 20 + 8 * k), sprint[c][k] * 48.0f / 60.0f);
                EXPECT_EQ(r[24 + 8 * k], 4);
            }
        }
        // Walking passes the walk marks: two footstep flags in one cycle of 48 frames.
        int steps = 0;
        // Bit 0 of each advance's result is a footstep flag, and the two walk marks give two in
        // one 48-frame cycle.
        for (int f = 0; f < 48; ++f) steps += (h->advanceHeroAnimation(1.0f) & 1) != 0;
        EXPECT_EQ(steps, 2);
        // Deleting the hero before the next class is built keeps only one live hero for record 0.
        delete h;
    }
}

TEST_F(HeroObjectTest, APeacefulLevelIdlesOnTheSecondIdleAndWalksTheFirstStyle) {
    writeHeroLump(0);
    // Even with weapon style 4 set, a peaceful level walks on the style-0 walk row, kHeroStyleRows
    // + StyleWalk.
    testLevelFlags = kLevelPeaceful;
    playerRecords[0].weaponStyle = 4;
    Player* h = hero();
    ASSERT_EQ(h->anim.count, 4);
    EXPECT_EQ(h->anim.channels[0].clip, h->heroClip(kHeroPeacefulIdleRow));
    EXPECT_EQ(h->anim.channels[1].clip, h->heroClip(kHeroStyleRows + StyleWalk));
}

TEST_F(HeroObjectTest, ALumpWithoutALocomotionClipLeavesTheStackEmpty) {
    testsupport::HeroLumpDesc desc;
    // Without the "nw_jog.anm" entry no channel is built at all, and update must still run five
    // frames on the empty stack.
    desc.entries.missing = {"nw_jog.anm"};
    writeHeroLump(0, desc);
    Player* h = hero();
    EXPECT_EQ(h->anim.count, 0);
    for (int f = 0; f < 5; ++f) h->update(); // walks and idles without clips
}

TEST_F(HeroObjectTest, TheHeroLightFollowsAtItsRadiusAndLeavesTheGridWithTheHero) {
    writeHeroLump(0);
    struct Case {
        uint32_t flags;
        float radius;
        int16_t red;
    } cases[] = {{0, 300, 188}, {0x10, 252, 188}, {0x100, 252, 188}, {0x2000, 252, 94}};
    for (const Case& c : cases) {
        testLevelFlags = c.flags;
        const int32_t before = lightsInGrid;
        Player* h = hero();
        EXPECT_EQ(lightsInGrid, before + 1);
        EXPECT_EQ(h->heroLight.radius, c.radius);
        // The stored inverse is 1 / radius²: 1/90000 for 300.
        EXPECT_FLOAT_EQ(h->heroLight.inverseRadius2, 1.0f / (c.radius * c.radius));
        EXPECT_EQ(h->heroLight.colour[0], c.red);
        EXPECT_EQ(h->heroLight.colour[3], c.flags == 0x2000 ? -32 : -64);
        EXPECT_EQ(h->heroLight.baseColour[0], 188);
        delete h;
        // Deleting the hero takes its light out of the grid again.
        EXPECT_EQ(lightsInGrid, before);
    }
    testLevelFlags = 0;
    Player* h = hero();
    playerLightFactor = 1.5f;
    h->update();
    // After an update the radius is 240 × the light factor, so 240 × 1.5 = 360.
    EXPECT_FLOAT_EQ(h->heroLight.radius, 360.0f);
    // The light rides 64 units above the hero.
    EXPECT_FLOAT_EQ(h->heroLight.position.z, h->position.z + 64.0f);
    testLivingHeroes = 2;
    h->update();
    // With two living heroes the radius is scaled by 0.66: 360 × 0.66 = 237.6.
    EXPECT_FLOAT_EQ(h->heroLight.radius, 360.0f * 0.66f);
}

TEST_F(HeroObjectTest, ACryptPreviewDarkensTheLiveHeroAndGivesItsLightBack) {
    writeHeroLump(0);
    std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "crypt2");
    // The live hero is made before the preview copy; while the copy exists, the live hero's light
    // radius is 0.
    playerCount = 2;
    Player* live = hero();
    Player* copy = hero(0, v3(500, 480, 0), 1);
    EXPECT_EQ(playerRecords[0].player, live); // a preview does not take the record
    EXPECT_EQ(live->heroLight.radius, 0.0f);
    delete copy;
    // Deleting the preview gives the light back at 240 × 0.66 = 158.4.
    EXPECT_FLOAT_EQ(live->heroLight.radius, 240.0f * 0.66f);
    EXPECT_EQ(playerRecords[0].player, live);

    // A preview that outlives its hero restores nothing (the record names none).
    Player* late = hero(0, v3(500, 480, 0), 1);
    // Deleting the live hero clears the record, so the later preview has no hero to restore.
    delete live;
    EXPECT_EQ(playerRecords[0].player, nullptr);
    delete late;
    EXPECT_EQ(playerRecords[0].player, nullptr);
}

TEST_F(HeroObjectTest, AnEquipmentChangeReseatsTheLocomotionClipsOfTheNewStyle) {
    writeHeroLump(0);
    Player* h = hero();
    playerRecords[0].weaponStyle = 1;
    refreshHeroAppearance(0);
    ASSERT_EQ(h->anim.count, 4);
    // Style 1's clip rows start at kHeroStyleRows + 9.
    EXPECT_EQ(h->anim.channels[0].clip, h->heroClip(kHeroStyleRows + 9 + StyleIdle));
    EXPECT_EQ(h->anim.channels[2].clip, h->heroClip(kHeroStyleRows + 9 + StyleJog));
    // A dead hero keeps its clips.
    playerRecords[0].hitPoints = 0;
    playerRecords[0].weaponStyle = 2;
    refreshHeroAppearance(0);
    EXPECT_EQ(h->anim.channels[0].clip, h->heroClip(kHeroStyleRows + 9 + StyleIdle));
}

} // namespace
