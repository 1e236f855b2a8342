// Replays of the heroes on the replay kit's fixture level, entered through the real level
// change with real heroes placed from builder lumps, driven by recorded input played as SDL
// events through the pad build: an archer walks by keyboard, steers by mouse, jumps into the
// water, drinks and uses a usable object ("archer-walk-jump-wade"); a dwarf moved by a pad
// stands while a scripted attacker strikes him down ("dwarf-under-attack"). Each run's state
// hashes every 30 frames equal the golden lists in tests/data/replays.
#include "audio/anim_sounds.h"
#include "creatures/ball_lightning.h"
#include "creatures/quillet_blade.h"
#include "creatures/spell_missiles.h"
#include "audio/sound_registry.h"
#include "engine/engine_hooks.h"
#include "game/pad_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "level/level_params.h"
#include "objects/hit.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/armor_stream.h"
#include "player/feats.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/input/input_devices.h"
#include "port/window/platform_window.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/input_script.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/testing/input_fixture.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/saved_objects.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

// A usable object for the replay: it offers its prompt near a hero and counts its uses.
class InputReplayUsable : public GameObject {
public:
    explicit InputReplayUsable(const Vec3* at) : GameObject(at, nullptr, nullptr) {
        flags |= 0x40;
        // Being scheduled every frame keeps the object in the frame loop whose state the replay
        // hashes.
        scheduleEveryFrame(this);
    }
    const char* className() const override { return "InputReplayUsable"; }
    int interactPrompt(uint16_t* text, int) override {
        const char16_t prompt[] = u"Pull";
        // The five code units copied are the four letters of the prompt plus the terminating zero.
        for (size_t i = 0; i < 5; ++i) text[i] = uint16_t(prompt[i]);
        return 1;
    }
    void interact(int) override {
        ++uses;
        position.z += 10.0f; // the hash sees the use
    }
    int uses = 0;
};

// A scripted attacker for the replay: from frame `from` on it strikes the first hero every
// `every` frames through resolveHit, every third blow a knock-back.
class InputReplayStriker : public GameObject {
public:
    InputReplayStriker(const Vec3* at, int32_t from, int32_t every) : GameObject(at, nullptr, nullptr), from_(from), every_(every) {
        scheduleEveryFrame(this);
    }
    const char* className() const override { return "InputReplayStriker"; }
    // The striker acts on ticks where gameTick >= from_ and (gameTick - from_) is a multiple of
    // every_; with 90 and 40 that is 90, 130, 170 and so on.
    void update() override {
        GameObject* hero = playerRecords[0].player;
        if (!hero || gameTick < from_ || (gameTick - from_) % every_ != 0) return;
        // The blows counter runs 1, 2, 3, so the third blow (tick 170 here) and every third after
        // it adds the knock-back bits to the 0x1 flag.
        const uint32_t knockBack = ++blows % 3 == 0 ? 0x201000u : 0u;
        resolveHit(hero, this, 3, 9, 100000, 0, 0, 0x1 | knockBack);
    }
    int32_t blows = 0;

private:
    int32_t from_, every_;
};

class HeroInputReplayTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // The generation is static and is raised for each test, so every installation gets its own
        // number, starting at 9401.
        static int32_t generation = 9400;
        install = std::make_unique<LumpInstall>(16 << 20, ++generation);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        installAnimationClipHooks();
        prepareLevelLoad();
        // All three level names start empty, so the level change enters the replay level from no
        // level.
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        damageDisplay = 0;
        resetGameVarsForNewGame();
        resetPathSearches();
        initFloorSprites();
        resetArmorStreaming();
        computeItemTypeValues();
        window = std::make_unique<PlatformWindow>();
        PlatformWindow::s_pInstance = window.get();
        // The window is 640 by 480 with a mouse scale of 1, and the script's mouse positions, such
        // as 460 240, are given against this size.
        window->windowWidth = window->renderWidth = 640;
        window->windowHeight = window->renderHeight = 480;
        devices->block.mouseScaleX = devices->block.mouseScaleY = 1.0f;
        std::memset(padStates, 0, sizeof padStates);
        // The pad states are zeroed, and each is then given its own port number.
        for (int i = 0; i < kPadCount; ++i) padStates[i].port = i;
        resetPadBuilder();
        resetPadBindings();
        setPadInputHooks(PadInputHooks{});
        mouseKeyboardActive = 1;
        controllerActive = 0;
        // The camera of the replay looks along +x from behind, without view planes.
        HeroWorldHooks h{};
        h.levelFlags = [] { return levelFlags; };
        h.killHeight = [] { return killHeight; };
        // The previous hooks are kept so that TearDown can put them back.
        previousHooks = setHeroWorldHooks(h);
        std::memset(playerRecords, 0, sizeof playerRecords);
        // Hero lumps are written for classes 0 and 2 as human.lmp and dwarf.lmp, and the shared
        // effect cues go in fx.lmp.
        install->writeLump("human.lmp", heroLump(0));
        install->writeLump("dwarf.lmp", heroLump(2));
        install->writeInstall("res/waterenv.lmp", plainLump({"envmap.tex"}));
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
    }
    void TearDown() override {
        // The level is left first; the record pointers are cleared before all objects are
        // destroyed, so no record points at a freed hero.
        leaveReplayLevel();
        resetPathSearches();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        setHeroWorldHooks(previousHooks);
        setHeroSpellHooks(HeroSpellHooks{});
        setPadInputHooks(PadInputHooks{});
        particles.reset();
        clearSoundRegistry(); // its names lie in the lumps that go with the installation
        install.reset();
        resetEngineHooks();
        PlatformWindow::s_pInstance = nullptr;
        window.reset();
        // Raising the lump generation makes later tests resolve their lump tables again rather
        // than point into this installation.
        ++lumpGeneration;
        InputTest::TearDown();
    }

    // A fresh hero record of the class at level 1, its hit points at `hitPoints`.
    static PlayerRecord& hero(int index, int heroClass, float hitPoints, int level = 1) {
        PlayerRecord& r = playerRecords[index];
        r = PlayerRecord{};
        r.heroClass = r.progressionClass = heroClass;
        r.level = r.earnedLevel = int8_t(level);
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        r.hitPoints = hitPoints;
        r.maxHitPoints = 12;
        r.maxMana = r.mana = 10;
        return r;
    }

    [[nodiscard]] testing::AssertionResult enter(ReplayLevel& level, const ReplaySeams& seams) {
        // The level is written as res/<name>.gob and entered with its heroes placed from its
        // "Player1" records; a failed load returns a failure that names the level.
        install->writeInstall("res/" + level.name + ".gob", replayArchive(level));
        if (!enterReplayLevel(level.name, seams, ReplayHeroes::Placed))
            return testing::AssertionFailure() << "the level \"" << level.name << "\" did not load";
        return testing::AssertionSuccess();
    }

    // One frame as the play loop runs it: the events in, the pad build, the logic.
    void playFrame(InputScriptPlayer& input, int32_t frame) {
        // Events are pushed before frame() handles them, and the pad states are built before the
        // logic runs, so each frame's input reaches that same frame's logic.
        input.pushEvents(frame);
        this->frame();
        updatePadStates();
        runReplayFrame();
    }

    std::unique_ptr<LumpInstall> install;
    std::unique_ptr<ParticleStore> particles;
    std::unique_ptr<PlatformWindow> window;
    HeroWorldHooks previousHooks{};
};

TEST_F(HeroInputReplayTest, ArcherWalksJumpsIntoTheWaterDrinksAndUsesAThing) {
    // The archer starts at 5 of 12 hit points, which leaves the potion room to heal.
    hero(0, 0, 5.0f);
    ItemInstance potion{};
    parseItemDescriptor("leshealingpotion", &potion);
    ASSERT_GE(addItemToInventory(0, &potion), 0);
    ReplayLevel level;
    level.name = "replayaw";
    level.objects.record(placed("Player1", 300, 320, 0));
    ASSERT_TRUE(enter(level, {.seed = 11}));
    Player* archer = playerRecords[0].player;
    ASSERT_NE(archer, nullptr);
    const Vec3 leverAt{550, 450, 0};
    InputReplayUsable* lever = createPooledObject<InputReplayUsable>(&leverAt);
    ASSERT_NE(lever, nullptr);

    std::string error;
    // The frame numbers in the script are the values of f passed to pushEvents, and the order of
    // actions follows the script's own comment.
    const auto script = InputScript::parse(R"(
        # walk by keyboard, then steer by mouse, jump into the water, drink, use the lever
        10 key W down
        88 key W up
        89 mouse 460 240
        90 button right down
        135 key Z down
        136 key Z up
        175 button right up
        200 key 1 down
        201 key 1 up
        220 mouse 320 360
        221 button right down
        236 button right up
        280 key X down
        281 key X up
    )", &error);
    ASSERT_TRUE(script.has_value()) << error;
    InputScriptPlayer input(*script);
    ReplayRecorder recorder;
    bool wetLanding = false, jumped = false;
    for (int32_t f = 0; f < 330; ++f) {
        playFrame(input, f);
        // The recorder is given the number of frames completed, which is f + 1.
        recorder.afterFrame(f + 1);
        jumped |= archer->heroState == HeroJump;
        wetLanding |= archer->wading && archer->jumpStarted; // the splash of a jump's landing
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(wetLanding);
    // The check passes if healing is still pending or the hit points rose above 5: for example, a
    // heal time of 0 with 7 hit points gives 2.
    EXPECT_GT(playerRecords[0].healTime + (playerRecords[0].hitPoints - 5.0f), 0.0f);
    EXPECT_EQ(lever->uses, 1);
    // An empty diff means every recorded hash matched the golden list.
    const std::string diff = checkGolden("archer-walk-jump-wade", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(HeroInputReplayTest, DwarfStandsUnderScriptedBlowsUntilHeFalls) {
    // The dwarf is class 2 at level 4 and starts with 52 hit points.
    hero(0, 2, 52.0f, 4);
    ReplayLevel level;
    level.name = "replaydw";
    level.objects.record(placed("Player1", 120, 440, 0));
    ASSERT_TRUE(enter(level, {.seed = 5}));
    Player* dwarf = playerRecords[0].player;
    ASSERT_NE(dwarf, nullptr);
    // A placed hero starts with four locomotion channels.
    EXPECT_EQ(dwarf->anim.count, 4);
    const Vec3 strikerAt{260, 440, 0};
    // The striker starts at tick 90 and strikes every 40 ticks after that.
    InputReplayStriker* striker = createPooledObject<InputReplayStriker>(&strikerAt, 90, 40);
    ASSERT_NE(striker, nullptr);

    std::string error;
    const auto script = InputScript::parse(R"(
        # the pad walks the dwarf toward the striker, then lets go
        5 pad 0 axis leftx 32767
        20 pad 0 axis lefty -20000
        28 pad 0 axis lefty 0
        35 pad 0 axis leftx 0
    )", &error);
    ASSERT_TRUE(script.has_value()) << error;
    InputScriptPlayer input(*script);
    ReplayRecorder recorder;
    std::set<int> states;
    // The lowest value seen shows that blows landed even if the hero later falls to zero.
    float lowest = playerRecords[0].hitPoints;
    int deathFrame = -1;
    for (int32_t f = 0; f < 900; ++f) {
        playFrame(input, f);
        recorder.afterFrame(f + 1);
        states.insert(dwarf->heroState);
        lowest = std::min(lowest, playerRecords[0].hitPoints);
        // Only the first frame in the dead state is kept.
        if (deathFrame < 0 && dwarf->heroState == HeroDead) deathFrame = f;
    }
    EXPECT_LT(lowest, 52.0f) << "the blows landed";
    EXPECT_TRUE(states.count(HeroStagger)) << "a blow staggered him";
    ASSERT_GE(deathFrame, 0) << "he fell";
    EXPECT_EQ(playerRecords[0].hitPoints, 0.0f);
    EXPECT_TRUE(dwarf->flags & NotAlive);
    const std::string diff = checkGolden("dwarf-under-attack", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(HeroInputReplayTest, AMageCastsHerSpellsAtTestCreatures) {
    initFeatTable();
    // The casts create the real spell objects, whose class names are checked below.
    installHeroSpellHooks(); // the casts make the real spell objects
    PlayerRecord& r = hero(0, 1, 12.0f, 5);
    const uint64_t feats[4] = {Feat::BallLightning, Feat::MagicMissile, Feat::CircleOfProtection, Feat::MordenSword};
    // Each of the four feats must be learnt, or there would be no spell slot to select.
    for (uint64_t f : feats) ASSERT_TRUE(learnFeat(f, 0));
    ReplayLevel level;
    level.name = "replaysp";
    level.objects.record(placed("Player1", 120, 320, 0));
    ASSERT_TRUE(enter(level, {.seed = 23}));
    Player* mage = playerRecords[0].player;
    ASSERT_NE(mage, nullptr);
    // Test creatures ahead of her (she faces +x).
    const Vec3 at[4] = {{260, 320, 0}, {300, 270, 0}, {300, 370, 0}, {360, 320, 0}};
    for (const Vec3& p : at) {
        // Each creature is placed and then relinked into the grid so that spells searching the
        // grid find it.
        Creature* c = createPooledObject<Creature>(&p, int16_t(-32768), nullptr, int16_t(60), nullptr);
        ASSERT_NE(c, nullptr);
        relinkInGrid(c);
    }
    // Each spell selected, then cast with one press of the magic button.
    const struct {
        int32_t frame;
        uint64_t feat;
    } casts[] = {{10, Feat::BallLightning}, {140, Feat::MagicMissile}, {270, Feat::CircleOfProtection},
                 {400, Feat::MordenSword}};
    // This is pad 0's mask for the magic action; the press is written straight into the pad state,
    // so the script stays empty.
    const uint32_t magic = padActionMasks[0][ActMagic];
    InputScriptPlayer input(InputScript{});
    ReplayRecorder recorder;
    std::set<std::string> seen;
    bool savedNone = true;
    for (int32_t f = 0; f < 600; ++f) {
        bool press = false;
        for (const auto& c : casts)
            if (c.frame == f) {
                for (int i = 0; i < kSpellSlots; ++i)
                    if (r.spells[i].featBit == c.feat) r.selectedSpell = int8_t(i);
                r.mana = r.maxMana; // a scripted refill before each cast
                press = true;
            }
        input.pushEvents(f);
        frame();
        updatePadStates();
        // The press is set after updatePadStates so the pad build cannot overwrite it, and before
        // runReplayFrame so the logic sees it.
        if (press) padStates[0].held |= magic, padStates[0].pressed |= magic;
        runReplayFrame();
        recorder.afterFrame(f + 1);
        // The class name of every live object is gathered on every frame, so even short-lived
        // spell objects are seen.
        forEachObject([](GameObject* o, void* c) { static_cast<std::set<std::string>*>(c)->insert(o->className()); },
                      &seen);
        // A save of the level taken while the blade and the fire live holds neither.
        if (f == 420) {
            bool bladeAlive = false;
            forEachObject([](GameObject* o, void* c) { *static_cast<bool*>(c) |= dynamic_cast<QuilletBlade*>(o) != nullptr; },
                          &bladeAlive);
            ASSERT_TRUE(bladeAlive);
            const std::vector<uint8_t> block = testsupport::savedObjectBlock();
            ASSERT_FALSE(block.empty());
            // The saved block is searched as text for the class names.
            const std::string bytes(block.begin(), block.end());
            EXPECT_NE(bytes.find("GameObject"), std::string::npos) << "the test creatures are saved";
            for (const char* name : {"BallLightning", "MagicMissile", "FireTrail", "QuilletBlade"})
                savedNone = savedNone && bytes.find(name) == std::string::npos;
        }
    }
    // FireTrailMaker must have been alive at some point, although it is not among the names
    // checked in the save.
    for (const char* name : {"BallLightning", "MagicMissile", "FireTrailMaker", "FireTrail", "QuilletBlade"})
        EXPECT_TRUE(seen.count(name)) << name;
    EXPECT_TRUE(savedNone);
    const std::string diff = checkGolden("spells-hero", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

} // namespace
