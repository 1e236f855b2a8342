// A hero as the game wires it to the world (the game's hero hooks installed): a damaging hit
// flashes its health bar on the HUD, one cutting, crushing or piercing hit in eight throws a
// gore piece, an enchanted weapon in its hands shows its fire or shock near enemies, and the
// end of a recall leaves the sounds that followed the heroes where they stood; the first hero
// turns toward the mouse only while the front end leaves the mouse to play.
#include "effect_fixture.h"

#include "engine/engine_hooks.h"
#include "frontend/front_end_flags.h"
#include "frontend/front_end_hooks.h"
#include "frontend/hud.h"
#include "game/pad_hooks.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/equipment_models.h"
#include "player/hero_world.h"
#include "player/items.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "player/recall.h"
#include "props/gut_chunk.h"
#include "render/emitter_defs.h"
#include "render/trails.h"

#include <cstring>
#include <vector>

using namespace testsupport;

namespace {

class HeroWorldLinkTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        floor(0, 0, 960, 960, 0);
        ASSERT_TRUE(loadWorld());
        levelFlags = 0;
        scriptOwnsCamera = 0;
        cutScenePlaying = 0;
        playerCount = 1;
        std::memset(hudHitFlash, 0, sizeof hudHitFlash);
        resetTrailsAndBolts();
        previous = setHeroWorldHooks(HeroWorldHooks{});
        installHeroWorldHooks();
        for (PadState& p : padStates) p = PadState{};
        for (int i = 0; i < 2; ++i) {
            PlayerRecord& r = playerRecords[i];
            r = PlayerRecord{};
            for (InventoryBag& b : r.bags)
                for (ItemInstance& item : b.items) item.type = -1;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
            r.level = r.earnedLevel = 1;
        }
        // The hero's body: the hands are attachments 0 and 1, the left one 40 units up.
        const VifAttachment left{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 40}};
        bodyModel = drawLog->model(
            VifBuilder().cubePart(-8, 8).attachment(VifAttachment{}).attachment(left).build());
        for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
        rows[kHeroModelRow].data = bodyModel;
    }
    void TearDown() override {
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r)
            r->modelData = r->textureData = nullptr;
        setHeroWorldHooks(previous);
        scriptOwnsCamera = 0;
        cutScenePlaying = 0;
        std::memset(hudHitFlash, 0, sizeof hudHitFlash);
        resetTrailsAndBolts();
        EffectTest::TearDown();
    }

    // Hero `index` at the point with the body above and plenty of hit points.
    Player* hero(int index = 0, const Vec3& at = Vec3{480, 480, 0}) {
        Player* h = createPooledObject<Player>(&at, int16_t(0), index);
        h->assets = rows;
        PlayerRecord& r = playerRecords[index];
        r.hitPoints = r.maxHitPoints = 10000;
        if (playerCount < index + 1) playerCount = index + 1;
        return h;
    }

    // A living creature (no assets) standing at the point.
    Creature* foeAt(const Vec3& at) {
        return createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
    }

    // A club in weapon set 0 whose model (from "equipmnt.lmp", held by attachment 1) carries
    // three points along its blade.
    void wieldClub(int player, uint64_t modifiers) {
        const int type = findItemTypeByName("club");
        ASSERT_GE(type, 0);
        const ItemInstance club{type, 1, {0, 0}, modifiers};
        const int row = itemModelIndex(club);
        ASSERT_GE(row, 0);
        LumpBuilder equipment;
        equipment.add(equipmentModelTable[row].model,
                      VifBuilder()
                          .cubePart(-2, 2)
                          .attachIndex(1)
                          .point({{0, 160, 0}, 0, 8})
                          .point({{0, 320, 0}, 0, 8})
                          .point({{0, 480, 0}, 0, 8})
                          .build());
        writeLump("equipmnt.lmp", equipment);
        bindEquipmentModels();
        ASSERT_NE(equipmentModelTable[row].modelData, nullptr);
        PlayerRecord& r = playerRecords[player];
        r.bags[BagWeapons].items[0] = club;
        r.bags[BagWeapons].count = 1;
        r.weaponSets[0] = 0;
        r.currentWeaponSet = 0;
    }

    // Frames of the hero's update as the object task runs them.
    void run(Player* h, int frames) {
        for (int f = 0; f < frames; ++f) {
            h->update();
            ++gameTick;
            ++frameCounter;
        }
    }

    HeroWorldHooks previous{};
    uint8_t* bodyModel = nullptr;
    AssetTableRow rows[70]{};
};

TEST_F(HeroWorldLinkTest, ADamagingHitOnAHeroFlashesItsPlayersHealthBar) {
    Player* first = hero(0, Vec3{300, 300, 0});
    Player* second = hero(1, Vec3{600, 600, 0});
    // In front of the first hero (heading 0 faces +x).
    Creature* foe = foeAt(Vec3{330, 300, 0});
    const struct {
        int amount;
        uint32_t kinds;
        bool blocking;
        bool flash;
    } cases[] = {
        {5, 0x8, false, true},
        {0, 0x200000 | 0x1000, false, false},   // a push without damage
        {5, 0x8, true, false},                   // blocked in front: only sparks
        {5, 0x8 | 0x80000, true, true},          // a blow that breaks through a block: half
    };
    for (const auto& k : cases) {
        std::memset(hudHitFlash, 0, sizeof hudHitFlash);
        first->damageTaken = 0;
        first->heroState = k.blocking ? HeroBlock : HeroReady;
        GameObject* target = first;
        target->takeDamage(k.amount, foe, k.kinds);
        EXPECT_EQ(hudHitFlash[0] & 1, k.flash ? 1 : 0) << k.amount << " " << std::hex << k.kinds;
        EXPECT_EQ(hudHitFlash[1], 0) << "the other player's bar stays";
    }
    first->heroState = HeroReady;
    std::memset(hudHitFlash, 0, sizeof hudHitFlash);
    static_cast<GameObject*>(second)->takeDamage(3, foe, 0x1);
    EXPECT_EQ(hudHitFlash[0], 0);
    EXPECT_EQ(hudHitFlash[1], 1);
}

TEST_F(HeroWorldLinkTest, OneCuttingHitInEightThrowsAGorePieceFromTheChest) {
    Player* h = hero();
    // Hits of each kind in turn: blunt, piercing, slashing; then fire, which throws nothing.
    auto hits = [&](int count, const std::vector<uint32_t>& kinds) {
        int thrown = 0;
        for (int hit = 0; hit < count; ++hit) {
            h->heroState = HeroReady;
            static_cast<GameObject*>(h)->takeDamage(1, nullptr, kinds[hit % kinds.size()]);
            h->processDamage();
            for (GutChunk* piece : objectsOf<GutChunk>()) {
                EXPECT_STREQ(piece->textureName, "gutchunks.tex");
                EXPECT_EQ(piece->partMask, 2u);
                EXPECT_EQ(piece->goreFlags, 0);
                EXPECT_NEAR(piece->position.z, h->position.z + 36.0f, 1.0f);
                ++thrown;
                delete piece;
            }
        }
        return thrown;
    };
    gameSeed = 777;
    const int cutting = hits(240, {0x1, 0x4, 0x8});
    EXPECT_GE(cutting, 15) << "about one in eight";
    EXPECT_LE(cutting, 45);
    gameSeed = 777;
    EXPECT_EQ(hits(240, {0x1, 0x4, 0x8}), cutting) << "the same seed throws the same pieces";
    EXPECT_EQ(hits(240, {0x2}), 0);
}

TEST_F(HeroWorldLinkTest, AnEnchantedWeaponInAHerosHandsFlamesOrSparksNearEnemies) {
    const struct {
        uint64_t modifiers;
        bool enemyNear;
        bool scriptCamera;
        bool flames, bolt;
    } cases[] = {
        {ItemMod::Flaming, true, false, true, false},
        {ItemMod::Shock, true, false, false, true},
        {ItemMod::Flaming, false, false, false, false}, // no foe: the glow stays out
        {ItemMod::Shock, true, true, false, false},     // a script's camera: none
        {0, true, false, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.modifiers << " enemy " << k.enemyNear
                                        << " script camera " << k.scriptCamera);
        wieldClub(0, k.modifiers);
        Player* h = hero();
        std::vector<Creature*> foes;
        if (k.enemyNear) {
            foes.push_back(foeAt(Vec3{560, 480, 0}));
        }
        scriptOwnsCamera = k.scriptCamera;
        clearParticles();
        run(h, 40);
        scriptOwnsCamera = 0;
        EXPECT_EQ(weaponFlameEnchantEmitter.liveCount > 0, k.flames);
        LightningBolt* bolt = resolveBoltRef(playerRecords[0].weaponEffectState.bolt);
        EXPECT_EQ(bolt != nullptr, k.bolt);
        if (bolt) {
            EXPECT_NEAR(bolt->from.z, h->position.z + 40.0f, 2.0f) << "on the blade";
        }
        for (Creature* c : foes) delete c;
        playerRecords[0].player = nullptr;
        delete h;
        playerRecords[0].weaponEffectState = WeaponEffectState{};
        resetTrailsAndBolts();
    }
}

TEST_F(HeroWorldLinkTest, TheEndOfARecallLeavesTheHeroesSoundsWhereTheyStood) {
    Player* first = hero(0, Vec3{300, 300, 0});
    Player* second = hero(1, Vec3{600, 600, 0});
    const uint8_t* cue = requireLumpEntry("fx.lmp", "spel_cas_curelw.anm");
    ASSERT_NE(cue, nullptr);
    ASSERT_GE(playEffectOnObject(cue, first, 1.0f), 0);
    ASSERT_GE(playEffectOnObject(cue, second, 1.0f), 0);
    std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "ruins");
    recallCountdown = 60;
    for (int f = 0; f < 59; ++f) updateRecall();
    for (const Played& p : played()) EXPECT_NE(p.object, nullptr) << "following until the end";
    updateRecall();
    const std::vector<Played> after = played();
    ASSERT_EQ(after.size(), 2u) << "the sounds play on";
    for (const Played& p : after) EXPECT_EQ(p.object, nullptr);
    EXPECT_EQ(after[0].at.x + after[1].at.x, 900.0f) << "each where its hero stood";
    recallSecondFlag = 0;
    nextLevelName[0] = 0;
    currentLevelName[0] = 0;
    castGlow[0] = castGlow[1] = CastGlow{};
}

TEST_F(HeroWorldLinkTest, TheFirstHeroFacesTheMouseOnlyWhileTheFrontEndLeavesItToPlay) {
    installFrontEndHooks();
    HeroWorldHooks h = heroWorld();
    h.mouseGroundPoint = [](Vec3* out, const Vec3& reference) {
        *out = Vec3{reference.x, reference.y + 100.0f, reference.z}; // straight along +y
        return true;
    };
    setHeroWorldHooks(h);
    Player* first = hero(0, Vec3{300, 300, 0});
    const struct {
        uint8_t keyboardMouse, twoPlayers, pauseTopMenu;
        bool turns;
    } cases[] = {
        {1, 0, 0, true},
        {0, 0, 0, false},
        {1, 1, 0, false}, // a two-player game: the mouse is the front end's
        {1, 1, 1, true},  // ... except on the pause menu's top level
    };
    for (const auto& k : cases) {
        mouseKeyboardActive = k.keyboardMouse;
        twoPlayerGame = k.twoPlayers;
        pauseTopMenuShowing = k.pauseTopMenu;
        for (void (*face)(int) : {faceMousePoint, faceMouseFromHands}) {
            first->heading = 0;
            face(0);
            EXPECT_EQ(first->heading == 0x4000, k.turns)
                << int(k.keyboardMouse) << int(k.twoPlayers) << int(k.pauseTopMenu);
        }
    }
    mouseKeyboardActive = 0;
    twoPlayerGame = 0;
    pauseTopMenuShowing = 0;
    setPlayerFrontEndHooks(PlayerFrontEndHooks{});
    resetEngineHooks();
}

} // namespace
