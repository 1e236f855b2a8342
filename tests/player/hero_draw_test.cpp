// The hero's draw on a device whose commands are read back: the hair until a streamed helmet
// has arrived, the gates that hide a hero, and the glow of the hands while a spell is held.
#include "../creatures/creature_fixture.h"

#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "player/armor_stream.h"
#include "player/hero_assets.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "frontend/shop.h"
#include "render/glow_sprites.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "script/conversation.h"
#include "script/story_globals.h"
#include "tests/render/drawn_model.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A one-part model skinned with its wearer (attach index -1) whose strip has `indices`
// indices: the strip's length tells the draws apart.
std::vector<uint8_t> stripModel(int indices) {
    // Each of the eight vertices takes its corner from the bits of i: bit 0 picks x, bit 1 picks y
    // and bit 2 picks z, each at +64 or -64, so i = 5 gives (64, -64, 64).
    testsupport::VifBuilder m;
    m.attachIndex(-1).cubePart(-8, 8);
    for (int i = 0; i < 8; ++i) {
        testsupport::VifVertex v;
        v.position = {int16_t(i & 1 ? 64 : -64), int16_t(i & 2 ? 64 : -64), int16_t(i & 4 ? 64 : -64)};
        m.vertex(v);
    }
    std::vector<uint16_t> strip;
    // The indices wrap at eight so that they always name one of the eight vertices: 5 indices give
    // 0,1,2,3,4, and 10 would give 0..7,0,1.
    for (int i = 0; i < indices; ++i) strip.push_back(uint16_t(i % 8));
    m.strip(0, 0, strip);
    return m.build();
}

class HeroDrawTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        log = std::make_unique<rendertest::ModelDrawLog>();
        initTextureCache();
        install = std::make_unique<testsupport::LumpInstall>();
        resetArmorStreaming();
        computeItemTypeValues();
        // The tests tell the draws apart only by strip length: 4 for this default body, 5 for the
        // hair and 7 for the helmet, so these three lengths must stay distinct.
        body = log->model();
        hair = log->model(stripModel(5));
        hairTexture = testsupport::solidTexImage(4, 4, 0xFF3060A0u);
        // Every row is emptied first, so any row the draw reads beyond the three set below is
        // null.
        for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
        rows[kHeroModelRow].data = body;
        rows[kHeroHairRow].data = hair;
        rows[kHeroHairTextureRow].data = hairTexture.data();
        // The record is rebuilt from scratch: -1 marks each empty item, equipment slot and weapon
        // set, and 10 hit points keep the hero alive.
        PlayerRecord& r = playerRecords[0];
        r = PlayerRecord{};
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        r.level = r.earnedLevel = 1;
        r.hitPoints = 10;
        // The cast glow, the glow list and both hide gates are cleared, so each test starts with a
        // hero that is drawn and has no glow.
        castGlow[0] = CastGlow{};
        glowSpriteCount = 0;
        activeConversation = nullptr;
        hidePlayersFlag = 0;
        testsupport::LumpBuilder fx;
        fx.add("halo2.tex", testsupport::solidTexImage(4, 4, 0xFFFFFFFFu));
        fx.add("shadowblob.tex", testsupport::solidTexImage(4, 4, 0xFF000000u));
        install->writeLump("fx.lmp", fx);
        // Loaded ahead, as the game holds it: the shadow's first use would otherwise read it
        // from the disc in the middle of a draw and complete the armour read with it.
        ASSERT_NE(requireLump("fx.lmp"), nullptr);
    }
    // The order matters: the log is cleared, then resetting the streaming queues its releases on
    // the device, and running the device carries them out.
    void TearDown() override {
        // The draws are never run; the releases of the streamed pieces are.
        log->clear();
        resetArmorStreaming();
        log->device.run();
        glowSpriteCount = 0;
        castGlow[0] = CastGlow{};
        // The helmet test copies an armour index into this buffer, so it is zeroed before the next
        // test.
        std::memset(equipmentModelBuffer, 0, sizeof equipmentModelBuffer);
        CreatureTest::TearDown();
        install.reset();
        resetTextureCache();
        log.reset();
    }
    Player* hero() {
        const Vec3 at{100, 100, 0};
        Player* h = createPooledObject<Player>(&at, int16_t(0), 0);
        // The draw reads its models and texture from the fixture's rows rather than from a class
        // lump.
        h->assets = rows;
        return h;
    }
    // Index counts of the strips drawn since the last clear.
    std::vector<uint32_t> stripLengths() {
        std::vector<uint32_t> out;
        // Each strip is logged as a count and an offset, and only the count is kept.
        for (auto [count, offset] : log->strips()) out.push_back(count);
        return out;
    }
    static bool has(const std::vector<uint32_t>& v, uint32_t n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    }

    std::unique_ptr<rendertest::ModelDrawLog> log;
    std::unique_ptr<testsupport::LumpInstall> install;
    uint8_t* body = nullptr;
    uint8_t* hair = nullptr;
    std::vector<uint8_t> hairTexture;
    AssetTableRow rows[70]{};
};

TEST_F(HeroDrawTest, AStreamingHelmetShowsTheHairUntilItHasArrived) {
    ItemInstance helmet{};
    parseItemDescriptor("leatherhelmet", &helmet);
    const int slot = addItemToInventory(0, &helmet);
    ASSERT_GE(slot, 0);
    PlayerRecord& r = playerRecords[0];
    // The helmet is equipped by a reference to the armour-bag slot it was just added to.
    r.equipment[KindHelmet] = itemRefFromPointer(&r, &r.bags[BagArmor].items[slot]);
    testsupport::ArmorPiece piece;
    // The yak piece is keyed by the helmet type's model row, which is the row the stream looks up.
    piece.row = itemTypeOf(&helmet)->model;
    piece.model = stripModel(7);
    testsupport::ArmorYakBuilder yak;
    yak.piece(piece);
    install->writeInstall("res/armor.yak", yak.build());
    const std::vector<uint8_t> index = yak.index();
    // The yak's index placed in this buffer is what lets the stream find the helmet piece in
    // res/armor.yak.
    std::memcpy(equipmentModelBuffer, index.data(), index.size());

    Player* h = hero();
    log->clear();
    h->draw();
    std::vector<uint32_t> drawn = stripLengths();
    EXPECT_TRUE(has(drawn, 4)) << "the body";
    EXPECT_TRUE(has(drawn, 5)) << "the hair while the helmet streams";
    EXPECT_FALSE(has(drawn, 7));
    // Each pass polls the disc and streams again, for at most four passes, and the loop stops
    // early once the slot is valid.
    for (int f = 0; f < 4 && !armorStreamSlot(0, ArmorHelmet)->valid; ++f) {
        pollDisc(0);
        streamEquippedArmor(h);
    }
    ASSERT_EQ(armorStreamSlot(0, ArmorHelmet)->valid, 1);
    EXPECT_TRUE(modelView(armorStreamSlot(0, ArmorHelmet)->buffer)); // its buffers registered
    log->clear();
    h->draw();
    drawn = stripLengths();
    EXPECT_TRUE(has(drawn, 4));
    EXPECT_TRUE(has(drawn, 7)) << "the helmet";
    EXPECT_FALSE(has(drawn, 5)) << "no hair under it";
}

TEST_F(HeroDrawTest, AConversationOrTheScriptsHideTheHero) {
    Player* h = hero();
    // Gate 0 sets only the conversation, gate 1 only the flag and gate 2 neither, so only the
    // third pass may draw.
    for (int gate = 0; gate < 3; ++gate) {
        // It is static so its address stays valid; only whether the pointer is null matters here.
        static int conversationNode = 0;
        activeConversation = gate == 0 ? &conversationNode : nullptr;
        hidePlayersFlag = gate == 1;
        log->clear();
        h->draw();
        EXPECT_EQ(log->strips().empty(), gate < 2) << gate;
    }
    activeConversation = nullptr;
}

TEST_F(HeroDrawTest, AShopPanelHidesTheHeroForFourTicksAroundTheFrameItRan) {
    Player* h = hero();
    gameTick = 1000;
    const struct {
        int32_t stampOffset; // the panel's stamp against gameTick
        bool drawn;
    } cases[] = {{0, false}, {-3, false}, {-4, true}, {4, false}, {5, true}, {-100000, true}};
    for (const auto& k : cases) {
        shopPanelTick = gameTick + k.stampOffset;
        log->clear();
        h->draw();
        EXPECT_EQ(!log->strips().empty(), k.drawn) << k.stampOffset;
    }
    // The stamp is reset to INT32_MIN so that later tests never fall inside the four-tick window.
    shopPanelTick = INT32_MIN;
}

TEST_F(HeroDrawTest, TheHandsGlowAtTheirAttachmentPointsWhileASpellIsHeld) {
    Player* h = hero();
    // The first draw runs with a glow level of zero, so it adds no sprite.
    h->draw();
    EXPECT_EQ(glowSpriteCount, 0) << "no glow without a cast";
    castGlow[0].level = 40;
    castGlow[0].hand[0] = 100, castGlow[0].hand[1] = 200, castGlow[0].hand[2] = 255;
    gameTick = 16; // the pulse at its top
    // One sprite is added per hand, which makes two.
    ASSERT_EQ(h->drawHandGlows(), 2);
    ASSERT_EQ(glowSpriteCount, 2);
    const VifHeader view = modelView(body);
    for (int hand = 0; hand < 2; ++hand) {
        Vec3 at, direction;
        // Each hand's attachment point is computed again from the same position, heading and
        // animation, and the sprite must sit on it in x and z.
        attachmentPosition(view, h->position, h->heading, &h->anim, hand, &at, &direction, 1.0f);
        const GlowSprite& g = glowSprites[hand];
        EXPECT_FLOAT_EQ(g.x, at.x) << hand;
        EXPECT_FLOAT_EQ(g.z, at.z) << hand;
        EXPECT_FLOAT_EQ(g.size, 8250.0f * 1.2f);
        // The sprite's alpha is the glow level and its colour is the hand colour set above.
        EXPECT_EQ(g.alpha, 40);
        EXPECT_EQ(g.red, 100);
        EXPECT_EQ(g.blue, 255);
    }
    // A full list takes no more.
    glowSpriteCount = kGlowSpriteCapacity;
    // When the list already holds kGlowSpriteCapacity sprites, the call adds none and returns 0.
    EXPECT_EQ(h->drawHandGlows(), 0);
}

} // namespace
