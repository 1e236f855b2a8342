// Registration of the world tasks with options and button maps, the new-game reset, the
// equipment model binding, footsteps, the living-player count, the pause test and glyphs.
#include "tests/game/play_fixture.h"

#include "audio/sound_options.h"
#include "save/config_file.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "script/story_globals.h"
#include "tests/support/anm_cue_builder.h"

#include "audio/sound_effects.h"

#include <set>
#include <string>

namespace {

// Stops at the first row with a matching name and reports whether its priority matches. A matching
// name with another priority gives false without searching further.
bool hasTask(const char* name, int32_t priority) {
    for (int i = 0; i < demonTable.count; ++i)
        if (std::strcmp(demonTable.rows[i].name, name) == 0) return demonTable.rows[i].priority == priority;
    return false;
}

} // namespace

using PlayTasksTest = PlayTest;

TEST_F(PlayTasksTest, WorldTasksAreAddedOnceWithTheHelpMessage) {
    registerWorldTasks();
    // The second call checks that a repeat registration adds no rows: there are four tasks, not
    // eight.
    registerWorldTasks();
    EXPECT_EQ(demonTable.count, 4);
    EXPECT_TRUE(hasTask("camera", 1));
    EXPECT_TRUE(hasTask("drawWorld", 20));
    EXPECT_TRUE(hasTask("delayDrawWorld", 23));
    EXPECT_TRUE(hasTask("HelpMessage", 50));
    // Each mask combines two button bits: 0x1000|0x8 and 0x2000|0x2.
    EXPECT_EQ(menuAcceptMask, 0x1008);
    EXPECT_EQ(menuBackMask, 0x2002);
    EXPECT_EQ(liveActionMasks[0][4], 126);
    EXPECT_EQ(liveActionMasks[1][10], 124);
}

TEST_F(PlayTasksTest, TheTutorialUsesTheDefaultMasksAndOtherLevelsTheSavedOnes) {
    for (int pl = 0; pl < 2; ++pl)
        for (int k = 0; k < kPadMapEntries; ++k) configRecord.padButtonMaps[pl][k] = 0x10000 << k;
    configRecord.padButtonMaps[1][1] = 0x77;
    // On "tutor" the saved maps are ignored: player 0 gets the default list and player 1's jump
    // slot is 4, not 0x77.
    std::snprintf(nextLevelName, sizeof nextLevelName, "%s", "tutor");
    registerWorldTasks();
    const int32_t defaults[kLiveActionSlots] = {256, 8, 32, 16, 126, 128, 64, 2, 1024, 1, 4, 4, 2048, 512};
    for (int s = 0; s < kLiveActionSlots; ++s) EXPECT_EQ(liveActionMasks[0][s], defaults[s]) << s;
    EXPECT_EQ(liveActionMasks[1][kLiveSlotJump], 4);

    // "tutor2" starts with "tutor" but takes the saved maps, so the tutorial check is not a prefix
    // match.
    std::snprintf(nextLevelName, sizeof nextLevelName, "%s", "tutor2");
    registerWorldTasks();
    EXPECT_EQ(liveActionMasks[0][1], 0x10000);           // entry 0, "c_attack"
    EXPECT_EQ(liveActionMasks[0][kLiveSlotJump], 0x20000); // entry 1, "c_jump"
    EXPECT_EQ(liveActionMasks[0][kLiveSlotAutomap], 0x10000 << 5);
    EXPECT_EQ(liveActionMasks[0][0], 0x10000 << 9);       // "c_spellDown"
    EXPECT_EQ(liveActionMasks[1][kLiveSlotJump], 0x77);
    EXPECT_EQ(liveActionMasks[0][4], 126); // fixed slots stay
    // Clears the level name and resets the live options so the next test does not inherit the
    // tutorial masks or the saved ones.
    nextLevelName[0] = 0;
    setDefaultOptions(-1);
}

TEST_F(PlayTasksTest, SavedOptionsBecomeTheLiveOnes) {
    // Each field gets a distinct value, so two options copied into each other's places would fail.
    configRecord.brightness = 0.25f;
    configRecord.musicVolume = 0.5f;
    configRecord.effectsVolume = 0.75f;
    configRecord.vibration = 0;
    configRecord.showDialog = 3;
    configRecord.subtitles = 4;
    configRecord.damageDisplay = 5;
    registerWorldTasks();
    EXPECT_EQ(brightness, 0.25f);
    EXPECT_EQ(musicVolume, 0.5f);
    EXPECT_EQ(effectsVolume, 0.75f);
    EXPECT_EQ(vibration, 0);
    EXPECT_EQ(showDialog, 3);
    EXPECT_EQ(subtitles, 4);
    EXPECT_EQ(damageDisplay, 5);
    setDefaultOptions(-1);
}

TEST_F(PlayTasksTest, GlobalSoundsAreLoadedByTheRegistration) {
    testsupport::LumpBuilder lump;
    // The entry's contents are irrelevant; the test only checks that registration loads
    // globsnd.lmp.
    lump.add("hit.txt", {1, 2, 3, 4});
    writeLump("globsnd.lmp", lump);
    registerWorldTasks();
    EXPECT_NE(findLoadedLump("globsnd.lmp"), nullptr);
}

TEST_F(PlayTasksTest, NewGameClearsEveryVariableButTheFiveToggles) {
    // Every variable starts at 7, so a 0 afterwards proves it was cleared and a 1 proves it was
    // set rather than left alone.
    for (GameVar* v = GameVarTable; v->name; ++v) v->value = 7;
    playerCount = 2;
    for (PlayerRecord& r : playerRecords) {
        r.questCount = 2;
        // The reset must both zero questCount and rewrite the quest keys to "NoQuests".
        std::snprintf(r.quests[1].titleKey, 32, "%s", "HornQuestTitle");
    }
    playerLightFactor = 0.5f;
    fullScreenFlag = 1;
    cutSceneUiActive = 1;
    // automapMode goes from 0 to 2, and the level name "town" is emptied.
    automapMode = 0;
    setLevel("town");
    resetNewGame();
    const std::set<std::string> toggles = {"alythToggle", "jherekToggle", "BART_Toggle", "SLEY_Toggle",
                                           "KELD_Toggle"};
    for (GameVar* v = GameVarTable; v->name; ++v) EXPECT_EQ(v->value, toggles.count(v->name) ? 1 : 0) << v->name;
    for (const PlayerRecord& r : playerRecords) {
        EXPECT_EQ(r.questCount, 0);
        EXPECT_STREQ(r.quests[1].titleKey, "NoQuests");
        EXPECT_STREQ(r.quests[1].bodyKey, "NoQuests");
    }
    EXPECT_EQ(automapMode, 2);
    EXPECT_EQ(playerLightFactor, 1.0f);
    EXPECT_EQ(fullScreenFlag, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
    EXPECT_EQ(currentLevelName[0], 0);
}

TEST_F(PlayTasksTest, EquipmentRowsPointAtTheirEntriesOrAtNothing) {
    // Texture entries hold at least their 56-byte header.
    testsupport::LumpBuilder lump;
    // Texture entries are exactly 56 bytes, the minimum. Each entry has a distinct fill byte, so
    // each pointer shows which entry it landed on.
    lump.add("axe1.vif", {1, 1, 1, 1}).add("axe1.tex", std::vector<uint8_t>(56, 2));
    lump.add("potionmana.tex", std::vector<uint8_t>(56, 3)).add("potion.vif", {4, 4, 4, 4});
    writeLump("equipmnt.lmp", lump);
    bindEquipmentModels();
    ASSERT_NE(findLoadedLump("equipmnt.lmp"), nullptr);
    const EquipmentModelRow* axe = equipmentModelRow(3);
    ASSERT_NE(axe->modelData, nullptr);
    EXPECT_EQ(axe->modelData[0], 1);
    EXPECT_EQ(axe->textureData[0], 2);
    // Row 90 names potion.vif, a model shared by name, and its own texture, potionmana.tex.
    const EquipmentModelRow* mana = equipmentModelRow(90);
    EXPECT_STREQ(mana->model, "potion.vif");
    EXPECT_EQ(mana->modelData[0], 4);
    EXPECT_EQ(mana->textureData[0], 3);
    // Rows whose entries are absent from the lump keep null pointers rather than failing the bind.
    EXPECT_EQ(equipmentModelRow(4)->modelData, nullptr);
    EXPECT_EQ(equipmentModelRow(107)->textureData, nullptr);
    EXPECT_STREQ(equipmentModelRow(93)->texture, "potiononyx.tex");
    EXPECT_EQ(equipmentModelTable[108].model, nullptr);
}

TEST_F(PlayTasksTest, FootstepsInWaterUseTheWaterPatternWithFourVariants) {
    // With surfaceKind 2 and a first argument of 1, the names use the water pattern. Each call
    // advances gameSeed by exactly one step, and 64 draws are enough to see all four variants.
    surfaceKind = 2;
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        char name[56];
        const uint32_t before = gameSeed;
        footstepEntryName(1, name, sizeof name);
        EXPECT_EQ(gameSeed, GameRandom::step(before));
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"fs_boot_wtr1.anm", "fs_boot_wtr2.anm", "fs_boot_wtr3.anm",
                                           "fs_boot_wtr4.anm"}));
    char name[56];
    // With a first argument of 0 the name starts with fs_boot_dirt, even though surfaceKind is
    // still 2.
    footstepEntryName(0, name, sizeof name);
    EXPECT_EQ(std::string(name).rfind("fs_boot_dirt", 0), 0u);
    // No "fx.lmp": the seed still moves and nothing plays.
    const uint32_t before = gameSeed;
    const Vec3 p = v3(0, 0, 0);
    // The seed must advance even when fx.lmp is absent, so a missing lump does not change later
    // random draws.
    playFootstepSound(&p, 0);
    EXPECT_EQ(gameSeed, GameRandom::step(before));
}

TEST_F(PlayTasksTest, AFootstepPlaysItsVariantAtThePosition) {
    testsupport::LumpBuilder fx;
    for (int v = 1; v <= 4; ++v) fx.add("fs_boot_wtr" + std::to_string(v) + ".anm", testsupport::buildAnmCue({}));
    writeLump("fx.lmp", fx);
    for (int step = 0; step < 3; ++step) {
        // The variant is predicted from the next seed before the call: the low two bits of its
        // value plus one. For example, bits 2 give fs_boot_wtr3.anm.
        const int variant = int(GameRandom::value(GameRandom::step(gameSeed)) & 3) + 1;
        const Vec3 p = v3(10.0f * float(step), 20, 30);
        playFootstepSound(&p, 1);
        const uint8_t* clip = requireLumpEntry("fx.lmp", ("fs_boot_wtr" + std::to_string(variant) + ".anm").c_str());
        ASSERT_NE(clip, nullptr);
        bool found = false;
        // A match needs the exact clip pointer from the loaded lump, this step's x and z of 30,
        // which proves the sound was placed at the given position.
        for (const EffectSlot& slot : effectSlots)
            if (slot.stack.count && slot.stack.channels[0].clip == clip && slot.position.x == p.x &&
                slot.position.z == 30.0f)
                found = true;
        EXPECT_TRUE(found) << variant;
    }
    // Ends the effects so that the slots filled here do not carry over into later tests.
    endAllEffects();
}

TEST_F(PlayTasksTest, ADeadHeroIsNotCountedEvenWhileItsObjectExists) {
    playerCount = 2;
    hero(0, v3(0, 0, 0));
    hero(1, v3(10, 0, 0));
    EXPECT_EQ(countLivingPlayers(), 2);
    // Only the record's hit points decide whether a hero is living; the hero object still exists.
    playerRecords[1].hitPoints = 0.0f;
    EXPECT_EQ(countLivingPlayers(), 1);
    playerRecords[0].player = nullptr; // between levels the records still count
    EXPECT_EQ(countLivingPlayers(), 1);
    // With playerCount 1 only record 0 is counted, so restoring record 1's hit points leaves the
    // count at 1.
    playerCount = 1;
    playerRecords[1].hitPoints = 10.0f;
    EXPECT_EQ(countLivingPlayers(), 1);
}

TEST_F(PlayTasksTest, PauseFollowsTheMenuOrTheModalPauseOutsideStoryScenes) {
    EXPECT_EQ(isGamePaused(), 0);
    menuPaused = 1;
    EXPECT_EQ(isGamePaused(), 1);
    menuPaused = 0;
    modalPauseFlag = 1;
    EXPECT_EQ(isGamePaused(), 1);
    int node = 0;
    // Any non-null conversation overrides the modal pause, just as a playing cut scene does below.
    activeConversation = &node;
    EXPECT_EQ(isGamePaused(), 0);
    activeConversation = nullptr;
    cutScenePlaying = 1;
    EXPECT_EQ(isGamePaused(), 0);
    cutScenePlaying = 0;
    modalPauseFlag = 0;
}

TEST_F(PlayTasksTest, ButtonGlyphsFollowTheListAndOtherMasksHaveNone) {
    // The glyph index is 123 plus the mask's position in this list, so 2, first, maps to 123 and
    // 16, last, maps to 134.
    const int32_t masks[12] = {2, 4, 1, 8, 64, 128, 256, 512, 2048, 1024, 32, 16};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lookupButtonRemap(masks[i]), 123 + i) << masks[i];
    EXPECT_EQ(lookupButtonRemap(2), 123);
    EXPECT_EQ(lookupButtonRemap(16), 134);
    // Masks outside the list give 0, including 3, which combines the two listed bits 1 and 2, and
    // -1, which has every bit set.
    for (int32_t other : {0, 3, 0x4000, -1}) EXPECT_EQ(lookupButtonRemap(other), 0) << other;
}
