// Replays of real heroes fighting on the replay kit's fixture level, entered through the real
// level change and driven through their pad states frame by frame: a dwarf from the new-game
// reset with its kit walks up to a type-0 bugbear and kills it with melee chains
// ("dwarf-kills-bugbear"); an archer with a shortbow, 35 arrows and multishot at level 2
// shoots a gnoll ("archer-shoots-gnoll"). The state hashes every 30 frames equal the golden
// lists in tests/data/replays.
#include "audio/anim_sounds.h"
#include "audio/sound_registry.h"
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/missile_weapon.h"
#include "engine/engine_hooks.h"
#include "play/live_options.h"
#include "game/game_main.h"
#include "game/pad_hooks.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "render/vif_model.h"
#include "world/world_block.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_combat.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/new_game.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/floor_sprites.h"
#include "script/game_vars.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "objects/path_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

class HeroReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int32_t generation = 9000;
        install = std::make_unique<LumpInstall>(8 << 20, ++generation);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        installAnimationClipHooks();
        prepareLevelLoad();
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        damageDisplay = 0;
        resetGameVarsForNewGame();
        resetPathSearches();
        initFloorSprites();
        computeItemTypeValues();
        initFeatTable();
        resetPadBindings();
        for (PadState& p : padStates) p = PadState{};
        previousWorld = setHeroWorldHooks(HeroWorldHooks{});
        installHeroSpellHooks();
        installPropHooks();
        install->writeInstall("res/dwarf.lmp", plainLump({"dwarf.vif"}));
        install->writeInstall("res/waterenv.lmp", plainLump({"envmap.tex"}));
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
        CreatureLumpDesc desc;
        desc.hiddenMask = ~uint64_t(1);
        desc.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"atack2.anm", 120}};
        install->writeLump("bugbear.lmp", creatureLump(BugBear::classAssets(), desc));
        install->writeLump("gnoll.lmp", creatureLump(Gnoll::classAssets(), desc));
    }
    void TearDown() override {
        leaveReplayLevel();
        resetPathSearches();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        setHeroWorldHooks(previousWorld);
        particles.reset();
        clearSoundRegistry(); // its names lie in the lumps that go with the installation
        install.reset();
        resetEngineHooks();
    }

    // Enters the level with no hero placed, then makes record 0's hero at a point.
    Player* enter(ReplayLevel& level, uint32_t seed, const Vec3& at) {
        install->writeInstall("res/" + level.name + ".gob", replayArchive(level));
        ReplaySeams seams; // grade 1, flags 0, difficulty 1, one player
        seams.seed = seed;
        // A level that did not load gives no hero, which ends the test at its call.
        if (!enterReplayLevel(level.name, seams, ReplayHeroes::Scripted)) {
            ADD_FAILURE() << "the level \"" << level.name << "\" did not load";
            return nullptr;
        }
        Player* hero = createPooledObject<Player>(&at, int16_t(0), 0);
        playerRecords[0].player = hero;
        // Updated every frame, as a placed hero is.
        if (hero) scheduleEveryFrame(hero);
        return hero;
    }
    // One frame with the pad of player 0 as given.
    void frame(float stickX, float stickY, uint32_t held, uint32_t pressed) {
        PadState& p = padStates[0];
        p.leftStickX = stickX;
        p.leftStickY = stickY;
        p.held = held;
        p.pressed = pressed;
        for (float& a : p.analog) a = held ? 1.0f : 0.0f;
        runReplayFrame();
    }
    // Missile weapons in the level.
    static int arrowsInFlight() {
        int n = 0;
        forEachObject([](GameObject* o, void* c) {
            if (dynamic_cast<MissileWeapon*>(o)) ++*static_cast<int*>(c);
        }, &n);
        return n;
    }
    // The stick that walks toward a point (camera yaw 0: x right, y away from the player).
    static std::pair<float, float> stickToward(const Vec3& from, const Vec3& to) {
        const float dx = to.x - from.x, dy = to.y - from.y, d = std::hypot(dx, dy);
        return d > 0 ? std::pair{dx / d, -dy / d} : std::pair{0.0f, 0.0f};
    }

    std::unique_ptr<LumpInstall> install;
    std::unique_ptr<ParticleStore> particles;
    HeroWorldHooks previousWorld{};
};

TEST_F(HeroReplayTest, DwarfKillsBugbear) {
    playerCount = 1;
    resetPlayersForNewGame(2, 0, -1);
    // The kit holds no weapon: a battle axe in weapon set 0 ("dha").
    {
        PlayerRecord& k = playerRecords[0];
        ItemInstance axe{};
        parseItemDescriptor("battleaxe", &axe);
        k.weaponSets[0] = addItemToInventory(0, &axe);
        k.currentWeaponSet = 0;
        k.equipment[SlotTwoHanded] = k.weaponSets[0];
        k.weaponStyle = 2;
    }
    ReplayLevel level;
    level.name = "replaydw";
    level.objects.record(placed("BugBear", 520, 80, int16_t(-32768)));
    Player* dwarf = enter(level, 7, {60, 80, 0});
    ASSERT_NE(dwarf, nullptr);
    PlayerRecord& r = playerRecords[0];
    ASSERT_EQ(r.heroClass, 2);
    BugBear* bugbear = nullptr;
    forEachObject([](GameObject* o, void* c) {
        if (std::strcmp(o->className(), "BugBear") == 0) *static_cast<BugBear**>(c) = static_cast<BugBear*>(o);
    }, &bugbear);
    ASSERT_NE(bugbear, nullptr);
    EXPECT_EQ(bugbear->type(), 0);

    const uint32_t attack = padActionMasks[0][ActAttack];
    ReplayRecorder recorder;
    int killFrame = -1;
    bool chased = false;
    // Until 240 frames after the kill (the experience comes with the dying state); the
    // bugbear is held by a reference in case its body goes.
    ObjectRef held;
    held.set(bugbear);
    for (int f = 1; f <= 1200 && (killFrame < 0 || f <= killFrame + 240); ++f) {
        auto* b = static_cast<BugBear*>(held.get());
        if (killFrame >= 0 || !b) {
            frame(0, 0, 0, 0);
        } else if (std::hypot(b->position.x - dwarf->position.x, b->position.y - dwarf->position.y) > 56) {
            // Walk at the bugbear until within reach.
            auto [x, y] = stickToward(dwarf->position, b->position);
            frame(x, y, 0, 0);
        } else {
            // Then face it and press attack every sixth frame.
            auto [x, y] = stickToward(dwarf->position, b->position);
            const bool press = f % 6 == 0;
            frame(x * 0.2f, y * 0.2f, press ? attack : 0, press ? attack : 0);
        }
        recorder.afterFrame(f);
        if ((b = static_cast<BugBear*>(held.get()))) {
            chased |= b->aiState == AiChase;
            if (killFrame < 0 && b->hitPoints <= 0) killFrame = f;
        }
    }
    EXPECT_TRUE(chased) << "woke and chased";
    ASSERT_GT(killFrame, 0) << "the dwarf's blows killed it";
    EXPECT_EQ(r.experience, 111);
    const std::string diff = checkGolden("dwarf-kills-bugbear", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
    EXPECT_EQ(killFrame, 252) << "the frame the golden list was written with";
}

TEST_F(HeroReplayTest, ArcherShootsGnoll) {
    playerCount = 1;
    resetPlayersForNewGame(0, 0, -1);
    PlayerRecord& r = playerRecords[0];
    // A shortbow in weapon set 0, 35 arrows and multishot at level 2 on the spell bar.
    for (InventoryBag& b : r.bags) {
        for (ItemInstance& i : b.items) i.type = -1;
        b.count = 0;
    }
    for (ItemRef& e : r.equipment) e = -1;
    ItemInstance bow{}, arrows{};
    parseItemDescriptor("shortbow", &bow);
    parseItemDescriptor("arrows", &arrows);
    arrows.count = 35;
    r.weaponSets[0] = addItemToInventory(0, &bow);
    r.weaponSets[1] = -1;
    r.currentWeaponSet = 0;
    r.equipment[SlotTwoHanded] = r.weaponSets[0];
    r.equipment[SlotQuiver] = addItemToInventory(0, &arrows);
    r.weaponStyle = 4;
    learnFeat(Feat::MultiShot, 0);
    raiseFeatLevel(0, Feat::MultiShot, 2);
    for (int i = 0; i < kSpellSlots; ++i)
        if (r.spells[i].featBit == Feat::MultiShot) r.selectedSpell = int8_t(i);
    r.mana = r.maxMana = 100;

    ReplayLevel level;
    level.name = "replayar";
    level.objects.record(placed("Gnoll", 560, 80, int16_t(-32768)));
    Player* archer = enter(level, 11, {60, 80, 0});
    ASSERT_NE(archer, nullptr);
    GameObject* gnoll = nullptr;
    forEachObject([](GameObject* o, void* c) {
        if (std::strcmp(o->className(), "Gnoll") == 0) *static_cast<GameObject**>(c) = o;
    }, &gnoll);
    ASSERT_NE(gnoll, nullptr);
    const int gnollHitPoints = static_cast<Creature*>(gnoll)->hitPoints;

    const uint32_t attack = padActionMasks[0][ActAttack], magic = padActionMasks[0][ActMagic];
    ReplayRecorder recorder;
    int widestVolley = 0;
    for (int f = 1; f <= 600; ++f) {
        // Every 40 frames a plain shot (attack) and, 25 frames later, once the shot has
        // recovered, a multishot (magic); the stick turns the archer to the gnoll.
        auto [x, y] = stickToward(archer->position, gnoll->position);
        uint32_t buttons = 0;
        if (f % 40 == 10) buttons = attack;
        else if (f % 40 == 35) buttons = magic;
        const int before = arrowsInFlight();
        frame(x * 0.2f, y * 0.2f, buttons, buttons);
        widestVolley = std::max(widestVolley, arrowsInFlight() - before);
        recorder.afterFrame(f);
        if (static_cast<Creature*>(gnoll)->hitPoints <= 0) break;
    }
    EXPECT_LT(static_cast<Creature*>(gnoll)->hitPoints, gnollHitPoints) << "arrows landed";
    const ItemInstance* quiver = resolveItemRef(&r, r.equipment[SlotQuiver]);
    ASSERT_NE(quiver, nullptr);
    EXPECT_EQ(widestVolley, 3) << "a multishot of level 2 fires three arrows";
    EXPECT_EQ(quiver->count, 28);
    const std::string diff = checkGolden("archer-shoots-gnoll", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

} // namespace
