// What lies over what on the hero screens, drawn by the started renderer with the sample
// installation's pictures and fonts and read back at full resolution (two pixels a virtual
// unit): the help line's text is whole where the stage's columns stand (the inventory of one
// player and of two, the level-up screen), the level-up's detail boxes read over the hero on the
// stage through the frame's begin and end, the HUD stays off the level-up screen, the boss's
// name lies whole on its meter's bar and the bar reads in its frame, and a selected row's text
// lies inside its selection band (the controller screen, the level-up's ability page).
#include "audio/sound_effects.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/front_end_hooks.h"
#include "frontend/hud.h"
#include "frontend/inventory_screen.h"
#include "frontend/item_panel.h"
#include "frontend/key_prompts.h"
#include "frontend/level_up.h"
#include "frontend/level_up_screen.h"
#include "frontend/save_browser_draw.h"
#include "frontend/virtual_controls.h"
#include "game/pad_hooks.h"
#include "gfx/gl.h"
#include "input/pad_state.h"
#include "objects/membership.h"
#include "objects/object_flags.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/feats.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/hero_preview.h"
#include "player/hero_screen_hooks.h"
#include "render/scene_light.h"
#include "render/view.h"
#include "audio/anim_sounds.h"
#include "anim/anim_pose.h"
#include "render/vif_model.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/particles.h"
#include "engine/demon.h"
#include "save/config_file.h"
#include "tests/render/started_renderer.h"
#include "player/armor_stream.h"
#include "engine/disc/disc_reader.h"
#include "player/hero_assets.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/colour_contrast.h"
#include "tests/support/files.h"
#include "tests/support/layout_projection.h"
#include "tests/support/png_builder.h"
#include "engine/math/gamerandom.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/sample_texts.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/uni_builder.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/sample_tweaks.h"
#include "engine/tweak_registry.h"
#include "player/hero_screen_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWindowWidth = 1280, kWindowHeight = 960; // two pixels a virtual unit
constexpr int kScale = 2;

// The whole frame as read back, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

void readPicture(void* data) {
    auto* p = static_cast<Picture*>(data);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    p->width = vp[2];
    p->height = vp[3];
    std::vector<uint8_t> rows(size_t(vp[2]) * size_t(vp[3]) * 4);
    glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    p->rgba.resize(rows.size());
    const size_t stride = size_t(vp[2]) * 4;
    for (int y = 0; y < vp[3]; ++y)
        std::memcpy(&p->rgba[size_t(y) * stride], &rows[size_t(vp[3] - 1 - y) * stride], stride);
}

// The sample fonts draw their texts in the text's colour ringed by black: the help lines'
// grey 0x46 (0x80 full) reads back as an even grey of about 140, 70 under a band of alpha
// 0x40; the stage's columns are brownish, 48 at their darkest under the band.
bool ink(const uint8_t* p) {
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo >= 60 && hi - lo <= 12;
}

using testsupport::contrastRatio;
using testsupport::Rgb;

struct Box {
    int x0, y0, x1, y1; // virtual units, the ends excluded
};

class ScreenLayers : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, withEffectImages
                                                                            ? testsupport::LumpInstall::kNewGeneration
                                                                            : 7700);
        testsupport::LumpBuilder hud, add, icons, inventory, fonts, fx, frontEnd;
        testsupport::addHudTextures(hud, true);
        testsupport::addAddTextures(add);
        testsupport::addIconTextures(icons);
        testsupport::addInventoryTextures(inventory, true);
        testsupport::addLetteredSampleFonts(fonts);
        testsupport::addFxSoundCues(fx);
        if (withEffectImages) {
            testsupport::addFxEffectImages(fx);
            testsupport::addFxEffectObjectAssets(fx);
        }
        testsupport::addFrontEndMenuTextures(frontEnd, true);
        install->writeLump("hud.lmp", hud);
        install->writeLump("add_texture.lmp", add);
        install->writeLump("icons.lmp", icons);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        install->writeLump("fx.lmp", fx);
        install->writeLump("frontend.lmp", frontEnd);
        ASSERT_TRUE(rendererWindow.open(install->install(), kWindowWidth, kWindowHeight));
        ASSERT_TRUE(initRenderer());
        ASSERT_EQ(virtualScreenWidth(), 640);
        // The save browser's prompt puts back the font it found selected: none, rather than
        // one an earlier test freed.
        selectTextFont(nullptr);
        useTexts(sampleTexts("The Bugbear Chief"));
        applyTweakDefaults(builtInTweakDefaults);
        setDefaultOptions(-1);
        for (int i = 0; i < kKeyBindingCount; ++i) configRecord.keyBindings[i] = kDefaultKeyBindings[i];
        installKeyPromptHooks();
        VirtualControls::s_pInstance = nullptr;
        mouseKeyboardActive = 1;
        controllerActive = forceKeyPrompts = forcePadPrompts = 0;
        twoPlayerGame = 0;
        frontEndActive = 0;
        cutSceneUiActive = 0;
        screenOpen = 0;
        scriptOwnsCamera = 0;
        inputLockFrames = 0;
        std::memset(padStates, 0, sizeof padStates);
        initObjectPools();
        initLinkPool();
        initObjectManager();
        computeItemTypeValues();
        initFeatTable();
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::memset(inventoryPanels, 0, sizeof inventoryPanels);
        std::memset(statsPanels, 0, sizeof statsPanels);
        playerCount = 1;
        std::snprintf(currentLevelName, sizeof currentLevelName, "layers");
        for (int p = 0; p < 2; ++p) {
            PlayerRecord& r = playerRecords[p];
            r.heroClass = r.progressionClass = HeroFighter;
            r.hitPoints = r.maxHitPoints = 100.0f;
            r.mana = r.maxMana = 50.0f;
            r.level = r.earnedLevel = 1;
            r.maxWeight = 1000;
            for (InventoryBag& b : r.bags)
                for (ItemInstance& i : b.items) i.type = -1;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
            Player* hero = createPooledObject<Player>();
            hero->flags &= ~uint32_t(NotAlive);
            hero->playerIndex = p;
            r.player = hero;
        }
    }
    void TearDown() override {
        endAllEffects(); // their clips go with the lumps
        if (levelUpPlayer >= 0) closeLevelUp(levelUpPlayer);
        if (inventoryActive) {
            for (ItemPanel& p : inventoryPanels) p.panelState = 2;
            inventoryTask();
        }
        setMenuPaused(0);
        screenOpen = 0;
        inputLockFrames = 0;
        clearBossMeter();
        bossMeter = BossMeterState{};
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        // The stage heroes' idle clips go with the lumps.
        for (AnimChannelStack& stack : inventoryPreviewStacks) emptyPreviewStack(stack);
        destroyAllObjects();
        resetDrawList();
        clearTextTable();
        selectTextFont(nullptr); // the fonts go with the lumps
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
        playerCount = 1;
        twoPlayerGame = 0;
        currentLanguage = kLanguageEnglish;
    }

    // One frame drawn by `queue` on a cleared target, its buckets in their order, read back.
    template <class Queue>
    Picture frame(Queue queue) {
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        resetDrawList();
        queue();
        bucketDrawing = 1;
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        bucketDrawing = 0;
        resetClipRect();
        Picture p;
        runOnRenderThread(0, readPicture, &p);
        presentFrame(0x08 | 0x10);
        presentFrame(0x08 | 0x10);
        return p;
    }

    // The hero screens' hooks installed, the archer's preview lump (the sample's figure height)
    // written and the sample's tweak values applied, for a hero on the stage; gives back the
    // hooks to put back.
    HeroScreenHooks useStageArcher() {
        const HeroScreenHooks kept = heroScreens();
        installHeroScreenHooks();
        testsupport::HeroLumpDesc figure;
        figure.entries.figureHeight = testsupport::kSampleHeroHeights[HeroArcher];
        figure.entries.figureColour = 0xFFD0A040u;
        install->writeLump("human.lmp", testsupport::heroPreviewLump(HeroArcher, figure));
        const std::string tweaks = testsupport::sampleTweakValues();
        applyTweakOverrideText(tweaks.c_str(), tweaks.size());
        return kept;
    }

    // A menu scene's frame: the second of two begin/end pairs, each running `task` (after
    // `beforeBegin`, if given, ahead of the begin), the first one's lower buckets drawn beneath
    // it, read back.
    static Picture sceneFrame(void (*task)(), void (*beforeBegin)() = nullptr) {
        constexpr uint32_t kNoPresent = 0x60;
        for (int i = 0; i < 2; ++i) {
            if (beforeBegin) beforeBegin();
            beginFrame();
            task();
            endFrame(kNoPresent);
        }
        Picture p;
        runOnRenderThread(0, readPicture, &p);
        presentFrame(0x08 | 0x10); // the read is done once the render thread is past it
        presentFrame(0x08 | 0x10);
        return p;
    }

    // The help line's ink inside the box as its screen alone draws it (`alone`), and how much
    // of it the whole frame (`whole`, the stage with its columns as well) still shows.
    template <class Alone, class Whole>
    void expectHelpLineWhole(Box box, Alone alone, Whole whole) {
        const Picture line = frame(alone);
        const Picture all = frame(whole);
        ASSERT_EQ(line.width, kWindowWidth);
        int inked = 0, kept = 0;
        for (int y = box.y0 * kScale; y < box.y1 * kScale; ++y)
            for (int x = box.x0 * kScale; x < box.x1 * kScale; ++x) {
                if (!ink(line.at(x, y))) continue;
                ++inked;
                kept += ink(all.at(x, y)) ? 1 : 0;
            }
        ASSERT_GT(inked, 40) << "the help line reaches into the box";
        EXPECT_EQ(kept, inked) << "help line pixels covered by the stage";
    }

    // The screens' texts as the sample has them (English unless a suffix is given), the boss
    // named as the sample's den names it.
    static std::vector<uint8_t> sampleTexts(const char* bossName, const char* suffix = "",
                                            const std::vector<std::string>& more = {}) {
        testsupport::UniBuilder uni;
        for (const char* key : {"Back", "EquipDropBack", "UnequipDropBack", "ChooseDone", "Choose", "Player1Enter",
                                "Player2Enter", "NoArmor", "NoMagic", "XSelectStartBack2"})
            uni.add(key, testsupport::sampleText(key, suffix));
        for (const std::string& key : more) uni.add(key.c_str(), testsupport::sampleText(key, suffix));
        uni.add("BugbearChief", bossName);
        return uni.build();
    }
    void useTexts(std::vector<uint8_t> table) {
        clearTextTable();
        texts = std::move(table);
        insertTexts(texts.data(), int32_t(texts.size()));
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
    std::vector<uint8_t> texts;
    // The particles' and glows' pictures in "fx.lmp", in a lump generation of its own (the
    // stage torch's reference to its glow, cached by an earlier test, never looks fresh).
    bool withEffectImages = false;
};

// The stage's columns: "columnb.tex" at x 289 on the right stage and at 254 on the left one.
constexpr Box kRightColumn{289, 429, 321, 455};
constexpr Box kLeftColumn{254, 429, 286, 455};

ItemInstance* give(int player, const char* descriptor) {
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    const int slot = addItemToInventory(player, &item);
    return slot < 0 ? nullptr : &playerRecords[player].bags[itemTypeOf(&item)->bag].items[slot];
}

// One player's inventory: the panel on the left half, the hero's stage on the right, the
// help bar naming the sword's actions across the window.
TEST_F(ScreenLayers, TheInventorysHelpBarIsWholeOverTheColumn) {
    ASSERT_NE(give(0, "longsword"), nullptr);
    ASSERT_EQ(openInventory(0), 0);
    for (int i = 0; i < 2; ++i) inventoryTask(); // the two silent frames
    expectHelpLineWhole(kRightColumn, [] { updateInventoryPanel(0); }, [] { inventoryTask(); });
}

// Two players, the first player's panel left: his hero on the left stage, and his prompt to
// come back across that half, in German (the sample's prompt reaches the stage's column there).
TEST_F(ScreenLayers, TheSecondPlayersStageLeavesTheFirstPlayersPromptWhole) {
    currentLanguage = kLanguageGerman;
    useTexts(sampleTexts("", "_ge"));
    playerCount = 2;
    twoPlayerGame = 1;
    ASSERT_EQ(openInventory(1), 0);
    screenOpen = 1;
    ASSERT_EQ(inventoryPanels[0].panelState, 2);
    for (int i = 0; i < 2; ++i) inventoryTask();
    expectHelpLineWhole(kLeftColumn, [] { updateInventoryPanel(0); }, [] { inventoryTask(); });
}

// The level-up's feat page and its help line over the stage.
TEST_F(ScreenLayers, TheLevelUpsHelpLineIsWholeOverTheColumn) {
    playerRecords[0].earnedLevel = 2;
    playerRecords[0].featPoints = 3;
    screenOpen = 1;
    startLevelUp(0);
    for (int i = 0; i < 3; ++i) runStatsDemon(); // two start-up frames, then the screen
    expectHelpLineWhole(kRightColumn, [] { runLevelUpScreen(0, ScreenLevelUp); }, [] { runStatsDemon(); });
}

// The hero on the stage as the "stats" task draws him, at once in the draw pass: an opaque
// figure of a colour no text ink has, writing no depth (the hero lies deeper than the screen's
// flat drawings, which cover him).
void standInHero(int, int) { drawRect2D(335, 20, 475, 330, 0x803C140Au, 0); }

// The level-up's detail boxes (the ability page at every fourth level, else the feat page):
// their frame is drawn at once over the hero on the stage, and the texts of the box, as its
// page alone draws them, are whole in the picture of a menu scene's frame (the second of two
// begin/end pairs, the first one's lower buckets drawn beneath it).
TEST_F(ScreenLayers, TheLevelUpsDetailBoxReadsOverTheStageHero) {
    const struct {
        const char* page;
        int8_t level;
        Box texts; // within the box, where the hero stands
    } pages[] = {{"ability page", 3, {342, 301, 475, 330}}, {"feat page", 4, {342, 252, 475, 330}}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.page);
        PlayerRecord& r = playerRecords[0];
        r.level = c.level;
        r.earnedLevel = int8_t(c.level + 1);
        r.featPoints = 3;
        useTexts(sampleTexts("", "", {"StrengthUp", "PlusOneMeleeAttack", "PlusOneDamage", "FeatCost", "NextLevel",
                                      "PointsLeft", featTable[HeroFighter][0].descriptionKey}));
        screenOpen = 1;
        startLevelUp(0);
        ASSERT_TRUE(menuSceneActive());
        for (int i = 0; i < 2; ++i) runStatsDemon(); // the two start-up frames
        const Picture alone = frame([] { runLevelUpScreen(0, ScreenLevelUp); });

        PlayerFrontEndHooks hooks{};
        hooks.drawStagedHero = standInHero;
        const PlayerFrontEndHooks saved = setPlayerFrontEndHooks(hooks);
        const Picture whole = sceneFrame(runStatsDemon);
        setPlayerFrontEndHooks(saved);
        closeLevelUp(0);
        beginFrame(); // the last frame's lower buckets, left for this begin

        ASSERT_EQ(whole.width, kWindowWidth);
        int inked = 0, kept = 0;
        for (int y = c.texts.y0 * kScale; y < c.texts.y1 * kScale; ++y)
            for (int x = c.texts.x0 * kScale; x < c.texts.x1 * kScale; ++x) {
                if (!ink(alone.at(x, y))) continue;
                ++inked;
                kept += ink(whole.at(x, y)) ? 1 : 0;
            }
        ASSERT_GT(inked, 200) << "the box's texts reach where the hero stands";
        EXPECT_EQ(kept, inked) << "detail box text pixels covered by the stage hero";
    }
}

// The hero on the inventory's stage, as his class lump shows him: a red box figure.
bool heroRed(const uint8_t* p) { return p[0] > 70 && p[0] > 2 * p[1] + 20 && p[0] > 2 * p[2] + 20; }

// The inventory's feat tab: the panel draws the detail box's frame at once, and the stage hero
// is drawn after it in the same draw pass; the box lies over the hero (none of his colour
// inside its frame) and its texts, queued on top, read whole.
TEST_F(ScreenLayers, TheFeatTabsDetailBoxLiesOverTheStageHero) {
    testsupport::HeroLumpDesc desc;
    desc.entries.figureHeight = 70;
    desc.entries.figureColour = 0xFF2020E0u; // red in the low byte
    install->writeLump("dwarf.lmp", testsupport::heroPreviewLump(HeroFighter, desc)); // the fighter's class lump
    installModelHooks();        // models fixed up as they load
    installAnimationClipHooks();
    initAnimationPools();       // the preview stack's pose
    HeroScreenHooks screens{};
    screens.setStageCamera = [](const Vec3& eye) { setCamera(eye, Angle16(0), Angle16(0), nullptr); };
    const HeroScreenHooks savedScreens = setHeroScreenHooks(screens);
    useTexts(sampleTexts("", "", {"FeatCost", "NextLevel", "PointsLeft", featTable[HeroFighter][0].descriptionKey}));
    playerRecords[0].featPoints = 3;
    playerRecords[0].player->partMask = ~uint64_t(0); // as the hero's draw in play leaves it
    ASSERT_EQ(openInventory(0), 0);
    screenOpen = 1;
    inventoryPanels[0].tab = 5; // the feats
    for (int i = 0; i < 2; ++i) inventoryTask(); // the two silent frames
    const Picture alone = frame([] { updateInventoryPanel(0); });

    // The scene light is updated before each frame's begin, as the play loop does.
    const Picture whole = sceneFrame(inventoryTask, updateSceneLight);
    setHeroScreenHooks(savedScreens);
    beginFrame(); // the last frame's lower buckets, left for this begin
    for (AnimChannelStack& stack : inventoryPreviewStacks) emptyPreviewStack(stack); // its clips go with the lump

    ASSERT_EQ(whole.width, kWindowWidth);
    // Inside the box's frame (x 330 to 622, y 247 to 432), its rim left out.
    int hero = 0;
    for (int y = 253 * kScale; y < 426 * kScale; ++y)
        for (int x = 336 * kScale; x < 616 * kScale; ++x) hero += heroRed(whole.at(x, y)) ? 1 : 0;
    EXPECT_EQ(hero, 0) << "stage hero pixels over the detail box";
    // Where the hero stands under the box, higher up: the hero is drawn there.
    int above = 0;
    for (int y = 120 * kScale; y < 240 * kScale; ++y)
        for (int x = 400 * kScale; x < 560 * kScale; ++x) above += heroRed(whole.at(x, y)) ? 1 : 0;
    EXPECT_GT(above, 1000) << "no stage hero above the box";
    int inked = 0, kept = 0;
    for (int y = 252 * kScale; y < 330 * kScale; ++y)
        for (int x = 342 * kScale; x < 610 * kScale; ++x) {
            if (!ink(alone.at(x, y))) continue;
            ++inked;
            kept += ink(whole.at(x, y)) ? 1 : 0;
        }
    ASSERT_GT(inked, 200) << "the box's texts";
    EXPECT_EQ(kept, inked) << "detail box text pixels covered by the stage hero";
}

// The HUD's corner (its bars, frame and the offered level-up) lies where the level-up
// screen's panel stands: while the screen is up the HUD draws nothing there.
TEST_F(ScreenLayers, TheHudStaysOffTheLevelUpScreen) {
    playerRecords[0].earnedLevel = 3; // a further level offered
    screenOpen = 1;
    startLevelUp(0);
    for (int i = 0; i < 2; ++i) runStatsDemon();
    const Picture screen = frame([] { runStatsDemon(); });
    const Picture withHud = frame([] {
        hudTask();
        runStatsDemon();
    });
    int differing = 0;
    for (int y = 12 * kScale; y < 100 * kScale; ++y)
        for (int x = 0; x < 300 * kScale; ++x)
            differing += std::memcmp(screen.at(x, y), withHud.at(x, y), 3) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "HUD pixels over the level-up screen's panel";
}

// The boss meter at the bottom: its frame is drawn over its bar, and its window leaves the bar's
// slot to the bar, which reads against the frame's rim (WCAG's 3:1 for a graphic); the boss's
// name, written on the meter's line, is whole on the bar inside the window (the name's pixels:
// the meter drawn with its name less the meter drawn with an empty one).
TEST_F(ScreenLayers, TheBossNameIsWholeOnItsBarInsideTheFramesWindow) {
    const auto meter = [this](bool named, int16_t health) {
        useTexts(sampleTexts(named ? "The Bugbear Chief" : ""));
        bossMeter = BossMeterState{};
        setBossMeter("BugbearChief", 200);
        // The full health first (the meter's maximum), then the health of the picture for two
        // frames: the last one shown since the frame before and without a blow (no grey flash).
        return frame([health] {
            for (int i = 0; i < 3; ++i) {
                resetDrawList();
                bossMeterHealth = i == 0 ? 200 : health;
                drawInfoBox();
            }
        });
    };
    // y = bossmeter_pos_y - 14: the frame from y + 29, the bar's slot from (218, y + 34) to
    // (421, y + 49).
    const int y = int(tweak::bossmeter_pos_y) - 14;
    const Box slot{218, y + 34, 421, y + 49};
    const Picture named = meter(true, 200), unnamed = meter(false, 200);
    int name = 0, outside = 0, top = 10000, bottom = -1;
    for (int py = 300 * kScale; py < 440 * kScale; ++py)
        for (int px = 200 * kScale; px < 440 * kScale; ++px) {
            if (std::memcmp(named.at(px, py), unnamed.at(px, py), 3) == 0) continue;
            ++name;
            top = std::min(top, py);
            bottom = std::max(bottom, py);
            outside += px < slot.x0 * kScale || px >= slot.x1 * kScale || py < slot.y0 * kScale ||
                               py >= slot.y1 * kScale
                           ? 1
                           : 0;
        }
    EXPECT_GT(name, 100) << "the name shows";
    EXPECT_EQ(outside, 0) << "name pixels outside the bar's slot (on the frame or off the meter), of " << name;
    EXPECT_GE(bottom - top + 1, 7 * kScale) << "the name's letters cut: rows " << top << " to " << bottom;

    // Half the health: the filled half of the slot against the frame's rim beside the slot.
    const Picture half = meter(false, 100);
    const uint8_t* bar = half.at((slot.x0 + 20) * kScale, (slot.y0 + 7) * kScale);
    const uint8_t* rim = half.at((slot.x0 + 20) * kScale, (slot.y0 - 3) * kScale);
    const uint8_t* track = half.at((slot.x1 - 20) * kScale, (slot.y0 + 7) * kScale);
    const Rgb b{bar[0], bar[1], bar[2]}, r{rim[0], rim[1], rim[2]}, t{track[0], track[1], track[2]};
    EXPECT_GE(contrastRatio(b, r), 3.0) << "bar " << int(b[0]) << "," << int(b[1]) << "," << int(b[2])
                                        << " on rim " << int(r[0]) << "," << int(r[1]) << "," << int(r[2]);
    EXPECT_NE(b, t) << "the bar shows through the window";
}

// The selected row's text on the controller screen (the main menu's) and on the level-up's
// ability page lies inside the row's selection band, centred on it: the text's pixels are the
// screen drawn with the row's label less the screen drawn with an empty one.
TEST_F(ScreenLayers, TheSelectedRowsTextLiesInsideItsSelectionBand) {
    struct Case {
        const char* screen;
        const char* labelKey;
        Box band; // the selected row's band
        void (*open)();
        void (*draw)();
        void (*close)();
    };
    const Case cases[] = {
        {"controller screen, first row", "c_attack", {397, 102, 621, 126},
         [] {
             frontEndActive = 1;
             forcePadPrompts = 1;
             startControllerConfig(0);
         },
         [] { runPadConfigScreen(); },
         [] {
             resetControllerConfig();
             forcePadPrompts = 0;
             frontEndActive = 0;
         }},
        {"level-up ability page, first row", "StatStrength", {18, 291, 309, 309},
         [] {
             playerRecords[0].level = 3;
             playerRecords[0].earnedLevel = 4;
             screenOpen = 1;
             startLevelUp(0);
             for (int i = 0; i < 2; ++i) runStatsDemon(); // the two start-up frames
         },
         [] { runLevelUpScreen(0, ScreenLevelUp); },
         [] { closeLevelUp(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        c.open();
        useTexts(sampleTexts("", "", {c.labelKey}));
        const Picture labelled = frame(c.draw);
        useTexts(sampleTexts(""));
        const Picture bare = frame(c.draw);
        c.close();
        int text = 0, outside = 0, top = 10000, bottom = -1;
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x) {
                if (std::memcmp(labelled.at(x, y), bare.at(x, y), 3) == 0) continue;
                ++text;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                outside += x < c.band.x0 * kScale || x >= c.band.x1 * kScale || y < c.band.y0 * kScale ||
                                   y >= c.band.y1 * kScale
                               ? 1
                               : 0;
            }
        ASSERT_GT(text, 60) << "the row's label shows";
        EXPECT_EQ(outside, 0) << "label pixels outside the band, of " << text << " (rows " << top << " to "
                              << bottom << ")";
        const int middle = (c.band.y0 + c.band.y1) * kScale / 2;
        EXPECT_LE(std::abs((top + bottom + 1) / 2 - middle), 2 * kScale)
            << "the label's middle (rows " << top << " to " << bottom << ") off the band's " << middle;
    }
}

} // namespace

namespace {

// Two players, the first player's panel left: the second player's hero stands on the left
// stage, drawn with its model in full (its pixels: those that differ from the same frame
// with no stage hero), clear of the window's edge, of the panel's edge at x 320 and of the
// help band.
TEST_F(ScreenLayers, TheLeftStagesHeroStandsWholeInATwoPlayerInventory) {
    const HeroScreenHooks keptHooks = useStageArcher();
    for (PlayerRecord& r : playerRecords) r.heroClass = r.progressionClass = HeroArcher;
    ASSERT_NE(give(1, "longsword"), nullptr);
    playerCount = 2;
    twoPlayerGame = 1;
    ASSERT_EQ(openInventory(1), 0);
    screenOpen = 1;
    ASSERT_EQ(inventoryPanels[0].panelState, 2);
    for (int i = 0; i < 2; ++i) inventoryTask(); // the two silent frames
    // Both pictures at the same frame count: the torch's glow and the selection bar pulse.
    const int32_t count = frameCounter.load();
    const Picture hero = sceneFrame(inventoryTask);
    playerRecords[1].heroClass = kHeroClasses; // a class without a preview: no stage hero
    frameCounter.store(count);
    const Picture none = sceneFrame(inventoryTask);
    playerRecords[1].heroClass = HeroArcher;
    beginFrame(); // the last frame's lower buckets, left for this begin
    setHeroScreenHooks(keptHooks);

    ASSERT_EQ(hero.width, kWindowWidth);
    int pixels = 0, x0 = kWindowWidth, x1 = -1, y0 = kWindowHeight, y1 = -1;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            if (std::memcmp(hero.at(x, y), none.at(x, y), 3) == 0) continue;
            EXPECT_LT(x, 320 * kScale) << "the left stage's hero changed the right panel at (" << x << ", " << y << ")";
            if (x >= 320 * kScale) return;
            ++pixels;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    EXPECT_GT(pixels, 20000) << "no hero on the left stage";
    EXPECT_GT(x0, 0) << "the hero is cut at the window's edge";
    EXPECT_LT(x1, 320 * kScale - 1) << "the hero reaches the panel's edge";
    EXPECT_GT(y0, 0) << "the hero is cut at the window's top";
    EXPECT_LT(y1, 429 * kScale) << "the hero reaches the help band";
}

} // namespace

namespace {

// The archer on the inventory's stage in the clothes a new game gives (body, boots and
// gloves, streamed from the sample's armour file): every pixel the worn pieces change lies on
// the figure's stage and reads in a lit colour, none black. A piece drawn in the wrong way (at
// a hand, with bones the host left) shows as black shapes across the stage.
TEST_F(ScreenLayers, TheWornClothesOnTheStageHeroAreLitNotBlack) {
    const HeroScreenHooks keptHooks = useStageArcher();
    const testsupport::ArmorYakBuilder yak = testsupport::sampleArmorYak();
    install->writeInstall("res/armor.yak", yak.build());
    resetArmorStreaming();
    const std::vector<uint8_t> index = yak.index();
    std::memcpy(equipmentModelBuffer, index.data(), index.size());
    // The hero's own body, as its class lump gives it (the stage's preview model).
    static AssetTableRow rows[70]{};
    for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
    rows[kHeroModelRow].data = requireLumpEntry("human.lmp", "man.vif");
    ASSERT_NE(rows[kHeroModelRow].data, nullptr);
    playerRecords[0].player->assets = rows;
    playerRecords[0].heroClass = playerRecords[0].progressionClass = HeroArcher;
    for (const char* piece : {"clothesbody", "clothesboots", "clothesgloves"}) {
        ItemInstance* item = give(0, piece);
        ASSERT_NE(item, nullptr) << piece;
        equipItem(0, item, 1);
    }
    ASSERT_EQ(openInventory(0), 0);
    screenOpen = 1;
    for (int i = 0; i < 2; ++i) inventoryTask(); // the two silent frames
    // The pieces stream in from the disc.
    for (int f = 0; f < 40 && streamEquippedArmor(playerRecords[0].player); ++f) pollDisc(0);
    ASSERT_FALSE(streamEquippedArmor(playerRecords[0].player)) << "the clothes never arrived";
    const int32_t count = frameCounter.load();
    const Picture worn = sceneFrame(inventoryTask);
    const ItemRef kept[3] = {playerRecords[0].equipment[KindBodyArmor], playerRecords[0].equipment[KindBoots],
                             playerRecords[0].equipment[KindGloves]};
    playerRecords[0].equipment[KindBodyArmor] = playerRecords[0].equipment[KindBoots] =
        playerRecords[0].equipment[KindGloves] = -1;
    frameCounter.store(count);
    const Picture bare = sceneFrame(inventoryTask);
    playerRecords[0].equipment[KindBodyArmor] = kept[0];
    playerRecords[0].equipment[KindBoots] = kept[1];
    playerRecords[0].equipment[KindGloves] = kept[2];
    beginFrame(); // the last frame's lower buckets, left for this begin
    setHeroScreenHooks(keptHooks);
    resetArmorStreaming(); // the pieces go before their lumps' renderer

    ASSERT_EQ(worn.width, kWindowWidth);
    int changed = 0, black = 0, offStage = 0;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            const uint8_t* p = worn.at(x, y);
            if (std::memcmp(p, bare.at(x, y), 3) == 0) continue;
            ++changed;
            if (std::max({p[0], p[1], p[2]}) < 12) ++black;
            if (x < 322 * kScale || x >= 574 * kScale) ++offStage;
        }
    EXPECT_GT(changed, 2000) << "the worn pieces change nothing on the stage";
    EXPECT_EQ(black, 0) << "of " << changed << " pixels the worn pieces change, " << black << " are black";
    EXPECT_EQ(offStage, 0) << "the worn pieces reach off the stage";
}

} // namespace

namespace {

// The sample installation's heroes on the stages, every class dressed as a new game dresses it
// (body, boots and gloves streamed from the sample's armour file; the drow hero's stage shows
// his body alone), with the sample's tweak values. Each picture is kept under the test
// artefacts ("stage-heroes/").
class SampleStageHeroes : public ScreenLayers {
protected:
    struct ClassLump {
        const char* lump;
        const char* model;
        const char* name;
    };
    static constexpr ClassLump kClassLumps[kHeroClasses] = {{"human.lmp", "man.vif", "archer"},
                                                            {"elf.lmp", "elf.vif", "sorceress"},
                                                            {"dwarf.lmp", "dwarf.vif", "fighter"},
                                                            {"morva.lmp", "morvan.vif", "drow"}};

    SampleStageHeroes() { withEffectImages = true; }
    void SetUp() override {
        ScreenLayers::SetUp();
        if (HasFatalFailure()) return;
        initParticles(); // the stage torch's flame
        installModelHooks(); // models fixed up as they load
        installAnimationClipHooks();
        initAnimationPools(); // the preview stack's pose
        keptHooks = heroScreens();
        keptPlayerHooks = setPlayerFrontEndHooks(PlayerFrontEndHooks{});
        keptEngineHooks = engineHooks;
        installHeroScreenHooks();
        installFrontEndHooks(); // the stage hero and the torch
        for (int c = 0; c < kHeroClasses; ++c)
            install->writeLump(kClassLumps[c].lump, testsupport::heroPreviewLump(c, testsupport::sampleHeroLumpDesc(c)));
        install->writeInstall("res/armor.yak", yak.build());
        const std::string tweaks = testsupport::sampleTweakValues();
        applyTweakOverrideText(tweaks.c_str(), tweaks.size());
    }
    void TearDown() override {
        setHeroScreenHooks(keptHooks);
        setPlayerFrontEndHooks(keptPlayerHooks);
        engineHooks = keptEngineHooks;
        resetArmorStreaming(); // the pieces go before their lumps' renderer
        if (particlesSuspended) resumeParticles();
        shutDownParticles();
        demonTable = DemonTable{};
        ScreenLayers::TearDown();
    }

    // Hero 0 of the class, in the clothes a new game gives him.
    void dress(int heroClass) {
        PlayerRecord& r = playerRecords[0];
        r.heroClass = r.progressionClass = int8_t(heroClass);
        for (InventoryBag& b : r.bags) {
            b.count = 0;
            for (ItemInstance& i : b.items) i.type = -1;
        }
        for (ItemRef& e : r.equipment) e = -1;
        for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
        rows[kHeroModelRow].data = requireLumpEntry(kClassLumps[heroClass].lump, kClassLumps[heroClass].model);
        ASSERT_NE(rows[kHeroModelRow].data, nullptr);
        r.player->assets = rows;
        r.player->partMask = ~uint64_t(0); // as the hero's draw in play leaves it
        resetArmorStreaming();
        const std::vector<uint8_t> index = yak.index();
        std::memcpy(equipmentModelBuffer, index.data(), index.size());
        for (const char* piece : {"clothesbody", "clothesboots", "clothesgloves"}) {
            ItemInstance* item = give(0, piece);
            ASSERT_NE(item, nullptr) << piece;
            equipItem(0, item, 1);
        }
        for (int f = 0; f < 40 && streamEquippedArmor(r.player); ++f) pollDisc(0);
        ASSERT_FALSE(streamEquippedArmor(r.player)) << "the clothes never arrived";
    }

    // The level-up's scene as `task` draws it with hero 0 on the stage (`hero`) and without
    // him (`none`), in the same state.
    struct WithAndWithout {
        Picture hero, none;
    };
    WithAndWithout withAndWithout(void (*task)()) {
        WithAndWithout out;
        out.hero = again(task);
        PlayerFrontEndHooks hooks = setPlayerFrontEndHooks(PlayerFrontEndHooks{});
        PlayerFrontEndHooks noHero = hooks;
        noHero.drawStagedHero = nullptr;
        setPlayerFrontEndHooks(noHero);
        out.none = again(task);
        setPlayerFrontEndHooks(hooks);
        return out;
    }
    // The scene drawn by `task` with the particles on it (or not), from the frame count and
    // the random state of the first call, the hero in the same pose: the particles do not move between the pictures
    // (the torch adds its new ones at the flame's foot).
    Picture again(void (*task)(), bool flame = true) {
        if (!started) {
            startCount = frameCounter.load();
            startSeed = gameSeed;
            startCount8 = inventoryPreviewStacks[0].count;
            std::memcpy(startChannels, inventoryPreviewStacks[0].channels, sizeof startChannels);
            started = true;
        }
        // The hero's pose too: his idle clip where it stood.
        frameCounter.store(startCount);
        gameSeed = startSeed;
        inventoryPreviewStacks[0].count = startCount8;
        std::memcpy(inventoryPreviewStacks[0].channels, startChannels, sizeof startChannels);
        drawFlame = flame;
        Picture p = sceneFrame(task, updateSceneLight);
        return p;
    }
    void restart() { started = false; }
    static void withParticles(void (*task)()) {
        task();
        if (!drawFlame) return;
        lockParticleBuffer();
        drawParticles();
    }

    static void keep(const Picture& p, const std::string& name) {
        testsupport::keepRgbPicture(fs::path(KRUX_TEST_ARTEFACTS) / "stage-heroes" / (name + ".png"),
                                    uint32_t(p.width), uint32_t(p.height), p.rgba.data(), 4);
    }

    static inline bool drawFlame = true;
    bool started = false;
    int32_t startCount = 0;
    uint32_t startSeed = 0;
    int8_t startCount8 = 0;
    AnimChannel startChannels[kAnimStackMaxCapacity] = {};
    HeroScreenHooks keptHooks{};
    PlayerFrontEndHooks keptPlayerHooks{};
    EngineHooks keptEngineHooks{};
    const testsupport::ArmorYakBuilder yak = testsupport::sampleArmorYak();
    AssetTableRow rows[70]{};
};

// The level-up's pages (the ability page at every fourth level, else the feat page): the stage
// hero of every class stands above the detail box (none of his pixels inside its frame, where
// the box's parchment would let him through) and reads as a hero there.
TEST_F(SampleStageHeroes, EveryClassStandsAboveTheLevelUpsDetailBox) {
    const struct {
        const char* page;
        int8_t level;
        int boxTop;
    } pages[] = {{"ability", 3, 297}, {"feats", 4, 247}};
    for (int heroClass = 0; heroClass < kHeroClasses; ++heroClass)
        for (const auto& c : pages) {
            const std::string name = std::string("levelup-") + c.page + "-" + kClassLumps[heroClass].name;
            SCOPED_TRACE(name);
            dress(heroClass);
            PlayerRecord& r = playerRecords[0];
            r.level = c.level;
            r.earnedLevel = int8_t(c.level + 1);
            r.featPoints = 3;
            useTexts(sampleTexts("", "", {"StrengthUp", "PlusOneMeleeAttack", "PlusOneDamage", "FeatCost",
                                          "NextLevel", "PointsLeft", "LevelUp", "abilityAdjust",
                                          featTable[heroClass][0].descriptionKey}));
            screenOpen = 1;
            startLevelUp(0);
            for (int i = 0; i < 2; ++i) runStatsDemon(); // the two start-up frames
            restart();
            const WithAndWithout frames = withAndWithout([] { withParticles(runStatsDemon); });
            closeLevelUp(0);
            beginFrame(); // the last frame's lower buckets, left for this begin
            keep(frames.hero, name);

            ASSERT_EQ(frames.hero.width, kWindowWidth);
            int inBox = 0, pixels = 0, y0 = kWindowHeight, y1 = -1;
            for (int y = 0; y < kWindowHeight; ++y)
                for (int x = 320 * kScale; x < kWindowWidth; ++x) {
                    if (std::memcmp(frames.hero.at(x, y), frames.none.at(x, y), 3) == 0) continue;
                    if (x >= 330 * kScale && x < 622 * kScale && y >= c.boxTop * kScale && y < 432 * kScale) {
                        ++inBox;
                        continue;
                    }
                    ++pixels;
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            EXPECT_EQ(inBox, 0) << "stage hero pixels inside the detail box";
            EXPECT_GT(pixels, 4000) << "no hero on the stage";
            // A sixth of the screen's height at least, the shortest class too.
            EXPECT_GE(y1 - y0, 80 * kScale) << "the hero too small to read: rows " << y0 << " to " << y1;
            EXPECT_GT(y0, 0) << "the hero cut at the window's top";
        }
}

// A point of the hero's figure (units, at rest) on the 640 x 480 layout, as the stage's
// camera and the hero's transform put it.
std::array<float, 2> onStage(const std::array<float, 3>& p) {
    Matrix43 m{};
    stageHeroTransform(1, m);
    return testsupport::onLayout(m, p);
}

double lightness(const uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

// The inventory's stage, one player: the fighter's face reads as light as the other classes'
// faces (the middle of each face below its eyes), and the stage torch's flame burns beside his
// head: on the empty stage it lies clear of where his head stands, and with him there as much
// of it shows (the flame's pixels: the scene drawn with the particles less the scene without).
TEST_F(SampleStageHeroes, TheFightersFaceIsLitLikeTheOthersAndTheTorchBurnsBesideHisHead) {
    double face[kHeroClasses] = {};
    for (int heroClass = 0; heroClass < kHeroClasses; ++heroClass) {
        const std::string name = std::string("inventory-") + kClassLumps[heroClass].name;
        SCOPED_TRACE(name);
        dress(heroClass);
        ASSERT_EQ(openInventory(0), 0);
        screenOpen = 1;
        for (int i = 0; i < 2; ++i) inventoryTask(); // the two silent frames
        restart();
        void (*task)() = [] { withParticles(inventoryTask); };
        const Picture hero = again(task), heroBare = again(task, false);
        playerRecords[0].heroClass = kHeroClasses;
        const Picture none = again(task), noneBare = again(task, false);
        playerRecords[0].heroClass = int8_t(heroClass);
        keep(hero, name);

        // The head (units): a box of half width 0.08 h from 0.8 h to h, the hair over it.
        const float h = float(testsupport::kSampleHeroHeights[heroClass]), half = 0.08f * h;
        const std::array<float, 2> middle = onStage({0, -half, 0.84f * h});
        const std::array<float, 2> left = onStage({-half, -half, 0.8f * h}), right = onStage({half, -half, 0.8f * h});
        const std::array<float, 2> top = onStage({0, -half, 1.1f * h});
        for (ItemPanel& p : inventoryPanels) p.panelState = 2;
        inventoryTask();
        beginFrame(); // the last frame's lower buckets, left for this begin

        std::vector<double> samples;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                samples.push_back(lightness(hero.at(int(middle[0] * kScale) + dx, int(middle[1] * kScale) + dy)));
        std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
        face[heroClass] = samples[samples.size() / 2];

        const int hx0 = int(std::min(left[0], right[0]) * kScale), hx1 = int(std::max(left[0], right[0]) * kScale);
        const int hy0 = int(top[1] * kScale), hy1 = int(left[1] * kScale);
        int flame = 0, flameOnHead = 0, shown = 0;
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 320 * kScale; x < kWindowWidth; ++x) {
                if (std::memcmp(none.at(x, y), noneBare.at(x, y), 3) != 0) {
                    ++flame;
                    flameOnHead += x >= hx0 && x <= hx1 && y >= hy0 && y <= hy1 ? 1 : 0;
                }
                shown += std::memcmp(hero.at(x, y), heroBare.at(x, y), 3) != 0 ? 1 : 0;
            }
        ASSERT_GT(flame, 200) << "no flame on the empty stage";
        if (heroClass != HeroFighter) continue;
        EXPECT_LE(flameOnHead, flame / 10) << "the flame burns where the fighter's head stands";
        // The near edge of the flame may pass behind his hair: the hero stands no further
        // right, or on the two-player left stage his arm reaches the other player's panel.
        EXPECT_GE(shown, flame * 3 / 4) << "the fighter hides the flame";
    }
    const double lo = std::min({face[HeroArcher], face[HeroSorceress], face[HeroDrow]});
    const double hi = std::max({face[HeroArcher], face[HeroSorceress], face[HeroDrow]});
    EXPECT_GE(face[HeroFighter], lo) << "the fighter's face darker than the other classes' (" << lo << " to " << hi << ")";
    EXPECT_LE(face[HeroFighter], hi) << "the fighter's face lighter than the other classes' (" << lo << " to " << hi << ")";
}

} // namespace
