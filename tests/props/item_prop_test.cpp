// Item props and loot: the props' saved record, item props from items and level data, thrown
// drops, creature loot and the potion chooser, with the expected draws replayed here.
#include "prop_fixture.h"

#include "play/front_end_state.h"
#include "level/level_params.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/gold.h"
#include "props/item_prop.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "props/prop_state.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "frontend/item_panel.h"
#include "player/player.h"
#include "engine/engine_state.h"
#include "engine/text_table.h"
#include "tests/support/uni_builder.h"

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Item built from a descriptor string through the game's own parser, starting from a
// value-initialised item.
ItemInstance parsed(const char* descriptor) {
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    return item;
}

// The buffer starts at 40 bytes of 0xAB and is cut to the length the writer returns, so each case
// can check which of the two layouts it chose.
std::vector<uint8_t> recordFor(uint64_t mask) {
    PropStateRecord s;
    s.lumpName = 3;
    s.modelName = 9;
    s.textureName = -1;
    s.partMask = mask;
    // The rotation is a quarter turn about z, so the checks below look for m[0][1] near 1 and
    // m[1][0] near -1.
    s.rotation = Matrix33{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}; // a quarter turn about z
    s.position[0] = 1000.75f;
    s.position[1] = -20.5f;
    // 99999 does not fit an int16 and comes back as 32767.
    s.position[2] = 99999.0f; // held to the int16 range
    std::vector<uint8_t> out(40, 0xAB);
    out.resize(size_t(writePropStateRecord(out.data(), s)));
    return out;
}

TEST(PropStateRecordTest, MasksChooseTheLayoutAndComeBackAsKept) {
    struct Case {
        uint64_t mask;
        size_t size;
        uint64_t back;
    };
    // A mask with exactly one bit set takes the 24-byte layout, which stores the bit index. Any
    // other mask takes the 32-byte layout, which keeps only the low 32 bits, sign-extended on
    // reading. For example, 0x80000001 reads back as 0xFFFFFFFF80000001 and 0x100000003 as 3,
    // while 0 uses the long layout.
    const Case cases[] = {
        {0x20, 24, 0x20},
        {~uint64_t(0), 32, ~uint64_t(0)},
        {uint64_t(1) << 40, 24, uint64_t(1) << 40},
        {uint64_t(1) << 63, 24, uint64_t(1) << 63},
        {0x80000001, 32, 0xFFFFFFFF80000001ull}, // low 32 bits, sign-extended
        {0x100000003ull, 32, 0x3},               // bits 32..63 are lost
        {0, 32, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = recordFor(c.mask);
        ASSERT_EQ(bytes.size(), c.size) << std::hex << c.mask;
        if (c.size == 24) {
            // Byte 12 of the short layout holds the bit index: 0x20 gives 5 and 1<<40 gives 40.
            EXPECT_EQ(bytes[12], uint8_t(__builtin_ctzll(c.mask)));
        }
        if (c.size == 32) {
            // Byte 12 of the long layout is 0xFF, which tells the reader to expect 32 bytes.
            EXPECT_EQ(bytes[12], 0xFF);
        }
        PropStateRecord back;
        ASSERT_EQ(readPropStateRecord(bytes.data(), bytes.size(), &back), int(c.size));
        EXPECT_EQ(back.partMask, c.back) << std::hex << c.mask;
        EXPECT_EQ(back.lumpName, 3);
        EXPECT_EQ(back.textureName, -1);
        // The coordinates come back cut toward zero: 1000.75 becomes 1000 and -20.5 becomes -20.
        EXPECT_EQ(back.position[0], 1000.0f);
        EXPECT_EQ(back.position[1], -20.0f);
        EXPECT_EQ(back.position[2], 32767.0f);
        // The rotation returns only to within 0.02, so the stored form loses precision.
        EXPECT_NEAR(back.rotation.m[0][1], 1.0f, 0.02f);
        EXPECT_NEAR(back.rotation.m[1][0], -1.0f, 0.02f);
        EXPECT_NEAR(back.rotation.m[2][2], 1.0f, 0.02f);
    }
}

TEST(PropStateRecordTest, DamagedRecordsAreRefusedAndAZeroQuaternionIsNoTurn) {
    std::vector<uint8_t> single = recordFor(0x20);
    PropStateRecord out;
    // One byte short of the 24-byte layout, a null buffer, and one byte short of the 32 the marker
    // asks for all read as 0.
    EXPECT_EQ(readPropStateRecord(single.data(), 23, &out), 0);
    EXPECT_EQ(readPropStateRecord(nullptr, 24, &out), 0);
    std::vector<uint8_t> multi = recordFor(0x3);
    EXPECT_EQ(readPropStateRecord(multi.data(), 31, &out), 0); // marker says 32 bytes
    // A bit index of 64 or more names no bit of the mask and is refused.
    for (int bit : {64, 100, 254}) {
        single[12] = uint8_t(bit);
        EXPECT_EQ(readPropStateRecord(single.data(), single.size(), &out), 0) << bit;
    }
    single[12] = 2;
    std::memset(single.data() + 13, 0, 5); // x, y, z and w all zero
    // With every stored rotation component zero, the read still succeeds and yields the identity
    // matrix.
    ASSERT_EQ(readPropStateRecord(single.data(), single.size(), &out), 24);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out.rotation.m[r][c], r == c ? 1.0f : 0.0f);
}

// Each test starts with zeroed player records, one player, difficulty and grade 0, no level flags,
// the "crypt" level, an equipment lump holding the club model, and a loaded floor.
class ItemPropTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        computeItemTypeValues();
        initFeatTable();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        difficulty = 0;
        levelGrade = 0;
        levelFlags = 0;
        std::strcpy(currentLevelName, "crypt");
        LumpBuilder equipment;
        equipment.add("club1.vif", VifBuilder().cubePart(-6, 6).quadStrip(0).build());
        writeLump("equipmnt.lmp", equipment);
        floor(-400, -400, 400, 400, 0);
        ASSERT_TRUE(loadWorld());
    }
    void TearDown() override {
        std::strcpy(currentLevelName, "");
        PropTest::TearDown();
    }
    void clearObjects() {
        // Deletes every object, so the loot tests can count drops seed by seed.
        for (GameObject* o : objectsOf<GameObject>()) delete o;
    }
};

TEST_F(ItemPropTest, AnItemPropFromAnItemRestoresTransientUsableWithTheSameItem) {
    ItemInstance club = parsed("club");
    club.count = 3;
    // Bit 54 is the twinkle bit the sparkle test sets; here it must simply survive the save.
    club.modifiers |= uint64_t(1) << 54;
    const Vec3 at = v3(10, 20, 0);
    void* block = allocPooledObject(itemPropBlockSize());
    ASSERT_NE(block, nullptr);
    ItemProp* prop = newItemProp(block, at, club);
    EXPECT_GE(itemPropBlockSize(), 240);
    // A prop made from an item starts outside the prop grid and not transient, and is marked as
    // leftover and usable.
    EXPECT_EQ(prop->flags & (InPropGrid | Transient), 0u);
    EXPECT_EQ(prop->flags & (Leftover | Usable), Leftover | Usable);
    uint8_t bytes[64] = {};
    const int length = prop->saveState(bytes);
    // The 16 bytes of item data come first, then the 32-byte record, because an all-parts mask is
    // not a single bit.
    EXPECT_EQ(length, 16 + 32); // all parts: the multi-part layout
    ItemProp* back = static_cast<ItemProp*>(
        createObjectByClass("ItemProp", at, 0, nullptr));
    ASSERT_NE(back, nullptr);
    const int32_t transientBefore = transientPropCount;
    // Restoring returns the bytes it consumed, turns the object into a transient prop and adds one
    // to the transient count.
    EXPECT_EQ(back->restoreState(bytes, size_t(length)), length);
    EXPECT_EQ(back->item.type, club.type);
    EXPECT_EQ(back->item.count, 3);
    EXPECT_EQ(back->item.modifiers, club.modifiers);
    EXPECT_EQ(back->partMask, ~uint64_t(0));
    EXPECT_TRUE(back->flags & Transient);
    EXPECT_TRUE(back->flags & Usable);
    EXPECT_EQ(transientPropCount, transientBefore + 1);
}

// The panels' drop limit: with 128 dropped items the farthest from the hero goes first, and a
// crowd of more than 32 objects around the hero refuses the drop.
TEST_F(ItemPropTest, TheDropLimitRemovesTheFarthestItemAndRefusesACrowd) {
    Player* hero = createPooledObject<Player>();
    ASSERT_NE(hero, nullptr);
    hero->position = v3(0, 0, 0);
    playerRecords[0].player = hero;
    const ItemInstance club = parsed("club");
    ItemProp* farthest = nullptr;
    // The props lie along +x at 300 + 5i, so the one made last (at 935) is the farthest from the
    // hero at the origin.
    for (int i = 0; i < 128; ++i) {
        void* block = allocPooledObject(itemPropBlockSize());
        ASSERT_NE(block, nullptr) << i;
        ItemProp* p = newItemProp(block, v3(float(300 + 5 * i), 0, 0), club);
        if (i == 127) farthest = p;
    }
    // The call removes the farthest prop and allows the drop, leaving 127 props while the
    // dropped-item count reads 128.
    EXPECT_TRUE(dropLimitAllows(0));
    EXPECT_EQ(droppedItemCount.count, 128);
    EXPECT_EQ(objectsOf<ItemProp>().size(), 127u);
    for (ItemProp* p : objectsOf<ItemProp>()) EXPECT_NE(p, farthest);
    // 33 more close to the hero: the limit refuses.
    for (int i = 0; i < 33; ++i) newItemProp(allocPooledObject(itemPropBlockSize()), v3(float(2 * i), 10, 0), club);
    EXPECT_FALSE(dropLimitAllows(0));
    playerRecords[0].player = nullptr;
    clearObjects();
}

TEST_F(ItemPropTest, LevelDataNamesTheItemAndDefaultsToAHealingPotion) {
    // The object keeps its parameter list until the fixture deletes it: it outlives the body.
    static const char* params[] = {"item=club", nullptr};
    ItemProp* placed = static_cast<ItemProp*>(
        createObjectByClass("ItemProp", v3(0, 0, 0), 0, params));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->item.type, parsed("club").type);
    EXPECT_STREQ(placed->modelName, "club1.vif");
    // A prop placed from level data starts at rest.
    EXPECT_TRUE(placed->propFlags & PropFlag::AtRest);
    ItemProp* plain = static_cast<ItemProp*>(
        createObjectByClass("ItemProp", v3(50, 0, 0), 0, nullptr));
    ASSERT_NE(plain, nullptr);
    // Without the "item" parameter the prop holds a healing potion.
    EXPECT_EQ(plain->item.type, parsed("healingpotion").type);
}

TEST_F(ItemPropTest, DamagedItemStatesRemoveTheObject) {
    ItemInstance club = parsed("club");
    ItemProp* prop = newItemProp(allocPooledObject(itemPropBlockSize()), v3(0, 0, 0), club);
    uint8_t good[64] = {};
    const int length = prop->saveState(good);
    struct Case {
        const char* what;
        int type;
        int count;
        int bitByte; // -1 keeps the multi-part layout
        size_t size;
    };
    const Case cases[] = {
        {"type past the table", kItemTypeCount, 1, -1, size_t(length)},
        {"no units", club.type, 0, -1, size_t(length)},
        {"bit 64", club.type, 1, 64, size_t(length)},
        {"short", club.type, 1, -1, 20},
    };
    for (const Case& c : cases) {
        uint8_t bytes[64];
        std::memcpy(bytes, good, sizeof bytes);
        // Byte 0 holds the type and byte 4 the count. The record follows the 16-byte item part, so
        // its bit-index byte is byte 16 + 12.
        bytes[0] = uint8_t(c.type);
        bytes[4] = uint8_t(c.count);
        if (c.bitByte >= 0) bytes[16 + 12] = uint8_t(c.bitByte);
        ItemProp* back = static_cast<ItemProp*>(
            createObjectByClass("ItemProp", v3(0, 0, 0), 0, nullptr));
        ASSERT_NE(back, nullptr);
        const size_t before = objectsOf<ItemProp>().size();
        // The restore's result is ignored; one frame later the damaged object must be gone.
        back->restoreState(bytes, c.size);
        runFrames(1);
        EXPECT_EQ(objectsOf<ItemProp>().size(), before - 1) << c.what;
    }
}

TEST_F(ItemPropTest, TheOfferedHighlightPulsesBetweenTwelveAndTwentyFour) {
    int low = 100, high = 0;
    // Over a full 256-tick sweep the alpha stays between 12 and 24, and it reaches 24 at tick 32.
    for (int t = 0; t < 256; ++t) {
        low = std::min(low, itemHaloAlpha(t));
        high = std::max(high, itemHaloAlpha(t));
    }
    EXPECT_EQ(low, 12);
    EXPECT_EQ(high, 24);
    EXPECT_EQ(itemHaloAlpha(32), 24);
}

TEST_F(ItemPropTest, DrawsItsModelWithItsPartsWhereItRestsAndPutsTheGlowBack) {
    static const char* params[] = {"item=club", nullptr};
    auto* placed = static_cast<ItemProp*>(createObjectByClass("ItemProp", v3(30, -40, 0), int16_t(0x4000), params));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->model, nullptr);
    // The mask 0x5 has bit 0 set, so the club's only part is still drawn.
    placed->partMask = 0x5;
    useIdentityViewProjection();
    drawLog->clear();
    placed->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    // The club's one part is part 0: drawn under mask 0x5.
    EXPECT_EQ(drawLog->strips().size(), 1u);
    const Matrix43 rest = lastDrawnTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(rest.m[i][j], placed->transform.m[i][j]) << "a resting item draws with its kept transform";
    EXPECT_EQ(haloLayerCount, 0) << "the glow goes back after the draw";
    EXPECT_EQ(haloLayers, defaultHaloLayers);

    // Offered to a hero within the last three ticks or not: the draw is the same model.
    uint16_t prompt[kInteractPromptUnits];
    // The prompt is shown at tick 1000 and the draw happens at 1002, two ticks later.
    gameTick = 1000;
    placed->interactPrompt(prompt, 0);
    gameTick = 1002;
    drawLog->clear();
    placed->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    EXPECT_EQ(haloLayerCount, 0);
    EXPECT_EQ(haloLayers, defaultHaloLayers) << "the offered halo does not stay";

    // A dropped item still tumbling draws turned by its heading at its position.
    ItemProp* dropped = newItemProp(allocPooledObject(itemPropBlockSize()), v3(-50, 60, 5), parsed("club"));
    ASSERT_FALSE(dropped->propFlags & PropFlag::AtRest);
    dropped->heading = 0x2000;
    dropped->draw();
    Matrix43 expected;
    // A prop that is not at rest should draw with the transform built from its heading and
    // position.
    Prop::headingTransform(expected, dropped->heading, dropped->position);
    const Matrix43 tumbling = lastDrawnTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(tumbling.m[i][j], expected.m[i][j], 1e-4f);
}

TEST_F(ItemPropTest, ATwinklingItemQueuesItsSparkleForThirtyTicksOfEvery256) {
    LumpBuilder fx;
    // The sparkle texture must be halo1.tex from fx.lmp, so the test writes a 16 by 16 image under
    // that name.
    fx.add("halo1.tex", plainImageRecord(16, 16));
    writeLump("fx.lmp", fx);
    const uint8_t* halo = requireLumpEntry("fx.lmp", "halo1.tex");
    ASSERT_NE(halo, nullptr);
    ItemInstance club = parsed("club");
    ItemProp* plain = newItemProp(allocPooledObject(itemPropBlockSize()), v3(0, 0, 0), club);
    club.modifiers |= uint64_t(1) << 54;
    ItemProp* twinkling = newItemProp(allocPooledObject(itemPropBlockSize()), v3(100, 0, 0), club);
    struct Case {
        int32_t tick;
        bool sparkle;
        // At tick 256*3+10 the phase is 10, so a = (15-5)/15 = 2/3 and a^2 is about 0.444. That
        // gives alpha 28 and size 3200, while phase 15 gives the full 64 and 7200. A phase of 30
        // or more shows no sparkle, giving thirty ticks of every 256.
        int alpha;      // a^2 x 64, a = (15 - |phase - 15|) / 15
        float size;     // a^2 x 7200
    } cases[] = {{256 * 3 + 15, true, 64, 7200.0f}, {256 * 3 + 10, true, 28, 3200.0f},
                 {256 * 3 + 0, true, 0, 0.0f},      {256 * 3 + 30, false, 0, 0},
                 {256 * 3 + 200, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        gameTick = c.tick;
        clearGlowSpritesAndLines();
        plain->draw();
        EXPECT_EQ(glowSpriteCount, 0) << "no twinkle bit, no sparkle";
        twinkling->draw();
        ASSERT_EQ(glowSpriteCount, c.sparkle ? 1 : 0);
        if (!c.sparkle) continue;
        const GlowSprite& g = glowSprites[0];
        EXPECT_EQ(g.texture, halo);
        EXPECT_EQ(int(g.alpha), c.alpha);
        EXPECT_NEAR(g.size, c.size, 0.5f);
        EXPECT_EQ(g.x, twinkling->position.x);
        EXPECT_EQ(g.flags, 3);
        // The angle is the tick times 1024 kept to 16 bits. For example, 783 * 1024 = 801792,
        // which wraps to 15360.
        EXPECT_EQ(g.angle, int16_t(uint32_t(c.tick) * 1024u));
        EXPECT_EQ(g.red, 128);
    }
    clearGlowSpritesAndLines();
}

TEST_F(ItemPropTest, AThrownDropCarriesItsItemAboveThePoint) {
    PhProp* drop = spawnItemDrop(v3(5, 5, 0), "club");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->item.type, parsed("club").type);
    EXPECT_EQ(drop->partMask, 1u);
    EXPECT_TRUE(drop->flags & NotSaved);
    EXPECT_TRUE(drop->flags & Usable);
    // The drop leaves with a vertical speed of at least 260 and below 320.
    EXPECT_GE(drop->verticalSpeed, 260.0f);
    EXPECT_LT(drop->verticalSpeed, 320.0f);
}

TEST(LootOddsTest, TheTierIsClampedAndBlendsNeighbouringRows) {
    struct Case {
        float tier, u, factor;
    };
    // The tier-3.5 bands are cumulative: u below 0.4 halves, below 0.4 + 0.515 = 0.915 keeps, and
    // above that triples. So 0.39 gives 0.5, 0.41 gives 1 and 0.92 gives 3.
    const Case cases[] = {
        {9.5f, 0.0f, 1.0f},  {9.5f, 0.01f, 3.0f}, // row 9 alone: nothing halved or kept
        {-3.0f, 0.98f, 0.5f}, {-3.0f, 0.9995f, 3.0f}, {0.0f, 0.995f, 1.0f},
        {3.5f, 0.39f, 0.5f},  {3.5f, 0.41f, 1.0f}, {3.5f, 0.92f, 3.0f}, // p_half 0.4, p_normal 0.515
        {7.0f, 0.0f, 1.0f},   {7.0f, 0.31f, 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lootValueFactor(c.tier, c.u), c.factor) << c.tier << " " << c.u;
}

class LootTest : public ItemPropTest {
protected:
    // Replays dropLoot's draws up to the consumable and random item rolls for a seed, with no
    // gold chance: true for each roll that wins.
    static void expectedRolls(uint32_t seed, float consumableChance, float itemChance,
                              bool* consumable, bool* item) {
        // The draws must be replayed in dropLoot's order. First comes the value factor. Next, one
        // draw picks one, two or three gold rolls, split at 61000 and 64000. Then come the gold
        // rolls, the consumable roll, and the item roll, which is drawn only when no consumable
        // won. Chances are scaled by 65536 to compare with a draw.
        gameSeed = seed;
        gameRandom(); // the value factor
        const uint32_t r = gameRandom();
        const int goldRolls = r < 61000 ? 1 : (r < 64000 ? 2 : 3);
        for (int i = 0; i < goldRolls; ++i) gameRandom();
        *consumable = float(gameRandom()) < consumableChance * 65536.0f;
        *item = !*consumable && float(gameRandom()) < itemChance * 65536.0f;
    }
    void checkChances(float consumableChance, float itemChance) {
        int consumables = 0, items = 0;
        for (uint32_t seed = 1; seed < 400; ++seed) {
            bool consumable = false, item = false;
            // Seeds are spaced by 7919, and the seed is reset before dropLoot so it sees the same
            // draws as the replay.
            expectedRolls(seed * 7919u, consumableChance, itemChance, &consumable, &item);
            gameSeed = seed * 7919u;
            dropLoot(v3(0, 0, 0), 0, 10.0f, 1.0f, 10.0f, 0.0f, 3.0f, 0.4f);
            const size_t drops = objectsOf<PhProp>().size();
            // A winning consumable may bring more than one drop. Otherwise there must be exactly
            // one drop when the item roll wins and none when it loses.
            if (consumable) {
                EXPECT_GE(drops, 1u) << seed;
                ++consumables;
            } else {
                EXPECT_EQ(drops, item ? 1u : 0u) << seed;
                items += item;
            }
            clearObjects();
        }
        EXPECT_GT(consumables, 0);
        EXPECT_GT(items, 0);
    }
};

TEST_F(LootTest, OnePlayerHalvesTheItemChance) {
    playerCount = 1;
    checkChances(0.4f, 0.2f);
}

TEST_F(LootTest, TwoPlayersDoubleIt) {
    playerCount = 2;
    checkChances(0.8f, 0.4f);
}

TEST_F(LootTest, TowersDropNoGold) {
    // Over seeds 1 to 39, the crypt must give at least 39 gold piles and tower2 none.
    for (const char* level : {"crypt", "tower2"}) {
        std::strcpy(currentLevelName, level);
        int piles = 0;
        for (uint32_t seed = 1; seed < 40; ++seed) {
            gameSeed = seed;
            dropLoot(v3(0, 0, 0), 0, 10.0f, 1.0f, 50.0f, 1.0f, 3.0f, 0.0f);
            piles += int(objectsOf<Gold>().size());
            clearObjects();
        }
        if (std::strcmp(level, "crypt") == 0)
            EXPECT_GE(piles, 39) << level;
        else
            EXPECT_EQ(piles, 0) << level;
    }
}

TEST_F(LootTest, PotionsFollowTheLevelAndTheTopBand) {
    struct Case {
        const char* level;
        float grade;
        uint32_t levelBits;
        int difficultyLevel;
        const char* healing; // r1 < 30000 with r2 = 0
        const char* rejuv;
        const char* top;
    };
    const Case cases[] = {
        {"crypt", 0, 0, 0, "leshealingpotion", "lesrejuvpotion", "recallpotion"},
        {"crypt", 15, 0, 0, "healingpotion", "rejuvpotion", "recallpotion"},
        {"crypt", 10, 0x200000, 0, "exhealingpotion", "exrejuvpotion", "recallpotion"},
        {"tower1", 0, 0, 0, "leshealingpotion", "lesrejuvpotion", "arrows"},
        {"gauntlet", 0, 0, 0, "healingpotion", "rejuvpotion", "healingpotion"},
        {"crypt", 0, 0, 3, "exhealingpotion", "exrejuvpotion", "recallpotion"},
    };
    for (const Case& c : cases) {
        std::strcpy(currentLevelName, c.level);
        levelGrade = c.grade;
        levelFlags = c.levelBits;
        difficulty = c.difficultyLevel;
        int seen[3] = {0, 0, 0};
        for (uint32_t seed = 1; seed < 300; ++seed) {
            gameSeed = seed * 104729u;
            // r1 picks the band: below 30000 healing, below 60000 rejuvenation, otherwise the top
            // band. r2 is drawn only when r1 is below 60000, and the seed is reset so pickPotion
            // sees the same two draws.
            const uint32_t r1 = gameRandom();
            const uint32_t r2 = r1 < 60000 ? gameRandom() : 0;
            gameSeed = seed * 104729u;
            ItemInstance potion{};
            pickPotion(&potion);
            // Only draws whose second value keeps t2 in t's band are checked by name.
            if (r2 >= 65536 / 4) continue;
            const int band = r1 < 30000 ? 0 : (r1 < 60000 ? 1 : 2);
            const char* want = band == 0 ? c.healing : (band == 1 ? c.rejuv : c.top);
            EXPECT_EQ(potion.type, parsed(want).type) << c.level << " " << want;
            ++seen[band];
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
    }
}

} // namespace

// The prompt is the pick-up text, then the modifier word, then the item name with its "_m" ending
// dropped. The low modifier bits show as "+2" and the count as "x 15".
TEST(PickUpPromptTest, ShowsTheFormattedNameAndTheCount) {
    clearTextTable();
    const std::vector<uint8_t> texts = testsupport::UniBuilder()
                                           .add("PickUp", "Take")
                                           .add("arrows_name", "Arrows_m")
                                           .add("it_fine", "fine")
                                           .build();
    insertTexts(texts.data(), int32_t(texts.size()));
    // The language is saved here and restored at the end so other tests see it unchanged.
    const int8_t language = currentLanguage;
    currentLanguage = kLanguageEnglish;
    ItemInstance item{};
    item.type = findItemTypeByName("arrows");
    item.count = 15;
    item.modifiers = ItemMod::Fine | 2;
    uint16_t prompt[kInteractPromptUnits] = {};
    appendPickUpPrompt(prompt, item);
    std::string shown;
    // Each 16-bit unit is narrowed to a char, which is enough for this all-ASCII prompt.
    for (int i = 0; prompt[i]; ++i) shown += char(prompt[i]);
    EXPECT_EQ(shown, "Take fine Arrows +2 x 15");
    currentLanguage = language;
    clearTextTable();
}
